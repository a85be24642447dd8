// The start-up logo: a rider on a scooter glides in along a road and leaves
// the program's name behind it, then everything fades to black. 1.2 s.
#include <algorithm>
#include <cmath>

#include "kit/kit.h"
#include "view/geometry.h"
#include "view/steps.h"

namespace {

constexpr int LOGO_FRAMES = 96;  // at 80 frames per second
constexpr double LOGO_FPS = 80.0;
constexpr int WORD_HEIGHT = 64;

color_t dim(color_t c, double k)
{
    auto ch = [&](int shift) {
        return color_t(std::lround(double(c >> shift & 0xFF) * k)) << shift;
    };
    return ch(16) | ch(8) | ch(0);
}

void stroke(int x1, int y1, int x2, int y2, float width, color_t c)
{
    setlinewidth(width);
    setcolor(c);
    line(x1, y1, x2, y2);
}

void disc(int x, int y, int radius, color_t c)
{
    setfillcolor(c);
    fillcircle(x, y, radius);
}

void box(int x, int y, int w, int h, color_t c)
{
    setfillcolor(c);
    bar(x, y, x + w, y + h);
}

// The scooter with its rider and delivery box, its front wheel's contact
// point at (x, y), in the colours dimmed by k.
void rider(int x, int y, double k)
{
    color_t body = dim(0xFF8A1E, k), wheel = dim(0xE8E8E8, k), hub = dim(0x404040, k);
    color_t load = dim(0xFFC04D, k), skin = dim(0xFFE0C0, k), coat = dim(0x3A8FD8, k);
    int rear = x - 44, axle = y - 10;
    for (int wx : {rear, x}) {
        disc(wx, axle, 10, wheel);
        disc(wx, axle, 4, hub);
    }
    stroke(rear, axle - 6, x - 6, axle - 6, 7, body);     // deck
    stroke(x - 6, axle - 6, x - 2, axle - 34, 5, body);   // steering column
    stroke(x - 8, axle - 34, x + 4, axle - 34, 4, body);  // handlebar
    box(rear - 16, axle - 44, 28, 26, load);              // delivery box
    box(rear - 16, axle - 33, 28, 4, dim(0xFFFFFF, k));
    stroke(rear + 14, axle - 12, rear + 20, axle - 36, 7, coat);  // rider's back
    stroke(rear + 20, axle - 34, x - 6, axle - 32, 4, coat);      // arm
    disc(rear + 22, axle - 46, 7, skin);                          // head
}

}  // namespace

void play_logo()
{
    setfont(WORD_HEIGHT, 0, "sans-serif");
    setbkmode(TRANSPARENT);
    int tw = textwidth(TITLE);
    int cx = WINDOW_W / 2, road_y = WINDOW_H / 2 + 70;
    int tx = cx - tw / 2, ty = road_y - 140;
    for (int f = 0; f <= LOGO_FRAMES; ++f) {
        double t = double(f) / LOGO_FRAMES;
        double k = t < 0.8 ? std::min(1.0, t / 0.1) : std::max(0.0, (1.0 - t) / 0.2);
        if (f == LOGO_FRAMES)
            k = 0;
        cleardevice();
        if (k > 0) {
            // Eased glide from off the left edge to the right of the word.
            double g = std::min(1.0, t / 0.7);
            g = 1 - (1 - g) * (1 - g) * (1 - g);
            int x = int(std::lround(-60 + g * (tx + tw + 120 + 60)));
            stroke(cx - 380, road_y, cx + 380, road_y, 3, dim(0x505050, k));
            for (int i = 0; i < 3; ++i)  // speed lines behind the box
                if (g < 1)
                    stroke(x - 110 - 18 * i, road_y - 40 + 12 * i, x - 80 - 18 * i,
                           road_y - 40 + 12 * i, 2, dim(0x8AB8E6, k));
            // The box grows behind the rider; the word, wider than the box,
            // wraps letter by letter and the box shows only its first line.
            int reveal = std::max(0, x - 50 - tx);
            setcolor(dim(0xFFB347, k));
            outtextrect(tx, ty, std::min(reveal, tw + 8), WORD_HEIGHT, TITLE);
            rider(x, road_y - 2, k);
        }
        kit_intro_frame(LOGO_FPS);
    }
    // The kit's first pen again, for the scene.
    setlinewidth(1);
    setcolor(0xFFFFFF);
    setfillcolor(0xFFFFFF);
    setbkmode(OPAQUE);
}
