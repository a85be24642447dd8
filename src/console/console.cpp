// The terminal: text encoding of everything printed, and the key-press wait.
#include "console/console.h"

#include <fcntl.h>
#include <iconv.h>
#include <langinfo.h>
#include <poll.h>
#include <pthread.h>
#include <termios.h>
#include <time.h>

#include <unistd.h>
#include <atomic>
#include <csignal>
#include <cstdint>
#include <initializer_list>

#include <cctype>
#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/words.h"

namespace {

bool utf8 = true;
iconv_t to_gbk = iconv_t(-1);

// The codesets that ask for GBK, as a locale's name or nl_langinfo gives
// them: compared as glibc compares codesets, letters and digits alone and
// case aside ("gb2312", "GB-2312").
bool names_gbk(const char* codeset, std::size_t n)
{
    char plain[16];
    std::size_t k = 0;
    for (std::size_t i = 0; i < n && codeset[i]; i++) {
        char c = codeset[i];
        if (!std::isalnum(static_cast<unsigned char>(c)))
            continue;
        if (k + 1 == sizeof plain)
            return false;
        plain[k++] = char(std::tolower(static_cast<unsigned char>(c)));
    }
    plain[k] = 0;
    return std::strcmp(plain, "gbk") == 0 || std::strcmp(plain, "gb18030") == 0 ||
           std::strcmp(plain, "gb2312") == 0;
}

// When the named locale is not installed, setlocale fails; the name still
// tells what the user's terminal speaks ("zh_CN.GBK", "zh_CN.gb18030@x").
bool env_says_gbk()
{
    for (const char* var : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char* v = std::getenv(var);
        if (v && *v) {
            const char* dot = std::strchr(v, '.');
            return dot && names_gbk(dot + 1, std::strcspn(dot + 1, "@"));
        }
    }
    return false;
}

// The first failure of standard output: an errno value, CLOSED_AT_START, or
// 0 while all is well. Read by the close path of the window thread too.
constexpr int CLOSED_AT_START = -1;
constexpr const char* CLOSED_TEXT =
    tr_mark("standard output is closed: the report cannot be delivered");
constexpr const char* FAILED_TEXT = tr_mark("writing to standard output failed");
std::atomic<int> out_error{0};
std::atomic<bool> ending{false};  // con_fail has begun: report once
bool muted = false;

void fail_now(int err)
{
    con_fail(tr(err == CLOSED_AT_START ? CLOSED_TEXT : FAILED_TEXT), err);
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

// Closing the window ends the process through quick_exit on the window's
// thread, while the program's thread may be blocked in a write holding a
// stream's lock: a stream is looked at only when its lock is free. The status
// must still tell whether all of the output went; a failure the program's
// thread is reporting already ends the process with 1.
void check_at_quick_exit()
{
    if (ending.exchange(true))
        std::_Exit(CON_FAILED);
    int err = out_error.load();
    if (err == 0 && ftrylockfile(stdout) == 0 && std::ferror(stdout))
        err = errno != 0 ? errno : EIO;  // the kit's last flush failed
    if (err == 0)
        return;
    if (ftrylockfile(stderr) == 0)
        con_err(con_failure(tr(err == CLOSED_AT_START ? CLOSED_TEXT : FAILED_TEXT),
                            err == CLOSED_AT_START ? -1 : err)
                    .c_str());
    std::_Exit(CON_FAILED);
}

// Converts to GBK through iconv, a character GBK lacks or broken UTF-8
// shown as '?'; emit takes each piece converted.
template <typename Emit>
void iconv_gbk(const char* text, std::size_t len, Emit emit)
{
    char buf[16384];
    char* in = const_cast<char*>(text);
    std::size_t left = len;
    while (left > 0) {
        char* o = buf;
        std::size_t room = sizeof buf;
        std::size_t r = iconv(to_gbk, &in, &left, &o, &room);
        int iconv_err = errno;
        emit(buf, std::size_t(o - buf));
        if (r == std::size_t(-1) && iconv_err != E2BIG) {
            // A character GBK lacks, or broken UTF-8: show '?' and go on.
            emit("?", 1);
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

// Fixed texts in GBK, each converted once, found again by the address of
// its UTF-8 form: the report's labels are most of its bytes, and iconv cost
// a GBK run as much as all the rest of it.
struct Fixed {
    const char* utf8 = nullptr;
    std::size_t len = 0;
    std::string gbk;
};
constexpr std::size_t FIXED_SLOTS = 64;
Fixed* fixed_table = new Fixed[FIXED_SLOTS];  // outlives main, as the output may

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
    iconv_gbk(text, len, [&](const char* p, std::size_t k) { put(stream, p, k); });
}

// The key-press wait: the terminal's own modes, and the raw ones of the wait.
// Both are set from signal handlers, so only through async-signal-safe calls.
termios saved_tty, raw_tty;
volatile sig_atomic_t tty_raw = 0;  // raw_tty is in force
volatile sig_atomic_t waiting = 0;  // inside the wait: raw is wanted

// After the first byte of a key, the rest of its sequence (an arrow key's
// escape sequence, a character's other bytes) arrives within this time.
constexpr int KEY_REST_MS = 50;

void restore_tty()
{
    if (tty_raw) {
        tcsetattr(STDIN_FILENO, TCSANOW, &saved_tty);
        tty_raw = 0;
    }
}

void set_raw()
{
    if (tcsetattr(STDIN_FILENO, TCSANOW, &raw_tty) == 0)
        tty_raw = 1;
}

// The signals that end a program, and what ends the wait for a while.
constexpr int ENDING[] = {SIGTERM, SIGHUP, SIGINT, SIGQUIT};
struct sigaction old_ending[4], old_tstp, old_cont;

void unblock(int sig)
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, sig);
    pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
}

// The terminal as it was, then the end the signal would have brought.
void on_ending(int sig)
{
    restore_tty();
    signal(sig, SIG_DFL);
    unblock(sig);
    raise(sig);
}

void on_tstp(int)
{
    int saved_errno = errno;
    restore_tty();
    struct sigaction own;
    sigaction(SIGTSTP, nullptr, &own);
    signal(SIGTSTP, SIG_DFL);
    unblock(SIGTSTP);
    raise(SIGTSTP);  // stops here until SIGCONT
    sigaction(SIGTSTP, &own, nullptr);
    if (waiting)
        set_raw();  // also when nothing stopped us (an orphaned process group)
    errno = saved_errno;
}

void on_cont(int)
{
    int saved_errno = errno;
    if (waiting)
        set_raw();
    errno = saved_errno;
}

// Takes sig unless the program was started with it ignored (nohup, a
// background job of a shell without job control): that choice stands.
void catch_signal(int sig, void (*handler)(int), int flags, struct sigaction* old)
{
    sigaction(sig, nullptr, old);
    if (old->sa_handler == SIG_IGN && sig != SIGCONT)
        return;
    struct sigaction sa {};
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = flags;
    sa.sa_handler = handler;
    sigaction(sig, &sa, nullptr);
}

void catch_signals()
{
    for (int i = 0; i < 4; i++)
        catch_signal(ENDING[i], on_ending, 0, &old_ending[i]);
    catch_signal(SIGTSTP, on_tstp, SA_RESTART, &old_tstp);
    catch_signal(SIGCONT, on_cont, SA_RESTART, &old_cont);
}

void release_signals()
{
    for (int i = 0; i < 4; i++)
        sigaction(ENDING[i], &old_ending[i], nullptr);
    sigaction(SIGTSTP, &old_tstp, nullptr);
    sigaction(SIGCONT, &old_cont, nullptr);
}

std::int64_t now_ms()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return std::int64_t(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// Waits for one whole key in raw mode: its first byte, whatever follows within
// KEY_REST_MS, and then nothing more: the rest of a pasted text or of a
// sequence cut short is dropped, so that none of it reaches the shell.
void wait_key()
{
    unsigned char buf[64];
    ssize_t r;
    do
        r = read(STDIN_FILENO, buf, 1);
    while (r < 0 && errno == EINTR);
    if (r > 0) {
        std::int64_t end = now_ms() + KEY_REST_MS;
        for (std::int64_t left = KEY_REST_MS; left > 0; left = end - now_ms()) {
            pollfd p{STDIN_FILENO, POLLIN, 0};
            int ready = poll(&p, 1, int(left));
            if (ready < 0 && errno == EINTR)
                continue;
            if (ready <= 0 || read(STDIN_FILENO, buf, sizeof buf) <= 0)
                break;
        }
    }
    tcflush(STDIN_FILENO, TCIFLUSH);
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
    // GBK only where the locale asks for it; every other one, C and POSIX
    // and no locale at all included, gets UTF-8, as today's terminals speak.
    if (std::setlocale(LC_CTYPE, "")) {
        const char* codeset = nl_langinfo(CODESET);
        utf8 = !names_gbk(codeset, std::strlen(codeset));
    } else {
        utf8 = !env_says_gbk();
    }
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

con_bytes con_fixed(const char* text, std::size_t len)
{
    if (utf8 || to_gbk == iconv_t(-1))
        return con_bytes{text, len};
    std::size_t at = (reinterpret_cast<std::uintptr_t>(text) >> 3) % FIXED_SLOTS;
    for (std::size_t probe = 0; probe < FIXED_SLOTS; ++probe, at = (at + 1) % FIXED_SLOTS) {
        Fixed& f = fixed_table[at];
        if (f.utf8 == text && f.len == len)
            return con_bytes{f.gbk.data(), f.gbk.size()};
        if (f.utf8)
            continue;
        f.utf8 = text;
        f.len = len;
        iconv_gbk(text, len, [&](const char* p, std::size_t k) { f.gbk.append(p, k); });
        return con_bytes{f.gbk.data(), f.gbk.size()};
    }
    // Never with the program's few labels: converted each time.
    static std::string& spare = *new std::string;
    spare.clear();
    iconv_gbk(text, len, [&](const char* p, std::size_t k) { spare.append(p, k); });
    return con_bytes{spare.data(), spare.size()};
}

void con_out_encoded(const char* bytes, std::size_t len)
{
    check_out(stdout);
    if (!muted)
        put(stdout, bytes, len);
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

void con_record(const std::string&) {}

void con_at_end(void (*f)())
{
    std::atexit(f);
    std::at_quick_exit(f);
}

void con_fail(const char* what, int err)
{
    ending = true;
    con_err(con_failure(what, err).c_str());
    std::quick_exit(CON_FAILED);
}

void con_pause()
{
    con_out(CON_PROMPT);
    con_flush();
    if (isatty(STDIN_FILENO) && tcgetattr(STDIN_FILENO, &saved_tty) == 0) {
        raw_tty = saved_tty;
        raw_tty.c_lflag &= ~tcflag_t(ICANON | ECHO);
        raw_tty.c_cc[VMIN] = 1;
        raw_tty.c_cc[VTIME] = 0;
        static bool hooked = false;
        if (!hooked) {
            // Closing the window ends the process by quick_exit, even now.
            std::at_quick_exit(restore_tty);
            std::atexit(restore_tty);
            hooked = true;
        }
        catch_signals();
        waiting = 1;
        // Keys typed during the run are no answer: the prompt waits for one
        // pressed after it, so that the last report can be read.
        tcflush(STDIN_FILENO, TCIFLUSH);
        set_raw();
        wait_key();
        waiting = 0;
        restore_tty();
        release_signals();
    } else {
        unsigned char c;
        (void)!read(STDIN_FILENO, &c, 1);  // returns at once at end of input
    }
    con_out("\n");
    con_flush();
}
