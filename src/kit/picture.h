// Pictures decoded by the kit's own code, the same on every platform.
#pragma once

#include <cstdint>
#include <memory>

namespace kit {

constexpr int PICTURE_MAX_SIDE = 4096;  // larger pictures are refused before any pixel is decoded

struct Picture {
    int w = 0, h = 0;
    std::uint64_t hash = 0;  // of w, h and every pixel: equal content gives equal hash
    std::shared_ptr<const std::uint32_t[]> pixels;  // w * h XRGB8888 values, row by row, pitch w
};

// Reads the picture file at path. False when it is missing or refused (not a
// regular file, too large, a format we do not take, cut short, ...).
bool read_picture(const char* path, Picture* out);

}  // namespace kit
