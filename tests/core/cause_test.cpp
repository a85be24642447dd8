// Why a run ended: the cause in the last tick's record, and its words.
#include <gtest/gtest.h>

#include <string>

#include "app/app.h"
#include "process.h"
#include "report/report.h"
#include "sim/record.h"
#include "world.h"

namespace {

// Runs an order file to its end; false if it does not end within `ticks`.
bool run_to_end(const std::string& orders, int ticks = 2000)
{
    fresh_world();
    if (!read_book(orders.data(), orders.size()))
        return false;
    for (int t = 0; t < ticks; t++) {
        bool more = quiet_tick();
        if (tick_out.cause != CAUSE_NONE) {
            EXPECT_FALSE(more) << "a cause on tick " << tick_out.time << " of a run that goes on";
        }
        if (!more)
            return true;
    }
    return false;
}

TEST(Cause, EachGoldenRunSaysWhyItEnded)
{
    struct want {
        const char* file;
        int cause, time, order, rider;
        const char* zh;
        const char* en;
    };
    const want table[] = {
        {"bankrupt_money", CAUSE_MONEY, 32, -1, -1, "第 32 个时间单位开始时，钱少于 0。",
         "The money was below 0 at the start of tick 32."},
        {"bankrupt_tick61", CAUSE_CLOCK, 61, 7, 0,
         "第 61 个时间单位：第 7 单（骑手0）在队列里的第 61 个时间单位还没送到。",
         "In tick 61 order 7 (rider 0) reached tick 61 in its queue, not yet delivered."},
        {"licence_revoked", CAUSE_LICENCE, 7, 2, -1,
         "第 7 个时间单位：第 2 单本该在第 4 个时间单位接单，晚了 3 个时间单位还没接。",
         "In tick 7 order 2, due in tick 4, was still not placed: 3 ticks late."},
        {"worked_example", CAUSE_DONE, 13, -1, -1, "全部 1 单都已送到。",
         "Every order was delivered: 1 in all."},
        {"full_queue", CAUSE_DONE, 33, -1, -1, "全部 31 单都已送到。",
         "Every order was delivered: 31 in all."},
    };
    for (const want& w : table) {
        SCOPED_TRACE(w.file);
        ASSERT_TRUE(run_to_end(slurp(std::string(TAKEAWAY_GOLDEN "/") + w.file + ".txt")));
        const tick_record& r = tick_out;
        EXPECT_EQ(r.cause, w.cause);
        EXPECT_EQ(r.time, w.time);
        EXPECT_EQ(r.cause_order, w.order);
        EXPECT_EQ(r.cause_rider, w.rider);
        EXPECT_EQ(cause_text(r, "zh"), w.zh);
        EXPECT_EQ(cause_text(r, ""), w.en);
    }
}

// Two rules in one tick: the end code that the report shows names the cause.
// In bankrupt_tick61 order 7 (rider 0) reaches its 61st tick in tick 61.
TEST(Cause, TheEndCodeOfTheTickDecides)
{
    const std::string book = slurp(TAKEAWAY_GOLDEN "/bankrupt_tick61.txt");

    // The money below 0 as well: its test comes first, and its code is the same.
    fresh_world();
    ASSERT_TRUE(read_book(book.data(), book.size()));
    for (int t = 0; t <= 60; t++)
        ASSERT_TRUE(quiet_tick()) << t;
    MONEY = -1;
    EXPECT_FALSE(quiet_tick());
    EXPECT_EQ(tick_out.cause, CAUSE_MONEY);
    EXPECT_EQ(tick_out.cause_order, -1);

    // The book stalled as well (order 9, due in tick 58, behind order 8 of
    // tick 61) costs the licence in step 4, and the clock's bankruptcy of
    // step 6 replaces its code.
    std::string stalled = book + "8 60 0 0 2 2\n9 57 0 0 2 2\n";
    ASSERT_TRUE(run_to_end(stalled));
    EXPECT_EQ(tick_out.time, 61);
    EXPECT_EQ(tick_out.exits, BANKRUPT);
    EXPECT_EQ(tick_out.cause, CAUSE_CLOCK);
    EXPECT_EQ(tick_out.cause_order, 7);
    EXPECT_EQ(tick_out.cause_rider, 0);
}

// The page reads the cause from the takeaway-tick event's detail.
TEST(Cause, ThePagesEventCarriesItOnTheLastTick)
{
    const std::string book = slurp(TAKEAWAY_GOLDEN "/bankrupt_tick61.txt");
    fresh_world();
    ASSERT_TRUE(read_book(book.data(), book.size()));
    ASSERT_TRUE(quiet_tick());
    ASSERT_TRUE(quiet_tick());  // tick 1 places the orders of time 0
    std::string first = app_tick_json(tick_out);
    EXPECT_NE(first.find(",\"placed\":[1,2,3,4,5,6,7],\"handed\":[[1,0],[2,1],[3,2],[4,0],[5,1],"
                         "[6,2],[7,0]],\"picked\":[],\"cause\":null,\"csv_header\""),
              std::string::npos)
        << first;
    while (quiet_tick()) {
    }
    std::string last = app_tick_json(tick_out);
    EXPECT_NE(last.find(",\"cause\":\"clock\",\"cause_order\":7,\"cause_rider\":0,\"cause_zh\":\"" +
                        cause_text(tick_out, "zh") + "\",\"cause_en\":\"" +
                        cause_text(tick_out, "") + "\",\"csv_header\""),
              std::string::npos)
        << last;
}

}  // namespace
