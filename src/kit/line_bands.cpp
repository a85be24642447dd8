// The bands of a line and the memo of the last lines drawn. A line is kept
// in bands across its main axis at fixed edges, so that a long diagonal
// changes only the boxes along it and a line whose end moves changes only the
// bands near that end; a line drawn again from the same start along the same
// ray takes the bands that cannot have changed from the memo instead of
// working their pixels out again.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include "kit/kit_internal.h"

namespace kit {

namespace {

// A band is this long along the line's main axis.
constexpr int BAND = 48;

// A line recorded lately, with the runs of each of its bands, so that a
// line from the same start along the same ray (a drag whose end moves along
// the line, or stays) takes the bands that cannot have changed from here
// instead of working their pixels out again.
struct LineMemo : LineBands {
    bool valid = false;
    Rect within{};  // the surface it was recorded on
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    float width = 0;

    bool same_line(const Rect& on, int ax, int ay, int bx, int by, float pen) const
    {
        return valid && within == on && x1 == ax && y1 == ay && x2 == bx && y2 == by &&
               width == pen;
    }
    bool same_ray(const Rect& on, int ax, int ay, int bx, int by, float pen) const
    {
        return valid && within == on && x1 == ax && y1 == ay && width == pen &&
               lines_share_ray(ax, ay, x2, y2, bx, by, pen);
    }
};
// The lines of the last frames, a frame's worth where a few lines are
// drawn (the drag line, a test scene), and the next one to give way.
constexpr std::size_t MEMOS = 16;
LineMemo* memos = new LineMemo[MEMOS];
std::size_t memo_next = 0;

}  // namespace

const LineBands& line_bands(const Rect& bounds, int x1, int y1, int x2, int y2, float width)
{
    static const LineBands& none = *new LineBands;
    Rect whole = line_box(bounds, x1, y1, x2, y2, width);
    if (whole.empty())
        return none;
    // Bands across the main axis at fixed edges, so that a line whose end
    // moves changes only the bands near that end. The pixels of a band lie
    // within half the pen of the part of the segment that lies across the
    // band widened by half the pen: that part's box, widened by the pen,
    // bounds the band's rows or columns across.
    double r = std::max(1.0, double(width)) / 2;
    double dx = double(x2) - x1, dy = double(y2) - y1;
    bool steep = std::abs(dy) >= std::abs(dx);
    int m0 = steep ? whole.y : whole.x, m1 = steep ? whole.bottom() : whole.right();
    int olo = steep ? whole.x : whole.y, ohi = steep ? whole.right() : whole.bottom();
    // The other coordinate of the segment where the main one is t.
    auto across = [&](double t) {
        double main = steep ? dy : dx;
        double k = main == 0 ? 0 : std::clamp((t - (steep ? y1 : x1)) / main, 0.0, 1.0);
        return steep ? x1 + k * dx : y1 + k * dy;
    };
    static std::vector<Run>& band = *new std::vector<Run>;  // one band's runs, reused
    static LineMemo& next = *new LineMemo;
    // The same line, else one along the same ray, whose place the line
    // takes; else the place next in turn.
    std::size_t found = MEMOS;
    bool same_line = false, same_ray = false;
    for (std::size_t i = 0; i < MEMOS && !same_line; ++i) {
        if (memos[i].same_line(bounds, x1, y1, x2, y2, width)) {
            found = i;
            same_line = true;
        } else if (!same_ray && memos[i].same_ray(bounds, x1, y1, x2, y2, width)) {
            found = i;
            same_ray = true;
        }
    }
    if (found == MEMOS) {
        found = memo_next;
        memo_next = (memo_next + 1) % MEMOS;
    }
    LineMemo& memo = memos[found];
    const LineMemo& m = memo;
    auto old = m.bands.begin();
    next.bands.clear();
    next.runs.clear();
    for (int from = m0; from < m1;) {
        int to = std::min(m1, (from / BAND + 1) * BAND);
        band.clear();
        while (old != m.bands.end() && old->from < from)
            ++old;
        if ((same_line || (same_ray && line_short_of_ends(x1, y1, x2, y2, width, from, to) &&
                           line_short_of_ends(x1, y1, m.x2, m.y2, width, from, to))) &&
            old != m.bands.end() && old->from == from && old->to == to) {
            const Run* runs = m.runs.data() + old->at;
            band.assign(runs, runs + old->count);
        } else {
            double o0 = across(from - r), o1 = across(to - 1 + r);
            int lo = int(std::max(double(olo), std::floor(std::min(o0, o1) - r)));
            int hi = int(std::min(double(ohi), std::ceil(std::max(o0, o1) + r) + 1));
            Rect clip =
                steep ? Rect{lo, from, hi - lo, to - from} : Rect{from, lo, to - from, hi - lo};
            line_runs(clip, x1, y1, x2, y2, width, &band);
        }
        next.bands.push_back(
            LineBands::Band{from, to, std::uint32_t(next.runs.size()), std::uint32_t(band.size())});
        next.runs.insert(next.runs.end(), band.begin(), band.end());
        from = to;
    }
    std::swap(memo, next);
    memo.valid = true;
    memo.within = bounds;
    memo.x1 = x1;
    memo.y1 = y1;
    memo.x2 = x2;
    memo.y2 = y2;
    memo.width = width;
    return memo;
}

}  // namespace kit
