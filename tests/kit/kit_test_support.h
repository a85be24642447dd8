// What the kit's tests share: the window's size, a few colours, pictures made
// in memory, pixel counts, and a check of each frame put against the frame
// drawn whole. Each test runs in a process of its own (gtest_add_tests) with
// the dummy video driver and TAKEAWAY_SPEED=0, so every test starts from a
// fresh kit and needs no X server.
#pragma once

#include <SDL.h>

#include <string>
#include <vector>

#include "kit/kit.h"
#include "kit/kit_internal.h"

namespace kit_test {

constexpr int W = 1000, H = 690;
constexpr color_t WHITE = 0xFFFFFF, BLACK = 0, RED = 0xFF0000, BLUE = 0x0000FF, GREEN = 0x00A800;

void open_kit();
void clear_to(color_t bk);

// A picture whose every pixel has its own colour, made in memory, written
// as a PNG and read back through getimage: the way the program gets its own.
std::string temp_path(const char* name);
color_t pattern(int x, int y);
SDL_Surface* pattern_surface(int w, int h, Uint32 format = SDL_PIXELFORMAT_RGB888);
// Writes the surface as an 8-bit RGBA PNG; 0 on success.
int save_png(SDL_Surface* s, const char* path);
IMAGE* load(const std::string& path);

// Pixels of the surface that differ from c, within a rectangle.
int count_not(color_t c, int x0 = 0, int y0 = 0, int x1 = W, int y1 = H);
bool dark(color_t c);

// A watch's check that counts the frames put and those whose window differs
// from the frame drawn whole.
extern long long frames_checked, frames_wrong;
void compare_frames(long long, const kit::Surface& window, const kit::Surface& whole,
                    const std::vector<kit::Rect>&);
// Opens the kit with every frame put and checked so, the counts from 0
// (kit::watch = nullptr ends it).
void open_checking_frames();

}  // namespace kit_test
