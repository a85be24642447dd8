// The record of a tick: what its outputs show, in one plain struct.
//
// The tick fills it from the tables; the console report, the status panel,
// the statistics, the summary and the page read it and nothing else, so no
// output is ever made by reading another one back.
#pragma once

#include <iterator>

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

// Why a run ended: the rule that its last tick's end code comes from.
enum end_cause : int {
    CAUSE_NONE,     // the run goes on (or a mouse run ran out of clock)
    CAUSE_MONEY,    // the money was below 0 at the start of the tick
    CAUSE_CLOCK,    // a job reached BANKRUPT_TICK in its queue
    CAUSE_LICENCE,  // an order stayed unplaced LICENCE_TICKS past its tick
    CAUSE_DONE,     // every order of the file delivered
    CAUSE_COUNT
};
// Each cause's name in the page's data (takeaway-tick's "cause").
inline constexpr const char* CAUSE_NAME[CAUSE_COUNT] = {"", "money", "clock", "licence", "done"};
// Each end code's name (exits: RUNNING, BANKRUPT, LICENCE_REVOKED), as
// --summary, the gallery and the page's end banner write it.
inline constexpr const char* EXIT_NAME[] = {"normal", "bankrupt", "revoked"};
static_assert(std::size(EXIT_NAME) == LICENCE_REVOKED + 1);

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

    // The orders' way through the tick: the ids placed (placed_first and the
    // next placed_count - 1), the ids handed out (handed_first on) with the
    // rider each went to, and the ids picked up, by rider.
    int placed_first, placed_count;
    int handed_first, handed_count;
    int handed_rider[BOOK_MAX];
    int picked_count;
    int picked[RIDER_MAX];

    // Why the run ends with this tick (CAUSE_NONE while it goes on), the
    // order of a clock's or a licence's end, the rider of a clock's, and the
    // tick a licence's order fell due in; -1 where there is none.
    int cause;
    int cause_order, cause_rider, cause_due;
};

extern tick_record tick_out;

// Fills tick_out from the tables as they stand; ended stays as the tick sets it.
void record_fill();
// Only the time, the counts and the end code: what the panel shows.
void record_counts();

// The steps of a tick as they pass, watched for the record without a change
// to the tables: before the first step, after placing (orderOccur), after
// dispatch (control), after the clocks (state_trans), and after the end test
// (with ended set).
void record_begin();
void record_placed();
void record_handed();
void record_aged();
void record_end();

}  // namespace sim
