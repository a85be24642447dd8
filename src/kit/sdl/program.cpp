// The SDL backend's side of the seam that the program's thread calls: open,
// which starts the window thread (window.cpp) and waits until its window can
// be drawn on; the title, the puts and the flush, each handed to the window
// thread without waiting for it (a put under X11 is sent here, x_put.cpp);
// and the clock.
#include <SDL.h>

#include <unistd.h>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <thread>

#include "kit/platform.h"
#include "kit/sdl/backend.h"

namespace kit {
namespace {

using namespace sdl;

void wake()
{
    if (wake_pending.exchange(true))
        return;
    if (wake_fd >= 0) {
        std::uint64_t one = 1;
        if (write(wake_fd, &one, sizeof one) != sizeof one)
            wake_pending = false;  // the waiting side asks again
        return;
    }
    SDL_Event e{};
    e.type = wake_event;
    if (SDL_PushEvent(&e) <= 0)
        wake_pending = false;  // the waiting side asks again
}

// Copies a rectangle of the kit's frame into shown, each pixel as scale x
// scale, and returns the rectangle of the window it covers. Holds mu.
Rect take(const Surface& frame, const Rect& r)
{
    Rect out{r.x * scale, r.y * scale, r.w * scale, r.h * scale};
    for (int y = out.y; y < out.bottom(); ++y) {
        const std::uint32_t* from = frame.row(y / scale);
        std::uint32_t* to = shown.px.data() + std::size_t(y) * std::size_t(shown.w);
        if (scale == 1)
            std::memcpy(to + r.x, from + r.x, std::size_t(r.w) * 4);
        else
            for (int x = out.x; x < out.right(); ++x)
                to[x] = from[x / scale];
    }
    return out;
}

std::thread::id window_thread;  // under start_mu

// main has returned, or exit was called: the window thread stops before
// SDL's and Xlib's exit handlers run, which would pull their state from
// under a call of theirs on that thread (a retitle, a repaint) and crash the
// process on its way out. A thread that does not stop within a second (an X
// server that no longer answers) is not waited for.
void stop_window()
{
    {
        std::lock_guard<std::mutex> lock(start_mu);
        if (std::this_thread::get_id() == window_thread)
            return;  // exit from the window thread itself
    }
    ending = true;
    wake_pending = false;  // a wake already asked for may be served before ending is seen
    wake();
    std::unique_lock<std::mutex> lock(park_mu);
    park_cv.wait_for(lock, std::chrono::seconds(1), [] { return parked; });
}

}  // namespace

namespace platform {

const bool SHOWS_SIGNS = true;

// A wake-up costs the program little here, and every frame keeps its slot.
const bool WAKES_FOR_CHANGES = false;

bool open(int width, int height, int n, const char* first_title, std::string* why)
{
    scale = n > 1 ? n : 1;
    std::thread window(window_main, width, height, std::string(first_title));
    std::unique_lock<std::mutex> lock(start_mu);
    window_thread = window.get_id();
    window.detach();
    start_cv.wait(lock, [] { return start_state != Start::pending; });
    if (start_state == Start::failed) {
        *why = start_error;
        return false;
    }
    std::atexit(stop_window);
    return true;
}

void set_title(const char* utf8)
{
    {
        std::lock_guard<std::mutex> lock(mu);
        title = utf8;
        title_asked = true;
    }
    wake();
}

bool put(const Surface& frame, const Rect* rects, int count)
{
    {
        std::lock_guard<std::mutex> lock(mu);
        std::size_t first = to_put.size();
        for (int i = 0; i < count; ++i) {
            Rect r = intersect(rects[i], frame.bounds());
            if (!r.empty())
                to_put.push_back(take(frame, r));
        }
        if (x_put::on()) {
            x_put::send(to_put.data(), int(to_put.size()));
            to_put.clear();
            return true;
        }
        if (surface)
            for (std::size_t i = first; i < to_put.size(); ++i)
                to_surface(to_put[i]);
        // Puts the window thread has not got to yet pile up as one.
        if (to_put.size() > 64)
            to_put.assign(1, shown.bounds());
        ++put_asked;
    }
    wake();
    return true;
}

void flush()
{
    std::unique_lock<std::mutex> lock(mu);
    if (x_put::on()) {
        x_put::sync();
        return;
    }
    long long mine = put_asked;
    // A wake lost to a full event queue is asked for again.
    while (
        !put_cv.wait_for(lock, std::chrono::milliseconds(100), [&] { return put_done >= mine; })) {
        lock.unlock();
        wake();
        lock.lock();
    }
}

std::int64_t display_interval_ns()
{
    return interval;
}

std::int64_t now_ns()
{
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return std::int64_t(t.tv_sec) * 1000000000 + t.tv_nsec;
}

void sleep_until(std::int64_t ns)
{
    timespec t{time_t(ns / 1000000000), long(ns % 1000000000)};
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &t, nullptr) == EINTR) {
    }
}

void yield(bool) {}

}  // namespace platform
}  // namespace kit
