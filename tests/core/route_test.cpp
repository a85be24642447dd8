// Route stepping, job clocks and delivery, tick by tick.
#include <gtest/gtest.h>

#include "report/report.h"
#include "world.h"

namespace {

struct pos {
    int row, col;
    bool operator==(const pos&) const = default;
};

std::ostream& operator<<(std::ostream& os, const pos& p)
{
    return os << "(" << p.row << ", " << p.col << ")";
}

pos at(int i)
{
    return {state.row[i], state.col[i]};
}

pos target(int i)
{
    return {state.target_row[i], state.target_col[i]};
}

// One tick by its steps, so that each stage can be looked at.
struct tick_trace {
    pos start;
    int phase_start;
    pos waypoint;
    int phase_after;
    int adjacent, diner_stop, done_id;
    pos after_first, after_second;
};

tick_trace traced_tick(int i)
{
    tick_trace t{};
    t.start = at(i);
    t.phase_start = flag[i];
    init_message(rider_num);
    orderOccur();
    control();
    state_trans();
    t.waypoint = target(i);
    t.phase_after = flag[i];
    t.adjacent = message[i].adjacent;
    t.diner_stop = message[i].diner_stop;
    rider_arrive();
    t.done_id = message[i].done_id;
    update_xy();
    t.after_first = at(i);
    update_xy();
    t.after_second = at(i);
    cnt_t++;
    return t;
}

TEST(Route, WorkedExampleRowByRow)
{
    fresh_world();
    put_order(0, 0, 2, 4, 10, 12);
    traced_tick(0);  // tick 0: nothing is due yet

    const tick_trace want[] = {
        {{8, 9}, 0, {6, 9}, 0, 0, 0, 0, {7, 9}, {6, 9}},
        {{6, 9}, 0, {4, 9}, 0, 0, 0, 0, {5, 9}, {4, 9}},
        {{4, 9}, 0, {3, 8}, 1, 0, 0, 0, {3, 9}, {3, 8}},
        {{3, 8}, 1, {3, 6}, 1, 0, 0, 0, {3, 7}, {3, 6}},
        {{3, 6}, 1, {3, 4}, 1, 0, 0, 0, {3, 5}, {3, 4}},
        {{3, 4}, 1, {3, 6}, 2, 1, 0, 0, {3, 5}, {3, 6}},
        {{3, 6}, 2, {3, 8}, 2, 0, 0, 0, {3, 7}, {3, 8}},
        {{3, 8}, 2, {3, 10}, 2, 0, 0, 0, {3, 9}, {3, 10}},
        {{3, 10}, 2, {4, 11}, 3, 0, 0, 0, {3, 11}, {4, 11}},
        {{4, 11}, 3, {6, 11}, 3, 0, 0, 0, {5, 11}, {6, 11}},
        {{6, 11}, 3, {8, 11}, 3, 0, 0, 0, {7, 11}, {8, 11}},
        {{8, 11}, 3, {10, 11}, 3, 0, 0, 0, {9, 11}, {10, 11}},
        {{10, 11}, 3, {10, 11}, 3, 0, 0, 1, {10, 11}, {10, 11}},
    };
    for (int n = 0; n < 13; n++) {
        SCOPED_TRACE("tick " + std::to_string(n + 1));
        if (n == 12) {
            EXPECT_EQ(state.clock[0][0], 12);
        }
        tick_trace got = traced_tick(0);
        const tick_trace& w = want[n];
        EXPECT_EQ(got.start, w.start);
        EXPECT_EQ(got.phase_start, w.phase_start);
        EXPECT_EQ(got.waypoint, w.waypoint);
        EXPECT_EQ(got.phase_after, w.phase_after);
        EXPECT_EQ(got.adjacent, w.adjacent);
        EXPECT_EQ(got.done_id, w.done_id);
        EXPECT_EQ(got.after_first, w.after_first);
        EXPECT_EQ(got.after_second, w.after_second);
    }
    EXPECT_EQ(MONEY, 110);
    EXPECT_EQ(state.completed, 1);
    EXPECT_EQ(rider[0].count, 0);
    EXPECT_EQ(flag[0], 0);
    EXPECT_EQ(message[0].done_row, 10);
    EXPECT_EQ(message[0].done_col, 12);
    EXPECT_EQ(state.clock[0][0], 0);  // left with its job
    for (int i = 1; i < 3; i++)
        EXPECT_EQ(at(i), (pos{8, 9}));
}

// Where the route leads from the start position: pick-up tick and point,
// delivery tick and drop-off point, ticks counted from the dispatch tick.
struct route_case {
    const char* name;
    int rr, rc, dr, dc;
    int pickup_tick;  // tick whose start finds the rider at its pick-up point
    int adjacent;
    pos pickup;
    int delivery_tick;
    pos dropoff;
    bool same_house;
};

TEST(Route, RoutesFromTheStart)
{
    const route_case cases[] = {
        {"worked example", 2, 4, 10, 12, 6, 1, {3, 4}, 13, {10, 11}, false},
        {"same house", 2, 4, 2, 4, 6, 1, {3, 4}, 7, {2, 3}, true},
        {"level with the restaurant", 8, 12, 8, 2, 3, 2, {7, 12}, 8, {8, 3}, false},
        {"column 0", 4, 0, 16, 0, 7, 1, {5, 0}, 13, {16, 1}, false},
        {"next column to the start", 8, 10, 0, 16, 2, 2, {7, 10}, 0, {0, 15}, false},
    };
    for (const route_case& c : cases) {
        SCOPED_TRACE(c.name);
        fresh_world();
        put_order(0, 0, c.rr, c.rc, c.dr, c.dc);
        traced_tick(0);
        int adjacent_ticks = 0;
        for (int t = 1; t <= 20; t++) {
            SCOPED_TRACE("tick " + std::to_string(t));
            tick_trace got = traced_tick(0);
            if (t == c.pickup_tick) {
                EXPECT_EQ(got.start, c.pickup);
                EXPECT_EQ(got.adjacent, c.adjacent);
            }
            adjacent_ticks += got.adjacent != 0;
            EXPECT_EQ(got.diner_stop, c.same_house ? 1 : 0);
            if (got.done_id) {
                if (c.delivery_tick) {
                    EXPECT_EQ(t, c.delivery_tick);
                }
                EXPECT_EQ(got.start, c.dropoff);
                break;
            }
        }
        EXPECT_EQ(adjacent_ticks, 1);
        EXPECT_EQ(state.completed, 1);
    }
}

TEST(Route, RowZeroTakesTheRoadBelow)
{
    fresh_world();
    state.row[0] = state.target_row[0] = 0;
    state.col[0] = state.target_col[0] = 3;
    put_order(0, 0, 0, 6, 16, 16);
    traced_tick(0);
    tick_trace first = traced_tick(0);  // level with the restaurant on row 0
    EXPECT_EQ(first.waypoint, (pos{1, 4}));
    traced_tick(0);
    tick_trace at_pickup = traced_tick(0);
    EXPECT_EQ(at_pickup.start, (pos{1, 6}));
    EXPECT_EQ(at_pickup.adjacent, 1);
}

TEST(Route, IdleRidersStayAndIntersectionsTurnRowFirst)
{
    fresh_world();
    // Rider 1 at an intersection with a waypoint off both axes moves its row.
    state.row[1] = 3, state.col[1] = 5, state.target_row[1] = 5, state.target_col[1] = 7;
    update_xy();
    EXPECT_EQ(at(1), (pos{4, 5}));
    // On a house cell nothing moves; an idle rider stays put.
    state.row[2] = 4, state.col[2] = 4, state.target_row[2] = 6, state.target_col[2] = 6;
    update_xy();
    EXPECT_EQ(at(2), (pos{4, 4}));
    EXPECT_EQ(at(0), (pos{8, 9}));
}

// A long order keeps its rider busy while a second job ages behind it.
TEST(Clocks, FinesAtThirtyOneAndBankruptAtSixtyOne)
{
    fresh_world();
    rider_num = 1;
    rider[0].count = 2;
    rider[0].id[0] = 12, rider[0].id[1] = 15;
    for (int j = 0; j < 2; j++) {
        rider[0].restaurant_row[j] = 0, rider[0].restaurant_col[j] = 0;
        rider[0].diner_row[j] = 16, rider[0].diner_col[j] = 16;
    }
    state.clock[0][0] = 29, state.clock[0][1] = 29;
    flag[0] = 0;
    state.row[0] = state.target_row[0] = 16;  // far from everything: no delivery soon
    state.col[0] = state.target_col[0] = 9;

    init_message(1);
    state_trans();
    EXPECT_EQ(MONEY, 100);
    EXPECT_EQ(state.overdue, 0);

    init_message(1);
    state_trans();  // both reach 31 in this tick
    EXPECT_EQ(MONEY, 0);
    EXPECT_EQ(state.overdue, 2);
    EXPECT_EQ(message[0].overdue_ids[0], 12);
    EXPECT_EQ(message[0].overdue_ids[1], 15);
    EXPECT_EQ(exits, 0);

    for (int c = 32; c <= 60; c++) {
        init_message(1);
        state_trans();
        ASSERT_EQ(exits, 0) << "clock " << c;
    }
    init_message(1);
    state_trans();
    EXPECT_EQ(exits, 1);
    EXPECT_EQ(state.overdue, 2);  // each job is fined once
}

TEST(Clocks, FineBoundaryAgainstDelivery)
{
    // Dispatched in tick T to an idle rider, delivered in tick T + d.
    struct {
        int extra_ticks;  // the route is padded by this many waiting ticks
        bool fined;
    } cases[] = {{17, false}, {18, true}};
    for (auto c : cases) {
        fresh_world();
        put_order(0, 0, 2, 4, 10, 12);  // delivered in its 13th tick
        quiet_tick();
        quiet_tick();  // tick 1: dispatched, clock 1
        state.clock[0][0] += c.extra_ticks;
        while (state.completed == 0)
            quiet_tick();
        // The delivery tick's clock is 13 + extra: 30 is not fined, 31 is.
        EXPECT_EQ(state.overdue, c.fined ? 1 : 0) << c.extra_ticks;
        EXPECT_EQ(MONEY, c.fined ? 60 : 110);
    }
}

TEST(Delivery, RemovesTheFirstJobWithItsClock)
{
    fresh_world();
    rider_queue& q = rider[0];
    int ids[3] = {4, 7, 9}, clocks[3] = {13, 5, 2};
    for (int j = 0; j < 3; j++) {
        q.id[j] = ids[j];
        q.time[j] = j;
        q.restaurant_row[j] = 2 * j;
        q.restaurant_col[j] = 2 * j + 2;
        q.diner_row[j] = 8;
        q.diner_col[j] = 4 + 2 * j;
        state.clock[0][j] = clocks[j];
        put_order(ids[j] - 1, 0, 0, 0, 8, 4 + 2 * j);
    }
    q.count = 3;
    flag[0] = 3;
    state.row[0] = 8, state.col[0] = 3;
    init_message(rider_num);
    rider_arrive();
    EXPECT_EQ(q.count, 2);
    EXPECT_EQ(flag[0], 0);
    EXPECT_EQ(message[0].done_id, 4);
    EXPECT_EQ(message[0].done_row, 8);
    EXPECT_EQ(message[0].done_col, 4);
    const int want_id[3] = {7, 9, 0}, want_clock[3] = {5, 2, 0}, want_rr[3] = {2, 4, 0};
    for (int j = 0; j < 3; j++) {
        EXPECT_EQ(q.id[j], want_id[j]);
        EXPECT_EQ(state.clock[0][j], want_clock[j]);
        EXPECT_EQ(q.restaurant_row[j], want_rr[j]);
    }
    EXPECT_EQ(q.diner_col[2], 0);
    EXPECT_EQ(q.time[2], 0);

    // The next job has the same diner row: it is not delivered in this tick,
    // and in phase 0 a matching row never counts.
    init_message(rider_num);
    rider_arrive();
    EXPECT_EQ(q.count, 2);
    EXPECT_EQ(message[0].done_id, 0);
    EXPECT_EQ(message[0].done_row, -1);
}

TEST(Delivery, TwoRidersInOneTick)
{
    fresh_world();
    for (int i : {0, 2}) {
        rider[i].count = 1;
        rider[i].id[0] = i == 0 ? 7 : 5;
        rider[i].diner_row[0] = 6;
        put_order(rider[i].id[0] - 1, 0, 0, 0, 6, 8);
        flag[i] = 3;
        state.row[i] = 6;
    }
    init_message(rider_num);
    rider_arrive();
    EXPECT_EQ(MONEY, 120);
    EXPECT_EQ(state.completed, 2);
    char buf[REPORT_SIZE];
    record_fill();
    std::string report(buf, std::size_t(report_format(tick_out, buf, sizeof buf)));
    EXPECT_NE(report.find("完成数：2；结单：7 5 ；\n"), std::string::npos) << report;
}

}  // namespace
