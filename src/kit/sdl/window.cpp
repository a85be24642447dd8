// The SDL backend's window: a window thread of its own owns every SDL video
// and event call (SDL on X11 allows that as long as it is always the same
// thread). It repaints from the window surface and turns SDL's events into
// the kit's. A put copies the rectangles into the window surface's pixels;
// under X11 the program's thread then sends them itself, on a connection of
// its own, and waits for nothing: one request and no wake-up of the window
// thread, where SDL's update would wake it and wait for the server's reply.
// Elsewhere the window thread is woken to show them, and the program's
// thread does not wait for that either; only a flush waits. Under X11 it
// also keeps a window destroyed from outside from ending the process
// through Xlib's default error handler, and says in the program's words
// when the connection to the server is lost.
#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/text.h"   // the reasons of failed calls
#include "base/words.h"  // the messages in the user's language
#include "kit/platform.h"

namespace kit {
namespace {

// Everything here outlives main: the window thread runs until the process
// ends.
std::mutex& mu = *new std::mutex;  // the window surface and the requests below
std::condition_variable& put_cv = *new std::condition_variable;
SDL_Surface* surface = nullptr;  // the window surface; its pixels are the frame on the window
bool lost = true;                // surface does not hold the last frame put
std::vector<SDL_Rect>& to_put = *new std::vector<SDL_Rect>;  // rectangles to put
long long put_asked = 0, put_done = 0;
std::string& title = *new std::string;  // to be set on the window
bool title_asked = false;
bool warned = false;  // a failed put was reported
// Scaled: every pixel of the kit's frame shows as scale x scale.
int scale = 1;

Uint32 wake_event = 0;  // ours, from SDL_RegisterEvents
std::atomic<bool> wake_pending{false};
// Under X11 the window thread waits on the display's connection and on this
// itself. SDL's own wait wakes itself with a message sent round the X server
// for every event queued while it waits: each mouse movement and each frame
// would cost the server and this thread that much again.
int wake_fd = -1;

std::mutex& start_mu = *new std::mutex;
std::condition_variable& start_cv = *new std::condition_variable;
enum class Start { pending, ok, failed } start_state = Start::pending;
std::string& start_error = *new std::string;

// X11: the window's id and display, when SDL runs on X11.
Display* x_display = nullptr;
Window x_window = 0;
std::atomic<bool> x_gone{false};  // the window was destroyed from outside
// The program's thread's own connection for its puts, with its context and
// the window surface's pixels described to Xlib; none when the window's
// visual is not the surface's XRGB8888.
Display* put_display = nullptr;
GC put_gc = nullptr;
XImage put_image{};
int (*sdl_x_handler)(Display*, XErrorEvent*) = nullptr;

// Errors about our window once it is gone (or that tell it is gone) are
// the window's end, not the program's; any other error goes to SDL's handler
// as before.
int x_error(Display* d, XErrorEvent* e)
{
    bool ours =
        e->resourceid == x_window && (e->error_code == BadWindow || e->error_code == BadDrawable);
    if (ours || x_gone) {
        x_gone = true;
        return 0;
    }
    return sdl_x_handler ? sdl_x_handler(d, e) : 0;
}

// The connection to the X server is gone (the server ended or was killed):
// said as the program's other messages are, not in Xlib's own English, and
// the run ends with 1 here, since Xlib exits once this returns.
int x_lost(Display*)
{
    fail(tr("the connection to the display server is lost"));
}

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
            return MOUSE_BACK;
        case SDL_BUTTON_X2:
            return MOUSE_FORWARD;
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

Key key_of(const SDL_Keysym& k)
{
    switch (k.sym) {
        case SDLK_SPACE:
            return Key::pause;
        case SDLK_PLUS:
        case SDLK_EQUALS:
        case SDLK_KP_PLUS:
            return Key::faster;
        case SDLK_MINUS:
        case SDLK_KP_MINUS:
            return Key::slower;
        case SDLK_PERIOD:
        case SDLK_RIGHT:
            return Key::step;
        case SDLK_h:
        case SDLK_QUESTION:
            return Key::help;
        case SDLK_SLASH:  // '?' on the keyboards that shift it
            return k.mod & KMOD_SHIFT ? Key::help : Key::other;
        default:
            return Key::other;
    }
}

void fail_start(const std::string& why)
{
    std::lock_guard<std::mutex> lock(start_mu);
    start_state = Start::failed;
    start_error = why;
    start_cv.notify_all();
}

// The event queue is broken: without it the window can be neither
// repainted nor closed. A few in a row end the run.
void wait_failed(int& failures, const std::string& why)
{
    if (++failures == 100) {
        fail(text_printf(tr("the window's events failed: %s"), why.c_str()).c_str());
    }
    SDL_Delay(10);
}

void closed()
{
    Event e;
    e.kind = Event::Kind::close;
    deliver(e);
}

void mouse(int x, int y, int kind, unsigned flags)
{
    Event e;
    e.kind = Event::Kind::mouse;
    e.mouse = mouse_msg{x, y, kind, flags};
    deliver(e);
}

// Window pixels to the kit's: rounding down, also left of or above the window.
int unscaled(int v)
{
    return v >= 0 ? v / scale : -((-v + scale - 1) / scale);
}

// Copies a rectangle of the kit's frame onto the window surface, each pixel
// as scale x scale, and returns the rectangle of the window it covers.
// Holds mu.
SDL_Rect scale_out(const Surface& frame, const Rect& r)
{
    SDL_Rect want{r.x * scale, r.y * scale, r.w * scale, r.h * scale};
    SDL_Rect fit{0, 0, surface->w, surface->h}, out{0, 0, 0, 0};
    SDL_IntersectRect(&want, &fit, &out);
    for (int y = out.y; y < out.y + out.h; ++y) {
        const std::uint32_t* src = frame.row(y / scale);
        auto* dst = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(surface->pixels) +
                                                     y * surface->pitch);
        for (int x = out.x; x < out.x + out.w; ++x)
            dst[x] = src[x / scale];
    }
    return out;
}

// Takes the window surface afresh (SDL invalidates it on a size change or
// a failed update), keeping what the old one showed. Holds mu.
void refetch(SDL_Window* window)
{
    std::vector<std::uint32_t> keep;
    int kw = 0, kh = 0;
    if (surface && !lost) {
        kw = surface->w;
        kh = surface->h;
        keep.resize(std::size_t(kw) * std::size_t(kh));
        for (int y = 0; y < kh; ++y)
            std::memcpy(&keep[std::size_t(y) * std::size_t(kw)],
                        static_cast<const std::uint8_t*>(surface->pixels) + y * surface->pitch,
                        std::size_t(kw) * 4);
    }
    surface = SDL_GetWindowSurface(window);
    if (surface && surface->format->format != SDL_PIXELFORMAT_RGB888)
        surface = nullptr;  // not XRGB8888: nothing the kit can draw in
    lost = true;
    if (!surface)
        return;
    SDL_FillRect(surface, nullptr, 0);
    if (kw == surface->w && kh == surface->h) {
        for (int y = 0; y < kh; ++y)
            std::memcpy(static_cast<std::uint8_t*>(surface->pixels) + y * surface->pitch,
                        &keep[std::size_t(y) * std::size_t(kw)], std::size_t(kw) * 4);
        lost = false;
    }
}

// Shows the whole window surface (a repaint). Holds mu.
void repaint(SDL_Window* window)
{
    if (surface && SDL_UpdateWindowSurface(window) != 0) {
        refetch(window);
        if (surface)
            SDL_UpdateWindowSurface(window);
    }
}

// Puts what the program's thread asked for. Holds mu.
void put_pending(SDL_Window* window)
{
    if (put_done == put_asked)
        return;
    if (surface && !to_put.empty() &&
        SDL_UpdateWindowSurfaceRects(window, to_put.data(), int(to_put.size())) != 0) {
        // The surface went stale under us: take it again, with the frame
        // just drawn, and show it whole.
        std::string why = SDL_GetError();
        refetch(window);
        if (!surface || SDL_UpdateWindowSurface(window) != 0) {
            lost = true;
            if (!warned) {
                warned = true;
                message(text_printf(tr("cannot update the window's picture (%s); the next frame "
                                       "draws the whole window"),
                                    why.c_str())
                            .c_str());
            }
        }
    }
    to_put.clear();
    put_done = put_asked;
    put_cv.notify_all();
}

// Does what the program's thread asked for.
void serve(SDL_Window* window)
{
    wake_pending = false;
    std::string t;
    bool retitle = false;
    {
        std::lock_guard<std::mutex> lock(mu);
        put_pending(window);
        if (title_asked) {
            t = title;
            retitle = true;
            title_asked = false;
        }
    }
    if (retitle)
        SDL_SetWindowTitle(window, t.c_str());
}

void handle(SDL_Window* window, const SDL_Event& e, unsigned& held)
{
    switch (e.type) {
        case SDL_QUIT: {
            closed();
            break;
        }
        case SDL_WINDOWEVENT:
            switch (e.window.event) {
                case SDL_WINDOWEVENT_CLOSE: {
                    closed();
                    break;
                }
                case SDL_WINDOWEVENT_SIZE_CHANGED: {
                    std::lock_guard<std::mutex> lock(mu);
                    refetch(window);
                    repaint(window);
                    break;
                }
                case SDL_WINDOWEVENT_EXPOSED:
                case SDL_WINDOWEVENT_SHOWN:
                case SDL_WINDOWEVENT_RESTORED: {
                    std::lock_guard<std::mutex> lock(mu);
                    repaint(window);
                    break;
                }
                default:
                    break;
            }
            break;
        case SDL_SYSWMEVENT:
            if (e.syswm.msg && e.syswm.msg->subsystem == SDL_SYSWM_X11) {
                const XEvent& x = e.syswm.msg->msg.x11.event;
                if (x.type == DestroyNotify && x.xdestroywindow.window == x_window)
                    x_gone = true;
            }
            break;
        case SDL_KEYDOWN: {
            Event k;
            k.kind = Event::Kind::key;
            k.key = key_of(e.key.keysym);
            deliver(k);
            break;
        }
        case SDL_MOUSEMOTION:
            mouse(unscaled(e.motion.x), unscaled(e.motion.y), MOUSE_MOVE,
                  held_flags(e.motion.state));
            break;
        case SDL_MOUSEBUTTONDOWN:
            held |= button_flag(e.button.button);
            SDL_CaptureMouse(SDL_TRUE);  // a release outside still reaches us
            mouse(unscaled(e.button.x), unscaled(e.button.y), MOUSE_DOWN,
                  button_flag(e.button.button));
            break;
        case SDL_MOUSEBUTTONUP:
            held &= ~button_flag(e.button.button);
            // Let go of the mouse only when no button is down on the X
            // server either: ending our grab also ends the server's own
            // grab for a press that is already on its way to us, and that
            // press's release outside the window would then be lost.
            if (!held && SDL_GetGlobalMouseState(nullptr, nullptr) == 0)
                SDL_CaptureMouse(SDL_FALSE);
            mouse(unscaled(e.button.x), unscaled(e.button.y), MOUSE_UP,
                  button_flag(e.button.button));
            break;
        case SDL_MOUSEWHEEL:
            mouse(unscaled(e.wheel.mouseX), unscaled(e.wheel.mouseY), MOUSE_WHEEL, held);
            break;
        default:
            if (e.type == wake_event)
                serve(window);
            break;
    }
}

// Only drivers that show a window to a person, unless the user chose one.
bool init_video(std::string* why)
{
    const char* chosen = std::getenv("SDL_VIDEODRIVER");
    if (chosen && *chosen) {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0)
            return true;
        *why = SDL_GetError();
        return false;
    }
    std::string tried;
    for (const char* driver : {"x11", "wayland"}) {
        // Without its runtime folder Wayland cannot work, and its library
        // would say so on standard error.
        if (std::string(driver) == "wayland" && !std::getenv("XDG_RUNTIME_DIR")) {
            tried += std::string(tr("; ")) + tr("wayland: XDG_RUNTIME_DIR is not set");
            continue;
        }
        SDL_SetHint(SDL_HINT_VIDEODRIVER, driver);
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0)
            return true;
        tried += std::string(tried.empty() ? "" : tr("; ")) +
                 text_printf(tr("%s: %s"), driver, SDL_GetError());
    }
    *why = text_printf(tr("no display to use (%s)"), tried.c_str());
    return false;
}

