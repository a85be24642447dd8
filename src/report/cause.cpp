// Why a run ended, in words: the window's banner and the page show it.
#include <cstdio>
#include <string>

#include "report/report.h"

using namespace sim;

std::string cause_text(const tick_record& r, bool english)
{
    char line[320];
    const int T = r.time;
    switch (r.cause) {
        case CAUSE_MONEY:
            std::snprintf(line, sizeof line,
                          english ? "The money was below 0 at the start of tick %d."
                                  : "第 %d 个时间单位开始时，钱少于 0。",
                          T);
            break;
        case CAUSE_CLOCK:
            std::snprintf(line, sizeof line,
                          english ? "In tick %d order %d (rider %d) reached tick %d in its "
                                    "queue, not yet delivered."
                                  : "第 %d 个时间单位：第 %d 单（骑手%d）在队列里的第 %d "
                                    "个时间单位还没送到。",
                          T, r.cause_order, r.cause_rider, BANKRUPT_TICK);
            break;
        case CAUSE_LICENCE:
            std::snprintf(line, sizeof line,
                          english ? "In tick %d order %d, due in tick %d, was still not placed: "
                                    "%d ticks late."
                                  : "第 %d 个时间单位：第 %d 单本该在第 %d "
                                    "个时间单位接单，晚了 %d 个时间单位还没接。",
                          T, r.cause_order, r.cause_due, T - r.cause_due);
            break;
        case CAUSE_DONE:
            std::snprintf(
                line, sizeof line,
                english ? "Every order was delivered: %d in all." : "全部 %d 单都已送到。",
                r.orders_total);
            break;
        default:
            return "";  // the run goes on
    }
    return line;
}
