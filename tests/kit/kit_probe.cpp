// A small program on the kit for the real-window tests: opens the window and
// does one thing, printing what it sees on standard output.
//
//   kit_probe scene FILE   draws a test scene, writes the surface to FILE as a
//                          binary PPM, then shows frames until ended
//   kit_probe moving FILE  draws LAST + 1 frames of the scene with a line
//                          that turns and one that grows, writes the last to
//                          FILE as scene does, then shows frames until ended
//   kit_probe mouse        prints every mouse message: "kind x y flags"
//   kit_probe close N      prints N lines (left in stdio's buffer), then
//                          waits for a line on standard input
//   kit_probe once         opens the window, shows one frame, ends
//   kit_probe retitled     opens the window, retitles it many times and
//                          returns from main while the window is at it
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "kit/kit.h"

namespace {

void scene()
{
    setbkcolor(0xF0F0E0);
    cleardevice();
    setlinewidth(5);
    for (int i = 0; i < 12; ++i) {
        setcolor(color_t(0x123456 * (i + 1)) & 0xFFFFFF);
        line(20 + 60 * i, 20, 80 + 50 * i, 600 - 30 * i);
    }
    setfillcolor(0x803280);
    setcolor(0x00A800);
    for (int i = 0; i < 10; ++i)
        pieslice(100 + 90 * i, 640, 0, 360, 10 + 2 * i);
    setcolor(0);
    setfont(25, 0, "华文新魏");
    setbkmode(OPAQUE);
    setbkcolor(0xFFFFFF);  // also turns the old background white
    outtextrect(760, 160, 200, 400,
                "Tamsik制作\n\n时间：0\n\n钱：100\n\n接单数：0\n\n完成数：0\n\n超时数：0\n\n"
                "骑手数量：3\n\n从文件读取信息");
    setcolor(0xFF0000);
    line(999, 0, 0, 689);
}

// Frame f of the moving scene: each frame puts only where the lines moved.
constexpr int LAST = 59;
void moving(int f)
{
    cleardevice();
    scene();
    setlinewidth(9);
    setcolor(0x0000A8);
    line(500, 345, 500 + (f * 37) % 400 - 200, 345 - (f * 23) % 300 + 150);
    setlinewidth(5);
    setcolor(0xFF8000);
    line(100, 100, 100 + 9 * f, 100 + 6 * f);
}

bool dump(const char* path)
{
    FILE* f = std::fopen(path, "wb");
    if (!f)
        return false;
    std::fprintf(f, "P6\n1000 690\n255\n");
    std::vector<unsigned char> row(1000 * 3);
    for (int y = 0; y < 690; ++y) {
        for (int x = 0; x < 1000; ++x) {
            color_t c = getpixel(x, y);
            row[std::size_t(x) * 3] = (c >> 16) & 0xFF;
            row[std::size_t(x) * 3 + 1] = (c >> 8) & 0xFF;
            row[std::size_t(x) * 3 + 2] = c & 0xFF;
        }
        std::fwrite(row.data(), 1, row.size(), f);
    }
    return std::fclose(f) == 0;
}

}  // namespace

int main(int argc, char** argv)
{
    std::string cmd = argc > 1 ? argv[1] : "";
    kit_set_title("kit probe");
    if (cmd == "scene" && argc > 2) {
        initgraph(1000, 690, 0);
        scene();
        if (!dump(argv[2]))
            return 2;
        std::printf("drawn\n");
        std::fflush(stdout);
        for (;;)
            delay_fps(80);
    }
    if (cmd == "moving" && argc > 2) {
        initgraph(1000, 690, 0);
        for (int f = 0; f <= LAST; ++f) {
            moving(f);
            if (f == LAST && !dump(argv[2]))
                return 2;
            delay_fps(80);
        }
        for (;;)
            delay_fps(80);
    }
    if (cmd == "mouse") {
        initgraph(1000, 690, 0);
        std::printf("ready\n");
        std::fflush(stdout);
        for (;;) {
            while (mousemsg()) {
                mouse_msg m = getmouse();
                std::printf("%d %d %d %u\n", m.kind, m.x, m.y, m.flags);
            }
            std::fflush(stdout);
            delay_fps(80);
        }
    }
    if (cmd == "close" && argc > 2) {
        initgraph(1000, 690, 0);
        int n = std::atoi(argv[2]);
        for (int i = 0; i < n; ++i)
            std::printf("line %d\n", i);
        std::fprintf(stderr, "waiting\n");  // unbuffered: the test knows we got here
        char buf[16];
        if (std::fgets(buf, sizeof buf, stdin))
            std::printf("read a line\n");
        return 3;  // the window's close must come first
    }
    if (cmd == "once") {
        initgraph(1000, 690, 0);
        delay_fps(80);
        std::printf("ok %06x\n", getpixel(500, 345));
        return 0;
    }
    if (cmd == "retitled") {
        initgraph(1000, 690, 0);
        for (int i = 0; i < 500; ++i)
            kit_set_title(("kit probe " + std::to_string(i)).c_str());
        return 0;
    }
    std::fprintf(stderr,
                 "usage: kit_probe scene FILE | moving FILE | mouse | close N | once | retitled\n");
    return 2;
}
