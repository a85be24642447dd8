// The console report, byte for byte, and the batch runner as a process.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <vector>

#include "process.h"
#include "report/report.h"
#include "world.h"

namespace {

const char* const TICK6 =
    "时间：6\n钱：100\n接单数：1\n完成数：0；结单：；\n超时数：0；罚单：；\n"
    "骑手0位置：3，6；停靠：餐馆 2 4；\n骑手1位置：8，9；停靠：；\n骑手2位置：8，9；停靠：；\n";
const char* const TICK13 =
    "时间：13\n钱：110\n接单数：1\n完成数：1；结单：1 ；\n超时数：0；罚单：；\n"
    "骑手0位置：10，11；停靠：食客 10 12；\n骑手1位置：8，9；停靠：；\n骑手2位置：8，9；停靠：；\n";

// The same two reports in GBK, as the terminal of a non-UTF-8 locale gets them.
const char* const TICK6_GBK =
    "cab1bce4a3ba360ac7aea3ba3130300abdd3b5a5cafda3ba310acdeab3c9cafda3ba30a3bbbde1b5"
    "a5a3baa3bb0ab3accab1cafda3ba30a3bbb7a3b5a5a3baa3bb0ac6efcad630cebbd6c3a3ba33a3ac"
    "36a3bbcda3bfbfa3bab2cdb9dd20322034a3bb0ac6efcad631cebbd6c3a3ba38a3ac39a3bbcda3bf"
    "bfa3baa3bb0ac6efcad632cebbd6c3a3ba38a3ac39a3bbcda3bfbfa3baa3bb0a";
const char* const TICK13_GBK =
    "cab1bce4a3ba31330ac7aea3ba3131300abdd3b5a5cafda3ba310acdeab3c9cafda3ba31a3bbbde1"
    "b5a5a3ba3120a3bb0ab3accab1cafda3ba30a3bbb7a3b5a5a3baa3bb0ac6efcad630cebbd6c3a3ba"
    "3130a3ac3131a3bbcda3bfbfa3bacab3bfcd203130203132a3bb0ac6efcad631cebbd6c3a3ba38a3"
    "ac39a3bbcda3bfbfa3baa3bb0ac6efcad632cebbd6c3a3ba38a3ac39a3bbcda3bfbfa3baa3bb0a";

std::string unhex(const char* h)
{
    std::string s;
    for (; h[0] && h[1]; h += 2)
        s += char(std::stoi(std::string(h, 2), nullptr, 16));
    return s;
}

std::string formatted(const tick_record& r)
{
    static char buf[REPORT_SIZE];
    return std::string(buf, std::size_t(report_format(r, buf, sizeof buf)));
}

// The report of the tables as they stand.
std::string report()
{
    record_fill();
    return formatted(tick_out);
}

TEST(Report, SampleTicksByteForByte)
{
    fresh_world();
    put_order(0, 0, 2, 4, 10, 12);
    std::string got[14];
    // The program's own tick; its record is what the report was printed from.
    for (int t = 0; t <= 13; t++) {
        quiet_tick();
        got[t] = formatted(tick_out);
    }
    EXPECT_EQ(got[6], TICK6);
    EXPECT_EQ(got[13], TICK13);
}

TEST(Report, FinesStopsAndRunEnds)
{
    fresh_world();
    rider_num = 2;
    message[0].overdue_ids[3] = 12;
    message[1].overdue_ids[0] = 15;
    state.overdue = 2;
    // Rider 1 stands above a restaurant that is also its diner.
    rider[1].count = 1;
    rider[1].restaurant_row[0] = 4, rider[1].restaurant_col[0] = 6;
    message[1].adjacent = 2;
    message[1].diner_stop = 1;
    exits = 2;
    EXPECT_EQ(report(),
              "时间：0\n钱：100\n接单数：0\n完成数：0；结单：；\n超时数：2；罚单：12 15 ；\n"
              "骑手0位置：8，9；停靠：；\n骑手1位置：8，9；停靠：食客 4 6；\n没收营业执照");
    exits = 1;
    std::string end = "；\n破产!!!";
    EXPECT_EQ(report().substr(report().size() - end.size()), end);
}

// The longest report there can be: 100 live riders, each with a delivery,
// a stop and ten fines, every number as long as a 32-bit number gets, and the
// longer end message. It fills its buffer to the last byte; one byte less is
// refused without a byte written past the end.
TEST(Report, TheLongestReportFitsAndOneByteLessIsRefused)
{
    fresh_world();
    rider_num = RIDER_MAX;
    cnt_t = MONEY = state.accepted = state.completed = state.overdue = INT_MIN;
    for (int i = 0; i < RIDER_MAX; i++) {
        state.row[i] = state.col[i] = INT_MIN;
        rider[i].restaurant_row[0] = rider[i].restaurant_col[0] = INT_MIN;
        message[i] = rider_notice{1, {}, INT_MIN, 0, INT_MIN, INT_MIN};
        for (int& id : message[i].overdue_ids)
            id = INT_MIN;
    }
    exits = LICENCE_REVOKED;

    std::vector<char> buf(REPORT_SIZE + 16, '#');
    record_fill();
    long n = report_format(tick_out, buf.data(), REPORT_SIZE);
    ASSERT_EQ(n, long(REPORT_SIZE));
    std::string text(buf.data(), std::size_t(n));
    std::size_t numbers = 0;
    for (std::size_t at = text.find("-2147483648"); at != std::string::npos;
         at = text.find("-2147483648", at + 1))
        numbers++;
    // The header's five, then per rider a delivery, ten fines, its position
    // and both stops' houses.
    EXPECT_EQ(numbers, 5u + RIDER_MAX * (1u + QUEUE_MAX + 2u + 4u));
    EXPECT_NE(text.find("骑手99位置：-2147483648，-2147483648；停靠：食客 -2147483648 -2147483648"
                        "餐馆 -2147483648 -2147483648；\n没收营业执照"),
              std::string::npos);
    EXPECT_EQ(text.substr(text.size() - 18), "没收营业执照");
    EXPECT_EQ(std::string(buf.data() + REPORT_SIZE, 16), std::string(16, '#'));

    std::fill(buf.begin(), buf.end(), '#');
    EXPECT_EQ(report_format(tick_out, buf.data(), std::size_t(n) - 1), -1);
    EXPECT_EQ(std::string(buf.data() + n - 1, 16), std::string(16, '#'));
}

class Batch : public testing::Test {
protected:
    std::filesystem::path dir =
        scratch(testing::UnitTest::GetInstance()->current_test_info()->name());
};

TEST_F(Batch, OneOrderRunsToItsDeliveryInBothEncodings)
{
    write_file(dir / "sales.txt", "1 0 2 4 10 12\n");
    run_result utf8 = run_in(TAKEAWAY_BATCH, dir, {"LC_ALL=C.UTF-8"});
    EXPECT_EQ(utf8.status, 0);
    EXPECT_EQ(utf8.err, "");
    EXPECT_NE(utf8.out.find(TICK6), std::string::npos);
    // The run ends with the report of tick 13.
    ASSERT_GE(utf8.out.size(), std::strlen(TICK13));
    EXPECT_EQ(utf8.out.substr(utf8.out.size() - std::strlen(TICK13)), TICK13);
    EXPECT_EQ(utf8.out.find("时间：14"), std::string::npos);

    run_result gbk = run_in(TAKEAWAY_BATCH, dir, gbk_locale());
    EXPECT_EQ(gbk.status, 0);
    EXPECT_NE(gbk.out.find(unhex(TICK6_GBK)), std::string::npos);
    std::string t13 = unhex(TICK13_GBK);
    EXPECT_EQ(gbk.out.substr(gbk.out.size() - t13.size()), t13);
}

// GBK only where the locale asks for it, by its codeset when the locale is
// installed, by its name when it is not; UTF-8 everywhere else.
TEST_F(Batch, TheLocaleChoosesGbkOnlyByItsCodeset)
{
    write_file(dir / "sales.txt", "1 0 2 4 10 12\n");
    const struct {
        std::vector<std::string> env;
        bool gbk;
    } cases[] = {
        {gbk_locale(), true},
        {{"LC_ALL=C"}, false},
        {{"LC_ALL=POSIX"}, false},
        {{"LC_ALL=", "LC_CTYPE=", "LANG="}, false},
        {{"LC_ALL=C.UTF-8"}, false},
        {{"LC_ALL=en_US.ISO-8859-1"}, false},
        {{"LC_ALL=zh_TW.BIG5"}, false},
        {{"LOCPATH=/nonexistent", "LC_ALL=zh_CN.gb18030"}, true},
        {{"LOCPATH=/nonexistent", "LC_ALL=", "LC_CTYPE=", "LANG=zh_CN.GB-2312@x"}, true},
        {{"LOCPATH=/nonexistent", "LC_ALL=", "LC_CTYPE=zh_CN.gbk", "LANG=C.UTF-8"}, true},
        {{"LOCPATH=/nonexistent", "LC_ALL=", "LC_CTYPE=zh_CN", "LANG=zh_CN.GBK"}, false},
    };
    for (const auto& c : cases) {
        std::string shown;
        for (const std::string& e : c.env)
            shown += e + " ";
        SCOPED_TRACE(shown);
        run_result r = run_in(TAKEAWAY_BATCH, dir, c.env);
        EXPECT_EQ(r.status, 0);
        EXPECT_NE(r.out.find(c.gbk ? unhex(TICK6_GBK) : std::string(TICK6)), std::string::npos);
    }
}

TEST_F(Batch, RefusesWithoutPrintingAReport)
{
    struct {
        const char* name;
        const char* file;  // nullptr: no sales.txt; "/": a folder
        int status;
        const char* zh;
        const char* en;
    } cases[] = {
        {"no file", nullptr, 1, "找不到订单文件 sales.txt：takeaway-batch 只能运行订单文件\n",
         "order file sales.txt not found: takeaway-batch runs only an order file\n"},
        {"a folder", "/", 1, "sales.txt 是一个文件夹，不是订单文件\n",
         "sales.txt is a folder, not an order file\n"},
        {"bad id", "1 0 2 4 10 12 7 0 2 4 10 12", 1,
         "sales.txt 第 1 行：第 2 条记录的编号（第 1 个数）是 7，应为 2\n",
         "sales.txt line 1: record 2's id (number 1) is 7, and should be 2\n"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(dir / "sales.txt");
        if (c.file && std::string(c.file) == "/")
            std::filesystem::create_directory(dir / "sales.txt");
        else if (c.file)
            write_file(dir / "sales.txt", c.file);
        for (const auto& [env, err] : {std::pair{ZH, c.zh}, std::pair{EN, c.en}}) {
            run_result r = run_in(TAKEAWAY_BATCH, dir, env);
            EXPECT_EQ(r.status, c.status);
            EXPECT_EQ(r.out, "");
            EXPECT_EQ(r.err, err);
        }
    }
}

TEST_F(Batch, AnEmptyBookCanNeverEnd)
{
    write_file(dir / "sales.txt", "\n");
    run_result r = run_in(TAKEAWAY_BATCH, dir, ZH);
    EXPECT_EQ(r.status, 3);
    EXPECT_EQ(r.out.rfind("时间：", 0), 0u);
    EXPECT_EQ(r.out.find("时间：1"), std::string::npos);
    EXPECT_EQ(r.err, "sales.txt 里没有订单：这次运行永远不会结束\n");
    // The report is the same in every language; the message is not.
    run_result en = run_in(TAKEAWAY_BATCH, dir, EN);
    EXPECT_EQ(en.out, r.out);
    EXPECT_EQ(en.err, "sales.txt holds no order: this run would never end\n");
}

TEST_F(Batch, StalledAndBankruptRunsEndWithTheirMessage)
{
    struct {
        const char* name;
        const char* file;
        const char* last;
    } cases[] = {
        {"stalled book", "1 5 2 4 10 12\n2 3 2 4 10 12\n", "没收营业执照"},
        // Fifteen long orders for three riders: the fines sink the money.
        {"fines sink the money",
         "1 0 0 0 16 16 2 0 16 16 0 0 3 0 0 0 16 16 4 0 16 16 0 0 5 0 0 0 16 16 "
         "6 0 16 16 0 0 7 0 0 0 16 16 8 0 16 16 0 0 9 0 0 0 16 16 10 0 16 16 0 0 "
         "11 0 0 0 16 16 12 0 16 16 0 0 13 0 0 0 16 16 14 0 16 16 0 0 15 0 0 0 16 16",
         "破产!!!"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        write_file(dir / "sales.txt", c.file);
        run_result r = run_in(TAKEAWAY_BATCH, dir, {"LC_ALL=C.UTF-8"});
        EXPECT_EQ(r.status, 0);
        std::string last = c.last;
        ASSERT_GE(r.out.size(), last.size());
        EXPECT_EQ(r.out.substr(r.out.size() - last.size()), last);
    }
}

}  // namespace
