// Our small graphics kit: one 1000 x 690 software surface shown in one window,
// pictures, text, a mouse queue and frame pacing. The only code that calls SDL.
//
// The program's thread only draws into the surface; a window thread of the kit
// owns every SDL video and event call, shows the surface and queues the mouse.
#pragma once

#include <cstdint>

using color_t = std::uint32_t;  // 0xRRGGBB

constexpr int SRCCOPY = 0x00CC0020;  // opaque copy, the only raster operation
constexpr int TRANSPARENT = 1;       // text without a background fill
constexpr int OPAQUE = 2;            // text on the background colour (default)

// Mouse message kinds and button flags.
constexpr int MOUSE_DOWN = 16;
constexpr int MOUSE_UP = 32;
constexpr int MOUSE_MOVE = 64;
constexpr int MOUSE_WHEEL = 128;
constexpr unsigned MOUSE_LEFT = 1;
constexpr unsigned MOUSE_RIGHT = 2;
constexpr unsigned MOUSE_MIDDLE = 4;

struct mouse_msg {
    int x, y;        // client coordinates; may lie outside while a button is held
    int kind;        // MOUSE_DOWN, MOUSE_UP, MOUSE_MOVE or MOUSE_WHEEL
    unsigned flags;  // the button of a press or release, held buttons of a move
};

struct IMAGE;  // a picture; owned by the caller from newimage to delimage

// Window and surface. mode 256 plays the start-up logo, which ends black.
void initgraph(int width, int height, int mode);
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

// Text, in UTF-8.
void setfont(int height, int width, const char* face);
void outtextrect(int x, int y, int w, int h, const char* text);

// Pictures. A missing or unreadable file leaves the 1 x 1 black picture.
IMAGE* newimage();
int getimage(IMAGE* img, const char* file, int, int);
void putimage(int x, int y, const IMAGE* img, int rop);
void delimage(IMAGE* img);

// Mouse. mousemsg never waits; getmouse takes the oldest message.
int mousemsg();
mouse_msg getmouse();
void mousepos(int* x, int* y);

// Waits for this frame's slot of 1/fps second, then shows the surface.
void delay_fps(int fps);

// Reads one pixel of the surface (for tests and screenshots).
color_t getpixel(int x, int y);
