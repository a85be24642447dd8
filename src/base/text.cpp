// Making bytes safe for a terminal: whatever a name or a token holds, what
// reaches the user can neither move the cursor, retitle the window, reorder
// the line nor fake a line of its own.
#include "base/text.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

#include "base/words.h"

namespace {

// The code point of a well-formed sequence of len bytes.
unsigned code_point(const unsigned char* s, int len)
{
    unsigned c = len == 1 ? s[0] : s[0] & (0x7Fu >> len);
    for (int i = 1; i < len; i++)
        c = (c << 6) | (s[i] & 0x3Fu);
    return c;
}

// Characters shown as bytes although they are valid: C1 controls (a terminal
// takes U+009B as CSI), every space but the ASCII one (a no-break space in a
// number looks like two numbers), and the format characters that draw
// nothing or move the text: the soft hyphen, the zero-width characters, the
// directional marks, embeddings, overrides and isolates, the line and
// paragraph separators, the byte-order mark.
bool hidden(unsigned c)
{
    struct range {
        unsigned first, last;
    };
    static constexpr range HIDDEN[] = {
        {0x80, 0xA0},     {0xAD, 0xAD},     {0x61C, 0x61C},   {0x1680, 0x1680},
        {0x180E, 0x180E}, {0x2000, 0x200F}, {0x2028, 0x202F}, {0x205F, 0x2064},
        {0x2066, 0x206F}, {0x3000, 0x3000}, {0xFEFF, 0xFEFF},
    };
    for (const range& r : HIDDEN)
        if (c >= r.first && c <= r.last)
            return true;
    return false;
}

// The most bytes one piece of shown text takes: a character of four bytes,
// each escaped.
constexpr std::size_t PIECE_MAX = 16;

// The shown form of the character or byte at s (n bytes left) into out:
// returns how many bytes of s it stands for, its own length in *len.
std::size_t piece(const unsigned char* s, std::size_t n, char* out, std::size_t* len)
{
    int u = text_utf8_len(s, n);
    bool plain =
        u > 1 ? !hidden(code_point(s, u)) : u == 1 && s[0] >= 0x20 && s[0] != 0x7F && s[0] != '\\';
    // A hidden character shows each of its bytes; a byte that starts no
    // valid sequence shows alone, and what follows it is looked at afresh.
    std::size_t bytes = u > 1 ? std::size_t(u) : 1;
    if (plain) {
        std::memcpy(out, s, bytes);
        *len = bytes;
    } else {
        for (std::size_t k = 0; k < bytes; k++)
            std::snprintf(out + 4 * k, 5, "\\x%02X", s[k]);
        *len = 4 * bytes;
    }
    return bytes;
}

}  // namespace

int text_utf8_len(const unsigned char* s, std::size_t n)
{
    if (n == 0)
        return 0;
    unsigned char b = s[0];
    if (b < 0x80)
        return 1;
    // The well-formed sequences by their lead byte, as Unicode tabulates them:
    // the second byte's range narrows where the lead could otherwise make an
    // overlong form (E0, F0), a surrogate (ED) or pass U+10FFFF (F4).
    struct lead {
        unsigned char first, last;  // the lead bytes of the row
        int len;
        unsigned char low, high;  // the second byte's range
    };
    static constexpr lead LEADS[] = {
        {0xC2, 0xDF, 2, 0x80, 0xBF},  // U+0080 to U+07FF
        {0xE0, 0xE0, 3, 0xA0, 0xBF},  // U+0800 to U+0FFF
        {0xE1, 0xEC, 3, 0x80, 0xBF},  // U+1000 to U+CFFF
        {0xED, 0xED, 3, 0x80, 0x9F},  // U+D000 to U+D7FF
        {0xEE, 0xEF, 3, 0x80, 0xBF},  // U+E000 to U+FFFF
        {0xF0, 0xF0, 4, 0x90, 0xBF},  // U+10000 to U+3FFFF
        {0xF1, 0xF3, 4, 0x80, 0xBF},  // U+40000 to U+FFFFF
        {0xF4, 0xF4, 4, 0x80, 0x8F},  // U+100000 to U+10FFFF
    };
    const lead* row = nullptr;
    for (const lead& l : LEADS)
        if (b >= l.first && b <= l.last)
            row = &l;
    if (!row)
        return 0;  // a continuation byte, C0, C1 or F5 to FF
    int len = row->len;
    if (std::size_t(len) > n || s[1] < row->low || s[1] > row->high)
        return 0;
    for (int i = 2; i < len; i++)
        if ((s[i] & 0xC0) != 0x80)
            return 0;
    return len;
}

std::size_t text_escape(const char* text, std::size_t n, char* out, std::size_t size)
{
    const auto* s = reinterpret_cast<const unsigned char*>(text);
    std::size_t i = 0, o = 0;
    while (i < n) {
        char shown[PIECE_MAX];
        std::size_t len;
        std::size_t bytes = piece(s + i, n - i, shown, &len);
        if (o + len >= size)
            break;
        std::memcpy(out + o, shown, len);
        o += len;
        i += bytes;
    }
    if (size > 0)
        out[o] = 0;
    return i;
}

namespace {

// The n bytes at text escaped whole; edges, when given, gets where each
// piece of the result ends.
std::string escaped(const char* text, std::size_t n, std::vector<std::size_t>* edges)
{
    const auto* s = reinterpret_cast<const unsigned char*>(text);
    std::string shown;
    for (std::size_t i = 0; i < n;) {
        char p[PIECE_MAX];
        std::size_t len;
        i += piece(s + i, n - i, p, &len);
        shown.append(p, len);
        if (edges)
            edges->push_back(shown.size());
    }
    return shown;
}

}  // namespace

std::string text_escaped(const char* text)
{
    return escaped(text, std::strlen(text), nullptr);
}

std::string text_shown(const char* text, std::size_t n)
{
    if (n == 0)
        return tr("(empty name)");
    std::vector<std::size_t> edges;  // where each piece of shown ends
    std::string shown = escaped(text, n, &edges);
    if (shown.size() <= TEXT_SHOWN_MAX)
        return shown;
    // The beginning and the end, each at most half of the room, whole pieces.
    const std::size_t half = TEXT_SHOWN_MAX / 2;
    std::size_t head = 0, tail = shown.size();
    for (std::size_t e : edges)
        if (e <= half)
            head = e;
    for (auto e = edges.rbegin(); e != edges.rend(); ++e)
        if (shown.size() - *e <= half)
            tail = *e;
    return shown.substr(0, head) + "…" + shown.substr(tail);
}

std::string text_shown(const char* name)
{
    return text_shown(name, std::strlen(name));
}

std::string text_quoted(const char* value)
{
    return std::string("“") + (*value ? text_shown(value) : "") + "”";
}

std::string text_printf(const char* format, ...)
{
    std::va_list args, again;
    va_start(args, format);
    va_copy(again, args);
    int n = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    std::string out;
    if (n > 0) {
        out.resize(std::size_t(n) + 1);
        std::vsnprintf(out.data(), out.size(), format, again);
        out.resize(std::size_t(n));
    }
    va_end(again);
    return out;
}
