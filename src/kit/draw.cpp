// The drawing surface and the pens: fills, recolouring, thick lines, pies,
// pictures. Fills and clipped copies are SDL's; the rest is drawn by hand.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>

#include "kit/kit_internal.h"
#include "kit/picture.h"

namespace kit {

SDL_Surface* screen = nullptr;
Pen pen;

SDL_Surface* new_surface(int w, int h)
{
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, FORMAT);
    if (!s) {
        std::fprintf(stderr, "takeaway: out of memory for a %d x %d surface\n", w, h);
        std::abort();
    }
    SDL_SetSurfaceBlendMode(s, SDL_BLENDMODE_NONE);
    SDL_FillRect(s, nullptr, 0);
    return s;
}

void fill_rect(SDL_Surface* s, int x, int y, int w, int h, color_t c)
{
    SDL_Rect r{x, y, w, h};
    SDL_FillRect(s, &r, c & 0xFFFFFF);  // SDL clips to the surface
}

bool clip_to(const SDL_Surface* s, long long x, long long y, long long w, long long h,
             SDL_Rect* out)
{
    long long x0 = std::max(x, 0LL), x1 = std::min(x + w, static_cast<long long>(s->w));
    long long y0 = std::max(y, 0LL), y1 = std::min(y + h, static_cast<long long>(s->h));
    if (x0 >= x1 || y0 >= y1)
        return false;
    *out = SDL_Rect{int(x0), int(y0), int(x1 - x0), int(y1 - y0)};
    return true;
}

namespace {

inline std::uint32_t* row(SDL_Surface* s, int y)
{
    return reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(s->pixels) + y * s->pitch);
}

// Squared distance from (px, py) to the segment a-b, scaled: returns the pair
// (num, den) with distance² = num / den, exact in doubles for our coordinates.
struct Segment {
    double ax, ay, dx, dy, len2;
    Segment(int x1, int y1, int x2, int y2)
        : ax(x1), ay(y1), dx(double(x2) - x1), dy(double(y2) - y1), len2(dx * dx + dy * dy)
    {
    }

    // Is the pixel centre (px, py) within radius² (times 4: r4 = width²) of the segment?
    bool inside(double px, double py, double width2) const
    {
        double vx = px - ax, vy = py - ay;
        double dot = vx * dx + vy * dy;
        if (len2 == 0 || dot <= 0)
            return 4 * (vx * vx + vy * vy) <= width2;
        if (dot >= len2) {
            double wx = vx - dx, wy = vy - dy;
            return 4 * (wx * wx + wy * wy) <= width2;
        }
        double cross = vx * dy - vy * dx;
        return 4 * cross * cross <= width2 * len2;
    }
};

}  // namespace

// A thick line is every pixel whose centre lies within width / 2 of the
// segment between the two end pixels' centres: a line with round caps, the
// same on every slope. Widths below 1 draw as 1, so a line never has gaps.
void thick_line(SDL_Surface* s, int x1, int y1, int x2, int y2, float width, color_t c)
{
    double w = std::max(1.0, double(width));
    double w2 = w * w;
    double r = w / 2;
    Segment seg(x1, y1, x2, y2);
    // Rows and columns are clamped to the surface in doubles first: the ends
    // may lie anywhere in the int range.
    double lo = std::min(y1, y2), hi = std::max(y1, y2);
    int top = int(std::max(0.0, std::floor(lo - r)));
    int bottom = int(std::min(s->h - 1.0, std::ceil(hi + r)));
    std::uint32_t px = c & 0xFFFFFF;
    for (int y = top; y <= bottom; ++y) {
        // Start from a pixel that is inside whenever this row meets the line:
        // where the centre line crosses the row, or the nearer end's column.
        double xs;
        if (y <= lo || y >= hi)
            xs = std::fabs(double(y) - y1) <= std::fabs(double(y) - y2) ? x1 : x2;
        else
            xs = std::round(x1 + seg.dx * (double(y) - y1) / seg.dy);
        if (!seg.inside(xs, y, w2))
            continue;
        // The line's pixels on a row are one run, as the pen's shape is
        // convex: a start off the surface needs the run to reach its edge.
        int left, right;
        if (xs < 0) {
            if (!seg.inside(0, y, w2))
                continue;
            left = right = 0;
        } else if (xs > s->w - 1) {
            if (!seg.inside(s->w - 1, y, w2))
                continue;
            left = right = s->w - 1;
        } else {
            left = right = int(xs);
        }
        while (left > 0 && seg.inside(left - 1, y, w2))
            --left;
        while (right < s->w - 1 && seg.inside(right + 1, y, w2))
            ++right;
        std::uint32_t* p = row(s, y);
        for (int x = left; x <= right; ++x)
            p[x] = px;
    }
}

