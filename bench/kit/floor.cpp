// The floors for frame_cost.py: the least work on the same SDL/X path that
// each of the program's cases has to do, at 80 frames per second on
// absolute deadlines, until ended.
//     kit_floor pace          the pacing alone, no window
//     kit_floor idle          a window and its event loop, nothing sent
//     kit_floor replay FILE   idle, and each frame sends the rectangles of
//                             one line of FILE (kit_record_puts' output),
//                             without drawing them
//     kit_floor drag          idle, and while a button is held each frame
//                             sends only the pixels where the line from the
//                             press to the mouse changed (the box around its
//                             old and new end: the benchmark's drag moves the
//                             end along the line)
#include <SDL.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int PEN = 5;  // the drag line's width in the program

void next_slot(timespec& t)
{
    t.tv_nsec += 12'500'000;
    if (t.tv_nsec >= 1'000'000'000) {
        t.tv_nsec -= 1'000'000'000;
        ++t.tv_sec;
    }
    clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &t, nullptr);
}

std::vector<std::vector<SDL_Rect>> read_puts(const char* path)
{
    std::vector<std::vector<SDL_Rect>> frames;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::size_t n = 0;
        words >> n;
        std::vector<SDL_Rect> rects(n);
        for (SDL_Rect& r : rects)
            words >> r.x >> r.y >> r.w >> r.h;
        frames.push_back(std::move(rects));
    }
    return frames;
}

}  // namespace

int main(int argc, char** argv)
{
    std::string mode = argc > 1 ? argv[1] : "";
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    if (mode == "pace") {
        for (;;)
            next_slot(t);
    }
    std::vector<std::vector<SDL_Rect>> puts;
    if (mode == "replay") {
        puts = read_puts(argc > 2 ? argv[2] : "");
        if (puts.empty()) {
            std::fprintf(stderr, "kit_floor: no rectangles to replay\n");
            return 2;
        }
    } else if (mode != "idle" && mode != "drag") {
        std::fprintf(stderr, "usage: kit_floor pace|idle|replay FILE|drag\n");
        return 2;
    }
    // As the kit shows its window: the X server's own image, not OpenGL.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_Init(SDL_INIT_VIDEO) != 0)
        return 1;
    SDL_Window* w = SDL_CreateWindow("floor", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 1000,
                                     690, SDL_WINDOW_SHOWN);
    if (!w || !SDL_GetWindowSurface(w))
        return 1;
    SDL_UpdateWindowSurface(w);
    bool held = false;
    int ex = 0, ey = 0, shown_x = 0, shown_y = 0;  // the line's end: now, and as sent
    for (std::size_t f = 0;; ++f) {
        SDL_Event e;
        while (SDL_PollEvent(&e)) {
            if (e.type == SDL_QUIT)
                return 0;
            if (e.type == SDL_MOUSEBUTTONDOWN) {
                held = true;
                ex = shown_x = e.button.x;
                ey = shown_y = e.button.y;
            } else if (e.type == SDL_MOUSEBUTTONUP) {
                held = false;
            } else if (e.type == SDL_MOUSEMOTION) {
                ex = e.motion.x;
                ey = e.motion.y;
            }
        }
        if (!puts.empty()) {
            const std::vector<SDL_Rect>& r = puts[f % puts.size()];
            if (!r.empty())
                SDL_UpdateWindowSurfaceRects(w, r.data(), int(r.size()));
        } else if (held && (ex != shown_x || ey != shown_y)) {
            int r = PEN / 2 + 1;
            int x0 = std::max(0, std::min(ex, shown_x) - r),
                y0 = std::max(0, std::min(ey, shown_y) - r);
            int x1 = std::min(1000, std::max(ex, shown_x) + r + 1);
            int y1 = std::min(690, std::max(ey, shown_y) + r + 1);
            SDL_Rect box{x0, y0, x1 - x0, y1 - y0};
            if (box.w > 0 && box.h > 0)
                SDL_UpdateWindowSurfaceRects(w, &box, 1);
            shown_x = ex;
            shown_y = ey;
        }
        next_slot(t);
    }
}
