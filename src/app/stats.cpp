// Run statistics of the batch runner: a CSV row per report, or one summary line.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "app/app.h"
#include "app/files.h"
#include "base/words.h"
#include "console/console.h"
#include "sim/record.h"

using namespace sim;

namespace {

std::FILE* stats = nullptr;
std::string stats_name;       // as messages show it
bool stats_replaces = false;  // a regular file, put in place at the end

[[noreturn]] void stats_failed(int err)
{
    // What the report made so far goes out whole before the message.
    if (stats != stdout)
        std::fflush(stdout);
    con_fail(text_printf(tr("writing statistics file %s failed"), stats_name.c_str()).c_str(),
             err != 0 ? err : EIO);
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
    bool out = std::strcmp(file, "-") == 0;
    stats_name = out ? tr("standard output") : text_shown(file);
    auto refuse = [&](const std::string& why) {
        con_err(
            text_printf(tr("cannot write statistics file %s: %s"), stats_name.c_str(), why.c_str())
                .c_str());
        return EXIT_FAILED;
    };
    output_target target;
    // A loop of links, a folder that may not be searched: no file to write.
    if (!output_target_of(file, &target))
        return refuse(con_reason(errno));
    const bool exists = target.exists;
    const struct stat& st = target.st;
    // The orders are never overwritten, whatever name leads to their file.
    if (same_file(target.identity, orders_identity))
        return refuse(text_printf(tr("it is the order file %s, which statistics never overwrite"),
                                  text_shown(order_file).c_str()));
    int stream = target.stream;
    if (stream >= 0) {
        // Standard output or error under any name (a redirection's own file
        // included): written as it goes, between the reports, nothing replaced.
        stats = stream == STDOUT_FILENO ? stdout : stderr;
    } else if (!exists || S_ISREG(st.st_mode)) {
        // A file: the run's rows replace it only once the run has ended.
        // Replacing is no way round a file the user may not write.
        if (exists && access(file, W_OK) != 0)
            return refuse(con_reason(errno));
        stats = replacing_open(file);
        stats_replaces = true;
        // An existing file whose folder takes no new file (such as /proc's).
        if (!stats && exists)
            return refuse(text_printf(tr("no temporary file can be made in its folder (%s), where "
                                         "the statistics are written first"),
                                      con_reason(errno)));
    } else {
        // A pipe, a device: written as it goes.
        int fd = open_writing(file, O_CREAT | O_TRUNC, 0666);
        stats = fd >= 0 ? fdopen(fd, "w") : nullptr;
        if (fd >= 0 && !stats)
            close(fd);
    }
    if (!stats)
        return refuse(con_reason(errno));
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
    std::FILE* f = stats;
    stats = nullptr;
    if (stats_replaces) {
        if (!replacing_commit())
            stats_failed(errno);
        return;
    }
    errno = 0;
    if (std::fflush(f) != 0 || std::ferror(f))
        stats_failed(errno);
    if (f != stdout && f != stderr && std::fclose(f) != 0)
        stats_failed(errno);
}

const char* app_end_word(const tick_record& r, int status)
{
    return status == EXIT_EMPTY_BOOK ? "endless" : EXIT_NAME[r.exits];
}

void app_summary(int status)
{
    const tick_record& r = tick_out;
    const char* end = app_end_word(r, status);
    char line[256];
    // Ticks run: the last one's time, from 0, and one.
    std::snprintf(line, sizeof line,
                  "end=%s ticks=%lld money=%d accepted=%d completed=%d fined=%d riders=%d\n", end,
                  static_cast<long long>(r.time) + 1, r.money, r.accepted, r.completed, r.fined,
                  r.riders);
    con_out(line);
}
