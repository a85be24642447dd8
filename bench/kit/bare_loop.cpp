// The floor to compare the kit with: a bare SDL2 loop that fills a
// 1000 x 690 window surface and shows it whole at 80 frames per second, on
// absolute deadlines, until it is ended. Run by frame_cost.py.
#include <SDL.h>

#include <cstdint>
#include <cstring>
#include <ctime>

int main()
{
    // As the kit shows its window: the X server's own image, not OpenGL.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_Init(SDL_INIT_VIDEO) != 0)
        return 1;
    SDL_Window* w = SDL_CreateWindow("bare", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 1000,
                                     690, SDL_WINDOW_SHOWN);
    if (!w)
        return 1;
    timespec next;
    clock_gettime(CLOCK_MONOTONIC, &next);
    for (std::uint32_t f = 0;; ++f) {
        SDL_Event e;
        while (SDL_PollEvent(&e))
            if (e.type == SDL_QUIT)
                return 0;
        SDL_Surface* s = SDL_GetWindowSurface(w);
        if (!s)
            return 1;
        // Ordinary stores, a colour that changes: every pixel is new each frame.
        std::uint32_t c = 0x00FFFFFF - (f & 0xFF);
        for (int y = 0; y < s->h; ++y) {
            auto* row = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(s->pixels) +
                                                         y * s->pitch);
            for (int x = 0; x < s->w; ++x)
                row[x] = c;
        }
        SDL_UpdateWindowSurface(w);
        next.tv_nsec += 12'500'000;
        if (next.tv_nsec >= 1'000'000'000) {
            next.tv_nsec -= 1'000'000'000;
            ++next.tv_sec;
        }
        clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, nullptr);
    }
}
