// Order book: reading sales.txt, and placing the orders that fall due.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "base/text.h"
#include "base/words.h"
#include "sim/sim.h"

namespace sim {

std::string book_error;
int book_open_error;
const char* order_file = "sales.txt";

namespace {

std::FILE* open_plainly(const char* name)
{
    return std::fopen(name, "r");
}

}  // namespace

std::FILE* (*book_open)(const char* name) = open_plainly;

namespace {

const char* const FIELD_NAME[6] = {tr_mark("id"),
                                   tr_mark("time"),
                                   tr_mark("restaurant row"),
                                   tr_mark("restaurant column"),
                                   tr_mark("diner row"),
                                   tr_mark("diner column")};

// A token is a run of bytes between white space, as %d would see it.
struct token {
    std::int64_t line;    // line of its first byte, from 1
    long len;             // bytes taken
    bool more;            // it may go on past the bytes taken
    char head[33];        // its first bytes, for the message
    int sign;             // -1 or +1
    std::int64_t mag;     // magnitude, saturated just past the 32-bit range
    int significant;      // digits after the leading zeros
    bool digits, syntax;  // at least one digit; nothing but sign and digits
};

// Digits after the leading zeros that a token may have and still be read to
// its end; the next one puts it out of range whatever follows.
constexpr int SIGNIFICANT_MAX = 11;
constexpr long HEAD_MAX = 32;  // bytes of a token a message shows

bool is_space(int c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// The token as a user can read it, escaped as every name is: its first
// HEAD_MAX bytes, and "…" when it goes on.
std::string show_token(const token& t)
{
    long n = t.len < HEAD_MAX ? t.len : HEAD_MAX;
    std::string shown = text_shown(t.head, std::size_t(n));
    if (t.more || t.len > n)
        shown += "…";
    return shown;
}

// The order file's name for a message, escaped (a name may hold anything).
std::string file_shown()
{
    return text_shown(order_file);
}

void add_byte(token& t, int c)
{
    if (t.len < HEAD_MAX)
        t.head[t.len] = char(c);
    if (c >= '0' && c <= '9') {
        t.digits = true;
        if (c != '0' || t.significant > 0)
            t.significant++;
        // Past the 32-bit range any further digit only keeps it out of range.
        t.mag = t.mag <= INT32_MAX ? t.mag * 10 + (c - '0') : std::int64_t(1) << 40;
    } else if (t.len == 0 && (c == '+' || c == '-')) {
        t.sign = c == '-' ? -1 : 1;
    } else {
        t.syntax = false;
    }
    t.len++;
}

bool refuse_token(const token& t, int k, int field, const char* rule)
{
    book_error = text_printf(tr("%s line %lld: record %d's %s (number %d) “%s” %s"),
                             file_shown().c_str(), static_cast<long long>(t.line), k + 1,
                             tr(FIELD_NAME[field]), field + 1, show_token(t).c_str(), tr(rule));
    return false;
}

// Takes one finished token as field `field` of record k.
bool take(const token& t, int k, int field)
{
    if (!t.syntax || !t.digits)
        return refuse_token(t, k, field, tr_mark("is not a whole number"));
    std::int64_t v = t.sign * t.mag;
    if (v < INT32_MIN || v > INT32_MAX)
        return refuse_token(t, k, field, tr_mark("is outside the range of a 32-bit whole number"));
    if (k == BOOK_MAX) {
        book_error = text_printf(
            tr("%s line %lld: record %d starts here, but an order file holds at most %d records"),
            file_shown().c_str(), static_cast<long long>(t.line), k + 1, BOOK_MAX);
        return false;
    }
    int value = int(v);
    if (field == 0 && value != k + 1) {
        book_error =
            text_printf(tr("%s line %lld: record %d's id (number 1) is %d, and should be %d"),
                        file_shown().c_str(), static_cast<long long>(t.line), k + 1, value, k + 1);
        return false;
    }
    // A later time would leave the tick counter no room to end the run.
    if (field == 1 && value > ORDER_TIME_MAX) {
        book_error = text_printf(
            tr("%s line %lld: record %d's time (number 2) is %d, and should be at most %d"),
            file_shown().c_str(), static_cast<long long>(t.line), k + 1, value, ORDER_TIME_MAX);
        return false;
    }
    if (field >= 2 && !house_cell(value)) {
        book_error = text_printf(tr("%s line %lld: record %d's %s (number %d) is %d, and should be "
                                    "an even number from 0 to %d"),
                                 file_shown().c_str(), static_cast<long long>(t.line), k + 1,
                                 tr(FIELD_NAME[field]), field + 1, value, GRID_MAX);
        return false;
    }
    order_entry& e = order[k];
    int* slot[6] = {&e.id,        &e.time,     &e.restaurant_row, &e.restaurant_col,
                    &e.diner_row, &e.diner_col};
    *slot[field] = value;
    return true;
}

}  // namespace

bool book_read(std::FILE* f)
{
    book_error.clear();
    unsigned char buf[65536];
    std::int64_t line = 1;  // 2^31 blank lines are a stream like any other
    int k = 0, field = 0;
    bool in_token = false, first = true;
    token t{};

    for (;;) {
        std::size_t n = std::fread(buf, 1, sizeof buf, f);
        if (n == 0)
            break;
        std::size_t i = 0;
        if (first) {
            first = false;
            if (n >= 3 && buf[0] == 0xEF && buf[1] == 0xBB && buf[2] == 0xBF)
                i = 3;  // byte-order mark of Windows editors
        }
        for (; i < n; i++) {
            int c = buf[i];
            if (is_space(c)) {
                if (in_token) {
                    in_token = false;
                    if (!take(t, k, field))
                        return false;
                    if (++field == 6) {
                        field = 0;
                        k++;
                    }
                }
                if (c == '\n')
                    line++;
                continue;
            }
            if (!in_token) {
                in_token = true;
                t = token{};
                t.line = line;
                t.sign = 1;
                t.syntax = true;
            }
            add_byte(t, c);
            if (!t.syntax || t.significant > SIGNIFICANT_MAX) {
                // Decided: an endless stream (/dev/zero) must not be read on.
                // The message shows the token only as far as this buffer holds it.
                while (t.len < HEAD_MAX && i + 1 < n && !is_space(buf[i + 1]))
                    add_byte(t, buf[++i]);
                t.more = i + 1 < n ? !is_space(buf[i + 1]) : n == sizeof buf;
                take(t, k, field);  // a refusal, with its message
                return false;
            }
        }
    }
    if (std::ferror(f)) {
        int err = errno;
        if (err == EISDIR)
            book_error = text_printf(tr("%s is a folder, not an order file"), file_shown().c_str());
        else
            book_error =
                text_printf(tr("reading %s failed: %s"), file_shown().c_str(), text_reason(err));
        return false;
    }
    if (in_token)
        return take(t, k, field);
    return true;
}

void get_fileInput()
{
    std::FILE* f = book_open(order_file);
    if (!f) {
        book_open_error = errno;
        automode = 0;  // no order file: the orders come from the mouse
        return;
    }
    book_read(f);  // a refusal leaves its reason in book_error for the caller
    std::fclose(f);
    automode = 1;
}

int book_size()
{
    // Orders are only ever added at the end, so the count goes on from where
    // it was last seen; a table cleared since (a fresh world) is counted anew.
    static int seen = 0;
    int n = seen > 0 && order[seen - 1].id != 0 ? seen : 0;
    while (n < BOOK_MAX && order[n].id != 0)
        n++;
    seen = n;
    return n;
}

book_answer book_check(int restaurant_row, int restaurant_col, int diner_row, int diner_col)
{
    if (book_size() == BOOK_MAX)
        return BOOK_FULL;  // the table's last entry stays the end marker
    if (!house_cell(restaurant_row) || !house_cell(restaurant_col) || !house_cell(diner_row) ||
        !house_cell(diner_col))
        return BOOK_NOT_HOUSE;
    return BOOK_TAKES;
}

const order_entry* book_add(int restaurant_row, int restaurant_col, int diner_row, int diner_col)
{
    if (book_check(restaurant_row, restaurant_col, diner_row, diner_col) != BOOK_TAKES)
        return nullptr;
    int k = book_size();
    order[k] = order_entry{0, k + 1, cnt_t, restaurant_row, restaurant_col, diner_row, diner_col};
    return &order[k];
}

void orderOccur()
{
    // Times are compared in 64 bits: a time near the limit is never due.
    while (order[x].id != 0 && std::int64_t(order[x].time) + 1 == cnt_t) {
        order[x].status = 1;
        x++;
        state.accepted = x;
    }
    // An order left past its tick behind a stalled book costs the licence.
    if (exits == RUNNING && order[x].id != 0 && std::int64_t(order[x].time) + LICENCE_TICKS < cnt_t)
        exits = LICENCE_REVOKED;
}

}  // namespace sim
