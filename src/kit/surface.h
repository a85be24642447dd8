// The kit's own pixel buffer and rectangles: what the drawing code works on
// and what the platform seam hands over. No platform header here.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kit {

// A rectangle of pixels: columns x .. x + w - 1, rows y .. y + h - 1.
struct Rect {
    int x = 0, y = 0, w = 0, h = 0;

    bool operator==(const Rect&) const = default;
    bool empty() const
    {
        return w <= 0 || h <= 0;
    }
    int right() const
    {
        return x + w;
    }
    int bottom() const
    {
        return y + h;
    }
};

// The part of a and b that lies in both; empty when they do not meet.
inline Rect intersect(const Rect& a, const Rect& b)
{
    int x0 = a.x > b.x ? a.x : b.x, y0 = a.y > b.y ? a.y : b.y;
    int x1 = a.right() < b.right() ? a.right() : b.right();
    int y1 = a.bottom() < b.bottom() ? a.bottom() : b.bottom();
    if (x0 >= x1 || y0 >= y1)
        return Rect{};
    return Rect{x0, y0, x1 - x0, y1 - y0};
}

// The smallest rectangle that holds both a and b.
inline Rect hull(const Rect& a, const Rect& b)
{
    int x0 = a.x < b.x ? a.x : b.x, y0 = a.y < b.y ? a.y : b.y;
    int x1 = a.right() > b.right() ? a.right() : b.right();
    int y1 = a.bottom() > b.bottom() ? a.bottom() : b.bottom();
    return Rect{x0, y0, x1 - x0, y1 - y0};
}

// XRGB8888 pixels (0x00RRGGBB in a 32-bit word), row by row; pitch counts
// pixels from the start of one row to the start of the next.
struct Surface {
    std::uint32_t* pixels = nullptr;
    int w = 0, h = 0;
    int pitch = 0;

    std::uint32_t* row(int y) const
    {
        return pixels + static_cast<std::ptrdiff_t>(y) * pitch;
    }
    Rect bounds() const
    {
        return Rect{0, 0, w, h};
    }
};

}  // namespace kit
