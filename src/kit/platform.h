// The platform seam: everything the kit needs from a platform, and the few
// things a platform calls back. One backend implements it (src/kit/sdl/ for
// SDL2 on X11 or Wayland; a browser page is another); the rest of the kit
// includes no header of a window system, a graphics library or a browser.
// It is C++ on POSIX, which every platform here has (a page through
// Emscripten's C library): files read by descriptor (the pictures), stdio's
// __fpending and ftrylockfile with poll (the output flushed at a close), and
// signals (the held-frame aid's SIGUSR1).
//
// A platform is two seams: this one for the window, and src/console/console.h
// for the terminal (the report, the messages, the key-press wait; the page
// shows them in its own panels). A new platform implements both, in
// src/kit/NAME/ and src/console/NAME/ (what lies below both, src/base, is
// shared), and CMakeLists.txt picks them by the toolchain
// (TAKEAWAY_PLATFORM). Code of a platform's own, SDL's or Emscripten's, is
// in those two folders and nowhere else.
//
// Function list, stable: open, set_title, put, flush, display_interval_ns,
// now_ns, sleep_until, yield, open_face, glyph; and the kit's deliver,
// message, fail.
//
// Threads. The kit's caller (the "program's thread") draws, paces and calls
// every function below except where a comment says otherwise. A backend may
// run threads of its own (the SDL backend runs a window thread that owns every
// SDL video and event call); a backend may as well run none. A browser page,
// for instance, has one thread: open and put draw on the canvas at once;
// sleep_until and yield return control to the page's event loop
// (Emscripten's Asyncify: emscripten_sleep), and the page's event handlers,
// which run meanwhile on that same thread, call kit::deliver. A backend's own
// thread calls its libraries no more once the process exits (the SDL backend
// parks it from an atexit handler): their exit handlers must never run under
// a call of theirs. While the kit calls into the backend it holds no lock of
// its own, except its title lock around set_title; deliver takes only the
// kit's short internal locks. So both shapes work, as long as set_title does
// not call back into the kit.
// No call returns holding a lock of the backend's for a later call.
//
// Frames. The kit keeps the frame on the window in pixels of its own and
// draws into them only where a frame differs from it; put hands over those
// rectangles to be copied, and does not wait for the window to show them
// (a backend with a window thread wakes it at most once; the SDL backend
// under X11 sends them from the calling thread). flush waits, for the few
// callers that must know a frame is on the window (the held-frame aid, the
// end of a run).
//
// A backend sees only the types below, the rectangles and pixels of
// surface.h and the mouse message of mouse.h: none of the kit's drawing
// calls.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "kit/mouse.h"
#include "kit/surface.h"

