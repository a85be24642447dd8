// One tick of a busy town: 36 riders with full queues, its report formatted.
#include <benchmark/benchmark.h>

#include <cstring>

#include "console/console.h"
#include "sim/sim.h"
#include "tick.h"

using namespace sim;

namespace {

struct snapshot {
    order_entry order_[ORDER_MAX];
    rider_queue rider_[RIDER_MAX];
    fleet_state state_;
    rider_notice message_[RIDER_MAX];
    int flag_[RIDER_MAX];
    int x_, rider_num_, order_num_, rider_number_, money_, cnt_t_, exits_;
};

void save(snapshot& s)
{
    std::memcpy(s.order_, order, sizeof order);
    std::memcpy(s.rider_, rider, sizeof rider);
    s.state_ = state;
    std::memcpy(s.message_, message, sizeof message);
    std::memcpy(s.flag_, flag, sizeof flag);
    s.x_ = x, s.rider_num_ = rider_num, s.order_num_ = order_num;
    s.rider_number_ = rider_number, s.money_ = MONEY, s.cnt_t_ = cnt_t, s.exits_ = exits;
}

void restore(const snapshot& s)
{
    std::memcpy(order, s.order_, sizeof order);
    std::memcpy(rider, s.rider_, sizeof rider);
    state = s.state_;
    std::memcpy(message, s.message_, sizeof message);
    std::memcpy(flag, s.flag_, sizeof flag);
    x = s.x_, rider_num = s.rider_num_, order_num = s.order_num_;
    rider_number = s.rider_number_, MONEY = s.money_, cnt_t = s.cnt_t_, exits = s.exits_;
}

// 36 riders, each with ten jobs spread over the town, some of them late.
void busy_town()
{
    init();
    automode = 1;
    rider_num = 36;
    MONEY = 1000;
    int id = 1;
    for (int i = 0; i < rider_num; i++) {
        for (int j = 0; j < QUEUE_MAX; j++, id++) {
            order[id - 1] = order_entry{
                1, id, 0, 2 * ((i + j) % 9), 2 * (j % 9), 2 * (i % 9), 2 * ((i * j) % 9)};
            rider_queue& q = rider[i];
            q.id[j] = id;
            q.restaurant_row[j] = order[id - 1].restaurant_row;
            q.restaurant_col[j] = order[id - 1].restaurant_col;
            q.diner_row[j] = order[id - 1].diner_row;
            q.diner_col[j] = order[id - 1].diner_col;
            state.clock[i][j] = 30 - j;  // the first job of every rider is fined now
        }
        rider[i].count = QUEUE_MAX;
    }
    x = order_num = id - 1;
    cnt_t = 100;
}

void move_twice()
{
    update_xy();
    update_xy();
}

// The program's own tick, its report formatted as the terminal gets it and
// then dropped, so that the figure is the real tick's and not the output's.
void BM_BusyTick(benchmark::State& st)
{
    busy_town();
    snapshot s;
    save(s);
    con_mute(true);
    for (auto _ : st) {
        benchmark::DoNotOptimize(run_tick(move_twice));
        st.PauseTiming();
        restore(s);
        st.ResumeTiming();
    }
    con_mute(false);
}
BENCHMARK(BM_BusyTick);

}  // namespace
