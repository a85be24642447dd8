// Recording a mouse session as an order file, one record per accepted drag.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "app/app.h"
#include "console/console.h"

using namespace sim;

namespace {

int record_fd = -1;
std::string record_name;

}  // namespace

int app_record_open(const char* file, bool force)
{
    // Without --force an existing file, even a link to one, is never touched.
    int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (force ? O_TRUNC : O_EXCL);
    record_fd = open(file, flags, 0644);
    if (record_fd < 0) {
        int err = errno;
        std::string m = std::string("无法写入录制文件 ") + file + "：" + con_reason(err);
        if (err == EEXIST)
            m += "；要覆盖它请加 --force";
        con_err(m.c_str());
        return EXIT_FAILED;
    }
    record_name = file;
    return APP_RUN;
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
            con_fail(("写入录制文件 " + record_name + " 失败").c_str(), w < 0 ? errno : EIO);
        p += w;
        n -= int(w);
    }
}
