// The console report printed after every tick.
#include "report/report.h"

#include <charconv>
#include <cstdlib>
#include <cstring>

#include "console/console.h"
#include "sim/sim.h"

using namespace sim;

namespace {

// Appends to a buffer, never past its end: once a piece does not fit, the
// report is cut and nothing more is written.
struct writer {
    char* p;
    char* end;
    bool encoded = false;  // the texts in the output's encoding, as con_fixed gives them
    bool cut = false;

    std::size_t room() const
    {
        return static_cast<std::size_t>(end - p);
    }

    template <std::size_t N>
    void text(const char (&s)[N])
    {
        con_bytes b = encoded ? con_fixed(s, N - 1) : con_bytes{s, N - 1};
        if (cut || room() < b.size) {
            cut = true;
            return;
        }
        std::memcpy(p, b.data, b.size);
        p += b.size;
    }

    void num(int v)
    {
        if (cut)
            return;
        std::to_chars_result r = std::to_chars(p, end, v);
        if (r.ec != std::errc{}) {
            cut = true;
            return;
        }
        p = r.ptr;
    }

    // A label and the number it introduces.
    template <std::size_t N>
    void field(const char (&label)[N], int v)
    {
        text(label);
        num(v);
    }

    // An entry of the two lists: the number and one space.
    void listed(int v)
    {
        num(v);
        text(" ");
    }

    void house(const char (&what)[bytes(label::DINER) + 1], int row, int col)
    {
        text(what);
        listed(row);
        num(col);
    }
};

}  // namespace

namespace {

long format(const tick_record& r, char* buf, std::size_t size, bool encoded)
{
    writer w{buf, buf + size, encoded};
    w.field(label::TIME, r.time);
    w.field(label::MONEY, r.money);
    w.field(label::ACCEPTED, r.accepted);
    w.field(label::COMPLETED, r.completed);
    w.text(label::CLOSED);
    for (int k = 0; k < r.delivered_count; k++)
        w.listed(r.delivered[k]);
    w.field(label::OVERDUE, r.fined);
    w.text(label::FINED);
    for (int k = 0; k < r.fined_count; k++)
        w.listed(r.fined_ids[k]);
    w.text(label::LINE_END);
    for (int i = 0; i < r.riders; i++) {
        const rider_record& a = r.rider_at[i];
        w.field(label::RIDER, i);
        w.field(label::POSITION, a.row);
        w.field(label::COMMA, a.col);
        w.text(label::STOP);
        for (int k = 0; k < a.stops; k++)
            w.house(a.stop[k].diner ? label::DINER : label::RESTAURANT, a.stop[k].row,
                    a.stop[k].col);
        w.text(label::LINE_END);
    }
    if (r.exits == BANKRUPT)
        w.text(label::BANKRUPT);
    else if (r.exits == LICENCE_REVOKED)
        w.text(label::LICENCE_REVOKED);
    return w.cut ? -1 : w.p - buf;
}

}  // namespace

long report_format(const tick_record& r, char* buf, std::size_t size)
{
    return format(r, buf, size, false);
}

void print_message()
{
    static char buf[REPORT_SIZE];
    // In GBK no longer than in UTF-8: the buffer holds either.
    long n = format(tick_out, buf, sizeof buf, !con_utf8());
    if (n < 0) {
        // REPORT_SIZE holds the longest report: this is a fault of the program.
        con_err("内部错误：报告超出了它的缓冲区");
        std::abort();
    }
    con_out_encoded(buf, static_cast<std::size_t>(n));
}
