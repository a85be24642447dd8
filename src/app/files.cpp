// Opening the user's files: FIFOs that say what they wait for, and a
// statistics file that never leaves half a run in place of the old one.
#include "app/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#if defined(__linux__)
#include <sys/vfs.h>
#endif

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include "base/words.h"
#include "console/console.h"

file_identity orders_identity;

namespace {

file_identity from_stat(const struct stat& st)
{
    return {true, st.st_dev, st.st_ino};
}

void say_waiting(const char* path)
{
    con_err(text_printf(tr("waiting for the other end of %s"), text_shown(path).c_str()).c_str());
}

// A pipe of a shell's <(...): its writer, once gone, never comes back.
bool anonymous_pipe(int fd)
{
#if defined(__linux__)
    constexpr long PIPEFS_MAGIC = 0x50495045;
    struct statfs fs;
    return fstatfs(fd, &fs) == 0 && fs.f_type == PIPEFS_MAGIC;
#else
    (void)fd;
    return false;
#endif
}

int open_retrying(const char* path, int flags, mode_t mode)
{
    int fd;
    do
        fd = open(path, flags, mode);
    while (fd < 0 && errno == EINTR);
    return fd;
}

// Reads and writes wait as usual once the file is open.
void blocking(int fd)
{
    int fl = fcntl(fd, F_GETFL);
    if (fl >= 0 && (fl & O_NONBLOCK))
        fcntl(fd, F_SETFL, fl & ~O_NONBLOCK);
}

// The temporary file of replacing_open, removed by any end but a commit.
// Plain storage: a signal handler reads it.
char temp_path[4096];
std::FILE* temp_file = nullptr;
std::string final_path;

void remove_temp()
{
    if (temp_path[0])
        unlink(temp_path);
    temp_path[0] = 0;
}

// The file of made_file_watch, and its descriptor (-1: none).
char made_path[4096];
int made_fd = -1;

void remove_made()
{
    if (made_fd < 0)
        return;
    struct stat own, now;
    // Only while the name still leads to our file, and nothing is in it.
    if (fstat(made_fd, &own) == 0 && own.st_size == 0 && lstat(made_path, &now) == 0 &&
        now.st_dev == own.st_dev && now.st_ino == own.st_ino)
        unlink(made_path);
    made_fd = -1;
}

void remove_ours()
{
    remove_temp();
    remove_made();
}

// Every signal whose default ends the process and that a handler can catch.
constexpr int ENDING[] = {
    SIGINT,    SIGTERM, SIGHUP, SIGPIPE, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGXCPU, SIGVTALRM,
    SIGPROF,   SIGIO,   SIGSYS, SIGTRAP, SIGABRT, SIGBUS,  SIGFPE,  SIGILL,  SIGSEGV,
#if defined(SIGPWR)
    SIGPWR,
#endif
#if defined(SIGSTKFLT)
    SIGSTKFLT,
#endif
};

void on_ending(int sig)
{
    remove_ours();
    signal(sig, SIG_DFL);
    raise(sig);
}

// ENDING and the real-time signals, whose default ends the process too.
template <class Each>
void each_ending(Each each)
{
    for (int sig : ENDING)
        each(sig);
#if defined(SIGRTMIN)
    for (int sig = SIGRTMIN; sig <= SIGRTMAX; sig++)
        each(sig);
#endif
}

// The ending signals, to be held off while the temporary file gets its name.
sigset_t ending_set()
{
    sigset_t set;
    sigemptyset(&set);
    each_ending([&](int sig) { sigaddset(&set, sig); });
    return set;
}

void catch_ending(int sig)
{
    struct sigaction old;
    if (sigaction(sig, nullptr, &old) != 0 || old.sa_handler != SIG_DFL)
        return;  // ignored by the caller's choice, or someone's handler (a sanitizer's)
    struct sigaction sa {};
    sigemptyset(&sa.sa_mask);
    sa.sa_handler = on_ending;
    sigaction(sig, &sa, nullptr);
}

void catch_endings()
{
    static bool caught = false;
    if (caught)
        return;
    caught = true;
    con_at_end(remove_ours);
    each_ending(catch_ending);
}

// The name of the temporary file beside base: no longer than a name may be,
// cut at a character's edge.
std::string temp_name(const std::string& base)
{
    constexpr std::size_t ADDED = sizeof "..XXXXXX" - 1;
    std::size_t keep = base.size();
    if (keep + ADDED > NAME_MAX) {
        keep = NAME_MAX - ADDED;
        while (keep > 0 && (static_cast<unsigned char>(base[keep]) & 0xC0) == 0x80)
            keep--;
    }
    return "." + base.substr(0, keep) + ".XXXXXX";
}

}  // namespace

