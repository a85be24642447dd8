// The program's own X put: under X11 the program's thread sends the frame's
// changed rectangles to the window itself, on a connection of its own, and
// waits for nothing. One request each and no wake-up of the window thread,
// where SDL's update would wake it and wait for the server's reply.
//
// It also shows the windows SDL cannot: SDL's window surface knows no
// visual of depth 8 or 30 ("Unknown window pixel format"). Here any true or
// direct colour visual is taken: each of the kit's 8-bit channels goes into
// the visual's bits for it, cut to the top bits where the visual has fewer
// (the colours a 15-, 16- or 8-bit visual has) and widened where it has
// more to the nearest value at or above the kit's: a 10-bit channel read
// back at 8 bits, by its top bits or scaled and rounded either way, is the
// kit's value again. The window is asked of SDL with a true colour
// visual where the server has one (true_colour): SDL's colour map for a
// direct colour visual of fewer or more than 8 bits a channel is not a ramp
// onto itself (at 16 bits a blue of 0 shows as 8 of 255).
//
// Xlib's error handlers are set here too, for SDL's connection and this
// one: they keep a window destroyed from outside from ending the process
// (an error about it is its end, told to the window thread), and say in the
// program's words when the connection to the server is lost.
#include "kit/sdl/backend.h"

#include "base/text.h"
#include "base/words.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <atomic>
#include <bit>
#include <cstdio>

#include "base/words.h"  // the messages in the user's language
#include "kit/platform.h"

