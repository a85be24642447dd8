// The cost of the kit's drawing operations, without a window (the dummy
// video driver). The operations are recorded, then drawn into the drawing
// surface (kit::drawn, as getpixel does): each iteration is a clear, the
// operations and their drawing. The frame benchmarks show whole frames,
// drawn only where they changed.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "kit/kit.h"
#include "kit/kit_internal.h"

namespace {

const char* PANEL =
    "Tamsik制作\n\n时间：12\n\n钱：230\n\n接单数：17\n\n完成数：9\n\n超时数：1\n\n骑手数量："
    "3\n\n从文件读取信息";

IMAGE* picture(int w, int h)
{
    std::string path = std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") +
                       "/kit_draw_bench_" + std::to_string(w) + ".ppm";
    if (std::FILE* f = std::fopen(path.c_str(), "wb")) {  // one colour, 0x336699
        std::fprintf(f, "P6\n%d %d\n255\n", w, h);
        for (int i = 0; i < w * h; ++i)
            std::fwrite("\x33\x66\x99", 1, 3, f);
        std::fclose(f);
    }
    IMAGE* img = newimage();
    getimage(img, path.c_str(), 0, 0);
    std::remove(path.c_str());
    return img;
}

void open_once()
{
    static bool done = [] {
        setenv("SDL_VIDEODRIVER", "dummy", 0);
        setenv("TAKEAWAY_SPEED", "0", 1);
        initgraph(1000, 690, 0);
        setbkcolor(0xFFFFFF);
        setcolor(0);
        setfont(25, 0, "华文新魏");
        setbkmode(TRANSPARENT);
        return true;
    }();
    (void)done;
}

void BM_cleardevice(benchmark::State& state)
{
    open_once();
    for (auto _ : state) {
        cleardevice();
        benchmark::DoNotOptimize(kit::drawn().pixels);
    }
}
BENCHMARK(BM_cleardevice);

void BM_town_of_81_pictures(benchmark::State& state)
{
    open_once();
    IMAGE* house = picture(40, 40);
    for (auto _ : state) {
        cleardevice();
        for (int i = 0; i < 9; ++i)
            for (int j = 0; j < 9; ++j)
                putimage(80 * j, 80 * i, house, SRCCOPY);
        benchmark::DoNotOptimize(kit::drawn().pixels);
    }
    delimage(house);
}
BENCHMARK(BM_town_of_81_pictures);

void BM_panel_text(benchmark::State& state)
{
    open_once();
    for (auto _ : state) {
        cleardevice();
        outtextrect(760, 160, 200, 400, PANEL);
        benchmark::DoNotOptimize(kit::drawn().pixels);
    }
}
BENCHMARK(BM_panel_text);

void BM_drag_line_and_markers(benchmark::State& state)
{
    open_once();
    setlinewidth(5);
    for (auto _ : state) {
        cleardevice();
        setcolor(0x0000A8);
        line(100, 100, 700, 600);
        setfillcolor(0x803280);
        setcolor(0x803280);
        pieslice(100, 100, 0, 360, 10);
        setfillcolor(0x00A800);
        setcolor(0x00A800);
        pieslice(700, 600, 0, 360, 10);
        benchmark::DoNotOptimize(kit::drawn().pixels);
    }
}
BENCHMARK(BM_drag_line_and_markers);

// The drag of frame_cost.py's drag case, shown: a line whose end moves 3, 2
// pixels a frame along it, out 200 frames and back.
void BM_frame_drag_line(benchmark::State& state)
{
    open_once();
    setlinewidth(5);
    int f = 0;
    for (auto _ : state) {
        int d = f % 400 < 200 ? f % 400 : 400 - f % 400;
        cleardevice();
        setcolor(0x0000A8);
        line(100, 100, 100 + 3 * d, 100 + 2 * d);
        delay_fps(0);
        ++f;
    }
}
BENCHMARK(BM_frame_drag_line);

void BM_setbkcolor_recolouring(benchmark::State& state)
{
    open_once();
    color_t c = 0xFFFFFF;
    for (auto _ : state) {
        c ^= 0x010101;
        setbkcolor(c);
        benchmark::DoNotOptimize(kit::drawn().pixels);
    }
}
BENCHMARK(BM_setbkcolor_recolouring);

// The program's frame, shown: the town, three riders, the panel. Either
// nothing changed since the frame on the window, or one rider moved a pixel.
void frames(benchmark::State& state, bool moves)
{
    open_once();
    IMAGE* house = picture(40, 40);
    IMAGE* rider = picture(20, 20);
    int f = 0;
    for (auto _ : state) {
        cleardevice();
        for (int i = 0; i < 9; ++i)
            for (int j = 0; j < 9; ++j)
                putimage(80 * j, 80 * i, house, SRCCOPY);
        for (int r = 0; r < 3; ++r)
            putimage(370 + (r == 0 && moves ? f % 40 : 0), 330, rider, SRCCOPY);
        outtextrect(760, 160, 200, 400, PANEL);
        delay_fps(0);
        ++f;
    }
    delimage(house);
    delimage(rider);
}

void BM_frame_unchanged(benchmark::State& state)
{
    frames(state, false);
}
BENCHMARK(BM_frame_unchanged);

void BM_frame_one_rider_moves(benchmark::State& state)
{
    frames(state, true);
}
BENCHMARK(BM_frame_one_rider_moves);

}  // namespace