file_identity identity_of_fd(int fd)
{
    struct stat st;
    return fstat(fd, &st) == 0 ? from_stat(st) : file_identity{};
}

file_identity identity_of_path(const char* path)
{
    struct stat st;
    return stat(path, &st) == 0 ? from_stat(st) : file_identity{};
}

bool same_file(const file_identity& a, const file_identity& b)
{
    return a.known && b.known && a.dev == b.dev && a.ino == b.ino;
}

int standard_stream(const file_identity& file)
{
    for (int fd : {STDOUT_FILENO, STDERR_FILENO})
        if (same_file(file, identity_of_fd(fd)))
            return fd;
    return -1;
}

void app_guard_signals()
{
    signal(SIGXFSZ, SIG_IGN);
}

bool output_target_of(const char* file, output_target* t)
{
    *t = output_target{};
    bool out = std::strcmp(file, "-") == 0;
    t->exists = out ? fstat(STDOUT_FILENO, &t->st) == 0 : stat(file, &t->st) == 0;
    if (!t->exists && errno != ENOENT)
        return false;
    if (t->exists)
        t->identity = from_stat(t->st);
    t->stream = out ? STDOUT_FILENO : standard_stream(t->identity);
    return true;
}

std::FILE* open_reading(const char* path)
{
    // Opening without waiting, to learn whether a FIFO has a writer: a read
    // then finds the end of input only when there is none.
    int fd = open_retrying(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC, 0);
    if (fd < 0)
        return nullptr;
    struct stat st;
    int first = -1;  // a byte the probe took, given back below
    if (fstat(fd, &st) == 0 && S_ISFIFO(st.st_mode)) {
        unsigned char c;
        ssize_t r;
        do
            r = read(fd, &c, 1);
        while (r < 0 && errno == EINTR);
        if (r == 1) {
            first = c;
        } else if (r == 0 && !anonymous_pipe(fd)) {
            close(fd);
            say_waiting(path);
            fd = open_retrying(path, O_RDONLY | O_CLOEXEC, 0);
            if (fd < 0)
                return nullptr;
        }
    }
    blocking(fd);
    std::FILE* f = fdopen(fd, "r");
    if (!f) {
        int err = errno;
        close(fd);
        errno = err;
        return nullptr;
    }
    if (first >= 0)
        std::ungetc(first, f);
    return f;
}

int open_writing(const char* path, int flags, mode_t mode)
{
    int fd = open_retrying(path, O_WRONLY | O_NONBLOCK | O_CLOEXEC | flags, mode);
    if (fd < 0 && errno == ENXIO) {
        struct stat st;
        if (stat(path, &st) != 0 || !S_ISFIFO(st.st_mode)) {
            errno = ENXIO;
            return -1;
        }
        say_waiting(path);  // a FIFO without a reader, so far
        return open_retrying(path, O_WRONLY | O_CLOEXEC | (flags & ~(O_CREAT | O_EXCL)), mode);
    }
    if (fd >= 0)
        blocking(fd);
    return fd;
}

