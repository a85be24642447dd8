// Order times: the ticks of every order's way through a run, for a class to
// plot. Gathered from each tick's record; one CSV row per order of the book.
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

using namespace sim;

namespace {

constexpr int NONE = -1;  // did not happen: an empty field

struct order_times {
    int placed, rider, picked_up, delivered, fined;
};
// Every order's, nothing yet from the start: a run gathers them whether or
// not a file is asked for.
struct times_table {
    order_times of[BOOK_MAX];
};
constexpr times_table none_yet()
{
    times_table t{};
    for (order_times& o : t.of)
        o = {NONE, NONE, NONE, NONE, NONE};
    return t;
}
times_table times = none_yet();

const char* times_path = nullptr;  // nullptr: no --order-times
std::string times_name;            // as messages show it
int times_stream = -1;             // STDOUT_FILENO or STDERR_FILENO: written through it

void field(std::string& row, int v)
{
    row += ',';
    if (v != NONE)
        row += std::to_string(v);
}

}  // namespace

void app_times_reset()
{
    times = none_yet();
}

void app_times_tick(const tick_record& r)
{
    for (int k = 0; k < r.placed_count; k++)
        times.of[r.placed_first - 1 + k].placed = r.time;
    for (int k = 0; k < r.handed_count; k++)
        times.of[r.handed_first - 1 + k].rider = r.handed_rider[k];
    for (int k = 0; k < r.picked_count; k++) {
        int& at = times.of[r.picked[k] - 1].picked_up;
        if (at == NONE)  // the first time beside its restaurant
            at = r.time;
    }
    for (int k = 0; k < r.delivered_count; k++)
        times.of[r.delivered[k] - 1].delivered = r.time;
    for (int k = 0; k < r.fined_count; k++)
        times.of[r.fined_ids[k] - 1].fined = r.time;
}

std::string app_times_format()
{
    std::string csv = ORDER_TIMES_HEADER;
    int total = book_size();
    csv.reserve(csv.size() + std::size_t(total) * 48);
    for (int k = 0; k < total; k++) {
        const order_entry& e = order[k];
        const order_times& t = times.of[k];
        csv += std::to_string(e.id);
        for (int v : {e.time, e.restaurant_row, e.restaurant_col, e.diner_row, e.diner_col})
            csv += ',' + std::to_string(v);
        for (int v : {t.placed, t.rider, t.picked_up, t.delivered, t.fined})
            field(csv, v);
        csv += '\n';
    }
    return csv;
}

const char* web_order_times()
{
    static std::string csv;
    csv = app_times_format();
    return csv.c_str();
}

// The file, checked when the run starts and written once it has ended: an
// order's last times come with the run's last ticks.
namespace {

[[noreturn]] void times_failed(int err)
{
    std::fflush(stdout);  // the report so far goes out whole before the message
    con_fail(text_printf(tr("writing order times file %s failed"), times_name.c_str()).c_str(),
             err != 0 ? err : EIO);
}

}  // namespace

int app_times_open(const char* file)
{
    app_times_reset();
    bool out = std::strcmp(file, "-") == 0;
    times_name = out ? tr("standard output") : text_shown(file);
    auto refuse = [&](const std::string& why) {
        con_err(
            text_printf(tr("cannot write order times file %s: %s"), times_name.c_str(), why.c_str())
                .c_str());
        return EXIT_FAILED;
    };
    output_target target;
    if (!output_target_of(file, &target))
        return refuse(con_reason(errno));
    if (same_file(target.identity, orders_identity))
        return refuse(text_printf(tr("it is the order file %s, which order times never overwrite"),
                                  text_shown(order_file).c_str()));
    times_stream = target.stream;
    // What could not be written at the end is refused now, before the run.
    if (times_stream < 0 && target.exists && S_ISDIR(target.st.st_mode))
        return refuse(con_reason(EISDIR));
    if (times_stream < 0 && target.exists && access(file, W_OK) != 0)
        return refuse(con_reason(errno));
    times_path = file;
    return APP_RUN;
}

void app_times_close()
{
    if (!times_path)
        return;
    const char* file = times_path;
    times_path = nullptr;
    std::string csv = app_times_format();
    struct stat st;
    errno = 0;
    if (times_stream >= 0) {
        // Standard output or error under any name: after the rest of the run.
        std::FILE* f = times_stream == STDOUT_FILENO ? stdout : stderr;
        if (std::fwrite(csv.data(), 1, csv.size(), f) != csv.size() || std::fflush(f) != 0)
            times_failed(errno);
    } else if (stat(file, &st) != 0 || S_ISREG(st.st_mode)) {
        // A file is replaced whole, never left half written.
        std::FILE* f = replacing_open(file);
        if (!f)
            times_failed(errno);
        if (std::fwrite(csv.data(), 1, csv.size(), f) != csv.size() || !replacing_commit())
            times_failed(errno);
    } else {
        // A pipe, a device: written as it is.
        int fd = open_writing(file, O_CREAT | O_TRUNC, 0666);
        if (fd < 0)
            times_failed(errno);
        std::size_t done;
        if (!write_whole(fd, csv.data(), csv.size(), &done))
            times_failed(errno);
        if (close(fd) != 0)
            times_failed(errno);
    }
}
