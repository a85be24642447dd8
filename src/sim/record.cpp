// The record of a tick, filled from the tables.
#include "sim/record.h"

#include <cstdint>
#include <cstring>
#include <utility>

namespace sim {
namespace {

// Whether the rider was fined in the tick: most ticks fine nobody, so the
// row of ids is tested at once, as a few words rather than id by id.
template <std::size_t... K>
bool fined_any(const rider_notice& m, std::index_sequence<K...>)
{
    std::uint64_t words[sizeof...(K)];
    static_assert(sizeof words == sizeof m.overdue_ids, "the row in whole words");
    std::memcpy(words, m.overdue_ids, sizeof words);
    return (words[K] | ...) != 0;
}

bool fined_any(const rider_notice& m)
{
    return fined_any(m, std::make_index_sequence<sizeof m.overdue_ids / 8>{});
}

}  // namespace

// Flattens the live tables into one reused global record: the counts are overwritten, then each
// live rider's notice and position are appended in rider order. Array entries past their counts
// are leftovers from earlier fills, so readers must stop at the counts.
tick_record tick_out;

namespace {

// What the steps of the tick running started from.
int placed_from;  // x before placing
int handed_from;  // order_num before dispatch
int count_before[RIDER_MAX];

}  // namespace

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
    r.picked_count = 0;
    for (int i = 0; i < rider_num; i++) {
        const rider_notice& m = message[i];
        if (m.done_id != 0)
            r.delivered[r.delivered_count++] = m.done_id;
        if (fined_any(m))
            for (int id : m.overdue_ids)
                if (id != 0)
                    r.fined_ids[r.fined_count++] = id;
        if (m.adjacent != 0)  // beside job 0's restaurant: its food is taken in passing
            r.picked[r.picked_count++] = rider[i].id[0];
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

namespace sim {

void record_begin()
{
    tick_record& r = tick_out;
    r.placed_count = 0;
    r.handed_count = 0;
    r.picked_count = 0;
    r.cause = MONEY < 0 ? CAUSE_MONEY : CAUSE_NONE;  // the tick's first step tests it
    r.cause_order = r.cause_rider = r.cause_due = -1;
    placed_from = x;
}

void record_placed()
{
    tick_record& r = tick_out;
    r.placed_first = placed_from + 1;
    r.placed_count = x - placed_from;
    // Placing stops at the order that revokes the licence: the one at x.
    if (exits == LICENCE_REVOKED && r.cause == CAUSE_NONE) {
        r.cause = CAUSE_LICENCE;
        r.cause_order = order[x].id;
        r.cause_due = order[x].time + 1;
    }
    handed_from = order_num;
    for (int i = 0; i < rider_num; i++)
        count_before[i] = rider[i].count;
}

void record_handed()
{
    tick_record& r = tick_out;
    r.handed_first = handed_from + 1;
    r.handed_count = order_num - handed_from;
    // Dispatch only appends: a rider's new jobs are those past its old count.
    for (int i = 0; i < rider_num; i++)
        for (int j = count_before[i]; j < rider[i].count; j++)
            r.handed_rider[rider[i].id[j] - r.handed_first] = i;
}

void record_aged()
{
    tick_record& r = tick_out;
    // A clock's end overrides a licence's of the same tick, as its end code
    // does; the money's comes first and stays.
    if (exits != BANKRUPT || r.cause == CAUSE_MONEY)
        return;
    for (int i = 0; i < rider_num; i++)
        for (int j = 0; j < rider[i].count; j++)
            if (state.clock[i][j] == BANKRUPT_TICK) {
                r.cause = CAUSE_CLOCK;
                r.cause_order = rider[i].id[j];
                r.cause_rider = i;
                r.cause_due = -1;
                return;
            }
}

void record_end()
{
    tick_record& r = tick_out;
    // A file's run that ends with no end code has delivered every order.
    if (r.ended && r.cause == CAUSE_NONE && exits == RUNNING && automode != 0 && x != 0 &&
        order[x].id == 0)
        r.cause = CAUSE_DONE;
}

}  // namespace sim