// A disc is every pixel whose centre lies within radius of (cx, cy).
void disc(SDL_Surface* s, int cx, int cy, float radius, color_t c)
{
    double r2 = double(radius) * radius;
    int ri = int(std::floor(radius));
    std::uint32_t px = c & 0xFFFFFF;
    for (int dy = -ri; dy <= ri; ++dy) {
        long long y = static_cast<long long>(cy) + dy;  // the centre may lie anywhere
        if (y < 0 || y >= s->h)
            continue;
        int half = int(std::floor(std::sqrt(std::max(0.0, r2 - double(dy) * dy))));
        while (double(half + 1) * (half + 1) + double(dy) * dy <= r2)
            ++half;
        while (half >= 0 && double(half) * half + double(dy) * dy > r2)
            --half;
        if (half < 0)
            continue;
        long long left = std::max(static_cast<long long>(cx) - half, 0LL);
        long long right = std::min(static_cast<long long>(cx) + half, s->w - 1LL);
        std::uint32_t* p = row(s, int(y));
        for (long long x = left; x <= right; ++x)
            p[x] = px;
    }
}

namespace {

// Angles in degrees counter-clockwise from the positive x axis, the screen's
// y axis pointing down, as the callers give them.
bool in_sweep(double dx, double dy, double start, double sweep)
{
    double a = std::atan2(-dy, dx) * 180.0 / M_PI;
    double off = std::fmod(a - start, 360.0);
    if (off < 0)
        off += 360.0;
    return off <= sweep;
}

void sector_pixels(SDL_Surface* s, int cx, int cy, double rin, double rout, bool full, double start,
                   double sweep, color_t c)
{
    double in2 = rin > 0 ? rin * rin : -1.0, out2 = rout * rout;
    // Only the part of the square around the centre that lies on the surface
    // is visited, wherever the centre is and however large the radius.
    long long ro = static_cast<long long>(std::ceil(rout));
    long long dy0 = std::max(-ro, -static_cast<long long>(cy)), dy1 = std::min(ro, s->h - 1LL - cy);
    long long dx0 = std::max(-ro, -static_cast<long long>(cx)), dx1 = std::min(ro, s->w - 1LL - cx);
    std::uint32_t px = c & 0xFFFFFF;
    for (long long dy = dy0; dy <= dy1; ++dy) {
        std::uint32_t* p = row(s, int(cy + dy));
        for (long long dx = dx0; dx <= dx1; ++dx) {
            long long x = cx + dx;
            double d2 = double(dx) * double(dx) + double(dy) * double(dy);
            if (d2 > out2 || d2 < in2)
                continue;
            if (full || (dx == 0 && dy == 0) || in_sweep(double(dx), double(dy), start, sweep))
                p[x] = px;
        }
    }
}

}  // namespace

}  // namespace kit

using namespace kit;

void setbkcolor(color_t c)
{
    c &= 0xFFFFFF;
    color_t old = pen.bk;
    pen.bk = c;
    if (!screen || old == c)
        return;
    for (int y = 0; y < screen->h; ++y) {
        std::uint32_t* p = reinterpret_cast<std::uint32_t*>(
            static_cast<std::uint8_t*>(screen->pixels) + y * screen->pitch);
        for (int x = 0; x < screen->w; ++x)
            if ((p[x] & 0xFFFFFF) == old)
                p[x] = c;
    }
}

void cleardevice()
{
    if (screen)
        SDL_FillRect(screen, nullptr, pen.bk);
}

void setbkmode(int mode)
{
    pen.bk_mode = mode == TRANSPARENT ? TRANSPARENT : OPAQUE;
}

void setcolor(color_t c)
{
    pen.color = c & 0xFFFFFF;
    pen.width = pen.pending_width;
}

void setfillcolor(color_t c)
{
    pen.fill = c & 0xFFFFFF;
}

// Only solid lines exist; the thickness argument is the pen width, taken at
// the next setcolor like setlinewidth's.
void setlinestyle(int, unsigned short, int thickness)
{
    pen.pending_width = float(thickness);
}

void setlinewidth(float width)
{
    pen.pending_width = width;
}

