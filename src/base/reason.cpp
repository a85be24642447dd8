// The reasons of failed system calls, in words for the user: one table for
// every message of every layer, the same on every platform.
#include <cerrno>
#include <cstdio>

#include "base/text.h"

// Maps an errno value to a short Chinese clause through one switch, without strerror, so the
// wording depends on neither locale nor C library. Callers join the clause after their own text
// and a colon, so it carries no final stop or line feed. Known values return string literals; any
// other, 0 included, returns a per-thread buffer that the next such call on that thread
// overwrites.
const char* text_reason(int err)
{
    switch (err) {
        case ENOENT:
            return "不存在";
        case EACCES:
            return "没有权限";
        case EPERM:
            return "不允许这样操作";
        case ELOOP:
            return "符号链接太多层，也许连成了环";
        case ENOTDIR:
            return "路径中有一段不是文件夹";
        case ENAMETOOLONG:
            return "名字太长";
        case EISDIR:
            return "是一个文件夹";
        // app_record_open appends its --force hint straight after this clause, so the wording must
        // read on.
        case EEXIST:
            return "已经存在";
        case ENOSPC:
            return "设备上没有空间了";
        case EDQUOT:
            return "超出了磁盘配额";
        case EFBIG:
            return "文件太大";
        case EROFS:
            return "文件系统是只读的";
        case EPIPE:
            return "读取的一方已经关闭";
        case EBADF:
            return "文件描述符无效或不能写入";
        // Also stands in where a write fails with errno still 0: callers pass EIO then.
        case EIO:
            return "输入输出错误";
        case EMFILE:
        case ENFILE:
            return "打开的文件太多";
        case EINVAL:
            return "不接受这个操作或参数";
        case ENXIO:
        case ENODEV:
            return "没有这样的设备";
        case EBUSY:
            return "设备或资源正忙";
        case ETXTBSY:
            return "文件正被执行";
        case EAGAIN:
            return "资源暂时不可用";
        case EINTR:
            return "被信号打断";
        case ENOMEM:
            return "内存不足";
        case ESPIPE:
            return "不能在其中定位";
        case EXDEV:
            return "不能跨文件系统";
        case ENOTEMPTY:
            return "文件夹不是空的";
        case EOVERFLOW:
            return "数值太大";
        // Linux gives EOPNOTSUPP this same value, so adding a label for it would not compile
        // there.
        case ENOTSUP:
            return "不支持这个操作";
        case ENOTTY:
            return "不是终端，也不接受这个操作";
        case ESTALE:
            return "网络文件的句柄已失效";
        case ETIMEDOUT:
            return "超时";
        case ECONNRESET:
            return "连接被对方重置";
        case ECONNREFUSED:
            return "连接被拒绝";
        default: {
            // Any other value still gets words of ours, and its number.
            thread_local char other[48];
            // The text takes 28 bytes in UTF-8 and an int at most 11, so 40 with the terminating 0
            // fit in 48.
            std::snprintf(other, sizeof other, "系统错误（错误号 %d）", err);
            return other;
        }
    }
}
