// Dispatch by load, hiring, and the money's run end.
#include <gtest/gtest.h>

#include <vector>

#include "world.h"

namespace {

// These tests build a small world by hand, run the dispatcher or whole ticks on it, and check who
// got which order, what a hire costs and when a run stops. The dispatch cases call control()
// directly on orders that place() has marked; the hiring and run-end cases go through
// quiet_tick(), whose result says whether the run goes on. The tables are global, so each test and
// each table case begins with fresh_world().
std::vector<int> loads()
{
    std::vector<int> v;
    for (int i = 0; i < rider_num; i++)
        v.push_back(rider[i].count);
    return v;
}

// Enters order k with its status already 1, so control() can hand it out without a tick before it.
void place(int k)
{
    put_order(k, 0, 2, 4, 10, 12);
    order[k].status = 1;
    x = k + 1;
}

TEST(Dispatch, RotatesThroughEqualLoads)
{
    fresh_world();
    for (int k = 0; k < 5; k++)
        place(k);
    control();
    // Ids are the index plus one. Orders 1, 2, 3 go to riders 0, 1, 2, then 4 and 5 to riders 0
    // and 1, which leaves rider 2 as the next receiver.
    EXPECT_EQ(loads(), (std::vector<int>{2, 2, 1}));
    EXPECT_EQ(rider[0].id[1], 4);
    EXPECT_EQ(rider[1].id[1], 5);
    EXPECT_EQ(rider_number, 2);
    EXPECT_EQ(order_num, 5);
    control();  // nothing new placed: nothing changes
    EXPECT_EQ(rider_number, 2);
    EXPECT_EQ(order_num, 5);
}

TEST(Dispatch, ReceiverIsKeptAcrossTicks)
{
    fresh_world();
    place(0);
    place(1);
    control();           // loads 1, 1, 0: receiver 2
    rider[0].count = 0;  // rider 0 delivers before the next order
    place(2);
    control();
    // Riders 0 and 2 both have load 0 here. The receiver chosen at the end of the previous
    // control() still stands, so order 3 goes to rider 2.
    EXPECT_EQ(rider[2].id[0], 3);
    EXPECT_EQ(rider_number, 0);
}

TEST(Dispatch, AHiredRiderGetsTheSecondOrderNotTheFirst)
{
    fresh_world();
    for (int i = 0; i < 3; i++)
        rider[i].count = 1;
    rider_number = 1;
    MONEY = 350;
    rider_change(MONEY);
    EXPECT_EQ(rider_num, 4);
    EXPECT_EQ(MONEY, 50);
    place(0);
    place(1);
    control();
    // Order 1 goes to rider 1, the receiver from before the hire. Only then is a new receiver
    // chosen, and the hired rider's load of 0 is the lowest.
    EXPECT_EQ(loads(), (std::vector<int>{1, 2, 1, 1}));
    EXPECT_EQ(rider[3].id[0], 2);
}

TEST(Dispatch, FullQueuesMakeOrdersWait)
{
    fresh_world();
    rider_num = 2;
    rider[0].count = 10;
    rider[1].count = 9;
    rider_number = 0;  // chosen before rider 0 filled up
    for (int k = 0; k < 3; k++)
        place(k);
    control();
    EXPECT_EQ(loads(), (std::vector<int>{10, 10}));
    // Index 9 is the tenth and last slot of a queue. Rider 0 is full, so order 1 passes to rider 1
    // and fills it.
    EXPECT_EQ(rider[1].id[9], 1);
    EXPECT_EQ(order_num, 1);  // the other two wait, still placed
    EXPECT_EQ(order[1].status, 1);

    rider[0].count = 9;  // a delivery frees a slot
    control();
    EXPECT_EQ(rider[0].id[9], 2);
    EXPECT_EQ(order_num, 2);
}

TEST(Hiring, OneHirePerTickFromThreeHundredFifty)
{
    // A hire costs 300 and needs 350 in hand. 1000 would pay for three at once, but takes three
    // ticks: 700, 400, 100.
    struct {
        int money;
        std::vector<int> riders;  // after ticks 0, 1, 2
        std::vector<int> money_after;
    } cases[] = {
        {349, {3, 3, 3}, {349, 349, 349}},
        {350, {4, 4, 4}, {50, 50, 50}},
        {1000, {4, 5, 6}, {700, 400, 100}},
    };
    for (auto& c : cases) {
        fresh_world();
        MONEY = c.money;
        for (int t = 0; t < 3; t++) {
            quiet_tick();
            EXPECT_EQ(rider_num, c.riders[std::size_t(t)]) << c.money << " tick " << t;
            EXPECT_EQ(MONEY, c.money_after[std::size_t(t)]) << c.money << " tick " << t;
        }
        // A hired rider starts from the values init gave its row.
        EXPECT_EQ(state.row[rider_num - 1], 8);
        EXPECT_EQ(state.col[rider_num - 1], 9);
        EXPECT_EQ(message[rider_num - 1].done_row, -1);
    }
}

TEST(RunEnd, MoneyBelowZeroEndsAfterAFullTick)
{
    struct {
        int money;
        bool ends;
    } cases[] = {{0, false}, {-1, true}};
    for (auto c : cases) {
        fresh_world();
        put_order(0, -1, 2, 4, 10, 12);
        MONEY = c.money;
        bool more = quiet_tick();
        EXPECT_EQ(more, !c.ends) << c.money;
        EXPECT_EQ(exits, c.ends ? 1 : 0);
        EXPECT_EQ(rider[0].count, 1);  // the tick ran in full
        EXPECT_EQ(cnt_t, 1);
    }
}

TEST(RunEnd, FileRunEndsOnceEverythingIsDelivered)
{
    fresh_world();
    put_order(0, 0, 2, 4, 10, 12);
    int t = 0;
    // The bound turns a run that never ends into a failure instead of a hang.
    while (quiet_tick())
        ASSERT_LT(++t, 100);
    // The calls for ticks 0 to 12 return true and raise t to 13; the call for tick 13 delivers the
    // order and returns false.
    EXPECT_EQ(t, 13);
    EXPECT_EQ(exits, 0);

    fresh_world(0);  // mouse mode has no normal end
    put_order(0, 0, 2, 4, 10, 12);
    for (t = 0; t < 30; t++)
        ASSERT_TRUE(quiet_tick());
    EXPECT_EQ(state.completed, 1);
}

TEST(RunEnd, AnEndlessMouseRunStopsAtTheLastTickOfTheClock)
{
    fresh_world(0);
    cnt_t = CLOCK_MAX - 1;
    EXPECT_TRUE(quiet_tick());
    EXPECT_EQ(cnt_t, CLOCK_MAX);
    EXPECT_FALSE(quiet_tick());  // its report printed, the counter never wraps
    EXPECT_EQ(cnt_t, CLOCK_MAX);
    EXPECT_EQ(exits, 0);
}

}  // namespace
