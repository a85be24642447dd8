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
        if (fined_any(m))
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
