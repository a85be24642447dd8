// Drawing on the kit's own pixel buffer: fills, recolouring, pictures, thick
// lines, discs and pies, each within a clip rectangle, by hand.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

#include "kit/kit_internal.h"

namespace kit {

Rect clip_box(const Rect& clip, std::int64_t x, std::int64_t y, std::int64_t w, std::int64_t h)
{
    std::int64_t x0 = std::max<std::int64_t>(x, clip.x),
                 x1 = std::min<std::int64_t>(x + w, clip.right());
    std::int64_t y0 = std::max<std::int64_t>(y, clip.y),
                 y1 = std::min<std::int64_t>(y + h, clip.bottom());
    if (x0 >= x1 || y0 >= y1)
        return Rect{};
    return Rect{int(x0), int(y0), int(x1 - x0), int(y1 - y0)};
}

// Ordinary stores: the next reader of these pixels is our own drawing.
void fill(const Surface& s, const Rect& clip, std::int64_t x, std::int64_t y, std::int64_t w,
          std::int64_t h, color_t c)
{
    Rect r = clip_box(clip, x, y, w, h);
    std::uint32_t px = c & 0xFFFFFF;
    for (int row = r.y; row < r.bottom(); ++row)
        std::fill_n(s.row(row) + r.x, r.w, px);
}

void recolour(const Surface& s, const Rect& clip, color_t from, color_t to)
{
    from &= 0xFFFFFF;
    to &= 0xFFFFFF;
    for (int y = clip.y; y < clip.bottom(); ++y) {
        std::uint32_t* p = s.row(y);
        for (int x = clip.x; x < clip.right(); ++x)
            if ((p[x] & 0xFFFFFF) == from)
                p[x] = to;
    }
}

void blit(const Surface& s, const Rect& clip, int x, int y, const Picture& p)
{
    Rect vis = clip_box(clip, x, y, p.w, p.h);
    if (vis.empty() || !p.pixels)
        return;
    const std::uint32_t* src = p.pixels.get() + std::ptrdiff_t(vis.y - y) * p.w + (vis.x - x);
    for (int r = 0; r < vis.h; ++r)
        std::memcpy(s.row(vis.y + r) + vis.x, src + std::ptrdiff_t(r) * p.w,
                    std::size_t(vis.w) * 4);
}

namespace {

// Squared distance from (px, py) to the segment a-b, compared exactly in
// doubles for our coordinates.
struct Segment {
    double ax, ay, dx, dy, len2;
    Segment(int x1, int y1, int x2, int y2)
        : ax(x1), ay(y1), dx(double(x2) - x1), dy(double(y2) - y1), len2(dx * dx + dy * dy)
    {
    }

