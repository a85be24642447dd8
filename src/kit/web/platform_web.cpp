// The kit's platform in a browser page: the window is the page's
// <canvas id="screen">, time is performance.now(), waits give the page back
// its event loop through Asyncify, and glyphs come from the browser's own
// text rendering. The page has one thread: the pointer handlers run while the
// program waits, and hand their messages to the kit at once.
#include <emscripten.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/words.h"
#include "kit/kit.h"  // the pace, for the page's controls
#include "kit/platform.h"
#include "kit/web/web_keys.h"

// The browser side, in kit_web.js.
extern "C" {
int kit_web_open(int width, int height);
void kit_web_title(const char* utf8);
void kit_web_put(const std::uint32_t* rgba, int width, int height, int x, int y, int w, int h);
double kit_web_now_ms();
double kit_web_interval_ms();
void kit_web_sleep(int ms);
int kit_web_font(const char* family, int cell);
void kit_web_font_metrics(int font, int* out);
void kit_web_glyph(int font, std::uint32_t code_point, std::uint8_t* buf, int cap, int* out);
}

namespace kit {
namespace {

double last_control_ms = 0;  // when the page last had control
// The clock's last reading, while no yield has used it: at no waits the kit
// reads the clock once a frame and yield takes that reading, one frame's
// drawing old at most, rather than asking the browser again.
double clock_ms = 0;
bool clock_unused = false;
bool unpainted = false;  // a put since then, which the page paints when it has control
// The canvas's pixels as the page's image data (RGBA bytes, opaque), which
// the page puts straight from this memory: only the rectangles of a put are
// converted, here, and one putImageData of their hull shows them all.
std::vector<std::uint32_t> canvas_rgba;

// Gives the page control for its tasks and its paint, for ms milliseconds
// (0: only what it has to do now).
void give_control(int ms)
{
    kit_web_sleep(ms);
    last_control_ms = kit_web_now_ms();
    unpainted = false;
}

}  // namespace

namespace platform {

// The page shows the pause and the end beside the canvas, which keeps the
// program's frames exactly.
const bool SHOWS_SIGNS = false;

const bool WAKES_FOR_CHANGES = true;

bool open(int width, int height, int, const char* title, std::string* why)
{
    if (!kit_web_open(width, height)) {
        *why = tr("the page has no canvas with the id screen");
        return false;
    }
    set_title(title);
    last_control_ms = kit_web_now_ms();
    return true;
}

void set_title(const char* utf8)
{
    kit_web_title(utf8);
}

bool put(const Surface& frame, const Rect* rects, int count)
{
    std::size_t width = std::size_t(frame.w);
    canvas_rgba.resize(width * std::size_t(frame.h));
    Rect all{};
    for (int i = 0; i < count; ++i) {
        Rect r = intersect(rects[i], frame.bounds());
        if (r.empty())
            continue;
        all = all.empty() ? r : hull(all, r);
        for (int y = r.y; y < r.bottom(); ++y) {
            const std::uint32_t* from = frame.row(y) + r.x;
            std::uint32_t* to = canvas_rgba.data() + std::size_t(y) * width + std::size_t(r.x);
            // XRGB words to RGBA bytes in memory (both little-endian).
            for (int k = 0; k < r.w; ++k) {
                std::uint32_t v = from[k];
                to[k] = 0xFF000000u | (v & 0xFFu) << 16 | (v & 0xFF00u) | (v >> 16 & 0xFFu);
            }
        }
    }
    if (!all.empty()) {
        kit_web_put(canvas_rgba.data(), frame.w, frame.h, all.x, all.y, all.w, all.h);
        unpainted = true;
    }
    return true;
}

// The canvas shows what was put at the page's next paint.
void flush() {}

// As the page measured it from its animation frames.
std::int64_t display_interval_ns()
{
    return std::llround(kit_web_interval_ms() * 1e6);
}

std::int64_t now_ns()
{
    clock_ms = kit_web_now_ms();
    clock_unused = true;
    return std::llround(clock_ms * 1e6);
}

void sleep_until(std::int64_t ns)
{
    // Timers count whole milliseconds: a wait is rounded up, to one at least.
    // A wait shorter than that (fast speeds) ends late by less than a
    // millisecond, which the kit's absolute deadlines catch up in the frames
    // after it, and nothing spins.
    for (;;) {
        double left = double(ns - now_ns()) / 1e6;
        if (left <= 0)
            break;
        give_control(std::max(1, int(std::ceil(left))));
    }
}

// With no pace, the page gets control right after each put, so that it
// paints the frame just put (the kit puts at most once a display interval).
// A frame behind its slot goes on at once: a paint between it and its wait
// would make the run later still (on a slow machine a paint takes longer
// than a slot), and the wait paints anyway. Either way control goes back to
// the page at least once a display interval when no wait gave it, so that it
// handles input even while nothing is put.
void yield(bool late)
{
    double now = clock_unused ? clock_ms : kit_web_now_ms();
    clock_unused = false;
    if ((unpainted && !late) || now - last_control_ms >= kit_web_interval_ms())
        give_control(0);
}

int open_face(const char* family, int cell_height, FaceMetrics* out)
{
    int font = kit_web_font(family, cell_height);
    if (font < 0) {
        static bool said = false;
        if (!said)
            message(tr("the browser gives no font at all; no text will show"));
        said = true;
        return -1;
    }
    int m[2];
    kit_web_font_metrics(font, m);
    *out = FaceMetrics{m[0], m[1]};
    return font;
}

bool glyph(int face, std::uint32_t code_point, Glyph* out)
{
    if (face < 0)
        return false;
    int m[5];
    std::vector<std::uint8_t>& a = out->alpha;
    a.resize(4096);
    kit_web_glyph(face, code_point, a.data(), int(a.size()), m);
    std::size_t need = std::size_t(m[3]) * std::size_t(m[4]);
    if (need > a.size()) {
        a.resize(need);
        kit_web_glyph(face, code_point, a.data(), int(a.size()), m);
    }
    a.resize(need);
    out->advance = m[0];
    out->dx = m[1];
    out->dy = m[2];
    out->w = m[3];
    out->h = m[4];
    return true;
}

}  // namespace platform
}  // namespace kit

