// Run statistics of the batch runner: a CSV row per report, or one summary line.
#include <cerrno>
#include <cstdio>
#include <string>

#include "app/app.h"
#include "console/console.h"

namespace {

std::FILE* stats = nullptr;
std::string stats_name;

[[noreturn]] void stats_failed(int err)
{
    con_fail(("写入统计文件 " + stats_name + " 失败").c_str(), err != 0 ? err : EIO);
}

// The ids of the report's two lists, in the report's order, one space apart.
void ids(std::string& row)
{
    bool first = true;
    auto add = [&](int id) {
        if (!first)
            row += ' ';
        row += std::to_string(id);
        first = false;
    };
    for (int i = 0; i < rider_num; i++)
        if (message[i].done_id != 0)
            add(message[i].done_id);
    row += ',';
    first = true;
    for (int i = 0; i < rider_num; i++)
        for (int j = 0; j < QUEUE_MAX; j++)
            if (message[i].overdue_ids[j] != 0)
                add(message[i].overdue_ids[j]);
}

}  // namespace

int app_stats_open(const char* file)
{
    stats = std::fopen(file, "w");
    if (!stats) {
        std::string m = std::string("无法写入统计文件 ") + file + "：" + con_reason(errno);
        con_err(m.c_str());
        return 1;
    }
    stats_name = file;
    errno = 0;
    if (std::fputs("tick,money,accepted,completed,fined,riders,delivered,fined_ids\n", stats) < 0)
        stats_failed(errno);
    return APP_RUN;
}

void app_stats_row()
{
    if (!stats)
        return;
    std::string row = std::to_string(cnt_t - 1) + ',' + std::to_string(MONEY) + ',' +
                      std::to_string(state.accepted) + ',' + std::to_string(state.completed) + ',' +
                      std::to_string(state.overdue) + ',' + std::to_string(rider_num) + ',';
    ids(row);
    row += '\n';
    errno = 0;
    if (std::fwrite(row.data(), 1, row.size(), stats) != row.size())
        stats_failed(errno);
}

void app_stats_close()
{
    if (!stats)
        return;
    errno = 0;
    if (std::fflush(stats) != 0 || std::ferror(stats))
        stats_failed(errno);
    std::FILE* f = stats;
    stats = nullptr;
    if (std::fclose(f) != 0)
        stats_failed(errno);
}

void app_summary(int status)
{
    const char* end = status == EXIT_EMPTY_BOOK  ? "endless"
                      : exits == BANKRUPT        ? "bankrupt"
                      : exits == LICENCE_REVOKED ? "revoked"
                                                 : "normal";
    char line[256];
    std::snprintf(line, sizeof line,
                  "end=%s ticks=%d money=%d accepted=%d completed=%d fined=%d riders=%d\n", end,
                  cnt_t, MONEY, state.accepted, state.completed, state.overdue, rider_num);
    con_out(line);
}
