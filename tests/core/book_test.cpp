// Reading sales.txt and placing the orders as their ticks come.
#include <gtest/gtest.h>

#include <string>

#include "sim/record.h"
#include "world.h"

namespace {

// One whole input file and what read_book must leave behind. The bytes are passed with their
// length, so they need no terminator. In last, the initialiser's leading 0 is not compared; id,
// time and the four coordinates are.
struct accepted_case {
    const char* name;
    std::string bytes;
    int records;
    order_entry last;  // the last record as stored
};

// The numbers are one stream split at white space, so a line end means no more than a tab or a
// space. A file that stops inside a record is still accepted: the fields not reached keep their
// presets, which is time -100 after a lone "1" and diner column 0 after five numbers.
TEST(BookRead, AcceptedFiles)
{
    const accepted_case cases[] = {
        {"two lines", "1 0 2 4 10 12\n2 0 16 0 0 16\n", 2, {0, 2, 0, 16, 0, 0, 16}},
        {"no final line end", "1 0 2 4 10 12\n2 0 16 0 0 16", 2, {0, 2, 0, 16, 0, 0, 16}},
        {"one line, tabs", "1\t0\t2\t4\t10\t12  2 0 16 0 0 16", 2, {0, 2, 0, 16, 0, 0, 16}},
        {"CRLF line ends", "1 0 2 4 10 12\r\n2 5 16 0 0 16\r\n", 2, {0, 2, 5, 16, 0, 0, 16}},
        {"byte-order mark",
         "\xEF\xBB\xBF"
         "1 0 2 4 10 12\n",
         1,
         {0, 1, 0, 2, 4, 10, 12}},
        {"plus signs and zeros", "+1 -007 +02 004 0010 12", 1, {0, 1, -7, 2, 4, 10, 12}},
        {"latest time, then the 32-bit minimum",
         "1 2000000000 0 0 0 0 2 -2147483648 0 0 0 0",
         2,
         {0, 2, -2147483648, 0, 0, 0, 0}},
        {"leading zeros are not significant",
         "1 -0000000000000000000000000000002147483648 000000000000000000000000000002 4 10 12",
         1,
         {0, 1, -2147483648, 2, 4, 10, 12}},
        {"five numbers: diner column 0", "1 0 2 4 10 12\n2 3 4 6 8", 2, {0, 2, 3, 4, 6, 8, 0}},
        {"one number keeps time -100", "1", 1, {0, 1, -100, 0, 0, 0, 0}},
        {"empty", "", 0, {0, 0, -100, 0, 0, 0, 0}},
        {"white space only", " \n\r\n\t ", 0, {0, 0, -100, 0, 0, 0, 0}},
    };
    for (const accepted_case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts each case from an empty book, so that entries of a longer earlier case cannot
        // pass for this one's.
        fresh_world();
        ASSERT_TRUE(read_book(c.bytes.data(), c.bytes.size())) << book_error;
        EXPECT_EQ(book_error[0], 0);
        // Two records put the last one in order[1]. With no records the index would be -1, so slot
        // 0 is looked at instead and must still hold its presets.
        const order_entry& e = order[c.records > 0 ? c.records - 1 : 0];
        EXPECT_EQ(e.id, c.last.id);
        EXPECT_EQ(e.time, c.last.time);
        EXPECT_EQ(e.restaurant_row, c.last.restaurant_row);
        EXPECT_EQ(e.restaurant_col, c.last.restaurant_col);
        EXPECT_EQ(e.diner_row, c.last.diner_row);
        EXPECT_EQ(e.diner_col, c.last.diner_col);
        // The entry after the last record must have id 0. For an empty file this is the same slot
        // that was just compared.
        EXPECT_EQ(order[c.records].id, 0);  // the end marker
    }
}

std::string records(int n)
{
    std::string s;
    for (int k = 1; k <= n; k++)
        s += std::to_string(k) + " " + std::to_string(k) + " 2 4 10 12\n";
    return s;
}

// The bytes are a std::string so that a case can hold a NUL; that case gives its length, 14,
// because a plain literal would end at the NUL.
struct refused_case {
    const char* name;
    std::string bytes;
    const char* message;
};

TEST(BookRead, RefusedFilesSayWhereAndWhy)
{
    const refused_case cases[] = {
        {"text", "1 0 2 4 10 12\n2 0 two 0 0 16\n",
         "sales.txt 第 2 行：第 2 条记录的餐馆行（第 3 个数）“two”不是整数"},
        {"number with a tail", "1 0 2 4 10 12x",
         "sales.txt 第 1 行：第 1 条记录的食客列（第 6 个数）“12x”不是整数"},
        {"a lone sign", "1 - 2 4 10 12",
         "sales.txt 第 1 行：第 1 条记录的时间（第 2 个数）“-”不是整数"},
        {"NUL byte", std::string("1 0 2\0 4 10 12", 14),
         "sales.txt 第 1 行：第 1 条记录的餐馆行（第 3 个数）“2\\x00”不是整数"},
        {"binary garbage", "\n\n\xFF\xFE\x01",
         "sales.txt 第 3 行：第 1 条记录的编号（第 1 个数）“\\xFF\\xFE\\x01”不是整数"},
        {"a surrogate, a C1 control and a bidi override", "1 0 \xED\xA0\x80\xC2\x9B\xE2\x80\xAE 4",
         "sales.txt 第 1 行：第 1 条记录的餐馆行（第 3 "
         "个数）“\\xED\\xA0\\x80\\xC2\\x9B\\xE2\\x80\\xAE”"
         "不是整数"},
        {"Chinese text", "1 0 二 4 10 12",
         "sales.txt 第 1 行：第 1 条记录的餐馆行（第 3 个数）“二”不是整数"},
        {"beyond 32 bits", "1 2147483648 2 4 10 12",
         "sales.txt 第 1 行：第 1 条记录的时间（第 2 个数）“2147483648”超出 32 位整数的范围"},
        {"below 32 bits", "1 -21474836480 2 4 10 12",
         "sales.txt 第 1 行：第 1 条记录的时间（第 2 个数）“-21474836480”超出 32 位整数的范围"},
        {"eleven digits are read whole", "1 0 2 4 10 -99999999999",
         "sales.txt 第 1 行：第 1 条记录的食客列（第 6 个数）“-99999999999”超出 32 位整数的范围"},
        {"twelve digits, then text", "1 0 2 4 10 999999999999x",
         "sales.txt 第 1 行：第 1 条记录的食客列（第 6 个数）“999999999999x”不是整数"},
        {"a long token is cut", "1 0 2 4 10 " + std::string(40, '9'),
         "sales.txt 第 1 行：第 1 条记录的食客列（第 6 "
         "个数）“99999999999999999999999999999999…”超出 32 "
         "位整数的范围"},
        {"id out of step", "1 0 2 4 10 12\n3 0 2 4 10 12\n",
         "sales.txt 第 2 行：第 2 条记录的编号（第 1 个数）是 3，应为 2"},
        {"id 0", "0 0 2 4 10 12", "sales.txt 第 1 行：第 1 条记录的编号（第 1 个数）是 0，应为 1"},
        {"odd row", "1 0 3 4 10 12",
         "sales.txt 第 1 行：第 1 条记录的餐馆行（第 3 个数）是 3，应为 0 到 16 之间的偶数"},
        {"negative column", "1 0 2 -2 10 12",
         "sales.txt 第 1 行：第 1 条记录的餐馆列（第 4 个数）是 -2，应为 0 到 16 之间的偶数"},
        {"row too large", "1 0 2 4 18 12",
         "sales.txt 第 1 行：第 1 条记录的食客行（第 5 个数）是 18，应为 0 到 16 之间的偶数"},
        {"odd coordinate in a cut record", "1 0 2 4 10 12\n2 0 2 5",
         "sales.txt 第 2 行：第 2 条记录的餐馆列（第 4 个数）是 5，应为 0 到 16 之间的偶数"},
        {"time past the latest", "1 2000000001 2 4 10 12",
         "sales.txt 第 1 行：第 1 条记录的时间（第 2 个数）是 2000000001，应不大于 2000000000"},
        {"time at the 32-bit limit, never placed", "1 0 2 4 10 12\n\n2 2147483647 0 0 2 2",
         "sales.txt 第 3 行：第 2 条记录的时间（第 2 个数）是 2147483647，应不大于 2000000000"},
        {"a 1000th record begins", records(999) + "1000",
         "sales.txt 第 1000 行：这里开始了第 1000 条记录，而订单文件最多只能有 999 条记录"},
    };
    for (const refused_case& c : cases) {
        SCOPED_TRACE(c.name);
        fresh_world();
        EXPECT_FALSE(read_book(c.bytes.data(), c.bytes.size()));
        EXPECT_EQ(book_error, c.message);
    }
}

// Each of the refusals above once in English, as a locale that is not
// Chinese gets it.
TEST(BookRead, RefusalsInEnglish)
{
    // The three cases named "fields" move the first bad coordinate from number 4 to 5 to 6. Those
    // after it are bad too, which shows that the leftmost fault is the one reported.
    const refused_case cases[] = {
        {"text", "1 0 2 4 10 12\n2 0 two 0 0 16\n",
         "sales.txt line 2: record 2's restaurant row (number 3) “two” is not a whole number"},
        {"a long token is cut", "1 0 2 4 10 " + std::string(40, '9'),
         "sales.txt line 1: record 1's diner column (number 6) "
         "“99999999999999999999999999999999…” is outside the range of a 32-bit whole number"},
        {"id out of step", "1 0 2 4 10 12\n3 0 2 4 10 12\n",
         "sales.txt line 2: record 2's id (number 1) is 3, and should be 2"},
        {"odd row", "1 0 3 4 10 12",
         "sales.txt line 1: record 1's restaurant row (number 3) is 3, and should be an even "
         "number from 0 to 16"},
        {"fields", "1 0 2 -2 -1 -1",
         "sales.txt line 1: record 1's restaurant column (number 4) is -2, and should be an even "
         "number from 0 to 16"},
        {"fields", "1 0 2 2 -1 -1",
         "sales.txt line 1: record 1's diner row (number 5) is -1, and should be an even "
         "number from 0 to 16"},
        {"fields", "1 0 2 2 2 -1",
         "sales.txt line 1: record 1's diner column (number 6) is -1, and should be an even "
         "number from 0 to 16"},
        {"time past the latest", "1 2000000001 2 4 10 12",
         "sales.txt line 1: record 1's time (number 2) is 2000000001, and should be at most "
         "2000000000"},
        {"a 1000th record begins", records(999) + "1000",
         "sales.txt line 1000: record 1000 starts here, but an order file holds at most 999 "
         "records"},
    };
    for (const refused_case& c : cases) {
        SCOPED_TRACE(c.name);
        fresh_world();
        // Chosen after fresh_world in every case, so English is in force for the read whatever the
        // reset set up.
        words_use("");
        EXPECT_FALSE(read_book(c.bytes.data(), c.bytes.size()));
        EXPECT_EQ(book_error, c.message);
    }
}

// A stream that never ends, as /dev/zero: its start, then one byte for ever.
struct endless {
    std::string start;
    char fill;
    // Bytes handed out so far, over all calls. It is both the read position in start and the
    // measure of how far the reader went.
    std::size_t served;
};

// The read callback for fopencookie: it returns the number of bytes written to out, and 0 means
// end of file. It fills the whole request each time.
ssize_t serve(void* cookie, char* out, std::size_t size)
{
    auto* s = static_cast<endless*>(cookie);
    // The limit is 16 MiB, 16777216 bytes. It is tested only on entry, so the last request may run
    // past it by less than its own size.
    if (s->served >= std::size_t(16) << 20)
        return 0;  // a reader that reads on fails the test instead of hanging it
    // served advances together with i, so a start longer than one request carries on where the
    // previous call stopped.
    for (std::size_t i = 0; i < size; i++, s->served++)
        out[i] = s->served < s->start.size() ? s->start[s->served] : s->fill;
    return static_cast<ssize_t>(size);
}

TEST(BookRead, EndlessStreamsAreRefusedWithoutReadingOn)
{
    // The shown token is 32 bytes with its sign, so the digits case expects "+" and 31 of these
    // sevens.
    const std::string sevens(32, '7');
    // The cut counts the bytes of the file, not the characters shown: 32 NULs become 32 escapes of
    // four characters each, and then the ellipsis.
    std::string nuls;
    for (int i = 0; i < 32; i++)
        nuls += "\\x00";
    struct {
        const char* name;
        endless stream;
        std::string message;
    } cases[] = {
        {"NUL bytes",
         {"", '\0', 0},
         "sales.txt 第 1 行：第 1 条记录的编号（第 1 个数）“" + nuls + "…”不是整数"},
        {"text after a record",
         {"1 0 2 4 10 12\n\n", 'x', 0},
         "sales.txt 第 3 行：第 2 条记录的编号（第 1 个数）“" + std::string(32, 'x') +
             "…”不是整数"},
        {"digits",
         {"1 0 2 4 10 12 2 0 +", '7', 0},
         "sales.txt 第 1 行：第 2 条记录的餐馆行（第 3 个数）“+" + sevens.substr(1) +
             "…”超出 32 位整数的范围"},
        {"signs",
         {"1 ", '-', 0},
         "sales.txt 第 1 行：第 1 条记录的时间（第 2 个数）“" + std::string(32, '-') +
             "…”不是整数"},
    };
    // Not const, since reading advances the stream's served count.
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        fresh_world();
        // The cookie is the case's own stream, which outlives f and can be examined after the
        // close. Only a read callback is given, as the book is never written, sought or specially
        // closed here.
        std::FILE* f = fopencookie(&c.stream, "r", {serve, nullptr, nullptr, nullptr});
        ASSERT_NE(f, nullptr);
        EXPECT_FALSE(book_read(f));
        std::fclose(f);
        EXPECT_EQ(book_error, c.message);
        // 1 MiB leaves room for buffered reading beyond the refused token, yet is far below the 16
        // MiB at which the stream would end by itself. A reader that ran to the end would fail
        // here even with the right message.
        EXPECT_LE(c.stream.served, std::size_t(1) << 20) << "bytes read past the refusal";
    }
}

