// Retained frames: each frame is a list of the drawing operations since the
// last clear, with the box each may change. At a frame's end the list is
// compared with the one on the window, entry by entry, and only the boxes
// where they differ are drawn again, straight into the window's pixels, and
// put on the window. Every operation changes each pixel by what that pixel
// held before and its own parameters only, so drawing the list clipped to a
// box gives exactly that box of the list drawn whole.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "kit/clock.h"
#include "kit/kit_internal.h"

namespace kit {

Pen pen;

namespace {

// An entry of a list: plain values only, so that a frame's hundred entries
// are built, compared and cleared without a reference count or an
// allocation each. What varies in size (a picture's pixels, a text, a line's
// runs) lies in its list's pools, and the entry names where.
struct Op {
    enum Kind : std::uint8_t { fill, picture, line, disc, pie, recolour, text } kind = fill;
    bool opaque = false;  // text
    Rect box{};           // the pixels it may change, on the surface, never empty
    int x = 0, y = 0;     // picture, text: the top-left; line: the start; disc, pie: the centre
    int x2 = 0, y2 = 0;   // line: the end
    int w = 0, h = 0;     // text: the box it is laid out in
    int start = 0, end = 0, radius = 0;  // pie: the angles in degrees, the radius
    int face = 0;                        // text
    float width = 0;                     // line, pie: the pen; disc: the radius
    color_t c1 = 0, c2 = 0;  // the colour; pie: inside; text: background; recolour: from, to
    // picture: its index in the list's pictures; text: where its bytes start
    // in the list's text; line: its first run in the list's runs (its pixels
    // inside box, which is one band of it).
    std::uint32_t at = 0;
    std::uint32_t count = 0;  // text: its bytes; line: its runs
};

struct List {
    long long id = 0;  // a new one at every clear
    color_t base = 0;  // what the surface is filled with before the first entry
    std::vector<Op> ops;
    // The pools: every picture the list draws (which keeps its pixels while
    // the list lives, whatever the caller deletes), the texts back to back,
    // the lines' runs.
    std::vector<Picture> pictures;
    std::string text;
    std::vector<Run> runs;

