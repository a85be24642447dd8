// What the two files of the SDL backend share: the picture the window shows,
// and the program's own X put (x_put.cpp), which the window thread's file
// (window.cpp) takes instead of SDL's window surface where it fits.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "kit/surface.h"

union SDL_Event;
struct SDL_Surface;

namespace kit::sdl {

// Guards shown, the window's pixels and the requests below.
extern std::mutex& mu;

// The picture on the window: the kit's frame as last put, each pixel as
// scale x scale, in the kit's XRGB8888. The window is repainted from it
// whenever it asks (an expose, a map, a size change), so it shows again what
// it showed without waiting for the program's next put.
struct Shown {
    std::vector<std::uint32_t> px;
    int w = 0, h = 0;

    const std::uint32_t* row(int y) const
    {
        return px.data() + std::size_t(y) * std::size_t(w);
    }
    Rect bounds() const
    {
        return Rect{0, 0, w, h};
    }
};
extern Shown& shown;

// What the program's thread asks of the window thread, under mu.
extern SDL_Surface* surface;             // SDL's window surface, when the window shows through it
extern std::vector<Rect>& to_put;        // window rectangles to update on it
extern long long put_asked, put_done;    // puts asked for, and shown
extern std::condition_variable& put_cv;  // put_done changed
extern std::string& title;               // to be set on the window
extern bool title_asked;
extern int scale;  // every pixel of the kit's frame shows as scale x scale
// The display's interval; 0 while the display does not say (Xvfb's do not).
extern std::atomic<std::int64_t> interval;

// Waking the window thread: under X11 it waits on the display's connection
// and on wake_fd itself (SDL's own wait wakes itself with a message sent
// round the X server for every event queued while it waits: each mouse
// movement and each frame would cost the server and this thread that much
// again); elsewhere an SDL event of ours, wake_event.
extern int wake_fd;
extern std::uint32_t wake_event;
extern std::atomic<bool> wake_pending;

// The window thread's start: open waits until start_state is no longer
// pending (under start_mu), with start_error when it failed.
enum class Start { pending, ok, failed };
extern std::mutex& start_mu;
extern std::condition_variable& start_cv;
extern Start start_state;
extern std::string& start_error;

// The window thread: opens the window, says so through start_state, and
// then serves it until the process ends, or until ending asks it to stop:
// then it parks for good (parked, under park_mu) and calls SDL no more, so
// that the libraries' own exit handlers never run under a call of theirs.
void window_main(int width, int height, std::string first_title);
extern std::atomic<bool> ending;
extern std::mutex& park_mu;
extern std::condition_variable& park_cv;
extern bool parked;
// Converts a rectangle of shown into the window surface. Holds mu.
void to_surface(const Rect& r);

// The user closed the window, or it went: the kit ends the process.
void closed();
// Hands a key, mouse or close event of SDL's to the kit; others do nothing.
// held: the buttons down.
void input(const SDL_Event& e, unsigned& held);

}  // namespace kit::sdl

namespace kit::x_put {

// The true colour visual of the default depth of the X server named
// display_name, for SDL to make the window with; 0 for none.
unsigned long true_colour(const char* display_name);

// Opens the program's own connection to the X server named display_name for
// the window (an X window id) if the window's visual takes pixels made here:
// an XRGB8888 visual always, any other true or direct colour visual only
// when any_visual. Says what the visual is in *visual either way (for a
// message). Before the window thread says the window is open.
bool open(const char* display_name, unsigned long window, bool any_visual, std::string* visual);
bool on();  // open has succeeded

// Sends these rectangles of shown to the window, converted to its visual,
// and waits for nothing. Holds sdl::mu.
void send(const Rect* rects, int count);

// Paints what a window of w x h shows beyond shown (a window made larger
// from outside) black. Holds sdl::mu.
void clear_beyond(int w, int h);

// Returns once the server has drawn everything sent. Holds sdl::mu.
void sync();

// Sets Xlib's error handlers for the window (an X window id): errors about
// it once it is gone, or that tell it is gone, end the window, not the
// process; any other goes to the handler before (SDL's). A lost connection
// ends the run with the program's own message.
void guard(unsigned long window);
bool gone();  // the window was destroyed from outside
void went();  // the window thread saw it destroyed

}  // namespace kit::x_put
