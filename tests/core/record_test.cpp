// The tick record against the golden reports: every field of every tick,
// read back from the report text that was checked by hand.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "process.h"
#include "report/report.h"
#include "sim/record.h"
#include "world.h"

namespace {

// Reads a report's text piece by piece; any mismatch leaves ok false.
struct cursor {
    // Held by reference, so the text must outlive the cursor.
    const std::string& s;
    std::size_t at = 0;
    bool ok = true;

    // Moves past t only when the text continues with it. On a mismatch the position stays put,
    // which lets callers try one alternative after another.
    bool take(const char* t)
    {
        std::size_t n = std::strlen(t);
        if (s.compare(at, n, t) != 0)
            return false;
        at += n;
        return true;
    }
    // For text that must be there. A mismatch is only noted in ok, and parsing goes on, so loops
    // have to check ok themselves.
    void expect(const char* t)
    {
        if (!take(t))
            ok = false;
    }
    int num()
    {
        std::size_t n = 0;
        int v = 0;
        try {
            // Twelve characters cover the longest 32-bit number, -2147483648, which has eleven,
            // without copying the rest of the report. If stoi throws, n stays 0 and the position
            // does not move.
            v = std::stoi(s.substr(at, 12), &n);
        } catch (const std::exception&) {
            ok = false;
        }
        at += n;
        return v;
    }
    // "id id ... " up to the end text.
    std::vector<int> ids(const char* end)
    {
        std::vector<int> v;
        // Without the check of ok, a bad number would consume nothing and the loop would add zeros
        // forever.
        while (ok && !take(end)) {
            v.push_back(num());
            expect(" ");
        }
        return v;
    }
};

struct stop {
    bool diner;
    int row, col;
    bool operator==(const stop&) const = default;
};

struct rider_line {
    int row, col;
    std::vector<stop> stops;
    bool operator==(const rider_line&) const = default;
};

struct report_fields {
    int time, money, accepted, completed, fined;
    std::vector<int> delivered, fined_ids;
    std::vector<rider_line> riders;
    int exits;
    bool ok;
};

// Walks the report in its printed order, so any change to the wording or order of the report has
// to be made here too. The result counts only if ok is true.
report_fields parse(const std::string& text)
{
    report_fields f{};
    cursor c{text};
    c.expect("时间：");
    f.time = c.num();
    c.expect("\n钱：");
    f.money = c.num();
    c.expect("\n接单数：");
    f.accepted = c.num();
    c.expect("\n完成数：");
    f.completed = c.num();
    c.expect("；结单：");
    f.delivered = c.ids("；\n超时数：");
    f.fined = c.num();
    c.expect("；罚单：");
    f.fined_ids = c.ids("；\n");
    while (c.ok && c.take("骑手")) {
        // Riders must be numbered 0, 1, 2 and so on without gaps, so each number equals the count
        // read so far.
        if (c.num() != int(f.riders.size()))
            c.ok = false;
        rider_line r{};
        c.expect("位置：");
        r.row = c.num();
        c.expect("，");
        r.col = c.num();
        c.expect("；停靠：");
        while (c.ok && !c.take("；\n")) {
            // A stop that is not marked as a diner must be marked as a restaurant, or the report
            // is malformed.
            stop s{c.take("食客 "), 0, 0};
            if (!s.diner)
                c.expect("餐馆 ");
            s.row = c.num();
            c.expect(" ");
            s.col = c.num();
            r.stops.push_back(s);
        }
        f.riders.push_back(r);
    }
    f.exits = c.take("破产!!!") ? BANKRUPT : c.take("没收营业执照") ? LICENCE_REVOKED : RUNNING;
    // The whole text must be used up; anything left after the end message fails.
    f.ok = c.ok && c.at == text.size();
    return f;
}

// A whole output cut into its reports, each starting at its time line.
std::vector<std::string> reports(const std::string& out)
{
    std::vector<std::string> v;
    const std::string mark = "时间：";
    for (std::size_t at = out.find(mark); at != std::string::npos;) {
        // The search starts one past the current mark, or it would find that same mark again.
        std::size_t next = out.find(mark, at + 1);
        v.push_back(out.substr(at, next == std::string::npos ? next : next - at));
        at = next;
    }
    return v;
}

// Brings a record into the shape parse() yields, so the two compare with ==. Only the first
// r.riders riders and each one's first a.stops stops are read.
std::vector<rider_line> recorded_riders(const tick_record& r)
{
    std::vector<rider_line> v;
    for (int i = 0; i < r.riders; i++) {
        const rider_record& a = r.rider_at[i];
        rider_line line{a.row, a.col, {}};
        for (int k = 0; k < a.stops; k++)
            line.stops.push_back({a.stop[k].diner, a.stop[k].row, a.stop[k].col});
        v.push_back(line);
    }
    return v;
}

TEST(Record, EveryFieldOfEveryTickOfTheGoldenReports)
{
    namespace fs = std::filesystem;
    int files = 0;
    for (const fs::directory_entry& e : fs::directory_iterator(TAKEAWAY_GOLDEN)) {
        // Each order file is paired with an .out file of the same stem; the build script shares
        // the .txt extension and is skipped.
        if (e.path().extension() != ".txt" || e.path().filename() == "CMakeLists.txt")
            continue;
        files++;
        std::string name = e.path().stem().string();
        SCOPED_TRACE(name);
        std::string orders = slurp(e.path());
        std::vector<std::string> want =
            reports(slurp(fs::path(e.path()).replace_extension(".out")));
        ASSERT_FALSE(want.empty());
        // The book as the file has it: records of six numbers, the last maybe cut.
        std::vector<int> numbers;
        std::istringstream in(orders);
        for (int v; in >> v;)
            numbers.push_back(v);
        // Rounds up, so a cut record counts: 9 numbers give (9 + 5) / 6 = 2 records, and the last
        // time sits at index 7. With 7 numbers that index is missing and the last time is 0. With
        // none, the unsigned index wraps to a huge value and the result is again 0.
        std::size_t total = (numbers.size() + 5) / 6, time_at = 6 * (total - 1) + 1;
        int last_time = numbers.size() > time_at ? numbers[time_at] : 0;

        fresh_world();
        ASSERT_TRUE(read_book(orders.data(), orders.size())) << book_error;
        for (std::size_t t = 0; t < want.size(); t++) {
            SCOPED_TRACE("tick " + std::to_string(t));
            bool more = quiet_tick();
            // A reference to the global record, which the next tick overwrites, so all checks
            // belong inside this pass.
            const tick_record& r = tick_out;
            report_fields f = parse(want[t]);
            ASSERT_TRUE(f.ok) << want[t];
            EXPECT_EQ(r.time, f.time);
            EXPECT_EQ(r.money, f.money);
            EXPECT_EQ(r.accepted, f.accepted);
            EXPECT_EQ(r.completed, f.completed);
            EXPECT_EQ(r.fined, f.fined);
            EXPECT_EQ(std::vector<int>(r.delivered, r.delivered + r.delivered_count), f.delivered);
            EXPECT_EQ(std::vector<int>(r.fined_ids, r.fined_ids + r.fined_count), f.fined_ids);
            EXPECT_EQ(r.riders, int(f.riders.size()));
            EXPECT_EQ(recorded_riders(r), f.riders);
            EXPECT_EQ(r.exits, f.exits);
            // The flag must be set on the last report and on no earlier one, and agree with what
            // quiet_tick() returned.
            EXPECT_EQ(r.ended, t + 1 == want.size());
            EXPECT_EQ(r.ended, !more);
            EXPECT_EQ(r.orders_total, int(total));
            EXPECT_EQ(r.last_time, last_time);
        }
    }
    // Without this floor, an empty folder would pass with nothing compared.
    EXPECT_GE(files, 9);
}

TEST(Record, BeforeTheFirstTickItShowsTheStart)
{
    fresh_world();
    put_order(0, 4, 2, 4, 10, 12);
    // A leftover value, set to show that init() resets the count and that the record is filled
    // after the reset.
    state.accepted = 5;  // init() sets it again
    init();
    const tick_record& r = tick_out;
    EXPECT_EQ(r.time, 0);
    EXPECT_EQ(r.money, START_MONEY);
    EXPECT_EQ(r.accepted + r.completed + r.fined + r.delivered_count + r.fined_count, 0);
    EXPECT_EQ(r.riders, START_RIDERS);
    EXPECT_EQ(r.rider_at[2].row, START_ROW);
    EXPECT_EQ(r.rider_at[2].col, START_COL);
    EXPECT_EQ(r.exits, RUNNING);
    EXPECT_FALSE(r.ended);
}

}  // namespace
