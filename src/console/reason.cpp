// The reasons of failed system calls, in words for the user: the same on
// every platform the console runs on.
#include <cerrno>
#include <cstring>

#include "console/console.h"

const char* con_reason(int err)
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
        case EIO:
            return "输入输出错误";
        case EMFILE:
        case ENFILE:
            return "打开的文件太多";
        default:
            return std::strerror(err);
    }
}
