// The start-up logo: a rider on a scooter glides in along a road and leaves
// the word "takeaway" behind it, then everything fades to black. 1.2 s.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "kit/kit_internal.h"

namespace kit {
namespace {

constexpr int FRAMES = 96;  // at 80 frames per second
constexpr double FPS = 80.0;

color_t dim(color_t c, double k)
{
    auto ch = [&](int shift) {
        return color_t(std::lround(double(c >> shift & 0xFF) * k)) << shift;
    };
    return ch(16) | ch(8) | ch(0);
}

// The scooter with its rider and delivery box, its front wheel's contact
// point at (x, y), in the colours dimmed by k.
void rider(int x, int y, double k)
{
    color_t body = dim(0xFF8A1E, k), wheel = dim(0xE8E8E8, k), hub = dim(0x404040, k);
    color_t box = dim(0xFFC04D, k), skin = dim(0xFFE0C0, k), coat = dim(0x3A8FD8, k);
    int rear = x - 44, axle = y - 10;
    for (int wx : {rear, x}) {
        op_disc(wx, axle, 10, wheel);
        op_disc(wx, axle, 4, hub);
    }
    op_line(rear, axle - 6, x - 6, axle - 6, 7, body);     // deck
    op_line(x - 6, axle - 6, x - 2, axle - 34, 5, body);   // steering column
    op_line(x - 8, axle - 34, x + 4, axle - 34, 4, body);  // handlebar
    op_fill(rear - 16, axle - 44, 28, 26, box);            // delivery box
    op_fill(rear - 16, axle - 33, 28, 4, dim(0xFFFFFF, k));
    op_line(rear + 14, axle - 12, rear + 20, axle - 36, 7, coat);  // rider's back
    op_line(rear + 20, axle - 34, x - 6, axle - 32, 4, coat);      // arm
    op_disc(rear + 22, axle - 46, 7, skin);                        // head
}

}  // namespace

void play_logo()
{
    int face = open_face("sans-serif", 64);
    const char* word = "takeaway";
    int tw = text_width(face, word);
    int cx = drawn().w / 2, road_y = drawn().h / 2 + 70;
    int tx = cx - tw / 2, ty = road_y - 140;
    std::int64_t next = pace_clock();
    for (int f = 0; f <= FRAMES; ++f) {
        double t = double(f) / FRAMES;
        double k = t < 0.8 ? std::min(1.0, t / 0.1) : std::max(0.0, (1.0 - t) / 0.2);
        if (f == FRAMES)
            k = 0;
        op_clear(0);
        if (k > 0) {
            // Eased glide from off the left edge to the right of the word.
            double g = std::min(1.0, t / 0.7);
            g = 1 - (1 - g) * (1 - g) * (1 - g);
            int x = int(std::lround(-60 + g * (tx + tw + 120 + 60)));
            op_line(cx - 380, road_y, cx + 380, road_y, 3, dim(0x505050, k));
            for (int i = 0; i < 3; ++i)  // speed lines behind the box
                if (g < 1)
                    op_line(x - 110 - 18 * i, road_y - 40 + 12 * i, x - 80 - 18 * i,
                            road_y - 40 + 12 * i, 2, dim(0x8AB8E6, k));
            // The box grows behind the rider; the word, wider than the box,
            // wraps letter by letter and the box shows only its first line.
            int reveal = std::max(0, x - 50 - tx);
            op_text(face, tx, ty, std::min(reveal, tw + 8), 64, word, dim(0xFFB347, k), false, 0);
            rider(x, road_y - 2, k);
        }
        // The speed is read at every frame: the pace may change meanwhile.
        std::int64_t slot = slot_ns(FPS);
        next += slot;
        wait_pace(next);
        present(slot);
    }
}

}  // namespace kit