    void clear(long long new_id, color_t new_base)
    {
        id = new_id;
        base = new_base;
        ops.clear();
        pictures.clear();
        text.clear();
        runs.clear();
    }
    const Picture& picture_of(const Op& op) const
    {
        return pictures[op.at];
    }
    // Each text is kept with its terminating zero, for the text engine.
    const char* text_of(const Op& op) const
    {
        return text.data() + op.at;
    }
    const Run* runs_of(const Op& op) const
    {
        return runs.data() + op.at;
    }
};

// Whether entry a of list la draws what entry b of lb draws.
bool same(const Op& a, const List& la, const Op& b, const List& lb)
{
    if (a.kind != b.kind || a.box.x != b.box.x || a.box.y != b.box.y || a.box.w != b.box.w ||
        a.box.h != b.box.h || a.c1 != b.c1)
        return false;
    // A band of a line is what it covers: the same pixels in the same
    // colour, wherever the rest of the line goes.
    if (a.kind == Op::line)
        return a.count == b.count &&
               std::equal(la.runs_of(a), la.runs_of(a) + a.count, lb.runs_of(b));
    if (a.x != b.x || a.y != b.y || a.w != b.w || a.h != b.h || a.start != b.start ||
        a.end != b.end || a.radius != b.radius || a.face != b.face || a.width != b.width ||
        a.c2 != b.c2 || a.opaque != b.opaque)
        return false;
    if (a.kind == Op::picture) {
        const Picture &pa = la.picture_of(a), &pb = lb.picture_of(b);
        return pa.pixels == pb.pixels || (pa.w == pb.w && pa.h == pb.h && pa.hash == pb.hash);
    }
    return a.kind != Op::text ||
           (a.count == b.count &&
            std::equal(la.text_of(a), la.text_of(a) + a.count, lb.text_of(b)));
}

// Draws the part of entry op of list l inside clip (which lies in its box).
void draw_op(const Op& op, const List& l, const Surface& s, const Rect& clip)
{
    switch (op.kind) {
        case Op::fill:
            kit::fill(s, clip, op.box.x, op.box.y, op.box.w, op.box.h, op.c1);
            break;
        case Op::picture:
            blit(s, clip, op.x, op.y, l.picture_of(op));
            break;
        case Op::line:
            fill_runs(s, clip, l.runs_of(op), op.count, op.c1);
            break;
        case Op::disc:
            kit::disc(s, clip, op.x, op.y, op.width, op.c1);
            break;
        case Op::pie:
            kit::pie(s, clip, op.x, op.y, op.start, op.end, op.radius, op.width, op.c1, op.c2);
            break;
        case Op::recolour:
            kit::recolour(s, clip, op.c1, op.c2);
            break;
        case Op::text:
            draw_text(s, clip, op.face, op.x, op.y, op.w, op.h, l.text_of(op), op.c1, op.opaque,
                      op.c2);
            break;
    }
}

// The entry drawn whole, unclipped by its box: a band of a line draws the
// whole line again, which changes nothing.
void draw_op_whole(const Op& op, const List& l, const Surface& s)
{
    if (op.kind == Op::line)
        thick_line(s, s.bounds(), op.x, op.y, op.x2, op.y2, op.width, op.c1);
    else
        draw_op(op, l, s, s.bounds());
}

// Past this many entries a frame is drawn whole rather than compared.
constexpr std::size_t MAX_OPS = 4096;
// The damage is kept as at most this many rectangles.
constexpr std::size_t MAX_RECTS = 16;

Rect bounds;  // the surface: 0, 0, width, height
// The lists: the frame being drawn, the newest frame presented while it
// waits for its put (a faster pace than the display's), and the frame on
// the window.
List current, ready, shown;
bool continues = false;  // nothing drawn since the last present: current is not in use
bool waiting = false;    // ready holds a frame presented but not put
long long next_id = 1;
bool window_known = false;  // shown is what the window's pixels hold

// The frame on the window, in pixels of the kit's own: each put draws the
// rectangles where the new frame differs from it and hands them over.
std::vector<std::uint32_t> screen_pixels;
Surface screen;
PutRate put_rate;  // one put per display interval

// The drawing surface for getpixel, brought up to date only when read.
std::vector<std::uint32_t> drawn_pixels;
Surface drawn_surface;
long long drawn_id = 0;
std::size_t drawn_count = 0;

std::vector<std::uint32_t> check_pixels;
long long seq = 0;

// A sign over the frame: shown is the frame with it, under the frame alone.
void (*sign)() = nullptr;
List under;

// The newest frame presented.
const List& newest()
{
    return waiting ? ready : shown;
}

List& list()
{
    if (continues) {
        current = newest();  // more drawing on the frame presented last
        continues = false;
    }
    return current;
}

// A list that grows past MAX_OPS without a clear (a program that never
// clears) is baked: what it has drawn becomes one picture, the first entry of
// a new list, so that its memory stays bounded.
void bake(List& l)
{
    const Surface& d = drawn();
    // Not make_shared of an array: the browser build's library lacks it.
    std::shared_ptr<std::uint32_t[]> pixels(new std::uint32_t[std::size_t(d.w) * std::size_t(d.h)]);
    std::copy(d.pixels, d.pixels + std::size_t(d.w) * std::size_t(d.h), pixels.get());
    static std::uint64_t bakes = 0;
    Picture snapshot{d.w, d.h, 0xBA4EDBA4ED000000u + ++bakes, std::move(pixels)};
    l.clear(next_id++, l.base);
    l.pictures.push_back(std::move(snapshot));
    l.ops.push_back(Op{.kind = Op::picture, .box = bounds});
}

// The list that an entry goes into, or nullptr when it draws nothing.
List* adding(const Rect& box)
{
    if (!opened || box.empty())
        return nullptr;
    List& l = list();
    if (l.ops.size() >= MAX_OPS)
        bake(l);
    return &l;
}

void add(const Op& op)
{
    if (List* l = adding(op.box))
        l->ops.push_back(op);
}

void draw_list(const List& l, const Surface& s, const Rect& r)
{
    kit::fill(s, r, r.x, r.y, r.w, r.h, l.base);
    for (const Op& op : l.ops) {
        Rect part = intersect(op.box, r);
        if (!part.empty())
            draw_op(op, l, s, part);
    }
}

// The list drawn whole, every operation unclipped by its box: what the
// retained frames must come to. A line recorded in bands is drawn whole once
// for each band, which changes nothing.
void draw_whole(const List& l, const Surface& s)
{
    kit::fill(s, bounds, 0, 0, bounds.w, bounds.h, l.base);
    for (const Op& op : l.ops)
        draw_op_whole(op, l, s);
}

std::int64_t area(const Rect& r)
{
    return std::int64_t(r.w) * r.h;
}

// Adds r to the damage, merging two rectangles where their hull costs little
// more than the pixels they cover (a rectangle put costs a request of its
// own). Overlapping ones may stay apart: the boxes along a long line overlap
// their neighbours a little, and their hull would be the line's whole box.
void damage(std::vector<Rect>& rects, Rect r)
{
    constexpr std::int64_t SLACK = 2048;  // pixels worth one more rectangle
    for (std::size_t i = 0; i < rects.size();) {
        Rect h = hull(rects[i], r);
        std::int64_t covered = area(rects[i]) + area(r) - area(intersect(rects[i], r));
        if (area(h) <= covered + SLACK) {
            r = h;
            rects.erase(rects.begin() + std::ptrdiff_t(i));
            i = 0;
        } else {
            ++i;
        }
    }
    if (rects.size() < MAX_RECTS) {
        rects.push_back(r);
        return;
    }
    // Full: grow the rectangle that grows least.
    std::size_t best = 0;
    std::int64_t growth = -1;
    for (std::size_t i = 0; i < rects.size(); ++i) {
        std::int64_t g = area(hull(rects[i], r)) - area(rects[i]);
        if (growth < 0 || g < growth) {
            growth = g;
            best = i;
        }
    }
    Rect merged = hull(rects[best], r);
    rects.erase(rects.begin() + std::ptrdiff_t(best));
    damage(rects, merged);
}

// Where the list differs from was (the one on the window, or the one
// waiting for its put). The entries are paired in order from the start and,
// where one list is longer, from the end as well: an entry put in or left
// out (a line's band more or less, a marker) then costs its own box, not
// those of every entry after it (the riders, the panel's text). A pixel
// outside every box damaged here meets the same entries in the same order
// in both lists, so it is the same.
std::vector<Rect> differences(const List& now, const List& was)
{
    std::vector<Rect> rects;
    if (!window_known || now.base != was.base) {
        rects.push_back(bounds);
        return rects;
    }
    const std::vector<Op>&a = now.ops, &b = was.ops;
    std::size_t shorter = std::min(a.size(), b.size());
    std::size_t head = 0, tail = 0;  // entries equal at the start, and at the end
    if (a.size() != b.size()) {
        while (head < shorter && same(a[head], now, b[head], was))
            ++head;
        while (tail < shorter - head &&
               same(a[a.size() - 1 - tail], now, b[b.size() - 1 - tail], was))
            ++tail;
    }
    // The rest: paired from the start, and the longer list's extra entries
    // just before the tail.
    for (std::size_t i = head; i < shorter - tail; ++i) {
        if (!same(a[i], now, b[i], was)) {
            damage(rects, b[i].box);
            damage(rects, a[i].box);
        }
    }
    for (std::size_t i = shorter - tail; i < a.size() - tail; ++i)
        damage(rects, a[i].box);
    for (std::size_t i = shorter - tail; i < b.size() - tail; ++i)
        damage(rects, b[i].box);
    return rects;
}

// The test aids' view of a frame about to be put.
void watch_put(const List& l, long long n, const std::vector<Rect>& rects)
{
    if (watch->check) {
        check_pixels.resize(std::size_t(bounds.w) * std::size_t(bounds.h));
        Surface ref{check_pixels.data(), bounds.w, bounds.h, bounds.w};
        draw_whole(l, ref);
        watch->check(n, screen, ref, rects);
    }
    if (watch->shown)
        watch->shown(n, platform::now_ns(), rects);
}

// Puts l, which becomes the list on the window.
void put(List& l, long long n)
{
    sign = nullptr;  // a frame put covers any sign (overlay sets it again after)
    std::vector<Rect> rects = differences(l, shown);
    for (const Rect& r : rects)
        draw_list(l, screen, r);
    if (watch)
        watch_put(l, n, rects);
    if (!rects.empty() || !window_known)
        window_known = platform::put(screen, rects.data(), int(rects.size()));
    put_rate.put(platform::now_ns());
    std::swap(shown, l);
}

}  // namespace

Watch* watch = nullptr;

void frames_open(int width, int height)
{
    bounds = Rect{0, 0, width, height};
    // Zeros by value-initialisation: one fill of the memory, not a loop.
    screen_pixels = std::vector<std::uint32_t>(std::size_t(width) * std::size_t(height));
    screen = Surface{screen_pixels.data(), width, height, width};
    // Made when first asked for (few programs read their pixels back): each
    // buffer's first touch costs its pages.
    drawn_pixels.clear();
    drawn_surface = Surface{};
    current.clear(next_id++, 0);
    drawn_id = current.id;
    drawn_count = 0;
}

const Surface& drawn()
{
    const List& l = continues ? newest() : current;
    bool made = drawn_pixels.empty();
    if (made) {
        drawn_pixels = std::vector<std::uint32_t>(std::size_t(bounds.w) * std::size_t(bounds.h));
        drawn_surface = Surface{drawn_pixels.data(), bounds.w, bounds.h, bounds.w};
    }
    if (made || drawn_id != l.id || drawn_count > l.ops.size()) {
        kit::fill(drawn_surface, bounds, 0, 0, bounds.w, bounds.h, l.base);
        drawn_id = l.id;
        drawn_count = 0;
    }
    for (; drawn_count < l.ops.size(); ++drawn_count)
        draw_op(l.ops[drawn_count], l, drawn_surface, l.ops[drawn_count].box);
    return drawn_surface;
}

void op_clear(color_t c)
{
    if (!opened)
        return;
    continues = false;
    current.clear(next_id++, c & 0xFFFFFF);
}

void op_fill(int x, int y, int w, int h, color_t c)
{
    add(Op{.kind = Op::fill, .box = clip_box(bounds, x, y, w, h), .c1 = c & 0xFFFFFF});
}

void op_line(int x1, int y1, int x2, int y2, float width, color_t c)
{
    const LineBands& bands = line_bands(bounds, x1, y1, x2, y2, width);
    Op op{
        .kind = Op::line, .x = x1, .y = y1, .x2 = x2, .y2 = y2, .width = width, .c1 = c & 0xFFFFFF};
    for (const LineBands::Band& b : bands.bands) {
        if (b.count == 0)
            continue;
        const Run* band = bands.runs.data() + b.at;
        int left = band[0].x0, right = band[0].x1;
        for (const Run& run : std::span(band, b.count)) {
            left = std::min(left, run.x0);
            right = std::max(right, run.x1);
        }
        Op part = op;
        part.box = Rect{left, band[0].y, right - left, band[b.count - 1].y + 1 - band[0].y};
        List* l = adding(part.box);
        if (!l)
            continue;
        part.at = std::uint32_t(l->runs.size());
        part.count = b.count;
        l->runs.insert(l->runs.end(), band, band + b.count);
        l->ops.push_back(part);
    }
}

void op_disc(int cx, int cy, float radius, color_t c)
{
    std::int64_t r = std::int64_t(std::ceil(radius)) + 1;
    add(Op{.kind = Op::disc,
           .box = clip_box(bounds, cx - r, cy - r, 2 * r + 1, 2 * r + 1),
           .x = cx,
           .y = cy,
           .width = radius,
           .c1 = c & 0xFFFFFF});
}

void op_text(int face, int x, int y, int w, int h, const char* utf8, color_t c, bool opaque,
             color_t bk)
{
    if (!utf8 || w <= 0 || h <= 0 || face < 0)
        return;
    Op op{.kind = Op::text,
          .opaque = opaque,
          .box = clip_box(bounds, x, y, w, h),
          .x = x,
          .y = y,
          .w = w,
          .h = h,
          .face = face,
          .c1 = c & 0xFFFFFF,
          .c2 = opaque ? bk & 0xFFFFFF : 0};
    List* l = adding(op.box);
    if (!l)
        return;
    std::size_t n = std::strlen(utf8);
    op.at = std::uint32_t(l->text.size());
    op.count = std::uint32_t(n);
    l->text.append(utf8, n + 1);  // with its zero
    l->ops.push_back(op);
}

std::int64_t program_slot_ns = 0;

std::int64_t display_interval()
{
    std::int64_t i = platform::display_interval_ns();
    return i > 0 ? i : program_slot_ns;
}

long long present(std::int64_t slot)
{
    if (!opened)
        return 0;
    long long n = ++seq;
    if (!continues) {
        // A frame due sooner than the display shows one waits in ready,
        // in place of any frame waiting there, until a put is due.
        std::int64_t interval =
            watch && watch->interval_ns >= 0 ? watch->interval_ns : display_interval();
        continues = true;
        if (!put_rate.due(slot, interval, platform::now_ns())) {
            std::swap(ready, current);
            waiting = true;
            return n;
        }
        waiting = false;
        put(current, n);
        return n;
    }
    // Nothing drawn since the last present: the same frame again, put now
    // if it waits, or again if the window lost it.
    if (waiting)
        show_waiting();
    else if (!window_known)
        put(shown, n);
    return n;
}

bool frame_unchanged()
{
    if (!opened || !window_known || sign)
        return false;
    return continues || differences(current, newest()).empty();
}

void show_waiting()
{
    if (!waiting)
        return;
    waiting = false;
    put(ready, seq);
}

void overlay(void (*draw)())
{
    if (!opened || draw == sign)
        return;
    show_waiting();  // the sign goes over the newest frame
    if (!sign)
        under = shown;
    List base = under;  // the frame on the window, without any sign
    // The frame being drawn, and the pens and font it is drawn with, wait
    // aside; the program goes on with them as if nothing had been shown.
    bool was_continuing = continues;
    List aside = std::move(current);
    Pen pens = pen;
    int face = current_face;
    current = base;
    current.id = next_id++;
    continues = false;
    if (draw)
        draw();
    pen = pens;
    current_face = face;
    put(current, ++seq);
    sign = draw;
    // More drawing goes on the frame without the sign, or on the one that
    // was being drawn; either differs from the window now.
    current = was_continuing ? std::move(base) : std::move(aside);
    continues = false;
}

void (*overlay_shown())()
{
    return sign;
}

}  // namespace kit

