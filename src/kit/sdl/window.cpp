// The SDL backend's window: a window thread of its own owns every SDL video
// and event call (SDL on X11 allows that as long as it is always the same
// thread). It turns SDL's events into the kit's and repaints the window
// from the picture it shows (backend.h) whenever the window asks, a size
// change included, so that the window never waits for the program's next
// put to show again what it showed.
//
// A put copies the changed rectangles into that picture and hands them on
// to the window's pixels: under X11, where it fits, the program's own X put
// (x_put.cpp), which the program's thread sends itself; elsewhere SDL's
// window surface, converted into from the kit's pixels where its format is
// another (15 and 16 bits), which the window thread is woken to show. The
// program's thread waits for neither; only a flush waits (program.cpp).
#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/text.h"   // the reasons of failed calls
#include "base/words.h"  // the messages in the user's language
#include "kit/platform.h"
#include "kit/sdl/backend.h"

namespace kit {

namespace sdl {
// Everything here outlives main: the window thread uses it until the process
// ends.
std::mutex& mu = *new std::mutex;
Shown& shown = *new Shown;
std::condition_variable& put_cv = *new std::condition_variable;
SDL_Surface* surface = nullptr;
std::vector<Rect>& to_put = *new std::vector<Rect>;
long long put_asked = 0, put_done = 0;
std::string& title = *new std::string;
bool title_asked = false;
int scale = 1;
std::atomic<std::int64_t> interval{0};
std::uint32_t wake_event = 0;
std::atomic<bool> wake_pending{false};
int wake_fd = -1;
std::mutex& start_mu = *new std::mutex;
std::condition_variable& start_cv = *new std::condition_variable;
Start start_state = Start::pending;
std::string& start_error = *new std::string;
std::atomic<bool> ending{false};
std::mutex& park_mu = *new std::mutex;
std::condition_variable& park_cv = *new std::condition_variable;
bool parked = false;
}  // namespace sdl

namespace {

using namespace sdl;

bool warned = false;  // a failed update was reported
// A moving mouse's events wait for the next put no longer than this.
constexpr std::int64_t QUIET_MAX_NS = 20'000'000;

// X11: the window's id and display, when SDL runs on X11.
Display* x_display = nullptr;
Window x_window = 0;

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

// SDL's reason, or that it gave none.
std::string sdl_why()
{
    // Escaped: SDL's reason may quote a setting of the environment.
    const char* e = SDL_GetError();
    return e && *e ? text_escaped(e) : tr("SDL gives no reason");
}

// Takes the window surface afresh (SDL makes a new one at a size change or
// a failed update) and draws shown into it. Holds mu.
void refetch(SDL_Window* window)
{
    surface = SDL_GetWindowSurface(window);
    if (!surface)
        return;
    SDL_FillRect(surface, nullptr, 0);
    to_surface(shown.bounds());
}

// Shows the whole picture again (an expose, a map, a size change). Holds mu.
void repaint(SDL_Window* window, bool resized)
{
    if (x_put::on()) {
        int w = 0, h = 0;
        SDL_GetWindowSize(window, &w, &h);
        x_put::clear_beyond(w, h);
        Rect all = shown.bounds();
        x_put::send(&all, 1);
        return;
    }
    if (resized || !surface)
        refetch(window);
    if (surface && SDL_UpdateWindowSurface(window) != 0) {
        refetch(window);
        if (surface)
            SDL_UpdateWindowSurface(window);
    }
}

// Shows what the program's thread put. Holds mu.
void put_pending(SDL_Window* window)
{
    if (put_done == put_asked)
        return;
    std::vector<SDL_Rect> rects;
    for (const Rect& r : to_put)
        rects.push_back(SDL_Rect{r.x, r.y, r.w, r.h});
    if (!surface || (!rects.empty() &&
                     SDL_UpdateWindowSurfaceRects(window, rects.data(), int(rects.size())) != 0)) {
        // No surface, or it went stale under us: take it again, with the
        // picture just put, and show it whole.
        std::string why = surface ? sdl_why() : "";
        refetch(window);
        if (!surface || SDL_UpdateWindowSurface(window) != 0) {
            surface = nullptr;  // taken again at the next put
            if (!warned) {
                warned = true;
                message(text_printf(tr("cannot update the window's picture (%s); the next frame "
                                       "draws the whole window"),
                                    (why.empty() ? sdl_why() : why).c_str())
                            .c_str());
            }
        }
    }
    to_put.clear();
    put_done = put_asked;
    put_cv.notify_all();
}

// The process is on its way out: this thread waits there for its end.
[[noreturn]] void park()
{
    std::unique_lock<std::mutex> lock(park_mu);
    parked = true;
    park_cv.notify_all();
    for (;;)
        park_cv.wait(lock);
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

// The display's interval as its mode says.
void measure_interval(SDL_Window* window)
{
    SDL_DisplayMode m;
    bool known = SDL_GetWindowDisplayMode(window, &m) == 0 && m.refresh_rate > 0;
    interval = known ? 1'000'000'000 / m.refresh_rate : 0;
}

void handle(SDL_Window* window, const SDL_Event& e, unsigned& held)
{
    switch (e.type) {
        case SDL_WINDOWEVENT:
            switch (e.window.event) {
                case SDL_WINDOWEVENT_CLOSE:
                    sdl::closed();
                    break;
                case SDL_WINDOWEVENT_SIZE_CHANGED:
                case SDL_WINDOWEVENT_EXPOSED:
                case SDL_WINDOWEVENT_SHOWN:
                case SDL_WINDOWEVENT_RESTORED: {
                    std::lock_guard<std::mutex> lock(mu);
                    repaint(window, e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED);
                    break;
                }
                case SDL_WINDOWEVENT_DISPLAY_CHANGED:
                    measure_interval(window);
                    break;
                default:
                    break;
            }
            break;
        case SDL_SYSWMEVENT:
            if (e.syswm.msg && e.syswm.msg->subsystem == SDL_SYSWM_X11) {
                const XEvent& x = e.syswm.msg->msg.x11.event;
                if (x.type == DestroyNotify && x.xdestroywindow.window == x_window)
                    x_put::went();
            }
            break;
        default:
            if (e.type == wake_event)
                serve(window);
            else
                sdl::input(e, held);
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
        *why = sdl_why();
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
                 text_printf(tr("%s: %s"), driver, sdl_why().c_str());
    }
    *why = text_printf(tr("no display to use (%s)"), tried.c_str());
    return false;
}

// The window's pixels: the program's own X put where the visual is the
// kit's XRGB8888; else SDL's window surface, converted into; else, for the
// visuals SDL has no surface for, the program's own X put converting.
// Says why when none of them can show the window. Holds mu.
bool take_pixels(SDL_Window* window, std::string* why)
{
    std::string visual;
    const char* name = x_display ? XDisplayString(x_display) : nullptr;
    if (name && x_put::open(name, x_window, false, &visual))
        return true;
    surface = SDL_GetWindowSurface(window);
    if (!surface) {
        std::string sdl = sdl_why();
        if (name && x_put::open(name, x_window, true, &visual))
            return true;
        *why = visual.empty() ? sdl
                              : text_printf(tr("the window (%s) cannot be shown: %s"),
                                            visual.c_str(), sdl.c_str());
        return false;
    }
    std::uint32_t black = 0, to = 0;
    if (SDL_ConvertPixels(1, 1, SDL_PIXELFORMAT_RGB888, &black, 4, surface->format->format, &to,
                          4) != 0) {
        *why = text_printf(tr("the window's pixel format %s cannot be converted to: %s"),
                           SDL_GetPixelFormatName(surface->format->format), sdl_why().c_str());
        return false;
    }
    return true;
}

// Whether a window of w x h fits the screen, whose size is left in *screen.
bool fits_screen(int w, int h, SDL_Rect* screen)
{
    return SDL_GetDisplayUsableBounds(0, screen) != 0 || (w <= screen->w && h <= screen->h);
}

}  // namespace

// Converts a rectangle of shown into the window surface. Holds mu.
void sdl::to_surface(const Rect& want)
{
    Rect r = intersect(intersect(want, shown.bounds()), Rect{0, 0, surface->w, surface->h});
    if (r.empty())
        return;
    auto* to = static_cast<std::uint8_t*>(surface->pixels) + std::ptrdiff_t(r.y) * surface->pitch +
               std::ptrdiff_t(r.x) * surface->format->BytesPerPixel;
    SDL_ConvertPixels(r.w, r.h, SDL_PIXELFORMAT_RGB888, shown.row(r.y) + r.x, shown.w * 4,
                      surface->format->format, to, surface->pitch);
}

void sdl::window_main(int width, int height, std::string first_title)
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
    SDL_Rect screen;
    if (!fits_screen(width * scale, height * scale, &screen)) {
        if (scale > 1) {
            fail_start(text_printf(tr("the window %d times as large (%d × %d) is larger than the "
                                      "screen (%d × %d)"),
                                   scale, width * scale, height * scale, screen.w, screen.h));
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
            return;
        }
        // The town is still of use on a small screen: the window opens.
        message(text_printf(tr("the window (%d × %d) is larger than the screen (%d × %d), and "
                               "partly off it"),
                            width, height, screen.w, screen.h)
                    .c_str());
    }
    if (std::string(SDL_GetCurrentVideoDriver()) == "x11")
        if (unsigned long visual = x_put::true_colour(nullptr)) {
            char id[32];
            std::snprintf(id, sizeof id, "%lu", visual);
            SDL_SetHint(SDL_HINT_VIDEO_X11_WINDOW_VISUALID, id);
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
    if (!window) {
        fail_start(sdl_why());
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return;
    }
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11) {
        x_display = info.info.x11.display;
        x_window = info.info.x11.window;
        x_put::guard(x_window);
        SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);  // for DestroyNotify
        wake_fd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    }
    {
        std::lock_guard<std::mutex> lock(mu);
        shown.w = width * scale;
        shown.h = height * scale;
        shown.px.assign(std::size_t(shown.w) * std::size_t(shown.h), 0);
        if (!take_pixels(window, &why)) {
            fail_start(why);
            return;  // the process ends: the window goes with it
        }
        repaint(window, false);
    }
    measure_interval(window);
    {
        std::lock_guard<std::mutex> lock(start_mu);
        start_state = Start::ok;
        start_cv.notify_all();
    }
    unsigned held = 0;
    int failures = 0;
    std::int64_t quiet_until = 0;  // until then the display waits for the next put
    std::int64_t last_wake = 0;    // when the program's thread last woke this one
    bool events = false;           // the display had events since the last put
    SDL_Event e;
    // Under X11: SDL's queue drained, then what the program asked for, then
    // a wait on both (Xlib may have queued events while putting).
    while (wake_fd >= 0) {
        while (!ending && SDL_PollEvent(&e)) {
            handle(window, e, held);
            events = true;
        }
        if (ending)
            park();
        if (x_put::gone())
            sdl::closed();
        std::uint64_t n = 0;
        if (read(wake_fd, &n, sizeof n) == sizeof n) {
            serve(window);
            // Events came since the last put: the display is busy (a moving
            // mouse), and the next put is near, about as near as this one.
            std::int64_t now = platform::now_ns();
            quiet_until = events ? now + std::min(now - last_wake, QUIET_MAX_NS) : 0;
            last_wake = now;
            events = false;
            continue;
        }
        if (XPending(x_display) > 0)
            continue;
        // While puts and the display's events both come every frame (a
        // drag), each put wakes this thread: the events wait for the next
        // put rather than wake it once more a frame.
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
            wait_failed(failures, sdl_why());
            continue;
        }
        failures = 0;
        handle(window, e, held);
        if (ending)
            park();
        if (x_put::gone())
            sdl::closed();
    }
}

}  // namespace kit
