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
    // The range of the second byte narrows for the leads that could otherwise
    // make an overlong form (E0, F0), a surrogate (ED) or pass U+10FFFF (F4).
    int len;
    unsigned char low = 0x80, high = 0xBF;
    if (b >= 0xC2 && b <= 0xDF) {
        len = 2;
    } else if (b >= 0xE0 && b <= 0xEF) {
        len = 3;
        if (b == 0xE0)
            low = 0xA0;
        else if (b == 0xED)
            high = 0x9F;
    } else if (b >= 0xF0 && b <= 0xF4) {
        len = 4;
        if (b == 0xF0)
            low = 0x90;
        else if (b == 0xF4)
            high = 0x8F;
    } else {
        return 0;  // a continuation byte, C0, C1 or F5 to FF
    }
    if (std::size_t(len) > n || s[1] < low || s[1] > high)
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