using namespace kit;

void kit_flush()
{
    if (!opened)
        return;
    show_waiting();
    platform::flush();
}

void kit_show_sign(void (*draw)())
{
    if (platform::SHOWS_SIGNS)  // else the page shows its own
        overlay(draw);
}

void setbkcolor(color_t c)
{
    c &= 0xFFFFFF;
    color_t old = pen.bk;
    pen.bk = c;
    if (!opened || old == c)
        return;
    add(Op{.kind = Op::recolour, .box = bounds, .c1 = old, .c2 = c});
}

void cleardevice()
{
    op_clear(pen.bk);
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
    op_line(x1, y1, x2, y2, pen.width, pen.color);
}

void pieslice(int x, int y, int start_angle, int end_angle, int radius)
{
    if (radius < 0)
        return;
    add(Op{.kind = Op::pie,
           .box = pie_box(bounds, x, y, radius, pen.width),
           .x = x,
           .y = y,
           .start = start_angle,
           .end = end_angle,
           .radius = radius,
           .width = pen.width,
           .c1 = pen.color,
           .c2 = pen.fill});
}

void bar(int left, int top, int right, int bottom)
{
    // Kept to the surface first: the box may span more than the int range.
    Rect r = clip_box(bounds, left, top, std::int64_t(right) - left, std::int64_t(bottom) - top);
    if (!r.empty())
        op_fill(r.x, r.y, r.w, r.h, pen.fill);
}

