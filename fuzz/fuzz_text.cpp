// Any bytes as text in any box, drawn in both background modes with the
// program's font. Nothing may be drawn outside the box, whatever the box
// (negative, huge, empty, off the surface) and whatever the bytes (not UTF-8,
// control characters, characters no font has).
//
// Input: 12 bytes for the box, x, y, w and h each as a mode byte and 16 bits
// (the mode picks around the surface, the 16-bit range, or the ends of the
// int range); the rest is the text, up to its first NUL.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "fuzz_int.h"
#include "kit/kit.h"
#include "kit/kit_internal.h"

namespace {

constexpr color_t SENTINEL = 0x123456;  // neither the text's nor its background's colour
constexpr int W = 1000, H = 690;

int value(const std::uint8_t* p, int around)
{
    // on and around the surface, or small boxes and offsets
    return fuzz_int(p, {-100, around + 200}, {0, 64}, 0xFFF);
}

std::uint32_t clean_row[W];

// Every pixel outside the box still holds the sentinel. Compared a run of a
// row at a time: a pixel loop would make the target ten times slower.
void check_outside(int x, int y, int w, int h, int mode)
{
    long long bx0 = x, by0 = y, bx1 = bx0 + w, by1 = by0 + h;  // no overflow in 64 bits
    const kit::Surface& s = kit::drawn();
    for (int py = 0; py < H; ++py) {
        const std::uint32_t* row = s.row(py);
        long long in0 = W, in1 = W;  // the part of this row inside the box
        if (py >= by0 && py < by1 && bx0 < bx1) {
            in0 = std::clamp<long long>(bx0, 0, W);
            in1 = std::clamp<long long>(bx1, 0, W);
        }
        bool ok = std::memcmp(row, clean_row, std::size_t(in0) * 4) == 0 &&
                  std::memcmp(row + in1, clean_row, std::size_t(W - in1) * 4) == 0;
        if (!ok) {
            std::fprintf(stderr,
                         "fuzz_text: mode %d drew in row %d outside the box %d, %d, %d x %d\n",
                         mode, py, x, y, w, h);
            __builtin_trap();
        }
    }
}

}  // namespace

// The libraries are built to go on after a report; here any report must stop.
extern "C" const char* __ubsan_default_options()
{
    return "halt_on_error=1:print_stacktrace=1";
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    initgraph(W, H, 256);
    std::fill(std::begin(clean_row), std::end(clean_row), SENTINEL);
    setbkcolor(0xFFFFFF);
    setcolor(0);
    setfont(25, 0, "华文新魏");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 12)
        return 0;
    int x = value(data, W), y = value(data + 3, H), w = value(data + 6, W), h = value(data + 9, H);
    std::string text(reinterpret_cast<const char*>(data + 12), size - 12);
    text.resize(std::strlen(text.c_str()));
    for (int mode : {TRANSPARENT, OPAQUE}) {
        kit::op_clear(SENTINEL);
        setbkmode(mode);
        outtextrect(x, y, w, h, text.c_str());
        check_outside(x, y, w, h, mode);
    }
    return 0;
}