extern "C" {

// Emscripten's C library declares quick_exit but has none; the kit ends the
// process with it. Nothing registers at_quick_exit handlers here: the page
// sees the status, as a shell would.
void quick_exit(int status)
{
    std::fflush(stdout);
    std::_Exit(status);
}

// The page's pointer handlers and pace controls call these.

EMSCRIPTEN_KEEPALIVE void kit_web_mouse(int kind, int x, int y, unsigned flags)
{
    kit::Event e;
    e.kind = kit::Event::Kind::mouse;
    e.mouse = mouse_msg{x, y, kind, flags};
    kit::deliver(e);
}

// code: a web_key, as the desktop window's keys.
EMSCRIPTEN_KEEPALIVE void kit_web_key(int code)
{
    kit::Event e;
    e.kind = kit::Event::Kind::key;
    e.key = code == WEB_KEY_PAUSE    ? kit::Key::pause
            : code == WEB_KEY_FASTER ? kit::Key::faster
                                     : kit::Key::slower;
    kit::deliver(e);
}

EMSCRIPTEN_KEEPALIVE void web_set_speed(double factor)
{
    kit_set_speed(factor);
}

// The speed a setting asks for, as the kit reads TAKEAWAY_SPEED; -1 for
// one it would refuse.
EMSCRIPTEN_KEEPALIVE double web_parse_speed(const char* text)
{
    double factor = 1;
    return kit_parse_speed(text, &factor) ? factor : -1;
}

EMSCRIPTEN_KEEPALIVE double web_speed()
{
    return kit_speed();
}

EMSCRIPTEN_KEEPALIVE void web_set_paused(int paused)
{
    kit_set_paused(paused != 0);
}

EMSCRIPTEN_KEEPALIVE void web_step()
{
    kit_step();
}

EMSCRIPTEN_KEEPALIVE void web_seek(double tick)
{
    kit_seek(static_cast<long long>(tick));
}

// The program waits for its last key: a pause, a step or a seek has no
// tick left to hold or reach, and ends (a pause ends a step or a seek).
EMSCRIPTEN_KEEPALIVE void web_pace_done()
{
    kit_set_paused(true);
    kit_set_paused(false);
}

// The model view, as I turns it on and off in the window.
EMSCRIPTEN_KEEPALIVE void web_set_model(int on)
{
    kit_set_model_on(on != 0);
}

EMSCRIPTEN_KEEPALIVE int web_model()
{
    return kit_model_view() ? 1 : 0;
}

EMSCRIPTEN_KEEPALIVE int web_paused()
{
    return kit_paused() ? 1 : 0;
}

}  // extern "C"
