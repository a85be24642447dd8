// The SDL backend's text: faces found through fontconfig, each character
// from the face's own font or the first fallback font that has it, rendered
// antialiased by SDL_ttf into coverage for the kit.
#include <SDL_ttf.h>
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "base/text.h"
#include "base/words.h"
#include "kit/platform.h"

namespace kit {
namespace {

struct Font {
    TTF_Font* ttf;
    int ascent;
    int height;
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
};

// Faces live as long as the process, like the fonts and patterns they hold.
std::vector<Face>& faces = *new std::vector<Face>;

// Without SDL_ttf or fontconfig there is no text at all: said once.
bool ready()
{
    static bool ok = [] {
        if (!TTF_WasInit() && TTF_Init() != 0) {
            message(text_printf(tr("fonts cannot be used (TTF_Init: %s); the window shows no text"),
                                text_escaped(TTF_GetError()).c_str())
                        .c_str());
            return false;
        }
        if (!FcInit()) {
            message(tr("fonts cannot be used (fontconfig cannot start); the window shows no text"));
            return false;
        }
        return true;
    }();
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

}  // namespace

namespace platform {

int open_face(const char* family, int cell_height, FaceMetrics* out)
{
    if (!ready())
        return -1;
    std::string fam = family ? family : "";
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
    *out = FaceMetrics{};
    if (!face.fonts.empty())
        *out = FaceMetrics{face.fonts[0].ascent, face.fonts[0].height};
    faces.push_back(std::move(face));
    return int(faces.size()) - 1;
}

bool glyph(int fi, std::uint32_t cp, Glyph* out)
{
    if (fi < 0 || std::size_t(fi) >= faces.size())
        return false;
    Face& face = faces[std::size_t(fi)];
    Glyph g;
    int font = font_for(face, cp);
    if (font >= 0) {
        const Font& f = face.fonts[std::size_t(font)];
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
            SDL_Surface* argb = s->format->format == SDL_PIXELFORMAT_ARGB8888
                                    ? s
                                    : SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ARGB8888, 0);
            if (argb) {
                g.w = argb->w;
                g.h = argb->h;
                g.alpha.resize(std::size_t(g.w) * std::size_t(g.h));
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
    *out = std::move(g);
    return true;
}

}  // namespace platform
}  // namespace kit