// The largest file accepted. Ids count from 1 and slots from 0, so record 999 is in order[998] and
// the end marker needs a slot of its own, order[999].
TEST(BookRead, NineHundredNinetyNineRecordsFit)
{
    fresh_world();
    std::string s = records(999);
    ASSERT_TRUE(read_book(s.data(), s.size())) << book_error;
    EXPECT_EQ(order[998].id, 999);
    EXPECT_EQ(order[999].id, 0);
}

TEST(BookRead, ADirectoryIsARefusedReadError)
{
    fresh_world();
    // Opening a directory for reading succeeds on Linux and only the read fails, so the refusal
    // has to come from book_read rather than from the open.
    std::FILE* f = std::fopen(".", "r");
    ASSERT_NE(f, nullptr);
    EXPECT_FALSE(book_read(f));
    std::fclose(f);
    EXPECT_EQ(book_error, "sales.txt 是一个文件夹，不是订单文件");
    fresh_world();
    words_use("");
    f = std::fopen(".", "r");
    ASSERT_NE(f, nullptr);
    EXPECT_FALSE(book_read(f));
    std::fclose(f);
    EXPECT_EQ(book_error, "sales.txt is a folder, not an order file");
}

// The file's name is the user's, and may hold anything: shown escaped, a
// long one without its middle, and the whole reason after it.
TEST(BookRead, TheFileNameIsShownEscaped)
{
    // Longer than what is shown: the first 100 and the last 100 characters stay, with an ellipsis
    // for the rest. The case below keeps a pointer into this string, so it must outlive the table.
    const std::string long_name(300, 'n');
    const struct {
        const char* name;
        std::string expected_start;
    } cases[] = {
        {"evil\x1b]0;PWNED\a\nfake", "evil\\x1B]0;PWNED\\x07\\x0Afake 第 1 行："},
        {long_name.c_str(), std::string(100, 'n') + "…" + std::string(100, 'n') +
                                " 第 1 行：第 1 条记录的编号（第 1 个数）“x”不是整数"},
        {"", "（空的名字） 第 1 行："},
    };
    for (const auto& c : cases) {
        fresh_world();
        order_file = c.name;
        // A single "x" is refused at the first number, which is the shortest way to a message that
        // starts with the file's name.
        EXPECT_FALSE(read_book("x", 1));
        // order_file is shared by the whole program, so it is put back before the check; later
        // tests expect "sales.txt" in their messages.
        order_file = "sales.txt";
        // Compares only as much as the case spells out, so a short case can stop after the line
        // number.
        EXPECT_EQ(std::string(book_error).substr(0, c.expected_start.size()), c.expected_start);
    }
}

