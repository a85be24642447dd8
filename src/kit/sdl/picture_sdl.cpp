// Until the portable decoder lands: pictures read through SDL_image, into
// the kit's own picture type.
#include <SDL.h>
#include <SDL_image.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>

#include "kit/picture.h"

namespace kit {
namespace {

// Pictures larger than this on a side are refused: their memory (up to 64 MB
// at this bound) is more than any picture of ours can need.
constexpr int MAX_SIDE = PICTURE_MAX_SIDE;

// The size in a PNG's header, read before decoding, so that a huge picture
// is refused without allocating it.
bool png_size_ok(SDL_RWops* rw)
{
    Sint64 at = SDL_RWtell(rw);
    unsigned char head[24];
    bool ok = SDL_RWread(rw, head, 1, sizeof head) == sizeof head;
    SDL_RWseek(rw, at, RW_SEEK_SET);
    if (!ok)
        return false;
    auto be32 = [&](int i) {
        return std::uint32_t(head[i]) << 24 | std::uint32_t(head[i + 1]) << 16 |
               std::uint32_t(head[i + 2]) << 8 | head[i + 3];
    };
    std::uint32_t w = be32(16), h = be32(20);
    return w >= 1 && h >= 1 && w <= MAX_SIDE && h <= MAX_SIDE;
}

// libpng, under SDL_image, prints its complaints about a broken file on
// standard error. A picture that cannot be read is not reported, so standard
// error goes nowhere while a picture decodes (the program's thread is the
// only one that writes there meanwhile, and it is here).
struct QuietStderr {
    int saved = -1;
    QuietStderr()
    {
        std::fflush(stderr);
        int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (null < 0)
            return;
        saved = fcntl(2, F_DUPFD_CLOEXEC, 3);
        if (saved >= 0)
            dup2(null, 2);
        close(null);
    }
    ~QuietStderr()
    {
        if (saved < 0)
            return;
        dup2(saved, 2);
        close(saved);
    }
    QuietStderr(const QuietStderr&) = delete;
    QuietStderr& operator=(const QuietStderr&) = delete;
};

// FNV-1a over the size and the pixels.
std::uint64_t hash_of(int w, int h, const std::uint32_t* px)
{
    std::uint64_t x = 0xcbf29ce484222325u;
    auto mix = [&](std::uint32_t v) {
        for (int i = 0; i < 4; ++i) {
            x ^= (v >> (8 * i)) & 0xFF;
            x *= 0x100000001b3u;
        }
    };
    mix(std::uint32_t(w));
    mix(std::uint32_t(h));
    for (std::size_t i = 0; i < std::size_t(w) * std::size_t(h); ++i)
        mix(px[i]);
    return x;
}

}  // namespace

// Decoded by content whatever the name: PNG first, then any format SDL_image
// reads. Alpha is ignored (our pictures are opaque): the picture is the
// opaque copy of its colour values.
bool read_picture(const char* file, Picture* out)
{
    SDL_RWops* rw = SDL_RWFromFile(file, "rb");
    if (!rw)
        return false;
    SDL_Surface* loaded = nullptr;
    {
        QuietStderr quiet;
        if (IMG_isPNG(rw)) {
            if (png_size_ok(rw))
                loaded = IMG_LoadTyped_RW(rw, 0, "PNG");
        } else {
            loaded = IMG_Load_RW(rw, 0);
        }
    }
    SDL_RWclose(rw);
    if (!loaded)
        return false;
    if (loaded->w < 1 || loaded->h < 1 || loaded->w > MAX_SIDE || loaded->h > MAX_SIDE) {
        SDL_FreeSurface(loaded);
        return false;
    }
    SDL_SetSurfaceBlendMode(loaded, SDL_BLENDMODE_NONE);
    SDL_SetColorKey(loaded, SDL_FALSE, 0);
    SDL_Surface* pic = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGB888, 0);
    SDL_FreeSurface(loaded);
    if (!pic)
        return false;
    int w = pic->w, h = pic->h;
    auto* px = new std::uint32_t[std::size_t(w) * std::size_t(h)];
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            px[std::size_t(y) * std::size_t(w) + std::size_t(x)] =
                reinterpret_cast<const std::uint32_t*>(
                    static_cast<const std::uint8_t*>(pic->pixels) + y * pic->pitch)[x] &
                0xFFFFFF;
    SDL_FreeSurface(pic);
    out->w = w;
    out->h = h;
    out->hash = hash_of(w, h, px);
    out->pixels = std::shared_ptr<const std::uint32_t[]>(px);
    return true;
}

}  // namespace kit