    // Is the pixel centre (px, py) within width / 2 of the segment?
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

double pen_width(float width)
{
    return std::max(1.0, double(width));
}

// The whole pixels from lo to hi (doubles), clamped to [from, to).
Rect span(double x0, double x1, double y0, double y1, const Rect& bounds)
{
    auto lo = [](double v, int min) { return int(std::max(double(min), std::floor(v))); };
    auto hi = [](double v, int max) { return int(std::min(double(max), std::ceil(v) + 1)); };
    int l = lo(x0, bounds.x), r = hi(x1, bounds.right());
    int t = lo(y0, bounds.y), b = hi(y1, bounds.bottom());
    if (l >= r || t >= b)
        return Rect{};
    return Rect{l, t, r - l, b - t};
}

}  // namespace

Rect line_box(const Rect& bounds, int x1, int y1, int x2, int y2, float width)
{
    double r = pen_width(width) / 2;
    return span(std::min(x1, x2) - r, std::max(x1, x2) + r, std::min(y1, y2) - r,
                std::max(y1, y2) + r, bounds);
}

Rect pie_box(const Rect& bounds, int x, int y, int radius, float width)
{
    // The ring reaches radius + half the pen; the radii stay inside it.
    double r = double(radius) + pen_width(width) / 2 + 1;
    return span(x - r, x + r, y - r, y + r, bounds);
}

// A thick line is every pixel whose centre lies within width / 2 of the
// segment between the two end pixels' centres: a line with round caps, the
// same on every slope. Widths below 1 draw as 1, so a line never has gaps.
namespace {

template <typename Each>
void for_line_runs(const Rect& clip, int x1, int y1, int x2, int y2, float width, Each each)
{
    if (clip.empty())
        return;
    double w = pen_width(width);
    double w2 = w * w;
    double r = w / 2;
    Segment seg(x1, y1, x2, y2);
    // Rows and columns are clamped to the clip in doubles first: the ends
    // may lie anywhere in the int range.
    double lo = std::min(y1, y2), hi = std::max(y1, y2);
    int top = int(std::max(double(clip.y), std::floor(lo - r)));
    int bottom = int(std::min(clip.bottom() - 1.0, std::ceil(hi + r)));
    int cl = clip.x, cr = clip.right() - 1;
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
        // convex: a start outside the clip needs the run to reach its edge.
        int left, right;
        if (xs < cl) {
            if (!seg.inside(cl, y, w2))
                continue;
            left = right = cl;
        } else if (xs > cr) {
            if (!seg.inside(cr, y, w2))
                continue;
            left = right = cr;
        } else {
            left = right = int(xs);
        }
        while (left > cl && seg.inside(left - 1, y, w2))
            --left;
        while (right < cr && seg.inside(right + 1, y, w2))
            ++right;
        each(Run{y, left, right + 1});
    }
}

}  // namespace

void thick_line(const Surface& s, const Rect& clip, int x1, int y1, int x2, int y2, float width,
                color_t c)
{
    std::uint32_t px = c & 0xFFFFFF;
    for_line_runs(clip, x1, y1, x2, y2, width, [&](const Run& run) {
        std::fill(s.row(run.y) + run.x0, s.row(run.y) + run.x1, px);
    });
}

void line_runs(const Rect& clip, int x1, int y1, int x2, int y2, float width, std::vector<Run>* out)
{
    for_line_runs(clip, x1, y1, x2, y2, width, [&](const Run& run) { out->push_back(run); });
}

// A pixel within half the pen of the line through both segments has its
// foot on that line within half the pen of it along the main axis. Short
// of both ends, the foot lies inside both segments, where inside() takes
// the middle branch, and the start's cap is the same for both (the dot
// product has one sign for both); a pixel further than half the pen from
// the line is outside both. The middle branch compares 4 cross^2 with
// width^2 len2, which for the longer segment are the shorter one's times
// the same square: the same answer whenever every product is exact, as it
// is for ends within LIMIT and a pen within LIMIT whose square times each
// segment's squared length loses nothing.
bool lines_share_ray(int x1, int y1, int xa, int ya, int xb, int yb, float width)
{
    // The ends lie within 2 LIMIT of the start on each axis and the pixels
    // tested within 3 LIMIT: 4 cross^2 <= 4 (2 * 3 LIMIT * 2 LIMIT)^2 < 2^53.
    constexpr int LIMIT = 1024;
    for (int v : {x1, y1, xa, ya, xb, yb})
        if (v < -LIMIT || v > LIMIT)
            return false;
    if (pen_width(width) > LIMIT)
        return false;
    std::int64_t ax = std::int64_t(xa) - x1, ay = std::int64_t(ya) - y1;
    std::int64_t bx = std::int64_t(xb) - x1, by = std::int64_t(yb) - y1;
    if (ax * by != ay * bx || ax * bx + ay * by <= 0)
        return false;  // not one ray
    double w = pen_width(width), w2 = w * w;
    for (double len2 : {double(ax * ax + ay * ay), double(bx * bx + by * by)}) {
        double p = w2 * len2;
        if (std::fma(w2, len2, -p) != 0)
            return false;
    }
    return true;
}

bool line_short_of_ends(int x1, int y1, int x2, int y2, float width, int from, int to)
{
    double r = pen_width(width) / 2;
    bool steep = std::abs(std::int64_t(y2) - y1) >= std::abs(std::int64_t(x2) - x1);
    int start = steep ? y1 : x1, end = steep ? y2 : x2;
    return end > start ? to - 1 + r < end : end < start && from - r > end;
}

void fill_runs(const Surface& s, const Rect& clip, const Run* runs, std::size_t count, color_t c)
{
    std::uint32_t px = c & 0xFFFFFF;
    for (const Run& run : std::span(runs, count)) {
        if (run.y < clip.y || run.y >= clip.bottom())
            continue;
        int x0 = std::max(run.x0, clip.x), x1 = std::min(run.x1, clip.right());
        if (x0 < x1)
            std::fill(s.row(run.y) + x0, s.row(run.y) + x1, px);
    }
}

// A disc is every pixel whose centre lies within radius of (cx, cy).
void disc(const Surface& s, const Rect& clip, int cx, int cy, float radius, color_t c)
{
    double r2 = double(radius) * radius;
    int ri = int(std::floor(radius));
    std::uint32_t px = c & 0xFFFFFF;
    for (int dy = -ri; dy <= ri; ++dy) {
        std::int64_t y = std::int64_t(cy) + dy;  // the centre may lie anywhere
        if (y < clip.y || y >= clip.bottom())
            continue;
        int half = int(std::floor(std::sqrt(std::max(0.0, r2 - double(dy) * dy))));
        while (double(half + 1) * (half + 1) + double(dy) * dy <= r2)
            ++half;
        while (half >= 0 && double(half) * half + double(dy) * dy > r2)
            --half;
        if (half < 0)
            continue;
        std::int64_t left = std::max(std::int64_t(cx) - half, std::int64_t(clip.x));
        std::int64_t right = std::min(std::int64_t(cx) + half, clip.right() - std::int64_t(1));
        std::uint32_t* p = s.row(int(y));
        for (std::int64_t x = left; x <= right; ++x)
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

void sector_pixels(const Surface& s, const Rect& clip, int cx, int cy, double rin, double rout,
                   bool full, double start, double sweep, color_t c)
{
    double in2 = rin > 0 ? rin * rin : -1.0, out2 = rout * rout;
    // Only the part of the square around the centre that lies in the clip
    // is visited, wherever the centre is and however large the radius.
    std::int64_t ro = std::llround(std::ceil(rout));
    std::int64_t dy0 = std::max(-ro, std::int64_t(clip.y) - cy);
    std::int64_t dy1 = std::min(ro, clip.bottom() - std::int64_t(1) - cy);
    std::int64_t dx0 = std::max(-ro, std::int64_t(clip.x) - cx);
    std::int64_t dx1 = std::min(ro, clip.right() - std::int64_t(1) - cx);
    std::uint32_t px = c & 0xFFFFFF;
    for (std::int64_t dy = dy0; dy <= dy1; ++dy) {
        std::uint32_t* p = s.row(int(cy + dy));
        for (std::int64_t dx = dx0; dx <= dx1; ++dx) {
            std::int64_t x = cx + dx;
            double d2 = double(dx) * double(dx) + double(dy) * double(dy);
            if (d2 > out2 || d2 < in2)
                continue;
            if (full || (dx == 0 && dy == 0) || in_sweep(double(dx), double(dy), start, sweep))
                p[x] = px;
        }
    }
}

}  // namespace

// A pie between two angles (degrees, counter-clockwise from 3 o'clock) filled
// with the inside colour and outlined with the pen: the arc as a ring of the
// pen's width centred on the radius, and for a part circle the two radii as
// thick lines. A sweep of 360 degrees or more is the full disc; a sweep of 0
// draws nothing.
void pie(const Surface& s, const Rect& clip, int x, int y, int start_angle, int end_angle,
         int radius, float width, color_t outline, color_t inside)
{
    if (radius < 0 || clip.empty())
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
    double half = pen_width(width) / 2;
    sector_pixels(s, clip, x, y, 0, radius, full, start, sweep, inside);
    sector_pixels(s, clip, x, y, radius - half, radius + half, full, start, sweep, outline);
    if (!full) {
        for (double a : {start, start + sweep}) {
            double rad = a * M_PI / 180.0;
            auto to_int = [](double v) {
                return int(std::clamp(v, double(INT_MIN), double(INT_MAX)));
            };
            int ex = to_int(x + std::round(radius * std::cos(rad)));
            int ey = to_int(y - std::round(radius * std::sin(rad)));
            thick_line(s, clip, x, y, ex, ey, width, outline);
        }
    }
}

}  // namespace kit
