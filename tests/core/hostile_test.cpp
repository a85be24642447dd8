// Hostile order files against takeaway-batch: what it prints and how it ends.
#include <gtest/gtest.h>

#include "process.h"

namespace {

// Builds n records with ids 1 to n in step, each due four ticks after the one before and all with
// the same valid houses, so the number of records is all that can get the file refused.
// records(999) and records(1000) stand on either side of the limit.
std::string records(int n)
{
    std::string s;
    for (int k = 1; k <= n; k++)
        s += std::to_string(k) + " " + std::to_string(4 * k) + " 2 4 10 12\n";
    return s;
}

// The bytes are a std::string, not a C string, so that a case can hold NULs: the "NUL bytes" case
// passes its length, 13, because the constructor would otherwise stop at the first one.
struct hostile_case {
    const char* name;
    std::string bytes;
    int status;
    const char* err;  // the whole of standard error
};

TEST(HostileFiles, EachGetsItsVerdict)
{
    const std::string one = "1 0 2 4 10 12";
    const hostile_case cases[] = {
        {"empty", "", 3, "sales.txt 里没有订单：这次运行永远不会结束\n"},
        {"white space only", " \t\r\n\n", 3, "sales.txt 里没有订单：这次运行永远不会结束\n"},
        {"CRLF line ends", "1 0 2 4 10 12\r\n2 1 4 4 6 6\r\n", 0, ""},
        {"byte-order mark", "\xEF\xBB\xBF" + one + "\r\n", 0, ""},
        {"text", one + "\nhello", 1,
         "sales.txt 第 2 行：第 2 条记录的编号（第 1 个数）“hello”不是整数\n"},
        {"binary garbage",
         "\x7F"
         "ELF\x02\x01",
         1, "sales.txt 第 1 行：第 1 条记录的编号（第 1 个数）“\\x7FELF\\x02\\x01”不是整数\n"},
        {"NUL bytes", std::string("1 0 2 4\n\0\0 12", 13), 1,
         "sales.txt 第 2 行：第 1 条记录的食客行（第 5 个数）“\\x00\\x00”不是整数\n"},
        {"beyond 32 bits", "1 0 2 4 10 4294967308", 1,
         "sales.txt 第 1 行：第 1 条记录的食客列（第 6 个数）“4294967308”超出 32 位整数的范围\n"},
        {"999 records", records(999), 0, ""},
        {"1000 records", records(1000), 1,
         "sales.txt 第 1000 行：这里开始了第 1000 条记录，而订单文件最多只能有 999 条记录\n"},
        {"ids out of step", one + "\n1 0 2 4 10 12", 1,
         "sales.txt 第 2 行：第 2 条记录的编号（第 1 个数）是 1，应为 2\n"},
        {"odd coordinate", "1 0 2 4 9 12", 1,
         "sales.txt 第 1 行：第 1 条记录的食客行（第 5 个数）是 9，应为 0 到 16 之间的偶数\n"},
        {"negative coordinate", "1 0 -2 4 10 12", 1,
         "sales.txt 第 1 行：第 1 条记录的餐馆行（第 3 个数）是 -2，应为 0 到 16 之间的偶数\n"},
        {"too large coordinate", "1 0 2 40 10 12", 1,
         "sales.txt 第 1 行：第 1 条记录的餐馆列（第 4 个数）是 40，应为 0 到 16 之间的偶数\n"},
        {"truncated last record", one + "\n2 0 2 4", 0, ""},
        {"30 MB of white space", one + std::string(30 << 20, ' '), 0, ""},
        {"30 MB of digits", one + " " + std::string(30 << 20, '7'), 1,
         "sales.txt 第 1 行：第 2 条记录的编号（第 1 个数）“77777777777777777777777777777777…”超出 "
         "32 "
         "位整数的范围\n"},
    };
    std::filesystem::path dir = scratch("hostile");
    for (const hostile_case& c : cases) {
        SCOPED_TRACE(c.name);
        // Replaces the previous case's file, as the folder is emptied only once, before the loop.
        write_file(dir / "sales.txt", c.bytes);
        run_result r = run_in(TAKEAWAY_BATCH, dir, ZH);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.err, c.err);
        // Status 3 goes to the else branch with status 0: a book without orders is still read and
        // its tick 0 reported. rfind from position 0 can match only at the very start.
        if (c.status == 1)
            EXPECT_EQ(r.out, "");  // refused before any tick
        else
            EXPECT_EQ(r.out.rfind("时间：0\n", 0), 0u);
    }
}

TEST(HostileFiles, UnreadableAndUnopenable)
{
    std::filesystem::path dir = scratch("unreadable");
    std::filesystem::create_directory(dir / "sales.txt");
    run_result folder = run_in(TAKEAWAY_BATCH, dir, ZH);
    EXPECT_EQ(folder.status, 1);
    EXPECT_EQ(folder.out, "");
    EXPECT_EQ(folder.err, "sales.txt 是一个文件夹，不是订单文件\n");

    // A link to nothing cannot be opened: mouse mode, which the batch runner lacks.
    std::filesystem::remove(dir / "sales.txt");
    // The link's target is never created, so the name exists in the folder yet opening it fails.
    std::filesystem::create_symlink(dir / "nowhere", dir / "sales.txt");
    run_result dangling = run_in(TAKEAWAY_BATCH, dir, ZH);
    EXPECT_EQ(dangling.status, 1);
    EXPECT_EQ(dangling.out, "");
    EXPECT_EQ(dangling.err, "找不到订单文件 sales.txt：takeaway-batch 只能运行订单文件\n");
    dangling = run_in(TAKEAWAY_BATCH, dir, EN);
    EXPECT_EQ(dangling.err,
              "order file sales.txt not found: takeaway-batch runs only an order file\n");
}

TEST(HostileFiles, MessagesFollowTheTerminalsEncoding)
{
    std::filesystem::path dir = scratch("encoding");
    write_file(dir / "sales.txt", "1 0 2 4 10 12 2 0 2 5");
    run_result r = run_in(TAKEAWAY_BATCH, dir, gbk_locale());
    EXPECT_EQ(r.status, 1);
    // "sales.txt 第 1 行：" in GBK
    EXPECT_EQ(r.err.rfind("sales.txt \xB5\xDA 1 \xD0\xD0\xA3\xBA", 0), 0u) << r.err;
}

}  // namespace
