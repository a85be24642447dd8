// An int for a fuzz target from three bytes of its input, a mode byte and 16
// bits: the mode picks one of the target's own two ranges, the 16 bits as
// they are (anywhere an X server can report), just inside either end of the
// int range, or a large value of either sign.
#pragma once

#include <climits>
#include <cstdint>
#include <cstring>

// The values from, from + 1, ..., from + span - 1.
struct fuzz_range {
    int from, span;
};

// ends: how far inside the ends of the int range, as a mask of the 16 bits.
inline int fuzz_int(const std::uint8_t* p, fuzz_range first, fuzz_range second, unsigned ends)
{
    std::int16_t v;
    std::memcpy(&v, p + 1, sizeof v);
    unsigned u = std::uint16_t(v);
    switch (p[0] % 6) {
        case 0:
            return first.from + int(u % unsigned(first.span));
        case 1:
            return second.from + int(u % unsigned(second.span));
        case 2:
            return v;
        case 3:
            return INT_MAX - int(u & ends);
        case 4:
            return INT_MIN + int(u & ends);
        default:
            return int(u << 16 | u);
    }
}