// Runs ticks up to `last` and returns, per tick, how many orders it placed.
std::vector<int> placed_per_tick(std::initializer_list<int> times, int last)
{
    fresh_world();
    int k = 0;
    for (int t : times)
        put_order(k++, t, 2, 4, 10, 12);
    std::vector<int> placed;
    for (int t = 0; t <= last; t++) {
        int before = x;
        quiet_tick();
        placed.push_back(x - before);
    }
    return placed;
}

// Orders leave the book strictly in file order. With 5, 5, 7 two go in tick 6 and one in tick 8.
// With 5, 3, 9 the second fell due in tick 4, before its turn came in tick 6, so it is never
// placed and holds back the 9 behind it.
TEST(OrderBook, PlacesEachOrderInTheTickAfterItsTime)
{
    struct {
        const char* name;
        std::initializer_list<int> times;
        std::vector<int> placed;  // orders placed in ticks 0, 1, 2, ...
    } cases[] = {
        {"time 0 in tick 1", {0}, {0, 1, 0}},
        {"time -1 in tick 0", {-1}, {1, 0, 0}},
        {"all -1 in tick 0, end marker never", {-1, -1, -1}, {3, 0, 0}},
        {"time -2 never", {-2, 0}, {0, 0, 0}},
        {"5, 5, 7", {5, 5, 7}, {0, 0, 0, 0, 0, 0, 2, 0, 1, 0}},
        {"5 then 3 stalls", {5, 3, 9}, {0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0}},
        {"a time at the 32-bit limit is never due", {2147483647}, {0, 0, 0}},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The last tick is taken from the length of the expected list, so both lists cover the
        // same ticks.
        EXPECT_EQ(placed_per_tick(c.times, int(c.placed.size()) - 1), c.placed);
        EXPECT_EQ(state.accepted, x);
    }
}

