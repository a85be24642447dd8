// Portable picture decoding: files to XRGB8888 pixels, the same on every
// platform. No window code here; the kit's drawing code copies the pixels.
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

// Reads the picture file at path. False when it is missing or refused (not a regular file, too
// large, a format we do not take, cut short, ...); a path's problem is reported through
// kit::message, naming the picture and its folder and the reason, when it first appears and again
// whenever it changes (another reason, or the file mended and broken again). Decoded
// pictures are cached by file identity (device, inode, size, mtime), so an unchanged file is not
// decoded again; a replaced file is.
bool read_picture(const char* path, Picture* out);

}  // namespace kit
