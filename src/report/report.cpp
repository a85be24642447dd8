// Tick notices and the console report printed after every tick.
#include "report/report.h"

#include <cstring>

#include "console/console.h"
#include "sim/sim.h"

namespace {

struct out {
    char* p;

    void text(const char* s)
    {
        std::size_t n = std::strlen(s);
        std::memcpy(p, s, n);
        p += n;
    }

    // The report prints many small numbers: %d, without the printf machinery.
    void num(int v)
    {
        unsigned u = v < 0 ? 0u - unsigned(v) : unsigned(v);
        char digits[10];
        int n = 0;
        do {
            digits[n++] = char('0' + u % 10);
            u /= 10;
        } while (u != 0);
        if (v < 0)
            *p++ = '-';
        while (n > 0)
            *p++ = digits[--n];
    }

    void house(const char* label, int row, int col)
    {
        text(label);
        num(row);
        *p++ = ' ';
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

long report_format(char* buf)
{
    out o{buf};
    o.text("时间：");
    o.num(cnt_t);
    o.text("\n钱：");
    o.num(MONEY);
    o.text("\n接单数：");
    o.num(state.accepted);
    o.text("\n完成数：");
    o.num(state.completed);
    o.text("；结单：");
    for (int i = 0; i < rider_num; i++)
        if (message[i].done_id != 0) {
            o.num(message[i].done_id);
            *o.p++ = ' ';
        }
    o.text("；\n超时数：");
    o.num(state.overdue);
    o.text("；罚单：");
    for (int i = 0; i < rider_num; i++)
        for (int j = 0; j < QUEUE_MAX; j++)
            if (message[i].overdue_ids[j] != 0) {
                o.num(message[i].overdue_ids[j]);
                *o.p++ = ' ';
            }
    o.text("；\n");
    for (int i = 0; i < rider_num; i++) {
        const rider_notice& m = message[i];
        o.text("骑手");
        o.num(i);
        o.text("位置：");
        o.num(state.row[i]);
        o.text("，");
        o.num(state.col[i]);
        o.text("；停靠：");
        if (m.done_id != 0)
            o.house("食客 ", m.done_row, m.done_col);
        if (m.adjacent != 0)
            o.house(m.diner_stop == 0 ? "餐馆 " : "食客 ", rider[i].restaurant_row[0],
                    rider[i].restaurant_col[0]);
        o.text("；\n");
    }
    if (exits == 1)
        o.text("破产!!!");
    else if (exits == 2)
        o.text("没收营业执照");
    return long(o.p - buf);
}

int print_message()
{
    static char buf[REPORT_SIZE];
    con_out(buf, std::size_t(report_format(buf)));
    return 0;
}
