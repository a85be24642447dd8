// Opening the user's files: FIFOs that say what they wait for, and a
// statistics file that never leaves half a run in place of the old one.
#include "app/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

constexpr int ENDING[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};

void on_ending(int sig)
{
    if (temp_path[0])
        unlink(temp_path);
    signal(sig, SIG_DFL);
    raise(sig);
}

void catch_endings()
{
    static bool caught = false;
    if (caught)
        return;
    caught = true;
    con_at_end(remove_temp);
    for (int sig : ENDING) {
        struct sigaction old;
        sigaction(sig, nullptr, &old);
        if (old.sa_handler == SIG_IGN)
            continue;  // the caller's choice stands
        struct sigaction sa {};
        sigemptyset(&sa.sa_mask);
        sa.sa_handler = on_ending;
        sigaction(sig, &sa, nullptr);
    }
    // A file-size limit makes the write fail (EFBIG, told as such) instead of
    // ending the process with a core.
    signal(SIGXFSZ, SIG_IGN);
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
        } else if (r == 0) {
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
    std::size_t slash = final_path.rfind('/');
    std::string folder = slash == std::string::npos ? "." : final_path.substr(0, slash + 1);
    std::string base = slash == std::string::npos ? final_path : final_path.substr(slash + 1);
    std::string temp = (slash == std::string::npos ? "" : folder) + "." + base + ".XXXXXX";
    if (temp.size() >= sizeof temp_path) {
        errno = ENAMETOOLONG;
        return nullptr;
    }
    catch_endings();
    std::memcpy(temp_path, temp.c_str(), temp.size() + 1);
    int fd = mkostemp(temp_path, O_CLOEXEC);
    if (fd < 0) {
        temp_path[0] = 0;
        return nullptr;
    }
    // The replacement keeps the old file's permissions, or gets a new file's.
    struct stat st;
    mode_t mode;
    if (stat(final_path.c_str(), &st) == 0) {
        mode = st.st_mode & 07777;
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
