// What the parts of the kit share: the drawing state, the text engine and the
// hand-over of frames to the window thread. Not for callers of the kit.
#pragma once

#include <SDL.h>

#include <cstdint>

#include "kit/kit.h"

struct IMAGE {
    SDL_Surface* pixels;  // XRGB8888, no blending, no colour key
};

namespace kit {

constexpr Uint32 FORMAT = SDL_PIXELFORMAT_RGB888;  // XRGB8888

struct Pen {
    color_t color = 0xFFFFFF;  // lines, outlines and text
    color_t fill = 0xFFFFFF;   // inside of pies
    color_t bk = 0x000000;     // cleardevice, opaque text, setbkcolor's recolouring
    int bk_mode = OPAQUE;
    float width = 1.0f;          // in use by line and pieslice
    float pending_width = 1.0f;  // from setlinewidth, taken at the next setcolor
};

extern SDL_Surface* screen;  // the drawing surface; null before initgraph
extern Pen pen;

SDL_Surface* new_surface(int w, int h);  // black, XRGB8888
void fill_rect(SDL_Surface* s, int x, int y, int w, int h, color_t c);
// The part of the box (x, y, w, h) on the surface, computed in wide
// arithmetic: the box may reach past the int range. False when it is empty.
bool clip_to(const SDL_Surface* s, long long x, long long y, long long w, long long h,
             SDL_Rect* out);

// Thick lines and discs for the logo as well as for the pens.
void thick_line(SDL_Surface* s, int x1, int y1, int x2, int y2, float width, color_t c);
void disc(SDL_Surface* s, int cx, int cy, float radius, color_t c);

// Text. A face handle names one opened font family at one cell height.
int open_face(const char* family, int cell_height);  // -1 when nothing opened
void draw_text(SDL_Surface* s, int face, int x, int y, int w, int h, const char* utf8, color_t c,
               bool opaque, color_t bk);
int text_width(int face, const char* utf8);  // one line, no wrapping

// Sends one line to the message sink.
void message(const char* utf8_line);

// Shows the current surface: hands a copy to the window thread (no pacing).
void present();
// Sleeps until the absolute CLOCK_MONOTONIC time in nanoseconds.
void sleep_until(std::int64_t ns);
std::int64_t now_ns();

void play_logo(double speed);

// The mouse queue, filled by the window thread (and by tests).
void queue_mouse(const mouse_msg& m);

// For the benchmark: called on the window thread each time a frame is on the
// window, with the frame's number (counted from 1 over all frames handed
// over, the logo's included) and the CLOCK_MONOTONIC time in nanoseconds.
extern void (*shown_hook)(long long frame, std::int64_t ns);

}  // namespace kit
