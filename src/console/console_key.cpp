// The key-press wait: the prompt, one key read in raw mode (or an answer
// from the window), and the terminal put back as it was whatever signal
// comes meanwhile.
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <iterator>

#include "console/console.h"

namespace {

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
struct sigaction old_ending[std::size(ENDING)], old_tstp, old_cont;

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
    for (std::size_t i = 0; i < std::size(ENDING); i++)
        catch_signal(ENDING[i], on_ending, 0, &old_ending[i]);
    catch_signal(SIGTSTP, on_tstp, SA_RESTART, &old_tstp);
    catch_signal(SIGCONT, on_cont, SA_RESTART, &old_cont);
}

void release_signals()
{
    for (std::size_t i = 0; i < std::size(ENDING); i++)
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

// con_answer's way into the wait: a flag, and a pipe written once the wait
// has made it. Each side sets its own before it reads the other's, so one of
// them sees the other.
std::atomic<bool> answered{false};
std::atomic<int> answer_fd{-1};
int answer_read = -1;

void open_answer()
{
    int p[2];
    if (answer_read >= 0 || pipe2(p, O_CLOEXEC | O_NONBLOCK) != 0)
        return;  // without it a key in the terminal still answers
    answer_read = p[0];
    answer_fd = p[1];
}

// Waits until standard input has a byte to read, or its end (true), or the
// prompt is answered (false).
bool wait_input()
{
    open_answer();
    while (!answered) {
        pollfd p[2] = {{STDIN_FILENO, POLLIN, 0}, {answer_read, POLLIN, 0}};
        int ready = poll(p, answer_read >= 0 ? 2 : 1, -1);
        if (ready < 0 && errno != EINTR)
            return true;  // the read says what is wrong
        if (ready > 0 && p[0].revents)
            return true;
    }
    return false;
}

// Waits for one whole key in raw mode: its first byte, whatever follows within
// KEY_REST_MS, and then nothing more: the rest of a pasted text or of a
// sequence cut short is dropped, so that none of it reaches the shell.
void wait_key()
{
    unsigned char buf[64];
    ssize_t r = 0;
    if (wait_input())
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
    } else if (wait_input()) {
        unsigned char c;
        (void)!read(STDIN_FILENO, &c, 1);  // returns at once at end of input
    }
    con_out("\n");
    con_flush();
}

void con_answer()
{
    answered = true;
    int fd = answer_fd;
    if (fd >= 0)
        (void)!write(fd, "", 1);  // a full pipe: the wait has an answer to read already
}
