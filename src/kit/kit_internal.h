// What the portable parts of the kit share: the drawing code on the kit's
// own pixel buffer, the retained frame lists, the text engine, the pace and
// the test aids. Not for callers of the kit. No platform header here: what
// the kit needs from a platform is in platform.h.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "kit/kit.h"
#include "kit/picture.h"
#include "kit/platform.h"
#include "kit/surface.h"

struct IMAGE {
    kit::Picture picture;  // shared by every frame list that draws it
};

namespace kit {

struct Pen {
    color_t color = 0xFFFFFF;  // lines, outlines and text
    color_t fill = 0xFFFFFF;   // inside of pies
    color_t bk = 0x000000;     // cleardevice, opaque text, setbkcolor's recolouring
    int bk_mode = OPAQUE;
    float width = 1.0f;          // in use by line and pieslice
    float pending_width = 1.0f;  // from setlinewidth, taken at the next setcolor
};

extern Pen pen;
extern std::atomic<bool> opened;  // initgraph has opened the window

// --- drawing on a surface, within a clip that lies on it -------------------
// Every function changes only pixels inside clip; drawing an operation
// clipped to a box gives exactly that box of the operation drawn whole.

void fill(const Surface& s, const Rect& clip, std::int64_t x, std::int64_t y, std::int64_t w,
          std::int64_t h, color_t c);
// The part of the box (x, y, w, h) inside clip, in wide arithmetic: the box
// may reach past the int range. Empty when they do not meet.
Rect clip_box(const Rect& clip, std::int64_t x, std::int64_t y, std::int64_t w, std::int64_t h);
void blit(const Surface& s, const Rect& clip, int x, int y, const Picture& p);
void recolour(const Surface& s, const Rect& clip, color_t from, color_t to);
void thick_line(const Surface& s, const Rect& clip, int x1, int y1, int x2, int y2, float width,
                color_t c);
// The pixels of one row that a drawing covers: columns x0 .. x1 - 1 of row y.
struct Run {
    int y = 0, x0 = 0, x1 = 0;
    bool operator==(const Run&) const = default;
};
// The pixels of thick_line inside clip, one run per row that meets the
// line, appended to out.
void line_runs(const Rect& clip, int x1, int y1, int x2, int y2, float width,
               std::vector<Run>* out);
// Whether the lines from (x1, y1) to (xa, ya) and to (xb, yb) with this pen
// lie along one ray and cover the same pixels wherever those pixels lie,
// along the main axis, more than half the pen short of both ends (see
// line_short_of_ends): there line_runs gives both the same runs.
bool lines_share_ray(int x1, int y1, int xa, int ya, int xb, int yb, float width);
// Whether every pixel of the rows (or columns) from .. to - 1 across the
// main axis of the line lies more than half the pen short of its end.
bool line_short_of_ends(int x1, int y1, int x2, int y2, float width, int from, int to);
void fill_runs(const Surface& s, const Rect& clip, const Run* runs, std::size_t count, color_t c);
// The runs of thick_line on bounds, band by band across its main axis
// (line_bands.cpp): every band in order, an empty one with no runs. Valid
// until the next call.
struct LineBands {
    struct Band {
        int from = 0, to = 0;             // along the main axis
        std::uint32_t at = 0, count = 0;  // its runs in runs
    };
    std::vector<Band> bands;  // in the order of from
    std::vector<Run> runs;
};
const LineBands& line_bands(const Rect& bounds, int x1, int y1, int x2, int y2, float width);
void disc(const Surface& s, const Rect& clip, int cx, int cy, float radius, color_t c);
void pie(const Surface& s, const Rect& clip, int x, int y, int start_angle, int end_angle,
         int radius, float width, color_t outline, color_t inside);
// The rectangle that thick_line may change, on the surface (bounds).
Rect line_box(const Rect& bounds, int x1, int y1, int x2, int y2, float width);
Rect pie_box(const Rect& bounds, int x, int y, int radius, float width);

// --- text -------------------------------------------------------------------
// A face handle names one font family at one cell height, for the run.
int open_face(const char* family, int cell_height);  // -1 when nothing opened
int text_width(int face, const char* utf8);          // one line, no wrapping
void draw_text(const Surface& s, const Rect& clip, int face, int x, int y, int w, int h,
               const char* utf8, color_t c, bool opaque, color_t bk);
extern int current_face;  // setfont's, -1 until the first text

// --- retained frames ----------------------------------------------------------
// Every operation that changes pixels is recorded in the current frame's
// list with the box it may change, and drawn when needed: into the window's
// pixels where the frame differs from the one on the window, and into the
// drawing surface when getpixel asks.

// Starts a new list on a surface filled with c (cleardevice, the logo).
void op_clear(color_t c);
void op_fill(int x, int y, int w, int h, color_t c);
void op_line(int x1, int y1, int x2, int y2, float width, color_t c);
void op_disc(int cx, int cy, float radius, color_t c);
void op_text(int face, int x, int y, int w, int h, const char* utf8, color_t c, bool opaque,
             color_t bk);

void frames_open(int width, int height);  // at initgraph
// Presents the current list, a frame due every slot nanoseconds (0: no
// waits): draws and puts only what differs from the frame on the window.
// When the slot is shorter than the display interval and the last put is
// younger than one, the frame waits for a later put instead (show_waiting,
// or the next present that puts). Returns the frame's number, counted
// from 1.
long long present(std::int64_t slot);
// The display's interval as the platform knows it, or else one frame slot
// of the program's own at 1 x: the rate its frames are made for.
std::int64_t display_interval();
extern std::int64_t program_slot_ns;  // from delay_fps; 0 before its first frame
// Whether presenting the current list would change nothing: it draws what
// the newest frame presented draws (the one on the window, or the one
// waiting for its put).
bool frame_unchanged();
// Puts the frame waiting for its put, if any: before any wait longer than a
// frame (a pause, a held frame, the end).
void show_waiting();
// Puts the newest frame with draw's drawing over it (nullptr: the frame
// alone again), leaving the frame being drawn and the pens as they were. The
// next frame put covers it. A platform that shows no signs is given only the
// model view this way.
void overlay(void (*draw)());
void (*overlay_shown())();  // the sign on the window, or nullptr

// --- pace -----------------------------------------------------------------------
// The wait of one slot of 1/fps second at the current speed, in
// nanoseconds, or 0 for no wait; never overflows.
std::int64_t slot_ns(double fps);
void pace_key(Key k);
// A press or release that closes the help (or is the release of that press)
// goes no further; true when it is taken so.
bool pace_click(const mouse_msg& m);
void note_shown();         // the frame about to be put: kit_set_title_note's note goes in the title
void pace_read_setting();  // TAKEAWAY_SPEED, at initgraph
void pace_opened();        // the window is there: its title follows the pace from now on
std::string title_now();   // the program's title with the pace

// The mouse queue, filled by deliver (and by tests).
void queue_mouse(const mouse_msg& m);

// Ends the process with status, flushing standard output only when that
// cannot wait on another thread or a stalled reader.
[[noreturn]] void end_process(int status);

// --- test aids, beside the drawing code ---------------------------------------

void aids_read();  // TAKEAWAY_HOLD, at initgraph before the window opens
// After frame n of delay_fps (counted from 0) is on the window: holds the
// program there when TAKEAWAY_HOLD asks.
void aids_shown(long long n);

// A watcher of the frames put, for tests and the benchmark. A normal run has
// none: the frame code reaches it through one test of this pointer.
struct Watch {
    // At each frame put on the window: its number (counted from 1 over all
    // frames presented, the logo's included), the platform clock and the
    // rectangles put.
    void (*shown)(long long frame, std::int64_t ns, const std::vector<Rect>& rects) = nullptr;
    // Before each put: the window's pixels as drawn (only the rectangles
    // put), the frame's list drawn whole into a surface of its own, and the
    // rectangles.
    void (*check)(long long frame, const Surface& window, const Surface& whole,
                  const std::vector<Rect>& rects) = nullptr;
    // When 0 or more: the display interval instead of the platform's (0 puts
    // every frame).
    std::int64_t interval_ns = -1;
};
extern Watch* watch;

// The drawing surface as drawn so far (what getpixel reads), for tests.
const Surface& drawn();

}  // namespace kit
