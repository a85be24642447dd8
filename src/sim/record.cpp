// The record of a tick, filled from the tables.
#include "sim/record.h"

namespace sim {

tick_record tick_out;

void record_counts()
{
    tick_record& r = tick_out;
    r.time = cnt_t;
    r.money = MONEY;
    r.accepted = state.accepted;
    r.completed = state.completed;
    r.fined = state.overdue;
    r.riders = rider_num;
    r.exits = exits;
    r.orders_total = book_size();
    r.last_time = r.orders_total > 0 ? order[r.orders_total - 1].time : 0;
}

void record_fill()
{
    record_counts();
    tick_record& r = tick_out;
    r.delivered_count = 0;
    r.fined_count = 0;
    for (int i = 0; i < rider_num; i++) {
        const rider_notice& m = message[i];
        if (m.done_id != 0)
            r.delivered[r.delivered_count++] = m.done_id;
        int any = 0;  // most ticks fine nobody: one test of the whole row
        for (int id : m.overdue_ids)
            any |= id;
        if (any != 0)
            for (int id : m.overdue_ids)
                if (id != 0)
                    r.fined_ids[r.fined_count++] = id;
        rider_record& a = r.rider_at[i];
        a.row = state.row[i];
        a.col = state.col[i];
        a.stops = 0;
        if (m.done_id != 0)
            a.stop[a.stops++] = {true, m.done_row, m.done_col};
        if (m.adjacent != 0)
            a.stop[a.stops++] = {m.diner_stop != 0, rider[i].restaurant_row[0],
                                 rider[i].restaurant_col[0]};
    }
}

}  // namespace sim