namespace kit {

// What a backend reports to the kit.
enum class Key {
    pause,   // the space bar
    faster,  // the key that types '+', also '=' and the keypad's '+'
    slower,  // '-', also the keypad's '-'
    step,    // '.' and the right arrow: play to the end of the tick, then pause
    help,    // 'H' and '?': the program's help over the frame, paused
    model,   // 'I': the program's view of its model over every frame, on or off
    other,   // any other key: ignored
};

struct Event {
    enum class Kind { mouse, key, close } kind = Kind::mouse;
    // kind mouse: a message for the kit's mouse queue. x and y are client
    // coordinates; while a button is held the backend keeps reporting the
    // mouse outside the window (negative, or beyond the size), so that a
    // release away from the window still arrives. flags: the button of a
    // press or release (MOUSE_LEFT, MOUSE_RIGHT, MOUSE_MIDDLE, 8 and 16 for
    // the side buttons), the held buttons of a move or wheel message. Every
    // press counts, the one that focuses the window too.
    mouse_msg mouse{0, 0, 0, 0};
    Key key = Key::other;  // kind key: a key went down in the window (repeats count)
    // kind close: the user closed the window, or it was destroyed from
    // outside; the kit ends the process with status 0 and does not return.
};

// Glyph coverage for one character of a face, at the face's cell height.
struct Glyph {
    int advance = 0;                  // pen advance in pixels
    int dx = 0, dy = 0;               // top-left of the coverage from the pen on the baseline
    int w = 0, h = 0;                 // coverage size; 0 x 0 for a glyph with no ink
    std::vector<std::uint8_t> alpha;  // w * h coverage values 0..255, row by row
};

struct FaceMetrics {
    int ascent = 0;  // baseline below the top of a line of the face's main font
    int height = 0;  // that font's line height (ascent plus descent), at most the cell
};

namespace platform {

// --- the window ---------------------------------------------------------

// Opens a window of width x height client pixels (fixed size, not
// resizable) titled title (UTF-8) and returns true once it can be drawn on,
// showing black. With scale above 1 the window shows each pixel as
// scale x scale pixels of the screen (a backend whose platform scales by
// itself, as a page does, may ignore it) and gives the mouse back in the
// unscaled pixels; a window too large for the screen fails, saying so. On failure returns false
// with the reason in *why (the kit then says "cannot open the graphics window: " and *why in the
// user's language, and ends with status 1): no display, no driver that shows a window. Called once,
// before anything else here but now_ns. A backend should ask only for a platform that shows a
// window to a person (SDL: x11, then wayland; never the offscreen or dummy driver) unless the user
// chose otherwise (SDL_VIDEODRIVER).
//
// From then on the backend, by itself and without the program's thread:
// - repaints the window from its pixels whenever the platform asks (expose,
//   map after a minimise, a size change) with the last frame put, complete,
//   never a half-drawn one; when the platform takes its window pixels away
//   (SDL: a new window surface) it keeps their content or, if it cannot,
//   copies the whole frame at the next put;
// - calls kit::deliver for every mouse message, key press and close, in the
//   order they happened, one at a time (from its own thread, or from within
//   sleep_until or yield on a single-threaded platform);
// - keeps the window closable at any moment, also while the program's thread
//   is blocked elsewhere (the terminal's key-press wait): a close (or the
//   window destroyed from outside) is delivered as Event::close whatever the
//   program's thread is doing. A backend that cannot deliver while the
//   program's thread is blocked (a browser page) loses only that.
bool open(int width, int height, int scale, const char* title, std::string* why);

// Sets the window's title (UTF-8). Any thread, and from within kit::deliver
// (a key changes the pace, the pace changes the title): it must not wait for
// the backend's own thread to get to it.
void set_title(const char* utf8);

// Copies the rectangles of frame (the kit's own pixels, width x height as
// opened, possibly overlapping, count >= 0) to the window and shows them. It
// need not wait for them to be on the window: flush does. The backend reads
// frame only within this call. When the window's own pixels no longer hold
// what was put before (the platform gave new ones whose content was lost),
// the backend copies all of frame instead. A window of another size
// (resized from outside) shows what fits. A backend may merge or widen the
// rectangles. Returns false when the window had no pixels to take the
// frame: the kit then puts the whole of the next one, even if nothing
// changed. A failure of the platform here is the backend's to handle: show
// the whole frame at the next chance, and say so through kit::message once
// if it persists; never end the process for it.
bool put(const Surface& frame, const Rect* rects, int count);

// Returns once everything put is on the window: a test that is told
// "frame N is shown" may take a screenshot at once.
void flush();

// How often the display shows a new picture, in nanoseconds, as the
// platform measured or was told it; 0 when it does not know. When frames
// come faster (high speeds, no waits), the kit puts at most one of them per
// interval (or, when it is not known, per frame slot of the program's at
// 1 x), the newest, and the others only go into its lists. Any thread.
std::int64_t display_interval_ns();

// Whether the kit draws the program's signs (the pause sign, the help, the
// end of the run) over the frame on the window and puts its note in the
// title. A page that shows the program's frames as they are, and its own
// signs and progress beside them, says false.
extern const bool SHOWS_SIGNS;

// Whether a frame that puts nothing may go on without waiting for its slot,
// so that the program wakes only for frames that change the window: at most
// FRAMES_AHEAD_MAX frames in a row, never while paused or with input queued,
// and the slot is waited for before the end of a tick is told. A platform
// whose every wake-up is dear (a page: a task of the browser's, and the
// program's stack unwound and rewound) says true.
extern const bool WAKES_FOR_CHANGES;

// --- time -----------------------------------------------------------------

// A monotonic clock in nanoseconds (any origin); any thread.
std::int64_t now_ns();

// Returns at or after the time ns of now_ns (at once when it has passed).
// A single-threaded backend gives the platform control meanwhile, and the
// events delivered in that time are handled before it returns.
void sleep_until(std::int64_t ns);

// Called after every frame's wait, which may not have slept (no pace, or,
// with late, a frame behind its slot, which a wait follows soon): a backend
// that must give its platform control regularly (a browser page, at least
// once a display interval) does it here, when that much time has passed
// since it last had control, or when a frame was put since and the run has
// no pace to keep; others do nothing.
void yield(bool late);

// --- text -----------------------------------------------------------------

// A face: the font family asked by name (substitutes are the platform's
// choice, preferring faces with Chinese characters), sized so that its line
// height is the largest not above cell_height pixels. Returns a handle (0 or
// more, valid for the whole run) and its metrics, or -1 when no font at all
// can be had (the backend says why through kit::message, once). Asking the
// same family and cell height again may return a new handle; the kit keeps
// its own table.
int open_face(const char* family, int cell_height, FaceMetrics* out);

// Rasterises one character (a Unicode code point) of the face: coverage
// from the face's own font, or else from a fallback font that has the
// character, or else the face's missing-glyph box. Glyphs are placed one by
// one by the kit: no kerning, no shaping. The same face and character give
// the same glyph every time (the kit caches them and redraws the boxes
// that changed from its cache: a glyph that came out differently would
// break a frame). False only for a bad face handle.
bool glyph(int face, std::uint32_t code_point, Glyph* out);

}  // namespace platform

// --- what the backend calls -------------------------------------------------

// Hands one event to the kit: mouse messages go to the mouse queue, keys to
// the pace (which may call platform::set_title), close ends the process
// with status 0 after flushing standard output. Any one thread at a time.
void deliver(const Event& e);

// Sends one line (UTF-8, no line feed) to the kit's message sink, which
// writes to standard error by default. Any thread.
void message(const char* utf8_line);

// Says utf8_line through the message sink and ends the process with status 1:
// for a platform failure after open that leaves no working window.
[[noreturn]] void fail(const char* utf8_line);

}  // namespace kit
