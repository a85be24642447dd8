// The kit's ground, which every other part of it stands on: the kit's
// messages, the mouse queue and the end of the process.
#include <poll.h>
#include <stdio_ext.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <string>

#include "kit/kit_internal.h"

namespace kit {
namespace {

void default_sink(const char* line)
{
    std::fprintf(stderr, "%s\n", line);
    std::fflush(stderr);
}

void (*sink)(const char*) = default_sink;

// Mouse queue, in arrival order, holding at most RING messages while any of
// them is a movement or wheel message. Once full, a new movement is merged
// into the newest queued movement, or the oldest movement or wheel message
// gives way. Presses and releases are never dropped: they push out the
// oldest movement, and only when the queue holds nothing but presses and
// releases does it grow past RING, up to HARD (a million clicks that nobody
// reads; beyond that the newest is dropped).
constexpr std::size_t RING = 1024;
constexpr std::size_t HARD = std::size_t(1) << 20;
// Outlive main: the platform's thread may deliver until the process ends.
std::mutex& mouse_mu = *new std::mutex;
std::deque<mouse_msg>& mouse_q = *new std::deque<mouse_msg>;
int mouse_x = 0, mouse_y = 0;

bool droppable(int kind)
{
    return kind == MOUSE_MOVE || kind == MOUSE_WHEEL;
}

bool drop_oldest_droppable()
{
    auto it = std::find_if(mouse_q.begin(), mouse_q.end(),
                           [](const mouse_msg& m) { return droppable(m.kind); });
    if (it == mouse_q.end())
        return false;
    mouse_q.erase(it);
    return true;
}

}  // namespace

std::atomic<bool> opened{false};

void message(const char* utf8_line)
{
    sink(utf8_line);
}

// Called from the window's thread too, while the program's thread may be
// blocked in a write to standard output holding its lock (a reader that
// stalls, a paused terminal): the lock is only tried, and what is buffered
// goes out only when the descriptor takes bytes now (a pipe then has a page
// free, the size of stdio's own buffer). Otherwise it is lost; a program
// that must lose nothing writes unbuffered. Standard error is unbuffered and
// not touched.
[[noreturn]] void end_process(int status)
{
    if (ftrylockfile(stdout) == 0) {  // kept: nothing is written after this
        pollfd out{STDOUT_FILENO, POLLOUT, 0};
        if (__fpending(stdout) > 0 && poll(&out, 1, 0) == 1 && (out.revents & POLLOUT))
            std::fflush(stdout);
    }
    std::quick_exit(status);
}

[[noreturn]] void fail(const char* utf8_line)
{
    message(utf8_line);
    end_process(1);
}

void queue_mouse(const mouse_msg& m)
{
    std::lock_guard<std::mutex> lock(mouse_mu);
    mouse_x = m.x;
    mouse_y = m.y;
    if (mouse_q.size() < RING) {
        mouse_q.push_back(m);
        return;
    }
    if (droppable(m.kind)) {
        if (m.kind == MOUSE_MOVE && mouse_q.back().kind == MOUSE_MOVE)
            mouse_q.back() = m;
        else if (drop_oldest_droppable())
            mouse_q.push_back(m);
        return;
    }
    if (drop_oldest_droppable() || mouse_q.size() < HARD)
        mouse_q.push_back(m);
}

}  // namespace kit

using namespace kit;

void kit_set_message_sink(void (*s)(const char*))
{
    sink = s ? s : default_sink;
}

int mousemsg()
{
    std::lock_guard<std::mutex> lock(mouse_mu);
    return mouse_q.empty() ? 0 : 1;
}

mouse_msg getmouse()
{
    std::lock_guard<std::mutex> lock(mouse_mu);
    if (mouse_q.empty())
        return mouse_msg{mouse_x, mouse_y, 0, 0};
    mouse_msg m = mouse_q.front();
    mouse_q.pop_front();
    return m;
}

void mousepos(int* x, int* y)
{
    std::lock_guard<std::mutex> lock(mouse_mu);
    if (x)
        *x = mouse_x;
    if (y)
        *y = mouse_y;
}
