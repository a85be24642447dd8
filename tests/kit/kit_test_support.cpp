/*
 * Opens the test window, makes pictures with a known colour at each pixel, and checks what was
 * drawn. A picture goes from pattern_surface through save_png to a file that load reads back, so
 * its pixels can be held against pattern. The frame check adds to two shared counters, which
 * open_checking_frames resets.
 */
#include "kit_test_support.h"

#include <gtest/gtest.h>

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

namespace kit_test {

void open_kit()
{
    initgraph(W, H, 0);
}

void clear_to(color_t bk)
{
    setbkcolor(bk);
    cleardevice();
}

std::string temp_path(const char* name)
{
    // Null outside a running test, so call this only from within one.
    const testing::TestInfo* t = testing::UnitTest::GetInstance()->current_test_info();
    return testing::TempDir() + "kit_" + t->name() + "_" + name;
}

color_t pattern(int x, int y)
{
    // Channels stay within 8 bits while x < 240 and y < 224; (1, 2) gives 0x11225A.
    return color_t(0x10 + x) << 16 | color_t(0x20 + y) << 8 | 0x5A;
}

SDL_Surface* pattern_surface(int w, int h, Uint32 format)
{
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, format);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            color_t c = pattern(x, y);
            Uint32 px = SDL_MapRGBA(s->format, Uint8(c >> 16), Uint8(c >> 8), Uint8(c), 255);
            // pitch counts bytes, hence the division by 4 to index 32-bit pixels.
            static_cast<Uint32*>(s->pixels)[y * s->pitch / 4 + x] = px;
        }
    return s;
}

int save_png(SDL_Surface* s, const char* path)
{
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_RGBA32, 0);
    if (!rgba)
        return -1;
    int ok = stbi_write_png(path, rgba->w, rgba->h, 4, rgba->pixels, rgba->pitch);
    SDL_FreeSurface(rgba);
    // stb returns 0 on failure, the reverse of this function's result.
    return ok ? 0 : -1;
}

IMAGE* load(const std::string& path)
{
    IMAGE* img = newimage();
    getimage(img, path.c_str(), 10, 10);
    return img;
}

int count_not(color_t c, int x0, int y0, int x1, int y1)
{
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            n += getpixel(x, y) != c;
    return n;
}

bool dark(color_t c)
{
    return ((c >> 16 & 0xFF) + (c >> 8 & 0xFF) + (c & 0xFF)) < 3 * 128;
}

long long frames_checked = 0, frames_wrong = 0;

void compare_frames(long long, const kit::Surface& window, const kit::Surface& whole,
                    const std::vector<kit::Rect>&)
{
    ++frames_checked;
    for (int y = 0; y < whole.h; ++y)
        for (int x = 0; x < whole.w; ++x)
            if ((window.row(y)[x] & 0xFFFFFF) != whole.row(y)[x]) {
                // Stops at the first differing pixel, so a frame counts as wrong only once.
                ++frames_wrong;
                return;
            }
}

void open_checking_frames()
{
    // Static because kit::watch still points to it after the return.
    static kit::Watch every{.check = compare_frames, .interval_ns = 0};  // every frame put
    open_kit();
    frames_checked = frames_wrong = 0;
    kit::watch = &every;
}

}  // namespace kit_test
