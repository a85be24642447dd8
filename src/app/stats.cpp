// Run statistics of the batch runner: a CSV row per report, or one summary line.
#include <cerrno>
#include <cstdio>
#include <string>

#include "app/app.h"
#include "console/console.h"
#include "sim/record.h"

namespace {

std::FILE* stats = nullptr;
std::string stats_name;

[[noreturn]] void stats_failed(int err)
{
    con_fail(("写入统计文件 " + stats_name + " 失败").c_str(), err != 0 ? err : EIO);
}

// Ids one space apart.
void ids(std::string& row, const int* id, int count)
{
    for (int k = 0; k < count; k++) {
        if (k > 0)
            row += ' ';
        row += std::to_string(id[k]);
    }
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
    if (std::fputs(STATS_HEADER, stats) < 0)
        stats_failed(errno);
    return APP_RUN;
}

std::string app_stats_format(const tick_record& r)
{
    std::string row = std::to_string(r.time) + ',' + std::to_string(r.money) + ',' +
                      std::to_string(r.accepted) + ',' + std::to_string(r.completed) + ',' +
                      std::to_string(r.fined) + ',' + std::to_string(r.riders) + ',';
    ids(row, r.delivered, r.delivered_count);
    row += ',';
    ids(row, r.fined_ids, r.fined_count);
    row += '\n';
    return row;
}

void app_stats_row()
{
    if (!stats)
        return;
    std::string row = app_stats_format(tick_out);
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
    const tick_record& r = tick_out;
    const char* end = status == EXIT_EMPTY_BOOK    ? "endless"
                      : r.exits == BANKRUPT        ? "bankrupt"
                      : r.exits == LICENCE_REVOKED ? "revoked"
                                                   : "normal";
    char line[256];
    // Ticks run: the last one's time, from 0, and one.
    std::snprintf(line, sizeof line,
                  "end=%s ticks=%lld money=%d accepted=%d completed=%d fined=%d riders=%d\n", end,
                  static_cast<long long>(r.time) + 1, r.money, r.accepted, r.completed, r.fined,
                  r.riders);
    con_out(line);
}
