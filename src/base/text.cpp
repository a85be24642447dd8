// Making bytes safe for a terminal: whatever a name or a token holds, what
// reaches the user can neither move the cursor, retitle the window, reorder
// the line nor fake a line of its own.
#include "base/text.h"

#include <cstdio>
#include <cstring>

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
// takes U+009B as CSI) and the embeddings, overrides and isolates.
bool hidden(unsigned c)
{
    return (c >= 0x80 && c <= 0x9F) || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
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
        int u = text_utf8_len(s + i, n - i);
        bool plain = u > 1 ? !hidden(code_point(s + i, u)) : u == 1 && s[i] >= 0x20 && s[i] != 0x7F;
        // A hidden character shows each of its bytes; a byte that starts no
        // valid sequence shows alone, and what follows it is looked at afresh.
        std::size_t bytes = u > 1 ? std::size_t(u) : 1;
        std::size_t room = plain ? bytes : 4 * bytes;
        if (o + room >= size)
            break;
        if (plain) {
            std::memcpy(out + o, s + i, bytes);
            o += bytes;
        } else {
            for (std::size_t k = 0; k < bytes; k++)
                std::snprintf(out + o + 4 * k, 5, "\\x%02X", s[i + k]);
            o += room;
        }
        i += bytes;
    }
    if (size > 0)
        out[o] = 0;
    return i;
}

std::string text_shown(const char* name)
{
    std::string shown;
    std::size_t n = std::strlen(name);
    char buf[256];
    for (std::size_t at = 0; at < n;) {
        at += text_escape(name + at, n - at, buf, sizeof buf);
        shown += buf;
    }
    return shown;
}
