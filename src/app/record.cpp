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

// A file this run made, to be removed again if the window never opens:
// a failed start leaves nothing behind.
std::string made_path;
bool started = false;

void remove_if_unused()
{
    if (started || made_path.empty() || record_fd < 0)
        return;
    struct stat own, now;
    // Only while the name still leads to our file, and nothing is in it.
    if (fstat(record_fd, &own) == 0 && own.st_size == 0 && lstat(made_path.c_str(), &now) == 0 &&
        now.st_dev == own.st_dev && now.st_ino == own.st_ino)
        unlink(made_path.c_str());
    made_path.clear();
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
    // Without --force an existing file, even a link to one, is never touched.
    record_fd = open_writing(file, O_CREAT | (force ? O_TRUNC : O_EXCL), 0644);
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
    if (!existed || !force) {
        made_path = file;
        con_at_end(remove_if_unused);
    }
    return APP_RUN;
}

void app_record_started()
{
    started = true;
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
    const char* p = line;
    while (n > 0) {
        ssize_t w = write(record_fd, p, std::size_t(n));
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0)
            con_fail(text_printf(tr("writing record file %s failed"), record_name.c_str()).c_str(),
                     w < 0 ? errno : EIO);
        p += w;
        n -= int(w);
    }
}
