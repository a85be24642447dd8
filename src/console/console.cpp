// The terminal's output: every text printed, in the encoding the locale asks
// for, and the end of the program when a write fails. The key-press wait is in
// console_key.cpp.
#include "console/console.h"

#include <fcntl.h>
#include <iconv.h>
#include <langinfo.h>
#include <unistd.h>

#include <atomic>

#include <cctype>
#include <cerrno>
#include <clocale>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>

#include "base/words.h"

namespace {

bool utf8 = true;
iconv_t to_gbk = iconv_t(-1);

// A codeset's name, as a locale's name or nl_langinfo gives it, compared as
// glibc compares codesets: letters and digits alone, case aside ("gb2312",
// "GB-2312", "utf8", "UTF-8").
std::string plain_codeset(const char* codeset, std::size_t n)
{
    std::string plain;
    for (std::size_t i = 0; i < n && codeset[i]; i++)
        if (std::isalnum(static_cast<unsigned char>(codeset[i])))
            plain += char(std::tolower(static_cast<unsigned char>(codeset[i])));
    return plain;
}

// The codesets that ask for GBK.
bool names_gbk(const char* codeset, std::size_t n)
{
    std::string plain = plain_codeset(codeset, n);
    return plain == "gbk" || plain == "gb18030" || plain == "gb2312";
}

bool names_utf8(const char* codeset)
{
    return plain_codeset(codeset, std::strlen(codeset)) == "utf8";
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
// Negative, so that its line, as con_fail writes it, gives no reason.
constexpr int CLOSED_AT_START = -1;
std::atomic<int> out_error{0};
std::atomic<bool> ending{false};  // con_fail has begun: report once
bool muted = false;

// What con_fail says of out_error's err.
const char* out_failed(int err)
{
    return err == CLOSED_AT_START ? tr("standard output is closed: the report cannot be delivered")
                                  : tr("writing to standard output failed");
}

void fail_now(int err)
{
    con_fail(out_failed(err), err);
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
        con_err(con_failure(out_failed(err), err).c_str());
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
    // UTF-8 chosen under a locale of other characters (C, POSIX, Latin-1, or
    // one not installed): the rest of the process is told so too, as Python
    // does for the C locale, or the window's title (SDL converts it to the
    // locale's characters) would never show a word of Chinese.
    if (utf8 && !names_utf8(nl_langinfo(CODESET)) && !std::setlocale(LC_CTYPE, "C.UTF-8"))
        std::setlocale(LC_CTYPE, "C.utf8");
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

void con_shown(const std::string&) {}

void con_drag(const std::string&) {}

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