TEST(OrderBook, AStalledBookCostsTheLicence)
{
    // The order at the cursor fell due in tick 4; three ticks later it is too late.
    struct {
        const char* name;
        std::initializer_list<int> times;
        // The tick whose quiet_tick returns false, or -1 for a run that goes on. An order of time
        // 3 is due in tick 4 and ends the run in 4 + 3 = 7; time -2 is due in tick -1 and ends it
        // in tick 2.
        int revoked_in;
    } cases[] = {
        {"behind a placed order", {5, 3}, 7},
        {"at the first entry", {-2}, 2},
        {"a far future order waits", {2147483647}, -1},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        fresh_world();
        int k = 0;
        for (int t : c.times)
            put_order(k++, t, 2, 4, 10, 12);
        int ended = -1;
        // Stops at the first tick that ends the run. Twelve ticks reach past the latest expected
        // end, 7, and bound the case that never ends.
        for (int t = 0; t < 12 && ended < 0; t++)
            if (!quiet_tick())
                ended = t;
        EXPECT_EQ(ended, c.revoked_in);
        // Exit code 2 is the lost licence; 0 means still running.
        EXPECT_EQ(exits, c.revoked_in < 0 ? 0 : 2);
    }
}

TEST(OrderBook, EarlierCodeStandsAndEmptyBookNeverEnds)
{
    fresh_world();
    put_order(0, -2, 2, 4, 10, 12);  // would cost the licence in tick 2
    quiet_tick();
    quiet_tick();
    // Set after ticks 0 and 1, so that bankruptcy and the lost licence both fall in tick 2. Code
    // 1, bankruptcy, must win.
    MONEY = -1;
    EXPECT_FALSE(quiet_tick());
    EXPECT_EQ(exits, 1);

    // The end marker in slot 0 must not be taken for an order that is overdue, or an empty book
    // would lose the licence.
    fresh_world();
    for (int t = 0; t < 100; t++)
        ASSERT_TRUE(quiet_tick());
    EXPECT_EQ(x, 0);
}

}  // namespace

