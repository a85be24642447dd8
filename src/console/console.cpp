// The terminal: text encoding of everything printed, and the key-press wait.
#include "console/console.h"

#include <iconv.h>
#include <langinfo.h>
#include <termios.h>

#include <unistd.h>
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

void write_converted(std::FILE* stream, const char* text, std::size_t len)
{
    if (utf8 || to_gbk == iconv_t(-1)) {
        std::fwrite(text, 1, len, stream);
        return;
    }
    char buf[16384];
    char* in = const_cast<char*>(text);
    std::size_t left = len;
    while (left > 0) {
        char* o = buf;
        std::size_t room = sizeof buf;
        std::size_t r = iconv(to_gbk, &in, &left, &o, &room);
        std::fwrite(buf, 1, std::size_t(o - buf), stream);
        if (r == std::size_t(-1) && errno != E2BIG) {
            // A character GBK lacks, or broken UTF-8: show '?' and go on.
            std::fputc('?', stream);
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

void con_init()
{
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
    std::fflush(stdout);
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
