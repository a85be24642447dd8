// What the two files of the SDL backend share: the picture the window shows,
// and the program's own X put (x_put.cpp), which the window thread's file
// (window.cpp) takes instead of SDL's window surface where it fits.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "kit/surface.h"

union SDL_Event;

namespace kit::sdl {

// Guards shown and each file's window pixels.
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

// The user closed the window, or it went: the kit ends the process.
void closed();
// Hands a key, mouse or close event of SDL's to the kit; others do nothing.
// scale: the window's pixels a pixel of the kit's; held: the buttons down.
void input(const SDL_Event& e, int scale, unsigned& held);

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

}  // namespace kit::x_put