void fillcircle(int x, int y, int radius)
{
    op_disc(x, y, float(radius), pen.fill);
}

color_t getpixel(int x, int y)
{
    if (!opened || x < 0 || y < 0 || x >= bounds.w || y >= bounds.h)
        return 0;
    return drawn().row(y)[x] & 0xFFFFFF;
}

// Pictures: decoded by the kit's own code; a frame keeps the pixels it
// draws, whatever the caller deletes meanwhile.

namespace {

Picture black_pixel()
{
    static const Picture one = [] {
        Picture p;
        p.w = p.h = 1;
        p.hash = 0x9E3779B97F4A7C15u;  // of no decoded picture in practice
        p.pixels = std::shared_ptr<const std::uint32_t[]>(new std::uint32_t[1]{0});
        return p;
    }();
    return one;
}

}  // namespace

IMAGE* newimage()
{
    return new IMAGE{black_pixel()};
}

// On any failure the picture stays as it was.
int getimage(IMAGE* img, const char* file, int, int)
{
    if (!img || !file)
        return -1;
    Picture p;
    if (!read_picture(file, &p))
        return -1;
    img->picture = std::move(p);
    return 0;
}

void putimage(int x, int y, const IMAGE* img, int)
{
    if (!img)
        return;
    const Picture& p = img->picture;
    Rect box = clip_box(bounds, x, y, p.w, p.h);
    List* l = adding(box);
    if (!l)
        return;
    // A picture drawn again and again (the town's houses) is kept once.
    if (l->pictures.empty() || l->pictures.back().pixels != p.pixels)
        l->pictures.push_back(p);
    // Filled in place: an entry built aside and copied in is read back
    // wider than it was written, which stalls the copy (eighty-one of
    // these a frame).
    Op& op = l->ops.emplace_back();
    op.kind = Op::picture;
    op.box = box;
    op.x = x;
    op.y = y;
    op.at = std::uint32_t(l->pictures.size() - 1);
}