// A connection for the program's thread to send its puts on, if the
// window's visual takes the surface's pixels as they are. Before the window
// thread says the window is open, so the program's thread finds it ready.
void open_put_connection()
{
    Display* d = XOpenDisplay(XDisplayString(x_display));
    if (!d)
        return;
    XWindowAttributes a;
    // The pixel values go as SDL's own update sends them: any visual of
    // depth 24 with these masks (Xvfb's is DirectColor).
    if (!XGetWindowAttributes(d, x_window, &a) || a.depth != 24 || !a.visual ||
        a.visual->red_mask != 0xFF0000 || a.visual->green_mask != 0xFF00 ||
        a.visual->blue_mask != 0xFF) {
        XCloseDisplay(d);
        return;
    }
    put_gc = XCreateGC(d, x_window, 0, nullptr);
    put_image.format = ZPixmap;
    put_image.byte_order = LSBFirst;  // the pixels as this machine holds them
    put_image.bitmap_unit = 32;
    put_image.bitmap_bit_order = LSBFirst;
    put_image.bitmap_pad = 32;
    put_image.depth = 24;
    put_image.bits_per_pixel = 32;
    put_image.red_mask = a.visual->red_mask;
    put_image.green_mask = a.visual->green_mask;
    put_image.blue_mask = a.visual->blue_mask;
    put_display = d;
}

