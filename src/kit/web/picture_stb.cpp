// Pictures for the page when the tree has no portable decoder of the kit
// (src/kit/picture.cpp), which the web build then uses instead: stb_image,
// from the file system the page fills, into the kit's own picture type.
#include <cstdint>
#include <cstdio>
#include <vector>

#include "kit/picture.h"

#define STBI_ONLY_PNG
#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>

namespace kit {

bool read_picture(const char* path, Picture* out)
{
    std::FILE* f = std::fopen(path, "rb");
    if (!f)
        return false;
    std::vector<unsigned char> data;
    unsigned char buf[65536];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;)
        data.insert(data.end(), buf, buf + n);
    std::fclose(f);
    int w, h, channels;
    if (data.empty() || !stbi_info_from_memory(data.data(), int(data.size()), &w, &h, &channels) ||
        w > PICTURE_MAX_SIDE || h > PICTURE_MAX_SIDE)
        return false;
    unsigned char* rgb = stbi_load_from_memory(data.data(), int(data.size()), &w, &h, &channels, 3);
    if (!rgb)
        return false;
    std::size_t count = std::size_t(w) * std::size_t(h);
    auto* px = new std::uint32_t[count];
    std::shared_ptr<const std::uint32_t[]> pixels(px);
    std::uint64_t hash = 14695981039346656037u;  // FNV-1a over the size and every pixel
    auto mix = [&](std::uint32_t v) { hash = (hash ^ v) * 1099511628211u; };
    mix(std::uint32_t(w));
    mix(std::uint32_t(h));
    for (std::size_t i = 0; i < count; ++i) {
        const unsigned char* p = rgb + 3 * i;
        px[i] = std::uint32_t(p[0]) << 16 | std::uint32_t(p[1]) << 8 | p[2];
        mix(px[i]);
    }
    stbi_image_free(rgb);
    *out = Picture{w, h, hash, pixels};
    return true;
}

}  // namespace kit
