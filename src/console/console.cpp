// The terminal: text encoding of everything printed, and the key-press wait.
#include "console/console.h"

#include <fcntl.h>
#include <iconv.h>
#include <langinfo.h>
#include <termios.h>

#include <unistd.h>
#include <atomic>
#include <initializer_list>

#include <strings.h>
#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

bool utf8 = true;
iconv_t to_gbk = iconv_t(-1);

bool names_utf8(const char* codeset)
{
    return strcasecmp(codeset, "UTF-8") == 0 || strcasecmp(codeset, "UTF8") == 0;
}

// When the named locale is not installed, setlocale fails; the name still
// tells what the user's terminal speaks.
bool env_says_utf8()
{
    for (const char* var : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char* v = std::getenv(var);
        if (v && *v) {
            const char* dot = std::strchr(v, '.');
            if (!dot)
                return false;
            char codeset[32];
            std::size_t n = std::strcspn(dot + 1, "@");
            if (n >= sizeof codeset)
                return false;
            std::memcpy(codeset, dot + 1, n);
            codeset[n] = 0;
            return names_utf8(codeset);
        }
    }
    return false;
}

// The first failure of standard output: an errno value, CLOSED_AT_START, or
// 0 while all is well. Read by the close path of the window thread too.
constexpr int CLOSED_AT_START = -1;
constexpr const char* CLOSED_TEXT = "标准输出已关闭：报告无法送出";
constexpr const char* FAILED_TEXT = "写入标准输出失败";
std::atomic<int> out_error{0};
std::atomic<bool> ending{false};  // con_fail has begun: report once
bool muted = false;

void fail_now(int err)
{
    con_fail(err == CLOSED_AT_START ? CLOSED_TEXT : FAILED_TEXT, err);
}

void check_out(std::FILE* stream)
{
    if (stream != stdout)
        return;  // standard error is written as it can
    int err = out_error.load();
    if (err == 0 && std::ferror(stdout)) {
        err = errno != 0 ? errno : EIO;
        out_error = err;
    }
    if (err != 0)
        fail_now(err);
}

void put(std::FILE* stream, const char* bytes, std::size_t n)
{
    errno = 0;
    if (std::fwrite(bytes, 1, n, stream) != n && stream == stdout && out_error == 0)
        out_error = errno != 0 ? errno : EIO;
    check_out(stream);
}

// Closing the window ends the process through quick_exit after the kit has
// flushed standard output: the status must still tell whether all of it went.
void check_at_quick_exit()
{
    if (ending.exchange(true))
        return;
    int err = out_error.load();
    errno = 0;
    if (err == 0 && (std::fflush(stdout) != 0 || std::ferror(stdout)))
        err = errno != 0 ? errno : EIO;
    if (err == 0)
        return;
    char line[256];
    if (err == CLOSED_AT_START)
        std::snprintf(line, sizeof line, "%s", CLOSED_TEXT);
    else
        std::snprintf(line, sizeof line, "%s：%s", FAILED_TEXT, con_reason(err));
    con_err(line);
    std::_Exit(1);
}

void write_converted(std::FILE* stream, const char* text, std::size_t len)
{
    if (stream == stdout) {
        check_out(stream);
        if (muted)
            return;
    }
    if (utf8 || to_gbk == iconv_t(-1)) {
        put(stream, text, len);
        return;
    }
    char buf[16384];
    char* in = const_cast<char*>(text);
    std::size_t left = len;
    while (left > 0) {
        char* o = buf;
        std::size_t room = sizeof buf;
        std::size_t r = iconv(to_gbk, &in, &left, &o, &room);
        int iconv_err = errno;
        put(stream, buf, std::size_t(o - buf));
        if (r == std::size_t(-1) && iconv_err != E2BIG) {
            // A character GBK lacks, or broken UTF-8: show '?' and go on.
            put(stream, "?", 1);
            in++;
            left--;
            while (left > 0 && (static_cast<unsigned char>(*in) & 0xC0) == 0x80) {
                in++;
                left--;
            }
            iconv(to_gbk, nullptr, nullptr, nullptr, nullptr);
        }
    }
}

termios saved_tty;
bool tty_raw = false;

void restore_tty()
{
    if (tty_raw) {
        tcsetattr(STDIN_FILENO, TCSANOW, &saved_tty);
        tty_raw = false;
    }
}

}  // namespace

void con_guard_streams()
{
    for (int fd = 0; fd <= 2; fd++) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF)
            continue;
        // The lower descriptors are open by now, so this one is the lowest free.
        int null = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
        if (null >= 0 && null != fd)
            close(null);
        if (fd == STDOUT_FILENO)
            out_error = CLOSED_AT_START;
    }
}

void con_init()
{
    static bool hooked = false;
    if (!hooked) {
        std::at_quick_exit(check_at_quick_exit);
        hooked = true;
    }
    if (std::setlocale(LC_CTYPE, ""))
        utf8 = names_utf8(nl_langinfo(CODESET));
    else
        utf8 = env_says_utf8();
    if (!utf8 && to_gbk == iconv_t(-1))
        to_gbk = iconv_open("GBK", "UTF-8");
}

bool con_utf8()
{
    return utf8;
}

void con_out(const char* text, std::size_t len)
{
    write_converted(stdout, text, len);
}

void con_out(const char* text)
{
    write_converted(stdout, text, std::strlen(text));
}

void con_err(const char* text)
{
    std::size_t n = std::strlen(text);
    write_converted(stderr, text, n);
    if (n == 0 || text[n - 1] != '\n')
        std::fputc('\n', stderr);
    std::fflush(stderr);
}

void con_flush()
{
    errno = 0;
    if (std::fflush(stdout) != 0 && out_error == 0)
        out_error = errno != 0 ? errno : EIO;
    check_out(stdout);
}

void con_mute(bool m)
{
    muted = m;
}

void con_fail(const char* what, int err)
{
    ending = true;
    char line[512];
    if (err < 0)
        std::snprintf(line, sizeof line, "%s", what);
    else
        std::snprintf(line, sizeof line, "%s：%s", what, con_reason(err));
    con_err(line);
    std::quick_exit(1);
}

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

void con_pause()
{
    con_out("请按任意键继续. . .");
    con_flush();
    unsigned char c;
    if (isatty(STDIN_FILENO) && tcgetattr(STDIN_FILENO, &saved_tty) == 0) {
        termios raw = saved_tty;
        raw.c_lflag &= ~tcflag_t(ICANON | ECHO);
        raw.c_cc[VMIN] = 1;
        raw.c_cc[VTIME] = 0;
        static bool hooked = false;
        if (!hooked) {
            // Closing the window ends the process by quick_exit, even now.
            std::at_quick_exit(restore_tty);
            std::atexit(restore_tty);
            hooked = true;
        }
        if (tcsetattr(STDIN_FILENO, TCSANOW, &raw) == 0)
            tty_raw = true;
        (void)!read(STDIN_FILENO, &c, 1);
        restore_tty();
    } else {
        (void)!read(STDIN_FILENO, &c, 1);  // returns at once at end of input
    }
    con_out("\n");
    con_flush();
}