// Sends rectangles of the window surface on the program's own connection,
// without waiting for the server. Holds mu, so the surface stays.
void send(const SDL_Rect* rects, std::size_t count)
{
    put_image.width = surface->w;
    put_image.height = surface->h;
    put_image.bytes_per_line = surface->pitch;
    put_image.data = static_cast<char*>(surface->pixels);
    if (!XInitImage(&put_image))
        return;
    for (std::size_t i = 0; i < count; ++i)
        XPutImage(put_display, x_window, put_gc, &put_image, rects[i].x, rects[i].y, rects[i].x,
                  rects[i].y, unsigned(rects[i].w), unsigned(rects[i].h));
    XFlush(put_display);
}

void window_main(int width, int height, std::string first_title)
{
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SDL_SetHint(SDL_HINT_MOUSE_AUTO_CAPTURE, "1");
    // SDL drops a click that comes within 10 ms of the window gaining focus;
    // every press counts here, the one that focuses the window too.
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");  // Ctrl-C stays the terminal's
    std::string why;
    if (!init_video(&why)) {
        fail_start(why);
        return;
    }
    if (scale > 1) {
        SDL_Rect screen;
        if (SDL_GetDisplayUsableBounds(0, &screen) == 0 &&
            (width * scale > screen.w || height * scale > screen.h)) {
            fail_start(text_printf(tr("the window %d times as large (%d × %d) is larger than the "
                                      "screen (%d × %d)"),
                                   scale, width * scale, height * scale, screen.w, screen.h));
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
            return;
        }
    }
    wake_event = SDL_RegisterEvents(1);
    if (wake_event == Uint32(-1)) {
        fail_start(tr("SDL has no event type to spare"));
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return;
    }
    SDL_Window* window =
        SDL_CreateWindow(first_title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                         width * scale, height * scale, SDL_WINDOW_SHOWN);
    {
        std::lock_guard<std::mutex> lock(mu);
        if (window)
            refetch(window);
    }
    if (!window || !surface) {
        fail_start(SDL_GetError());
        if (window)
            SDL_DestroyWindow(window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return;
    }
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11) {
        x_display = info.info.x11.display;
        x_window = info.info.x11.window;
        sdl_x_handler = XSetErrorHandler(x_error);
        XSetIOErrorHandler(x_lost);
        SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);  // for DestroyNotify
        wake_fd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        open_put_connection();
    }
    {
        std::lock_guard<std::mutex> lock(mu);
        repaint(window);
    }
    {
        std::lock_guard<std::mutex> lock(start_mu);
        start_state = Start::ok;
        start_cv.notify_all();
    }
    unsigned held = 0;
    int failures = 0;
    std::int64_t quiet_until = 0;  // until then the display waits for the next put
    bool events = false;           // the display had events since the last put
    SDL_Event e;
    // Under X11: SDL's queue drained, then what the program asked for, then
    // a wait on both (Xlib may have queued events while putting).
    while (wake_fd >= 0) {
        while (SDL_PollEvent(&e)) {
            handle(window, e, held);
            events = true;
        }
        if (x_gone)
            closed();
        std::uint64_t n = 0;
        if (read(wake_fd, &n, sizeof n) == sizeof n) {
            serve(window);
            // Events came since the last put: the display is busy (a moving
            // mouse), and the next put is near.
            quiet_until = events ? platform::now_ns() + platform::display_interval_ns() : 0;
            events = false;
            continue;
        }
        if (XPending(x_display) > 0)
            continue;
        // While puts and the display's events both come every frame (a
        // drag), each put wakes this thread: the events wait for the next
        // put, at most an interval, rather than wake it once more a frame.
        std::int64_t quiet = quiet_until - platform::now_ns();
        pollfd fds[2] = {{wake_fd, POLLIN, 0}, {ConnectionNumber(x_display), POLLIN, 0}};
        int ms = quiet > 0 ? int((quiet + 999'999) / 1'000'000) : -1;
        if (poll(fds, quiet > 0 ? 1 : 2, ms) < 0 && errno != EINTR)
            wait_failed(failures, text_reason(errno));
        else
            failures = 0;
    }
    for (;;) {
        if (!SDL_WaitEvent(&e)) {
            wait_failed(failures, SDL_GetError());
            continue;
        }
        failures = 0;
        handle(window, e, held);
        if (x_gone)
            closed();
    }
}

}  // namespace

