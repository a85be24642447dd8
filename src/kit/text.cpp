// Text: glyphs rasterised by the platform once and kept, laid out and
// wrapped here, then blended onto the surface in the pen's colour.
#include <algorithm>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "kit/kit_internal.h"

namespace kit {

int current_face = -1;

namespace {

struct Face {
    std::string family;
    int cell = 0;
    int handle = -1;  // the platform's
    FaceMetrics metrics;
    std::unordered_map<std::uint32_t, Glyph> glyphs;
};

// Faces live as long as the process.
std::vector<Face>& faces = *new std::vector<Face>;

// Glyphs of unusual text are dropped all at once past this many per face,
// so the cache stays small whatever is drawn; the platform draws a glyph the
// same way every time, so nothing on the window changes for it.
constexpr std::size_t MAX_GLYPHS = 8192;

const Glyph* glyph(Face& face, std::uint32_t cp)
{
    auto it = face.glyphs.find(cp);
    if (it != face.glyphs.end())
        return &it->second;
    if (face.glyphs.size() >= MAX_GLYPHS)
        face.glyphs.clear();
    Glyph g;
    if (!platform::glyph(face.handle, cp, &g) ||
        g.alpha.size() != std::size_t(std::max(0, g.w)) * std::size_t(std::max(0, g.h)))
        g = Glyph{};
    return &face.glyphs.emplace(cp, std::move(g)).first->second;
}

// UTF-8 to code points; every byte that does not start a well-formed sequence
// (overlong, surrogate, beyond U+10FFFF, cut short) becomes U+FFFD.
std::vector<std::uint32_t> decode(const char* text)
{
    std::vector<std::uint32_t> out;
    auto* s = reinterpret_cast<const unsigned char*>(text);
    while (*s) {
        unsigned c = *s;
        int n = c < 0x80                 ? 0
                : c >= 0xC2 && c <= 0xDF ? 1
                : c >= 0xE0 && c <= 0xEF ? 2
                : c >= 0xF0 && c <= 0xF4 ? 3
                                         : -1;
        if (n < 0) {
            out.push_back(0xFFFD);
            ++s;
            continue;
        }
        std::uint32_t cp = n == 0 ? c : c & (0x3F >> n);
        int i = 1;
        for (; i <= n; ++i) {
            if ((s[i] & 0xC0) != 0x80)
                break;
            cp = cp << 6 | (s[i] & 0x3F);
        }
        bool bad = i <= n || (n == 2 && cp < 0x800) ||
                   (n == 3 && (cp < 0x10000 || cp > 0x10FFFF)) || (cp >= 0xD800 && cp <= 0xDFFF);
        if (bad) {
            out.push_back(0xFFFD);
            ++s;
            continue;
        }
        out.push_back(cp);
        s += n + 1;
    }
    return out;
}

bool is_cjk(std::uint32_t c)
{
    return (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xAC00 && c <= 0xD7AF) ||
           (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) ||
           (c >= 0xFF00 && c <= 0xFFEF) || (c >= 0x20000 && c <= 0x3FFFF);
}

// Punctuation that must not begin a line.
bool no_break_before(std::uint32_t c)
{
    switch (c) {
        case ',':
        case '.':
        case ':':
        case ';':
        case '!':
        case '?':
        case ')':
        case 0x3001:
        case 0x3002:
        case 0x300D:
        case 0x300F:
        case 0x3011:
        case 0xFF01:
        case 0xFF09:
        case 0xFF0C:
        case 0xFF1A:
        case 0xFF1B:
        case 0xFF1F:
            return true;
        default:
            return false;
    }
}

// May a line break before text[i]? After a space, and on either side of a
// CJK character (so between any two of them), except before closing marks.
bool break_before(const std::vector<std::uint32_t>& t, std::size_t i)
{
    if (t[i - 1] == ' ')
        return t[i] != ' ';
    if (t[i] == ' ' || no_break_before(t[i]))
        return false;
    return is_cjk(t[i - 1]) || is_cjk(t[i]);
}

struct Line {
    std::size_t begin, end;
    int width;  // without trailing spaces
};

int advance(Face& face, std::uint32_t cp)
{
    return glyph(face, cp)->advance;
}

// Greedy wrapping of one paragraph into lines no wider than w where
// possible: at the last break opportunity, else (a single word wider than the
// box) between characters. The spaces at a break are dropped.
void wrap(Face& face, const std::vector<std::uint32_t>& t, std::size_t begin, std::size_t end,
          int w, std::vector<Line>* lines)
{
    std::size_t start = begin;
    if (begin == end) {
        lines->push_back({begin, end, 0});
        return;
    }
    while (start < end) {
        int width = 0;
        std::size_t i = start, last = 0;
        bool broke = false;
        for (; i < end; ++i) {
            if (i > start && break_before(t, i))
                last = i;
            int a = advance(face, t[i]);
            if (i > start && t[i] != ' ' && width + a > w) {
                broke = true;
                break;
            }
            width += a;
        }
        std::size_t stop = !broke ? end : (last > start ? last : i);
        std::size_t trim = stop;
        while (trim > start && t[trim - 1] == ' ')
            --trim;
        int lw = 0;
        for (std::size_t k = start; k < trim; ++k)
            lw += advance(face, t[k]);
        lines->push_back({start, trim, lw});
        start = stop;
        if (broke)
            while (start < end && t[start] == ' ')
                ++start;
    }
}

// The glyph's corner may lie anywhere; the clip lies on the surface.
void blend(const Surface& s, const Glyph& g, std::int64_t gx, std::int64_t gy, const Rect& clip,
           color_t c)
{
    int x0 = int(std::max<std::int64_t>(gx, clip.x));
    int x1 = int(std::min<std::int64_t>(gx + g.w, clip.right()));
    int y0 = int(std::max<std::int64_t>(gy, clip.y));
    int y1 = int(std::min<std::int64_t>(gy + g.h, clip.bottom()));
    std::uint32_t cr = c >> 16 & 0xFF, cg = c >> 8 & 0xFF, cb = c & 0xFF;
    for (int y = y0; y < y1; ++y) {
        std::uint32_t* p = s.row(y);
        const std::uint8_t* a = &g.alpha[std::size_t((y - gy) * g.w)];
        for (int x = x0; x < x1; ++x) {
            std::uint32_t k = a[x - gx];
            if (!k)
                continue;
            std::uint32_t d = p[x];
            if (k == 255) {
                p[x] = c & 0xFFFFFF;
                continue;
            }
            std::uint32_t dr = d >> 16 & 0xFF, dg = d >> 8 & 0xFF, db = d & 0xFF;
            std::uint32_t inv = 255 - k;
            dr = (cr * k + dr * inv + 127) / 255;
            dg = (cg * k + dg * inv + 127) / 255;
            db = (cb * k + db * inv + 127) / 255;
            p[x] = dr << 16 | dg << 8 | db;
        }
    }
}

int default_face()
{
    if (current_face < 0)
        current_face = open_face("sans-serif", 16);
    return current_face;
}

}  // namespace

int open_face(const char* family, int cell_height)
{
    std::string fam = family ? family : "";
    for (std::size_t i = 0; i < faces.size(); ++i)
        if (faces[i].family == fam && faces[i].cell == cell_height)
            return faces[i].handle < 0 ? -1 : int(i);
    Face face;
    face.family = fam;
    face.cell = cell_height;
    face.handle = platform::open_face(fam.c_str(), cell_height, &face.metrics);
    faces.push_back(std::move(face));
    return faces.back().handle < 0 ? -1 : int(faces.size()) - 1;
}

int text_width(int fi, const char* utf8)
{
    if (fi < 0 || std::size_t(fi) >= faces.size() || !utf8)
        return 0;
    Face& face = faces[std::size_t(fi)];
    int w = 0;
    for (std::uint32_t cp : decode(utf8))
        w += advance(face, cp);
    return w;
}

// Drawn as if on the whole surface, then kept to clip: the layout and
// which glyphs are visited depend on the box and the surface only.
void draw_text(const Surface& s, const Rect& clip, int fi, int x, int y, int w, int h,
               const char* utf8, color_t c, bool opaque, color_t bk)
{
    if (!utf8 || w <= 0 || h <= 0 || fi < 0 || std::size_t(fi) >= faces.size())
        return;
    Face& face = faces[std::size_t(fi)];
    Rect box = clip_box(s.bounds(), x, y, w, h);
    Rect keep = intersect(box, clip);
    if (keep.empty())
        return;
    std::int64_t cx0 = box.x, cx1 = box.right(), cy1 = box.bottom();
    std::vector<std::uint32_t> t = decode(utf8);
    std::vector<Line> lines;
    std::size_t begin = 0;
    for (std::size_t i = 0; i <= t.size(); ++i) {
        if (i == t.size() || t[i] == '\n') {
            std::size_t end = i;
            if (end > begin && t[end - 1] == '\r')
                --end;
            wrap(face, t, begin, end, w, &lines);
            begin = i + 1;
            if (std::int64_t(lines.size()) * face.cell >= h)
                break;  // the rest lies below the box
        }
    }
    int base_off = (face.cell - face.metrics.height) / 2 + face.metrics.ascent;
    for (std::size_t li = 0; li < lines.size(); ++li) {
        std::int64_t top = y + std::int64_t(li) * face.cell;
        if (top >= cy1 || top >= keep.bottom())
            break;  // below the box, or below what is kept
        // A line's glyphs stay within its own cell, clipped to the box.
        Rect lineclip = intersect(keep, clip_box(box, box.x, top, box.w, face.cell));
        if (lineclip.empty())
            continue;
        const Line& l = lines[li];
        std::int64_t right = std::min(cx1, std::int64_t(x) + l.width);
        if (opaque && l.width > 0 && right > cx0)
            fill(s, lineclip, cx0, lineclip.y, right - cx0, lineclip.h, bk);
        std::int64_t pen_x = x, base = top + base_off;
        for (std::size_t k = l.begin; k < l.end && pen_x < cx1 + face.cell; ++k) {
            if (t[k] < 0x20)
                continue;  // control characters have no picture
            const Glyph* g = glyph(face, t[k]);
            if (!g->alpha.empty())
                blend(s, *g, pen_x + g->dx, base + g->dy, lineclip, c);
            pen_x += g->advance;
        }
    }
}

}  // namespace kit

using namespace kit;

// The width argument is ignored: glyphs keep the face's natural width.
void setfont(int height, int, const char* face)
{
    int cell = height < 0 ? -height : height;
    if (cell == 0)
        cell = 16;
    int f = open_face(face, cell);
    if (f >= 0)
        current_face = f;
}

int textwidth(const char* text)
{
    return text_width(current_face, text);
}

void outtextrect(int x, int y, int w, int h, const char* text)
{
    op_text(default_face(), x, y, w, h, text, pen.color, pen.bk_mode == OPAQUE, pen.bk);
}
