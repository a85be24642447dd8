// Our small graphics kit: one drawing surface shown in one window,
// pictures, text, a mouse queue, frame pacing and the pace.
//
// The program's thread only draws; every frame is kept as the list of its
// drawing operations, and only what changed from the frame on the window is
// drawn and shown. The platform (src/kit/platform.h; SDL2 in src/kit/sdl/)
// shows the window and queues the mouse and keys, from a thread of its own.
#pragma once

#include <cstdint>
#include <string>

#include "kit/mouse.h"

using color_t = std::uint32_t;  // 0xRRGGBB

constexpr int SRCCOPY = 0x00CC0020;  // opaque copy, the only raster operation
constexpr int TRANSPARENT = 1;       // text without a background fill
constexpr int OPAQUE = 2;            // text on the background colour (default)

struct IMAGE;  // a picture; owned by the caller from newimage to delimage

// Window and surface. The kit has no modes: mode is not read. Before any
// drawing. Closing the window ends the process at once with status 0,
// whatever the program's thread is doing (at_quick_exit handlers run; what
// standard output holds is flushed first unless the program's thread is
// inside a write or the output would block: keep it unbuffered to lose
// nothing); when no window can be opened the kit says why and the process
// ends with status 1.
// Initially: black background, white pen and fill, width 1, OPAQUE text.
void initgraph(int width, int height, int mode);
// Before initgraph: the window shows every pixel of the surface as n x n
// (whole pixels), and the mouse is given back in surface pixels. A window
// that does not fit the screen so is not opened (the kit says why and ends
// with status 1). The surface, and so every frame, stays the same.
constexpr int SCALE_MAX = 16;
void kit_set_scale(int n);   // 1 to SCALE_MAX; others are taken as 1
void setbkcolor(color_t c);  // also recolours every pixel of the old colour
void cleardevice();
void setbkmode(int mode);  // TRANSPARENT or OPAQUE

// Pens. The line width is taken into the pen at the next setcolor.
void setcolor(color_t c);
void setfillcolor(color_t c);
void setlinestyle(int style, unsigned short pattern, int thickness);
void setlinewidth(float width);
void line(int x1, int y1, int x2, int y2);
void pieslice(int x, int y, int start_angle, int end_angle, int radius);
// Filled in the fill colour, without outline: the box from (left, top) up to
// (right, bottom) excluded, and the disc of the pixels within radius.
void bar(int left, int top, int right, int bottom);
void fillcircle(int x, int y, int radius);

// Text, in UTF-8.
void setfont(int height, int width, const char* face);
void outtextrect(int x, int y, int w, int h, const char* text);
int textwidth(const char* text);  // one line in the current font, in pixels

// Pictures. A missing or unreadable file leaves the 1 x 1 black picture.
IMAGE* newimage();
int getimage(IMAGE* img, const char* file, int, int);
void putimage(int x, int y, const IMAGE* img, int rop);
// putimage(xy[2i], xy[2i + 1], img, SRCCOPY) for i from 0 to n - 1, in that
// order; called again with the same picture and places (a backdrop drawn
// every frame), it costs a copy of what the first call recorded.
void kit_putimages(const IMAGE* img, const int* xy, int n);
void delimage(IMAGE* img);

// Mouse. mousemsg never waits; getmouse takes the oldest message.
int mousemsg();
mouse_msg getmouse();
void mousepos(int* x, int* y);

// Waits for this frame's slot of 1/fps second, then shows the surface.
// Slots are absolute deadlines: a late frame is caught up so that the average
// rate holds; more than four slots behind, the count starts afresh.
//
// Two settings of the environment, read at initgraph, serve demos and tests:
// - TAKEAWAY_SPEED: a positive number divides every wait (the frame slots and
//   the start-up logo) by it; 0 removes the waits and the logo altogether.
//   Unset, everything runs at its real pace. Any other value is reported
//   through the message sink and the real pace is kept.
// - TAKEAWAY_HOLD: a comma-separated list of frame numbers, counted from 0
//   over all delay_fps calls of the process. Once frame N of the list is on the
//   window, the kit writes "takeaway: held frame N" to standard error and
//   holds the program until the process receives SIGUSR1 (the window is still
//   repainted meanwhile), so that a test can take a screenshot of that frame.
void delay_fps(int fps);
// When frames come faster than the display shows them (high speeds, no
// waits), only the newest is put once per display interval. This puts the
// newest frame now if it is still waiting, and returns once it is on the
// window: for a program about to wait for something else (a key).
void kit_flush();