void line(int x1, int y1, int x2, int y2)
{
    if (screen)
        thick_line(screen, x1, y1, x2, y2, pen.width, pen.color);
}

// A pie between two angles (degrees, counter-clockwise from 3 o'clock) filled
// with the fill colour and outlined with the pen: the arc as a ring of the
// pen's width centred on the radius, and for a part circle the two radii as
// thick lines. A sweep of 360 degrees or more is the full disc; a sweep of 0
// draws nothing.
void pieslice(int x, int y, int start_angle, int end_angle, int radius)
{
    if (!screen || radius < 0)
        return;
    double sweep = double(end_angle) - start_angle;
    bool full = std::fabs(sweep) >= 360.0;
    if (!full) {
        sweep = std::fmod(sweep, 360.0);
        if (sweep < 0)
            sweep += 360.0;
        if (sweep == 0)
            return;
    }
    double start = start_angle;
    double half = std::max(1.0, double(pen.width)) / 2;
    sector_pixels(screen, x, y, 0, radius, full, start, sweep, pen.fill);
    sector_pixels(screen, x, y, radius - half, radius + half, full, start, sweep, pen.color);
    if (!full) {
        for (double a : {start, start + sweep}) {
            double rad = a * M_PI / 180.0;
            auto to_int = [](double v) {
                return int(std::clamp(v, double(INT_MIN), double(INT_MAX)));
            };
            int ex = to_int(x + std::round(radius * std::cos(rad)));
            int ey = to_int(y - std::round(radius * std::sin(rad)));
            thick_line(screen, x, y, ex, ey, pen.width, pen.color);
        }
    }
}

color_t getpixel(int x, int y)
{
    if (!screen || x < 0 || y < 0 || x >= screen->w || y >= screen->h)
        return 0;
    return row(screen, y)[x] & 0xFFFFFF;
}

// Pictures.

IMAGE* newimage()
{
    return new IMAGE{new_surface(1, 1)};
}

namespace {

// A picture's surface shows the decoder's cached pixels in place, holding a
// share of them in its userdata: copying 64 MiB into fresh pages each tick
// would cost a 4096 x 4096 picture 0.1 s. Nothing draws into a picture.
using Shared = std::shared_ptr<const std::uint32_t[]>;

void free_picture(SDL_Surface* s)
{
    delete static_cast<Shared*>(s->userdata);
    SDL_FreeSurface(s);
}

}  // namespace

// Decoded by content whatever the name (see picture.h). On any failure the
// picture stays as it was.
int getimage(IMAGE* img, const char* file, int, int)
{
    if (!img || !file)
        return -1;
    Picture p;
    if (!read_picture(file, &p))
        return -1;
    SDL_Surface* pic = SDL_CreateRGBSurfaceWithFormatFrom(
        const_cast<std::uint32_t*>(p.pixels.get()), p.w, p.h, 32, p.w * 4, FORMAT);
    if (!pic)
        return -1;
    SDL_SetSurfaceBlendMode(pic, SDL_BLENDMODE_NONE);
    pic->userdata = new Shared(std::move(p.pixels));
    free_picture(img->pixels);
    img->pixels = pic;
    return 0;
}

// Clipped to the surface, copied row by row with memcpy:
// SDL_BlitSurface takes an MMX path for rows of a multiple of 8 bytes that
// costs about ten times a memcpy (4 us for a 40 x 40 picture), and the town
// alone is 81 of them in every frame.
void putimage(int x, int y, const IMAGE* img, int)
{
    if (!screen || !img)
        return;
    const SDL_Surface* pic = img->pixels;
    SDL_Rect vis;
    if (!clip_to(screen, x, y, pic->w, pic->h, &vis))
        return;
    const auto* src = static_cast<const std::uint8_t*>(pic->pixels) +
                      std::size_t(vis.y - y) * std::size_t(pic->pitch) + std::size_t(vis.x - x) * 4;
    auto* dst = static_cast<std::uint8_t*>(screen->pixels) +
                std::size_t(vis.y) * std::size_t(screen->pitch) + std::size_t(vis.x) * 4;
    for (int r = 0; r < vis.h; ++r)
        std::memcpy(dst + std::size_t(r) * std::size_t(screen->pitch),
                    src + std::size_t(r) * std::size_t(pic->pitch), std::size_t(vis.w) * 4);
}

void delimage(IMAGE* img)
{
    if (!img)
        return;
    free_picture(img->pixels);
    delete img;
}