namespace platform {

const bool SHOWS_SIGNS = true;

// A wake-up costs the program little here, and every frame keeps its slot.
const bool WAKES_FOR_CHANGES = false;

bool open(int width, int height, int n, const char* first_title, std::string* why)
{
    scale = n > 1 ? n : 1;
    std::thread(window_main, width, height, std::string(first_title)).detach();
    std::unique_lock<std::mutex> lock(start_mu);
    start_cv.wait(lock, [] { return start_state != Start::pending; });
    if (start_state == Start::failed) {
        *why = start_error;
        return false;
    }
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
        if (!surface)
            return false;
        Rect fits = intersect(frame.bounds(), Rect{0, 0, surface->w / scale, surface->h / scale});
        Rect all = fits;
        if (lost) {
            rects = &all;
            count = 1;
            lost = false;
        }
        for (int i = 0; i < count; ++i) {
            Rect r = intersect(rects[i], fits);
            if (r.empty())
                continue;
            if (scale > 1) {
                to_put.push_back(scale_out(frame, r));
                continue;
            }
            for (int y = r.y; y < r.bottom(); ++y)
                std::memcpy(static_cast<std::uint8_t*>(surface->pixels) + y * surface->pitch +
                                std::ptrdiff_t(r.x) * 4,
                            frame.row(y) + r.x, std::size_t(r.w) * 4);
            to_put.push_back(SDL_Rect{r.x, r.y, r.w, r.h});
        }
        if (put_display) {
            send(to_put.data(), to_put.size());
            to_put.clear();
            return true;
        }
        // Puts the window thread has not got to yet pile up as one.
        if (to_put.size() > 64)
            to_put.assign(1,
                          SDL_Rect{fits.x * scale, fits.y * scale, fits.w * scale, fits.h * scale});
        ++put_asked;
    }
    wake();
    return true;
}

void flush()
{
    if (put_display) {
        XSync(put_display, False);  // the server has drawn every put sent
        return;
    }
    std::unique_lock<std::mutex> lock(mu);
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
    return 12'500'000;  // 80 frames a second, the program's own rate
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