namespace {

TEST(BookAdd, TakesOrdersInTurnUntilTheBookIsFull)
{
    fresh_world(0);
    // book_add stamps the order with the current tick, so the times expected below are the values
    // given to cnt_t.
    cnt_t = 4;
    const order_entry* e = book_add(2, 4, 10, 12);
    ASSERT_NE(e, nullptr);
    // The pointer leads into the book itself, not to a copy.
    EXPECT_EQ(e, &order[0]);
    EXPECT_EQ(e->id, 1);
    EXPECT_EQ(e->time, 4);
    EXPECT_EQ(e->status, 0);
    // A stop off the houses is refused and takes no entry.
    for (int c : {-2, 1, 15, GRID_MAX + 2}) {
        // The values cover a negative even number, odd numbers inside the grid and one beyond its
        // far edge. The bad stop is tried as the first and as the last argument, so both ends of
        // the check are exercised.
        EXPECT_EQ(book_check(c, 0, 0, 0), BOOK_NOT_HOUSE) << c;
        EXPECT_EQ(book_add(c, 0, 0, 0), nullptr) << c;
        EXPECT_EQ(book_add(0, 0, 0, c), nullptr) << c;
    }
    cnt_t = 9;
    e = book_add(16, 16, 0, 0);
    ASSERT_NE(e, nullptr);
    // Still 2 after the eight refused calls above: a refusal uses up no id.
    EXPECT_EQ(e->id, 2);
    EXPECT_EQ(e->time, 9);
    EXPECT_EQ(book_size(), 2);
    // A pick-up and a delivery at the same house are accepted. The assertion also ends the loop if
    // an order is refused early, when book_size would stop growing.
    while (book_size() < BOOK_MAX)
        ASSERT_NE(book_add(0, 0, 0, 0), nullptr);
    EXPECT_EQ(order[BOOK_MAX - 1].id, BOOK_MAX);
    EXPECT_EQ(book_check(0, 0, 0, 0), BOOK_FULL);
    EXPECT_EQ(book_check(1, 0, 0, 0), BOOK_FULL) << "full whatever the stops";
    EXPECT_EQ(book_add(0, 0, 0, 0), nullptr);
    // The full book keeps its end marker: the refused call must not have written to the slot after
    // the last order.
    EXPECT_EQ(order[BOOK_MAX].id, 0);
}

TEST(BookAdd, TheRecordCountsTheOrdersTakenSoFar)
{
    fresh_world(0);
    quiet_tick();
    EXPECT_EQ(tick_out.orders_total, 0);
    book_add(2, 4, 10, 12);  // during tick 1's animation, as the mouse does
    // The order has time 1, so this tick counts it in orders_total but does not place it; the next
    // tick, 2, does.
    quiet_tick();
    EXPECT_EQ(tick_out.orders_total, 1);
    EXPECT_EQ(tick_out.last_time, 1);
    EXPECT_EQ(tick_out.accepted, 0);
    quiet_tick();
    EXPECT_EQ(tick_out.accepted, 1);
}

}  // namespace
