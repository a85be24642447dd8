// Recording a mouse session as an order file, one record per accepted drag.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/app.h"
#include "app/files.h"
#include "base/words.h"
#include "console/console.h"

using namespace sim;

namespace {

int record_fd = -1;
std::string record_name;  // as messages show it
const char* const NOT_FILE_OR_FIFO = tr_mark("neither a regular file nor a FIFO");

// An existing file taken with --force: emptied only once the window is open.
bool empty_once_started = false;

[[noreturn]] void record_failed(int err)
{
    con_fail(text_printf(tr("writing record file %s failed"), record_name.c_str()).c_str(),
             err != 0 ? err : EIO);
}

}  // namespace

int app_record_open(const char* file, bool force)
{
    record_name = text_shown(file);
    auto refuse = [&](const std::string& why) {
        con_err(text_printf(tr("cannot write record file %s: %s"), record_name.c_str(), why.c_str())
                    .c_str());
        return EXIT_FAILED;
    };
    // A record is a file, or a FIFO to a reader; a device never is.
    struct stat st;
    bool existed = stat(file, &st) == 0;
    if (existed && !S_ISREG(st.st_mode) && !S_ISFIFO(st.st_mode))
        return refuse(S_ISDIR(st.st_mode) ? tr("is a folder") : tr(NOT_FILE_OR_FIFO));
    if (existed && (record_fd = standard_stream({true, st.st_dev, st.st_ino})) >= 0)
        return APP_RUN;  // written as it goes, between the report's lines
    // Without --force an existing file, even a link to one, is never touched;
    // with it, one is opened as it is, and emptied once the window is open.
    record_fd = open_writing(file, O_CREAT | O_EXCL, 0644);
    bool made = record_fd >= 0;
    if (!made && errno == EEXIST && force) {
        record_fd = open_writing(file, O_CREAT, 0644);
        made = record_fd >= 0 && !existed;  // through a link that led nowhere
    }
    if (record_fd < 0) {
        int err = errno;
        return refuse(err == EEXIST
                          ? text_printf(tr("%s; add --force to overwrite it"), con_reason(err))
                          : con_reason(err));
    }
    if (fstat(record_fd, &st) == 0 && !S_ISREG(st.st_mode) && !S_ISFIFO(st.st_mode)) {
        close(record_fd);
        record_fd = -1;
        return refuse(tr(NOT_FILE_OR_FIFO));
    }
    if (made)
        made_file_watch(record_fd, file);  // a failed start leaves nothing behind
    empty_once_started = !made && S_ISREG(st.st_mode);
    return APP_RUN;
}

void app_record_started()
{
    made_file_kept();
    if (empty_once_started && ftruncate(record_fd, 0) != 0)
        record_failed(errno);
}

void app_record_order(const order_entry& e)
{
    if (record_fd < 0)
        return;
    // The order was taken while cnt_t is its time: a replay places it in the
    // same tick, time + 1, as the session did.
    char line[96];
    int n = std::snprintf(line, sizeof line, "%d %d %d %d %d %d\n", e.id, e.time, e.restaurant_row,
                          e.restaurant_col, e.diner_row, e.diner_col);
    std::size_t done;
    if (!write_whole(record_fd, line, std::size_t(n), &done)) {
        int err = errno;
        // A line cut short would play back as another order: it goes.
        struct stat st;
        off_t end = lseek(record_fd, 0, SEEK_CUR);
        if (done > 0 && end >= off_t(done) && fstat(record_fd, &st) == 0 && S_ISREG(st.st_mode))
            (void)!ftruncate(record_fd, end - off_t(done));
        record_failed(err);
    }
}
