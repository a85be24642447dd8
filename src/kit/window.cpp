// The window thread, the hand-over of frames, frame pacing, the mouse queue
// and the kit's messages.
//
// Every SDL video and event call happens on the window thread, which SDL on
// X11 allows as long as it is always the same thread. The program's thread
// draws into kit::screen only; at each frame it copies the surface into a
// staging buffer, swaps that with the front buffer under a mutex and wakes the
// window thread with a user event, at most one outstanding, so that a fast
// producer never floods SDL's queue.
#include <SDL.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "kit/kit_internal.h"

namespace kit {
namespace {

void default_sink(const char* line)
{
    std::fprintf(stderr, "%s\n", line);
    std::fflush(stderr);
}

void (*sink)(const char*) = default_sink;

double chosen_speed = 1.0;  // from kit_set_speed before initgraph
bool speed_chosen = false;
std::atomic<bool> paused{false};

// Settings from the environment, read once.
struct Settings {
    double speed = 1.0;           // divides every wait; 0 means no waits
    std::vector<long long> hold;  // frame numbers to hold at, sorted
};

Settings read_settings()
{
    Settings s;
    const char* v = std::getenv("TAKEAWAY_SPEED");
    if (v && !speed_chosen) {
        if (!kit_parse_speed(v, &s.speed)) {
            s.speed = 1.0;
            std::string m = std::string("TAKEAWAY_SPEED 的值 “") + v +
                            "” 应为 0 或 0.01 到 1000 之间的数，按正常速度运行";
            message(m.c_str());
        }
    }
    if (speed_chosen)
        s.speed = chosen_speed;
    if (const char* hold = std::getenv("TAKEAWAY_HOLD")) {
        std::string list = hold;
        std::size_t at = 0;
        while (at <= list.size()) {
            std::size_t comma = std::min(list.find(',', at), list.size());
            std::string item = list.substr(at, comma - at);
            char* end = nullptr;
            long long n = std::strtoll(item.c_str(), &end, 10);
            if (!item.empty() && *end == '\0' && n >= 0) {
                s.hold.push_back(n);
            } else if (!item.empty()) {
                std::string m = std::string("TAKEAWAY_HOLD 中的 “") + item + "” 不是帧号，已忽略";
                message(m.c_str());
            }
            at = comma + 1;
        }
        std::sort(s.hold.begin(), s.hold.end());
    }
    return s;
}

Settings settings;
bool opened = false;

// Hand-over between the program's thread and the window thread.
// The window thread outlives main: nothing that it touches is ever destroyed.
std::mutex& frame_mu = *new std::mutex;
SDL_Surface* front = nullptr;   // the last frame handed over
SDL_Surface* staged = nullptr;  // the program thread's copy of the next one
long long front_seq = 0;        // its number, counted from 1
std::atomic<bool> wake_pending{false};
Uint32 present_event = 0;

std::mutex& shown_mu = *new std::mutex;
std::condition_variable& shown_cv = *new std::condition_variable;
long long shown_seq = 0;  // the last frame number on the window

// Start-up of the window thread.
std::mutex& start_mu = *new std::mutex;
std::condition_variable& start_cv = *new std::condition_variable;
enum class Start { pending, ok, failed } start_state = Start::pending;
std::string& start_error = *new std::string;
std::thread window_thread;

// Mouse queue, in arrival order, holding at most RING messages while any of
// them is a movement or wheel message. Once full, a new movement is merged
// into the newest queued movement, or the oldest movement or wheel message
// gives way. Presses and releases are never
// dropped: they push out the oldest movement, and only when the queue holds
// nothing but presses and releases does it grow past RING, up to HARD (a
// million clicks that nobody reads; beyond that the newest is dropped).
constexpr std::size_t RING = 1024;
constexpr std::size_t HARD = std::size_t(1) << 20;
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

[[noreturn]] void end_process(int status)
{
    std::fflush(stdout);
    std::fflush(stderr);
    std::quick_exit(status);
}

unsigned button_flag(Uint8 b)
{
    switch (b) {
        case SDL_BUTTON_LEFT:
            return MOUSE_LEFT;
        case SDL_BUTTON_RIGHT:
            return MOUSE_RIGHT;
        case SDL_BUTTON_MIDDLE:
            return MOUSE_MIDDLE;
        case SDL_BUTTON_X1:
            return 8;
        case SDL_BUTTON_X2:
            return 16;
        default:
            return 0;
    }
}

unsigned held_flags(Uint32 state)
{
    unsigned f = 0;
    for (Uint8 b = SDL_BUTTON_LEFT; b <= SDL_BUTTON_X2; ++b)
        if (state & SDL_BUTTON(b))
            f |= button_flag(b);
    return f;
}

void fail_start(const std::string& why)
{
    std::lock_guard<std::mutex> lock(start_mu);
    start_state = Start::failed;
    start_error = why;
    start_cv.notify_all();
}

// Copies the front buffer to the window and waits until it is there (SDL's
// X11 back end syncs with the server before UpdateWindowSurface returns).
void show(SDL_Window* window)
{
    SDL_Surface* ws = SDL_GetWindowSurface(window);
    long long seq;
    {
        std::lock_guard<std::mutex> lock(frame_mu);
        seq = front_seq;
        if (!ws) {
            // Nothing to show it on; a held program must not wait for it.
        } else if (ws->format->format == front->format->format && ws->w == front->w &&
                   ws->h == front->h) {
            // SDL_BlitSurface's copy of such rows costs three times a memcpy.
            for (int y = 0; y < ws->h; ++y)
                std::memcpy(static_cast<std::uint8_t*>(ws->pixels) + y * ws->pitch,
                            static_cast<const std::uint8_t*>(front->pixels) + y * front->pitch,
                            std::size_t(ws->w) * 4);
        } else {
            SDL_BlitSurface(front, nullptr, ws, nullptr);  // converts the format
        }
    }
    if (ws)
        SDL_UpdateWindowSurface(window);
    if (shown_hook)
        shown_hook(seq, now_ns());
    std::lock_guard<std::mutex> lock(shown_mu);
    if (seq > shown_seq) {
        shown_seq = seq;
        shown_cv.notify_all();
    }
}

void window_main(int width, int height)
{
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SDL_SetHint(SDL_HINT_MOUSE_AUTO_CAPTURE, "1");
    // SDL drops a click that comes within 10 ms of the window gaining focus;
    // every press counts here, the one that focuses the window too.
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");  // Ctrl-C stays the terminal's
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        fail_start(SDL_GetError());
        return;
    }
    SDL_Window* window = SDL_CreateWindow("takeaway", SDL_WINDOWPOS_CENTERED,
                                          SDL_WINDOWPOS_CENTERED, width, height, SDL_WINDOW_SHOWN);
    if (!window || !SDL_GetWindowSurface(window)) {
        fail_start(SDL_GetError());
        if (window)
            SDL_DestroyWindow(window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return;
    }
    present_event = SDL_RegisterEvents(1);
    {
        std::lock_guard<std::mutex> lock(start_mu);
        start_state = Start::ok;
        start_cv.notify_all();
    }
    show(window);
    unsigned held = 0;
    SDL_Event e;
    for (;;) {
        if (!SDL_WaitEvent(&e)) {
            SDL_Delay(10);  // an error of the event queue: do not spin on it
            continue;
        }
        switch (e.type) {
            case SDL_QUIT:
                end_process(0);
            case SDL_WINDOWEVENT:
                switch (e.window.event) {
                    case SDL_WINDOWEVENT_CLOSE:
                        end_process(0);
                    case SDL_WINDOWEVENT_EXPOSED:
                    case SDL_WINDOWEVENT_SHOWN:
                    case SDL_WINDOWEVENT_RESTORED:
                    case SDL_WINDOWEVENT_SIZE_CHANGED:
                        show(window);
                        break;
                    default:
                        break;
                }
                break;
            case SDL_MOUSEMOTION:
                queue_mouse({e.motion.x, e.motion.y, MOUSE_MOVE, held_flags(e.motion.state)});
                break;
            case SDL_MOUSEBUTTONDOWN:
                held |= button_flag(e.button.button);
                SDL_CaptureMouse(SDL_TRUE);  // a release outside still reaches us
                queue_mouse({e.button.x, e.button.y, MOUSE_DOWN, button_flag(e.button.button)});
                break;
            case SDL_MOUSEBUTTONUP:
                held &= ~button_flag(e.button.button);
                // Let go of the mouse only when no button is down on the X
                // server either: ending our grab also ends the server's own
                // grab for a press that is already on its way to us, and that
                // press's release outside the window would then be lost.
                if (!held && SDL_GetGlobalMouseState(nullptr, nullptr) == 0)
                    SDL_CaptureMouse(SDL_FALSE);
                queue_mouse({e.button.x, e.button.y, MOUSE_UP, button_flag(e.button.button)});
                break;
            case SDL_MOUSEWHEEL: {
                int x, y;
                {
                    std::lock_guard<std::mutex> lock(mouse_mu);
                    x = mouse_x;
                    y = mouse_y;
                }
                queue_mouse({x, y, MOUSE_WHEEL, held});
                break;
            }
            default:
                if (e.type == present_event) {
                    wake_pending.store(false);
                    show(window);
                }
                break;
        }
    }
}

long long frame_no = 0;  // delay_fps calls so far
std::int64_t next_slot = 0;
std::int64_t last_shown = 0;  // when the last frame's wait ended
bool paced = false;

void hold(long long n, long long seq)
{
    {
        std::unique_lock<std::mutex> lock(shown_mu);
        shown_cv.wait(lock, [&] { return shown_seq >= seq; });
    }
    char line[64];
    int len = std::snprintf(line, sizeof line, "takeaway: held frame %lld\n", n);
    if (write(2, line, std::size_t(len)) < 0) {
        // Nobody hears us: hold all the same, the signal still releases us.
    }
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGUSR1);
    int sig;
    while (sigwait(&set, &sig) != 0) {
    }
}

}  // namespace