std::FILE* replacing_open(const char* path)
{
    // The file a link leads to is the one replaced, and made where a link
    // that leads nowhere yet points.
    char real[PATH_MAX];
    final_path = realpath(path, real) ? real : path;
    struct stat ls;
    for (int links = 0; links < 40 && lstat(final_path.c_str(), &ls) == 0 && S_ISLNK(ls.st_mode);
         links++) {
        ssize_t n = readlink(final_path.c_str(), real, sizeof real - 1);
        if (n <= 0)
            break;
        real[n] = 0;
        std::size_t end = final_path.rfind('/');
        final_path = real[0] == '/' || end == std::string::npos
                         ? std::string(real)
                         : final_path.substr(0, end + 1) + real;
    }
    if (lstat(final_path.c_str(), &ls) == 0 && S_ISLNK(ls.st_mode)) {
        errno = ELOOP;  // links that never end in a file
        return nullptr;
    }
    std::size_t slash = final_path.rfind('/');
    std::string folder = slash == std::string::npos ? "." : final_path.substr(0, slash + 1);
    std::string base = slash == std::string::npos ? final_path : final_path.substr(slash + 1);
    std::string temp = (slash == std::string::npos ? "" : folder) + temp_name(base);
    if (temp.size() >= sizeof temp_path) {
        errno = ENAMETOOLONG;
        return nullptr;
    }
    catch_endings();
    // No signal handler sees the name half made.
    sigset_t ending = ending_set(), before;
    sigprocmask(SIG_BLOCK, &ending, &before);
    std::memcpy(temp_path, temp.c_str(), temp.size() + 1);
    int fd = mkostemp(temp_path, O_CLOEXEC);
    int made_errno = errno;
    if (fd < 0)
        temp_path[0] = 0;
    sigprocmask(SIG_SETMASK, &before, nullptr);
    if (fd < 0) {
        errno = made_errno;
        return nullptr;
    }
    // The replacement keeps the old file's owner, group and permissions where
    // this process may give them, or gets a new file's; never a set-id or
    // sticky bit, and never more for a group it could not keep.
    struct stat st;
    mode_t mode;
    if (stat(final_path.c_str(), &st) == 0) {
        mode = st.st_mode & 0777;
        if (fchown(fd, st.st_uid, st.st_gid) != 0 && fchown(fd, uid_t(-1), st.st_gid) != 0)
            mode = (mode & ~mode_t(S_IRWXG)) | (((mode & S_IRWXO) << 3) & mode);
    } else {
        mode_t mask = umask(0);
        umask(mask);
        mode = 0666 & ~mask;
    }
    fchmod(fd, mode);
    temp_file = fdopen(fd, "w");
    if (!temp_file) {
        int err = errno;
        close(fd);
        remove_temp();
        errno = err;
    }
    return temp_file;
}

bool write_whole(int fd, const char* data, std::size_t n, std::size_t* done)
{
    for (*done = 0; *done < n;) {
        ssize_t w = write(fd, data + *done, n - *done);
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0) {
            if (w == 0)
                errno = EIO;
            return false;
        }
        *done += std::size_t(w);
    }
    return true;
}

void made_file_watch(int fd, const char* path)
{
    // The file itself, where a link that led nowhere made it.
    char real[PATH_MAX];
    if (realpath(path, real))
        path = real;
    std::size_t n = std::strlen(path);
    if (n >= sizeof made_path)
        return;  // no name that long was ever opened
    catch_endings();
    std::memcpy(made_path, path, n + 1);
    made_fd = fd;
}

void made_file_kept()
{
    made_fd = -1;
}

bool replacing_commit()
{
    std::FILE* f = temp_file;
    temp_file = nullptr;
    errno = 0;
    bool written = std::fflush(f) == 0 && !std::ferror(f);
    int err = errno;
    if (std::fclose(f) != 0 && written) {
        written = false;
        err = errno;
    }
    if (written && rename(temp_path, final_path.c_str()) == 0) {
        temp_path[0] = 0;
        return true;
    }
    if (written)
        err = errno;
    remove_temp();
    errno = err != 0 ? err : EIO;
    return false;
}