// A frame of an intro before the program's first (a logo): waits until 1/fps
// second after the intro's previous frame, on the intro's own clock at the
// speed as it is now, then shows the surface. Not a frame of delay_fps: the
// count that TAKEAWAY_HOLD reads leaves it out.
void kit_intro_frame(double fps);

// The window's title (UTF-8), shown with the pace after it (see the pace).
// Empty until the program gives one.
void kit_set_title(const char* utf8);

// The pace: kit state that may change while the program runs (the window's
// keys, a page's controls). The speed factor divides every wait; 0 removes
// the waits (and, when set before initgraph, the logo).
constexpr double SPEED_MIN = 0.01;  // the slowest pace a setting may ask for
constexpr double SPEED_MAX = 1000;  // the fastest, short of no waits at all
// The window's keys double and halve the speed within this range.
constexpr double KEY_SPEED_MIN = 0.25;
constexpr double KEY_SPEED_MAX = 16;
// Reads a speed setting: "0" or a number from SPEED_MIN to SPEED_MAX, written
// as a plain decimal number: digits with at most one point, perhaps an
// exponent ("0.5e2"); no sign, spaces, hexadecimal, "inf" or "nan".
bool kit_parse_speed(const char* text, double* factor);
// A speed factor as the title shows it: "¼", "½", or the number as set, cut
// to two significant digits but never short of its whole part, rounded half
// up on its shortest decimal form ("0.333" 0.33, "2.55" 2.6, "12.5" 13,
// "999.99999" 1000).
std::string kit_speed_text(double factor);
// Sets the speed; before initgraph it also wins over TAKEAWAY_SPEED.
void kit_set_speed(double factor);
double kit_speed();
// A pause holds the frame clock: on resume the tick goes on where it stopped.
void kit_set_paused(bool paused);
bool kit_paused();
// Step and seek, to look at one tick at a time. The program calls
// kit_tick_ended(t) once the last frame of its tick t is shown; a pause that
// a step or seek asks for begins there and holds the program at its next
// frame, so the window keeps that tick's last frame. Only the pace changes:
// every frame is drawn and every tick run as without them.
// Plays on to the end of the tick in progress at the current speed, then
// pauses (while paused at a tick's end: exactly the next tick).
void kit_step();
// Plays with no waits to the end of tick `tick`, then pauses there; the
// speed stays as set and is used again after the pause. A tick already past
// pauses at the end of the tick in progress. A pause or a step ends a seek.
void kit_seek(long long tick);
void kit_tick_ended(long long tick);

// A note the window's title shows after the pace ("" for none), followed,
// when span_s is not negative, by the time span_s seconds at 1 x take at the
// current pace, as m:ss (0:00 with no waits), from the next frame of
// delay_fps on: the title tells what the window shows, also while a pause
// holds that frame back. A page leaves it out.
void kit_set_title_note(const char* text, double span_s);

// Signs: the program's own drawing shown over the frame on the window without
// becoming part of it (the next frame shown has none of it; getpixel reads
// the frame). draw makes it with the usual calls; the pens and font are
// restored after. A page that shows its own signs beside the frames leaves
// them out.
// Shows draw's sign at once, over the frame on the window.
void kit_show_sign(void (*draw)());
// While a pause holds the program, the window shows this sign (nullptr: none).
void kit_set_pause_sign(void (*draw)());
// H or ? in the window pauses the run and shows this sign (the program's
// help) until any key or click, which does nothing else; then the run goes
// on, unless it was paused before. nullptr: the keys do nothing.
void kit_set_help(void (*draw)());

// While the program waits for a key outside the kit (a prompt in the
// terminal), any key or button press in the window calls answer (from the
// window's thread, or within a wait of the kit's on a single-threaded
// platform) and does nothing else: no pace key, no mouse message. nullptr:
// the keys and the mouse as before.
void kit_set_prompt(void (*answer)());

// I in the window turns this drawing on and off (off at the start): while
// on, it goes over every frame shown, as a sign does, never into the frame;
// under the pause sign and the help too, which the program draws over it
// (kit_model_view tells whether it is on). nullptr: the key does nothing.
// A page that shows its own signs still has it drawn on its canvas, and turns
// it on and off with kit_set_model_on, as I does (shown at the next frame,
// or at once over a paused one; turned on before the drawing is given, from
// the first frame after it).
void kit_set_model_view(void (*draw)());
void kit_set_model_on(bool on);
bool kit_model_view();

// Reads one pixel of the surface (for tests and screenshots); 0 outside.
color_t getpixel(int x, int y);

// Where the kit's messages for the user go (a window that cannot be opened, a
// bad setting), one UTF-8 line at a time without its line feed. By default
// they are written to standard error.
void kit_set_message_sink(void (*sink)(const char* utf8_line));