void kit_putimages(const IMAGE* img, const int* xy, int n)
{
    if (!img || !opened || n <= 0)
        return;
    // The entries of the last call, with the picture and places they came
    // from; the picture kept here keeps its pixels, so a picture loaded
    // anew never passes for this one.
    static Picture& recorded_picture = *new Picture;
    static std::vector<int>& recorded_places = *new std::vector<int>;
    static std::vector<Op>& recorded = *new std::vector<Op>;
    static Rect recorded_bounds{};
    const Picture& p = img->picture;
    std::size_t places = 2 * std::size_t(n);
    List& l = list();
    bool again = recorded_picture.pixels == p.pixels && recorded_bounds == bounds &&
                 recorded_places.size() == places &&
                 std::equal(xy, xy + places, recorded_places.begin());
    // Short of MAX_OPS after them, no entry of these bakes the list.
    if (again && l.ops.size() + recorded.size() < MAX_OPS) {
        if (l.pictures.empty() || l.pictures.back().pixels != p.pixels)
            l.pictures.push_back(p);
        std::size_t from = l.ops.size();
        l.ops.insert(l.ops.end(), recorded.begin(), recorded.end());
        for (std::size_t i = from; i < l.ops.size(); ++i)
            l.ops[i].at = std::uint32_t(l.pictures.size() - 1);
        return;
    }
    std::size_t from = l.ops.size();
    for (std::size_t i = 0; i < places; i += 2)
        putimage(xy[i], xy[i + 1], img, SRCCOPY);
    if (from + std::size_t(n) < MAX_OPS) {
        recorded.assign(l.ops.begin() + std::ptrdiff_t(from), l.ops.end());
        recorded_picture = p;
        recorded_bounds = bounds;
        recorded_places.assign(xy, xy + places);
    }
}

void delimage(IMAGE* img)
{
    delete img;
}