void (*shown_hook)(long long, std::int64_t) = nullptr;

void message(const char* utf8_line)
{
    sink(utf8_line);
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

// The frame is copied into the staging buffer before its slot's wait, off
// the deadline; at the deadline the staging and front buffers swap places
// under the mutex, which costs nothing, and the window thread is woken.
static void stage()
{
    // Both come from new_surface at the same size, so their layouts match.
    std::memcpy(staged->pixels, screen->pixels,
                std::size_t(screen->pitch) * std::size_t(screen->h));
}

// Returns the number of the frame handed over.
static long long hand_over()
{
    long long seq;
    {
        std::lock_guard<std::mutex> lock(frame_mu);
        std::swap(front, staged);
        seq = ++front_seq;
    }
    if (!wake_pending.exchange(true)) {
        SDL_Event e{};
        e.type = present_event;
        if (SDL_PushEvent(&e) <= 0)
            wake_pending.store(false);
    }
    return seq;
}

void present()
{
    if (!opened)
        return;
    stage();
    hand_over();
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

bool kit_parse_speed(const char* text, double* factor)
{
    char* end = nullptr;
    errno = 0;
    double d = std::strtod(text, &end);
    if (end == text || *end != '\0' || errno != 0 || !std::isfinite(d))
        return false;
    if (d != 0 && (d < SPEED_MIN || d > SPEED_MAX))
        return false;
    *factor = d;
    return true;
}

void kit_set_speed(double factor)
{
    if (!opened) {
        chosen_speed = factor;
        speed_chosen = true;
    }
    settings.speed = factor;
}

double kit_speed()
{
    return opened || !speed_chosen ? settings.speed : chosen_speed;
}

void kit_set_paused(bool p)
{
    paused = p;
}

bool kit_paused()
{
    return paused;
}

void initgraph(int width, int height, int mode)
{
    if (opened)
        return;
    if (width <= 0 || height <= 0) {
        width = 1000;
        height = 690;
    }
    settings = read_settings();
    if (!settings.hold.empty()) {
        // Blocked before the window thread starts, so that every thread
        // inherits it and only the held program's sigwait takes it.
        sigset_t set;
        sigemptyset(&set);
        sigaddset(&set, SIGUSR1);
        pthread_sigmask(SIG_BLOCK, &set, nullptr);
    }
    screen = new_surface(width, height);
    front = new_surface(width, height);
    staged = new_surface(width, height);
    window_thread = std::thread(window_main, width, height);
    Start state;
    {
        std::unique_lock<std::mutex> lock(start_mu);
        start_cv.wait(lock, [] { return start_state != Start::pending; });
        state = start_state;
    }
    if (state == Start::failed) {
        window_thread.join();
        std::string m = "无法打开图形窗口：" + start_error;
        message(m.c_str());
        end_process(1);
    }
    window_thread.detach();  // it lives as long as the process
    opened = true;
    if ((mode & 256) && settings.speed > 0)
        play_logo(settings.speed);
}

void delay_fps(int fps)
{
    if (opened)
        stage();
    while (paused)  // holds the frame clock; pacing starts afresh on resume
    {
        paced = false;
        sleep_until(now_ns() + 10'000'000);
    }
    if (fps > 0 && settings.speed > 0) {
        std::int64_t period = std::llround(1e9 / (double(fps) * settings.speed));
        std::int64_t now = now_ns();
        if (!paced) {
            next_slot = now + period;
            paced = true;
        } else {
            next_slot += period;
            if (now - next_slot > 4 * period)
                next_slot = now;  // a long stall: start afresh rather than race
        }
        // A late schedule is caught up at no more than half a slot per frame,
        // so that an overrun is followed by a few shorter frames, not by a
        // burst of frames shown at once.
        std::int64_t wake = std::max(next_slot, last_shown + period / 2);
        if (wake > now)
            sleep_until(wake);
        last_shown = std::max(wake, now);
    }
    long long n = frame_no++;
    if (!opened)
        return;
    long long seq = hand_over();
    if (std::binary_search(settings.hold.begin(), settings.hold.end(), n))
        hold(n, seq);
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
