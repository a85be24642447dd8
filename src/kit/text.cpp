// Text: faces found through fontconfig, glyphs rendered antialiased by
// SDL_ttf once and kept, then blended onto the surface in the pen's colour.
#include <SDL_ttf.h>
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "kit/kit_internal.h"

namespace kit {
namespace {

struct Font {
    TTF_Font* ttf;
    int ascent;
    int height;
};

struct Glyph {
    int font;     // index into Face::fonts
    int advance;  // pen advance in pixels
    int dx, dy;   // top-left of the bitmap from the pen on the baseline
    int w, h;     // bitmap size
    std::vector<std::uint8_t> alpha;
};

struct Candidate {
    std::string file;
    int index;
    FcCharSet* chars;  // owned by the face's font set
    int font;          // opened font, -1 not yet, -2 failed to open
};

struct Face {
    std::string family;
    int cell = 0;
    std::vector<Font> fonts;  // 0 is the matched face; fallbacks follow
    FcPattern* pattern = nullptr;
    FcFontSet* sorted = nullptr;  // fallback faces, sorted on first need
    std::vector<Candidate> candidates;
    std::unordered_map<std::uint32_t, Glyph> glyphs;
};

// Faces live as long as the process, like the fonts and patterns they hold.
std::vector<Face>& faces = *new std::vector<Face>;
int current = -1;

// Glyphs of unusual text are dropped all at once past this many per face,
// so the cache stays small whatever is drawn.
constexpr std::size_t MAX_GLYPHS = 8192;

bool ready()
{
    static bool ok = [] { return TTF_WasInit() || TTF_Init() == 0; }() && FcInit();
    return ok;
}

// Opens a font file with its face index at the size whose line height (ascent
// plus descent) is the largest not above cell: the size is set through the
// resolution, which gives finer steps than whole points.
bool open_font(const std::string& file, int index, int cell, Font* out)
{
    TTF_Font* f = TTF_OpenFontIndex(file.c_str(), cell, index);
    if (!f)
        return false;
    int lo = 1, hi = 400, best = -1;
    while (lo <= hi) {
        int dpi = (lo + hi) / 2;
        if (TTF_SetFontSizeDPI(f, cell, unsigned(dpi), unsigned(dpi)) == 0 &&
            TTF_FontHeight(f) <= cell) {
            best = dpi;
            lo = dpi + 1;
        } else {
            hi = dpi - 1;
        }
    }
    if (best < 0 || TTF_SetFontSizeDPI(f, cell, unsigned(best), unsigned(best)) != 0) {
        TTF_CloseFont(f);
        return false;
    }
    TTF_SetFontKerning(f, 0);  // glyphs are placed one by one
    *out = Font{f, TTF_FontAscent(f), TTF_FontHeight(f)};
    return true;
}

bool file_of(FcPattern* p, std::string* file, int* index)
{
    FcChar8* name = nullptr;
    if (FcPatternGetString(p, FC_FILE, 0, &name) != FcResultMatch || !name)
        return false;
    *file = reinterpret_cast<const char*>(name);
    *index = 0;
    FcPatternGetInteger(p, FC_INDEX, 0, index);
    return true;
}

void load_candidates(Face& face)
{
    if (face.sorted || !face.pattern)
        return;
    FcResult result;
    face.sorted = FcFontSort(nullptr, face.pattern, FcTrue, nullptr, &result);
    if (!face.sorted)
        return;
    for (int i = 0; i < face.sorted->nfont; ++i) {
        Candidate c{{}, 0, nullptr, -1};
        if (!file_of(face.sorted->fonts[i], &c.file, &c.index))
            continue;
        FcPatternGetCharSet(face.sorted->fonts[i], FC_CHARSET, 0, &c.chars);
        face.candidates.push_back(c);
    }
}

// The font that draws cp: the matched face when it has the character, else
// the first fallback face, in fontconfig's order, that has it, else the
// matched face's missing-glyph box.
int font_for(Face& face, std::uint32_t cp)
{
    if (face.fonts.empty())
        return -1;
    if (TTF_GlyphIsProvided32(face.fonts[0].ttf, cp))
        return 0;
    load_candidates(face);
    for (Candidate& c : face.candidates) {
        if (c.font == -2 || !c.chars || !FcCharSetHasChar(c.chars, cp))
            continue;
        if (c.font == -1) {
            Font f;
            if (!open_font(c.file, c.index, face.cell, &f)) {
                c.font = -2;
                continue;
            }
            face.fonts.push_back(f);
            c.font = int(face.fonts.size()) - 1;
        }
        if (TTF_GlyphIsProvided32(face.fonts[std::size_t(c.font)].ttf, cp))
            return c.font;
    }
    return 0;
}

const Glyph* glyph(Face& face, std::uint32_t cp)
{
    auto it = face.glyphs.find(cp);
    if (it != face.glyphs.end())
        return &it->second;
    if (face.glyphs.size() >= MAX_GLYPHS)
        face.glyphs.clear();
    Glyph g{0, 0, 0, 0, 0, 0, {}};
    int fi = font_for(face, cp);
    if (fi >= 0) {
        g.font = fi;
        const Font& f = face.fonts[std::size_t(fi)];
        int minx = 0, maxx = 0, miny = 0, maxy = 0, adv = 0;
        if (TTF_GlyphMetrics32(f.ttf, cp, &minx, &maxx, &miny, &maxy, &adv) == 0)
            g.advance = adv;
        SDL_Surface* s = TTF_RenderGlyph32_Blended(f.ttf, cp, SDL_Color{255, 255, 255, 255});
        if (s) {
            // SDL_ttf starts the bitmap at the pen, or at the ink when the
            // glyph reaches left of the pen; its top is the font's ascent
            // above the baseline, or the glyph's top when that is higher.
            g.dx = std::min(0, minx);
            g.dy = -std::max(f.ascent, maxy);
            g.w = s->w;
            g.h = s->h;
            g.alpha.resize(std::size_t(g.w) * std::size_t(g.h));
            SDL_Surface* argb = s->format->format == SDL_PIXELFORMAT_ARGB8888
                                    ? s
                                    : SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ARGB8888, 0);
            if (argb) {
                SDL_LockSurface(argb);
                for (int y = 0; y < g.h; ++y) {
                    auto* p = reinterpret_cast<const std::uint32_t*>(
                        static_cast<const std::uint8_t*>(argb->pixels) + y * argb->pitch);
                    for (int x = 0; x < g.w; ++x)
                        g.alpha[std::size_t(y * g.w + x)] = std::uint8_t(p[x] >> 24);
                }
                SDL_UnlockSurface(argb);
                if (argb != s)
                    SDL_FreeSurface(argb);
            }
            SDL_FreeSurface(s);
        }
    }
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
void blend(SDL_Surface* s, const Glyph& g, long long gx, long long gy, const SDL_Rect& clip,
           color_t c)
{
    int x0 = int(std::max<long long>(gx, clip.x));
    int x1 = int(std::min<long long>(gx + g.w, clip.x + clip.w));
    int y0 = int(std::max<long long>(gy, clip.y));
    int y1 = int(std::min<long long>(gy + g.h, clip.y + clip.h));
    std::uint32_t cr = c >> 16 & 0xFF, cg = c >> 8 & 0xFF, cb = c & 0xFF;
    for (int y = y0; y < y1; ++y) {
        auto* p =
            reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(s->pixels) + y * s->pitch);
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
    if (current < 0)
        current = open_face("sans-serif", 16);
    return current;
}

}  // namespace

int open_face(const char* family, int cell_height)
{
    if (!ready())
        return -1;
    std::string fam = family ? family : "";
    for (std::size_t i = 0; i < faces.size(); ++i)
        if (faces[i].family == fam && faces[i].cell == cell_height)
            return int(i);
    Face face;
    face.family = fam;
    face.cell = cell_height;
    // The family as asked, preferring faces for Chinese; fontconfig fills in
    // its substitutes and defaults, so some face is always matched.
    face.pattern = FcPatternCreate();
    if (!fam.empty())
        FcPatternAddString(face.pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(fam.c_str()));
    FcPatternAddString(face.pattern, FC_LANG, reinterpret_cast<const FcChar8*>("zh-cn"));
    FcConfigSubstitute(nullptr, face.pattern, FcMatchPattern);
    FcDefaultSubstitute(face.pattern);
    FcResult result;
    FcPattern* match = FcFontMatch(nullptr, face.pattern, &result);
    std::string file;
    int index = 0;
    Font f;
    if (match && file_of(match, &file, &index) && open_font(file, index, cell_height, &f))
        face.fonts.push_back(f);
    if (match)
        FcPatternDestroy(match);
    if (face.fonts.empty()) {
        // The best match would not open: take the first sorted face that does.
        load_candidates(face);
        for (Candidate& c : face.candidates)
            if (open_font(c.file, c.index, cell_height, &f)) {
                face.fonts.push_back(f);
                break;
            }
    }
    faces.push_back(std::move(face));
    return int(faces.size()) - 1;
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

void draw_text(SDL_Surface* s, int fi, int x, int y, int w, int h, const char* utf8, color_t c,
               bool opaque, color_t bk)
{
    if (!s || !utf8 || w <= 0 || h <= 0 || fi < 0 || std::size_t(fi) >= faces.size())
        return;
    Face& face = faces[std::size_t(fi)];
    SDL_Rect clip;
    if (!clip_to(s, x, y, w, h, &clip))
        return;
    long long cx0 = clip.x, cx1 = clip.x + clip.w, cy0 = clip.y, cy1 = clip.y + clip.h;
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
    int base_off = 0;
    if (!face.fonts.empty())
        base_off = (face.cell - face.fonts[0].height) / 2 + face.fonts[0].ascent;
    for (std::size_t li = 0; li < lines.size(); ++li) {
        long long top = y + static_cast<long long>(li) * face.cell;
        if (top >= cy1)
            break;  // below the box, or below the surface
        // A line's glyphs stay within its own cell, clipped to the box.
        long long ly0 = std::max(cy0, top), ly1 = std::min(cy1, top + face.cell);
        if (ly0 >= ly1)
            continue;  // above the surface
        SDL_Rect lineclip{clip.x, int(ly0), clip.w, int(ly1 - ly0)};
        const Line& l = lines[li];
        long long right = std::min(cx1, static_cast<long long>(x) + l.width);
        if (opaque && l.width > 0 && right > cx0)
            fill_rect(s, lineclip.x, lineclip.y, int(right - cx0), lineclip.h, bk);
        long long pen_x = x, base = top + base_off;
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
        current = f;
}

void outtextrect(int x, int y, int w, int h, const char* text)
{
    if (screen)
        draw_text(screen, default_face(), x, y, w, h, text, pen.color, pen.bk_mode == OPAQUE,
                  pen.bk);
}
