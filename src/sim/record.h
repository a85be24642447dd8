// The record of a tick: what its outputs show, in one plain struct.
//
// The tick fills it from the tables; the console report, the status panel,
// the statistics, the summary and the page read it and nothing else, so no
// output is ever made by reading another one back.
#pragma once

#include "sim/sim.h"

namespace sim {

// A house named on a rider's report line.
struct record_stop {
    bool diner;  // a diner's house (食客), else a restaurant's (餐馆)
    int row, col;
};

struct rider_record {
    int row, col;  // where the tick left the rider
    int stops;     // houses named, 0 to 2: the delivery's first, then the one beside
    record_stop stop[2];
};

struct tick_record {
    int time;  // cnt_t while the tick ran
    int money, accepted, completed, fined, riders;
    int delivered_count;  // ids delivered in the tick, in the report's order
    int delivered[RIDER_MAX];
    int fined_count;  // ids fined in the tick, in the report's order
    int fined_ids[RIDER_MAX * QUEUE_MAX];
    rider_record rider_at[RIDER_MAX];  // rows 0 .. riders - 1
    int exits;                         // RUNNING, BANKRUPT or LICENCE_REVOKED
    bool ended;                        // the last tick of the run
    int orders_total;                  // orders in the book
    int last_time;                     // time of the book's last order, if it has one
};

extern tick_record tick_out;

// Fills tick_out from the tables as they stand; ended stays as the tick sets it.
void record_fill();
// Only the time, the counts and the end code: what the panel shows.
void record_counts();

}  // namespace sim