namespace kit::x_put {
namespace {

Display* display = nullptr;  // the program's connection; none until open fits
Window window = 0;
GC gc = nullptr;
XImage image{};       // shown, or converted, described to Xlib
bool direct = false;  // the visual takes shown's words as they are
// The visual's pixel of each value of each channel, shifted into place.
std::uint32_t red[256], green[256], blue[256];
int bytes = 4;                        // a pixel's bytes in the image: 1, 2 or 4
std::vector<std::uint8_t> converted;  // shown in the visual's pixels, when not direct
int stride = 0;                       // converted's bytes a row, a multiple of 4

void channel(std::uint32_t (&table)[256], unsigned long mask)
{
    int shift = std::countr_zero(mask), bits = std::popcount(mask);
    for (std::uint32_t v = 0; v < 256 && mask; ++v) {
        std::uint32_t top = (1u << bits) - 1;
        std::uint32_t c = bits <= 8 ? v >> (8 - bits) : (v * top + 254) / 255;
        table[v] = (c << shift) & std::uint32_t(mask);
    }
}

const char* class_name(int c)
{
    switch (c) {
        case TrueColor:
            return "TrueColor";
        case DirectColor:
            return "DirectColor";
        case PseudoColor:
            return "PseudoColor";
        case StaticColor:
            return "StaticColor";
        case GrayScale:
            return "GrayScale";
        default:
            return "StaticGray";
    }
}

// The bits a pixel of this depth takes in an image, from the server's list.
int bits_per_pixel(Display* d, int depth)
{
    int n = 0, bpp = 0;
    XPixmapFormatValues* f = XListPixmapFormats(d, &n);
    for (int i = 0; f && i < n; ++i)
        if (f[i].depth == depth)
            bpp = f[i].bits_per_pixel;
    if (f)
        XFree(f);
    return bpp;
}

// Converts a rectangle of shown into the visual's pixels.
void convert(const Rect& r)
{
    for (int y = r.y; y < r.bottom(); ++y) {
        const std::uint32_t* from = sdl::shown.row(y) + r.x;
        std::uint8_t* to = converted.data() + std::size_t(y) * std::size_t(stride) +
                           std::size_t(r.x) * std::size_t(bytes);
        for (int x = 0; x < r.w; ++x) {
            std::uint32_t v = from[x];
            std::uint32_t p = red[v >> 16 & 0xFF] | green[v >> 8 & 0xFF] | blue[v & 0xFF];
            for (int b = 0; b < bytes; ++b, p >>= 8)
                *to++ = std::uint8_t(p);  // least significant first, as the image says
        }
    }
}

}  // namespace

unsigned long true_colour(const char* display_name)
{
    Display* d = XOpenDisplay(display_name);
    if (!d)
        return 0;
    XVisualInfo v;
    int screen = DefaultScreen(d);
    unsigned long id =
        XMatchVisualInfo(d, screen, DefaultDepth(d, screen), TrueColor, &v) ? v.visualid : 0;
    XCloseDisplay(d);
    return id;
}

bool open(const char* display_name, unsigned long id, bool any_visual, std::string* visual)
{
    Display* d = XOpenDisplay(display_name);
    if (!d) {
        *visual = tr("cannot connect to the display server");
        return false;
    }
    XWindowAttributes a;
    if (!XGetWindowAttributes(d, id, &a) || !a.visual) {
        *visual = tr("the window's attributes cannot be read");
        XCloseDisplay(d);
        return false;
    }
    const Visual& v = *a.visual;
    *visual = text_printf(tr("depth %d, %s"), a.depth, class_name(v.c_class));
    int bpp = bits_per_pixel(d, a.depth);
    bool colour = v.c_class == TrueColor || v.c_class == DirectColor;
    // The pixel values go as SDL's own update sends them: any visual of
    // depth 24 with these masks (Xvfb's is DirectColor).
    bool xrgb = colour && a.depth == 24 && bpp == 32 && v.red_mask == 0xFF0000 &&
                v.green_mask == 0xFF00 && v.blue_mask == 0xFF;
    if (!xrgb && !(any_visual && colour && (bpp == 8 || bpp == 16 || bpp == 32))) {
        XCloseDisplay(d);
        return false;
    }
    direct = xrgb;
    bytes = bpp / 8;
    channel(red, v.red_mask);
    channel(green, v.green_mask);
    channel(blue, v.blue_mask);
    window = id;
    gc = XCreateGC(d, window, 0, nullptr);
    image.format = ZPixmap;
    image.bitmap_unit = 32;
    image.bitmap_bit_order = LSBFirst;
    image.bitmap_pad = 32;
    image.depth = a.depth;
    image.bits_per_pixel = bpp;
    image.red_mask = v.red_mask;
    image.green_mask = v.green_mask;
    image.blue_mask = v.blue_mask;
    display = d;
    return true;
}

bool on()
{
    return display != nullptr;
}

void send(const Rect* rects, int count)
{
    const sdl::Shown& s = sdl::shown;
    image.width = s.w;
    image.height = s.h;
    if (direct) {
        // The words as this machine holds them.
        image.byte_order = std::endian::native == std::endian::little ? LSBFirst : MSBFirst;
        image.bytes_per_line = s.w * 4;
        image.data = reinterpret_cast<char*>(const_cast<std::uint32_t*>(s.px.data()));
    } else {
        image.byte_order = LSBFirst;
        stride = (s.w * bytes + 3) / 4 * 4;
        converted.resize(std::size_t(stride) * std::size_t(s.h));
        for (int i = 0; i < count; ++i)
            convert(intersect(rects[i], s.bounds()));
        image.bytes_per_line = stride;
        image.data = reinterpret_cast<char*>(converted.data());
    }
    if (!XInitImage(&image))
        return;
    for (int i = 0; i < count; ++i) {
        Rect r = intersect(rects[i], s.bounds());
        if (!r.empty())
            XPutImage(display, window, gc, &image, r.x, r.y, r.x, r.y, unsigned(r.w),
                      unsigned(r.h));
    }
    XFlush(display);
}

void clear_beyond(int w, int h)
{
    const sdl::Shown& s = sdl::shown;
    XSetForeground(display, gc, 0);
    if (w > s.w)
        XFillRectangle(display, window, gc, s.w, 0, unsigned(w - s.w), unsigned(h));
    if (h > s.h)
        XFillRectangle(display, window, gc, 0, s.h, unsigned(s.w), unsigned(h - s.h));
    XFlush(display);
}

void sync()
{
    XSync(display, False);  // the server has drawn every put sent
}

namespace {
Window guarded = 0;
std::atomic<bool> window_gone{false};  // the window was destroyed from outside
int (*sdl_x_handler)(Display*, XErrorEvent*) = nullptr;

// Errors about our window once it is gone (or that tell it is gone) are
// the window's end, not the program's; any other error goes to SDL's handler
// as before.
int x_error(Display* d, XErrorEvent* e)
{
    bool ours =
        e->resourceid == guarded && (e->error_code == BadWindow || e->error_code == BadDrawable);
    if (ours || window_gone) {
        window_gone = true;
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

}  // namespace

void guard(unsigned long id)
{
    guarded = id;
    sdl_x_handler = XSetErrorHandler(x_error);
    XSetIOErrorHandler(x_lost);
}

bool gone()
{
    return window_gone;
}

void went()
{
    window_gone = true;
}

}  // namespace kit::x_put
