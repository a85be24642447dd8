// Tick notices and the console report printed after every tick.
#include "report/report.h"

#include <charconv>
#include <cstdlib>
#include <cstring>

#include "console/console.h"
#include "sim/sim.h"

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

void init_message(int n)
{
    for (int i = 0; i < n; i++) {
        rider_notice& m = message[i];
        m.adjacent = 0;
        for (int j = 0; j < QUEUE_MAX; j++)
            m.overdue_ids[j] = 0;
        m.done_id = 0;
        m.diner_stop = 0;
        m.done_row = -1;
        m.done_col = -1;
    }
}

namespace {

long format(char* buf, std::size_t size, bool encoded)
{
    writer w{buf, buf + size, encoded};
    w.text(label::TIME);
    w.num(cnt_t);
    w.text(label::MONEY);
    w.num(MONEY);
    w.text(label::ACCEPTED);
    w.num(state.accepted);
    w.text(label::COMPLETED);
    w.num(state.completed);
    w.text(label::CLOSED);
    for (int i = 0; i < rider_num; i++)
        if (message[i].done_id != 0)
            w.listed(message[i].done_id);
    w.text(label::OVERDUE);
    w.num(state.overdue);
    w.text(label::FINED);
    for (int i = 0; i < rider_num; i++)
        for (int j = 0; j < QUEUE_MAX; j++)
            if (message[i].overdue_ids[j] != 0)
                w.listed(message[i].overdue_ids[j]);
    w.text(label::LINE_END);
    for (int i = 0; i < rider_num; i++) {
        const rider_notice& m = message[i];
        w.text(label::RIDER);
        w.num(i);
        w.text(label::POSITION);
        w.num(state.row[i]);
        w.text(label::COMMA);
        w.num(state.col[i]);
        w.text(label::STOP);
        if (m.done_id != 0)
            w.house(label::DINER, m.done_row, m.done_col);
        if (m.adjacent != 0)
            w.house(m.diner_stop == 0 ? label::RESTAURANT : label::DINER,
                    rider[i].restaurant_row[0], rider[i].restaurant_col[0]);
        w.text(label::LINE_END);
    }
    if (exits == BANKRUPT)
        w.text(label::BANKRUPT);
    else if (exits == LICENCE_REVOKED)
        w.text(label::LICENCE_REVOKED);
    return w.cut ? -1 : w.p - buf;
}

}  // namespace

long report_format(char* buf, std::size_t size)
{
    return format(buf, size, false);
}

int print_message()
{
    static char buf[REPORT_SIZE];
    // In GBK no longer than in UTF-8: the buffer holds either.
    long n = format(buf, sizeof buf, !con_utf8());
    if (n < 0) {
        // REPORT_SIZE holds the longest report: this is a fault of the program.
        con_err("内部错误：报告超出了它的缓冲区");
        std::abort();
    }
    con_out_encoded(buf, static_cast<std::size_t>(n));
    return 0;
}
