// Picture files to pixels with stb_image, which prints nothing and tells a
// picture's size from its header. Only formats whose header says the size
// are taken: PNG, GIF, BMP and 8-bit PPM/PGM. TGA has no signature (almost
// any bytes pass for one); PSD, HDR and PIC are left out as no picture of
// ours needs them; JPEG because this stb (2.27, as Debian ships it) has known
// memory faults in its JPEG decoder that a hostile file reaches.
#include "kit/picture.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "base/text.h"     // names shown safely, the reasons of failed calls
#include "base/words.h"    // the messages in the user's language
#include "kit/platform.h"  // the kit's message sink

namespace kit {

namespace {

// The largest file taken: room for an uncompressed picture at the side
// bound (a 32-bit BMP holds 64 MiB of pixels) twice over. Anything larger is
// not one of ours and would only cost the memory to read it.
constexpr off_t MAX_BYTES = off_t(2) * 4 * PICTURE_MAX_SIDE * PICTURE_MAX_SIDE;

// No single block stb asks for may exceed alloc_limit, set for each call: a
// compressed stream that inflates past what its header promised (a zlib
// bomb) fails instead of taking the memory. Reading a header needs only the
// decoder's own state, a few dozen KiB.
constexpr std::size_t HEADER_BUDGET = std::size_t(1) << 20;
std::size_t alloc_limit = 0;

void* limited_malloc(std::size_t n)
{
    return n <= alloc_limit ? std::malloc(n) : nullptr;
}

void* limited_realloc(void* p, std::size_t n)
{
    return n <= alloc_limit ? std::realloc(p, n) : nullptr;
}

}  // namespace
}  // namespace kit

#define STBI_ONLY_PNG
#define STBI_ONLY_GIF
#define STBI_ONLY_BMP
#define STBI_ONLY_PNM
#define STBI_NO_STDIO
#define STBI_NO_LINEAR
#define STBI_NO_HDR
#define STBI_NO_FAILURE_STRINGS
#define STBI_MALLOC(n) kit::limited_malloc(n)
#define STBI_REALLOC(p, n) kit::limited_realloc(p, n)
#define STBI_FREE(p) std::free(p)
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
// Our allocator macros expand inside stb's casts: its warnings, not ours.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wold-style-cast"
#include <stb_image.h>
#pragma GCC diagnostic pop

namespace kit {

namespace {

// The last outcome for a path: the bytes read, and their picture or the
// reason they were refused. A file is known by its bytes, read every time:
// a picture rewritten in place with its times set back is read anew, and
// one that is only touched is not decoded again.
struct Entry {
    bool known = false;  // bytes are the file's as last read
    std::vector<unsigned char> bytes;
    std::string reason;  // empty when picture holds the decoded file
    Picture picture;
};

std::mutex mu;  // guards everything below
std::map<std::string, Entry> cache;
// The reason last reported for each path whose problem stands: a problem is
// said when it first appears and again when it changes, not every tick.
std::map<std::string, std::string> reported;

std::string cwd()
{
    std::vector<char> buf(256);
    while (!getcwd(buf.data(), buf.size())) {
        if (errno != ERANGE)
            return tr("(the current folder)");
        buf.resize(buf.size() * 2);
    }
    return buf.data();
}

// The picture's name and the folder it was looked for in, made absolute.
void name_and_folder(const std::string& path, std::string* name, std::string* folder)
{
    std::string p = path;
    while (p.size() > 1 && p.back() == '/')
        p.pop_back();
    std::size_t slash = p.rfind('/');
    if (slash == std::string::npos) {
        *name = p;
        *folder = cwd();
        return;
    }
    *name = p.substr(slash + 1);
    std::string dir = slash == 0 ? "/" : p.substr(0, slash);
    *folder = dir[0] == '/' ? dir : cwd() + "/" + dir;
}

void report(const std::string& path, const std::string& reason)
{
    std::string& last = reported[path];
    if (last == reason)
        return;
    last = reason;
    std::string name, folder;
    name_and_folder(path, &name, &folder);
    message(text_printf(tr("picture “%s” cannot be used (folder %s): %s"),
                        text_shown(name.c_str()).c_str(), text_shown(folder.c_str()).c_str(),
                        reason.c_str())
                .c_str());
}

std::string open_reason(int err)
{
    return text_reason(err);
}

// stb reads through these, so that a decoder asking for bytes past the end
// (a file cut short, which stb would otherwise fill with zeros) is caught.
struct Source {
    const unsigned char* data;
    std::size_t size;
    std::size_t at = 0;
    bool overrun = false;
};

// stb refills its context buffer with requests of this size, and a short
// one near the end is normal; any other request is for bytes it needs.
constexpr int STB_REFILL = 128;

int source_read(void* user, char* out, int n)
{
    auto* s = static_cast<Source*>(user);
    std::size_t want = n > 0 ? std::size_t(n) : 0;
    std::size_t got = std::min(want, s->size - s->at);
    if (got == 0 || (got < want && n != STB_REFILL))
        s->overrun = true;
    std::memcpy(out, s->data + s->at, got);
    s->at += got;
    return int(got);
}

void source_skip(void* user, int n)
{
    auto* s = static_cast<Source*>(user);
    if (n < 0) {
        s->at -= std::min(s->at, std::size_t(-static_cast<long long>(n)));
        return;
    }
    if (std::size_t(n) > s->size - s->at)
        s->overrun = true;
    s->at += std::min(std::size_t(n), s->size - s->at);
}

int source_eof(void* user)
{
    auto* s = static_cast<Source*>(user);
    return s->at >= s->size;
}

std::uint64_t hash_of(int w, int h, const std::uint32_t* px, std::size_t n)
{
    std::uint64_t x = 0xCBF29CE484222325u;  // FNV-1a's basis and prime, a word at a time
    auto mix = [&x](std::uint64_t v) { x = (x ^ v) * 0x100000001B3u; };
    mix(std::uint64_t(std::uint32_t(w)) << 32 | std::uint32_t(h));
    for (std::size_t i = 0; i < n; ++i)
        mix(px[i]);
    x ^= x >> 33;  // spread the last words over every bit
    x *= 0xFF51AFD7ED558CCDu;
    x ^= x >> 33;
    return x;
}

bool is_png(const std::vector<unsigned char>& b)
{
    static const unsigned char SIGNATURE[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    return b.size() >= sizeof SIGNATURE && std::memcmp(b.data(), SIGNATURE, sizeof SIGNATURE) == 0;
}

// stb's PNG header check refuses a picture of more than 1 GiB as corrupt
// without giving its size; the size is plainly in the header.
bool png_header_size(const std::vector<unsigned char>& b, int* w, int* h)
{
    if (b.size() < 24 || !is_png(b) || std::memcmp(b.data() + 12, "IHDR", 4) != 0)
        return false;
    auto be31 = [&b](std::size_t i) {
        return int((std::uint32_t(b[i]) << 24 | std::uint32_t(b[i + 1]) << 16 |
                    std::uint32_t(b[i + 2]) << 8 | b[i + 3]) &
                   0x7FFFFFFF);
    };
    *w = be31(16);
    *h = be31(20);
    return true;
}

// This stb reads a PPM/PGM header's numbers into an int without a bound (a
// signed overflow). Its three numbers are found as stb finds them, between
// white space and comments, and may have nine digits at most.
bool pnm_numbers_fit(const std::vector<unsigned char>& b)
{
    std::size_t i = 2;
    for (int number = 0; number < 3; ++number) {
        for (;;) {
            while (i < b.size() && std::isspace(b[i]))
                ++i;
            if (i >= b.size() || b[i] != '#')
                break;
            while (i < b.size() && b[i] != '\n' && b[i] != '\r')
                ++i;
        }
        std::size_t digits = 0;
        for (; i < b.size() && std::isdigit(b[i]); ++i)
            if (++digits > 9)
                return false;
    }
    return true;
}

const char* const CUT_SHORT = tr_mark("the file is incomplete (the picture's data is cut short)");
const char* const DAMAGED = tr_mark("the picture's data is damaged and cannot be decoded");

// This stb walks a PNG's chunks by the lengths it is given. A length past
// 2^31 - 1 (which the format does not allow) makes it skip to the end of its
// read buffer and take whatever bytes lie there as the next chunk; an empty
// IDAT chunk before any image data makes it copy zero bytes to a null pointer
// (undefined behaviour). So the chunks are walked here, as the format lays
// them out, and stb gets only the whole chunks up to IEND, without any empty
// IDAT (it holds nothing). Returns why the chunks are refused, or an empty
// string; the chunks before the first bad one are kept, so that stb can still
// tell the size from the header.
std::string png_chunks(std::vector<unsigned char>* b)
{
    std::vector<unsigned char> kept(b->begin(), b->begin() + 8);  // the signature
    std::string why;
    std::size_t i = 8;
    for (;;) {
        if (b->size() - i < 12) {  // a length, a type and a checksum at the least
            why = tr(CUT_SHORT);
            break;
        }
        const unsigned char* c = b->data() + i;
        std::uint32_t len =
            std::uint32_t(c[0]) << 24 | std::uint32_t(c[1]) << 16 | std::uint32_t(c[2]) << 8 | c[3];
        if (len > 0x7FFFFFFFu) {
            why = tr(DAMAGED);
            break;
        }
        if (len > b->size() - i - 12) {
            why = tr(CUT_SHORT);
            break;
        }
        bool empty_idat = len == 0 && std::memcmp(c + 4, "IDAT", 4) == 0;
        if (!empty_idat)
            kept.insert(kept.end(), c, c + 12 + len);
        i += 12 + len;
        if (std::memcmp(c + 4, "IEND", 4) == 0)
            break;
    }
    b->swap(kept);
    return why;
}

// Decodes the file's bytes; an empty reason means success.
std::string decode(std::vector<unsigned char>& bytes, Picture* out)
{
    if (bytes[0] == 'P' && !pnm_numbers_fit(bytes))
        return tr("a number of the PPM/PGM header is too long");
    std::string png_refusal = is_png(bytes) ? png_chunks(&bytes) : "";
    int w = 0, h = 0, n = 0;
    alloc_limit = HEADER_BUDGET;
    bool known = stbi_info_from_memory(bytes.data(), int(bytes.size()), &w, &h, &n) ||
                 png_header_size(bytes, &w, &h);
    alloc_limit = 0;
    if (!known && !png_refusal.empty())
        return png_refusal;
    if (!known)
        return tr("not a picture that can be read (PNG, GIF, BMP and PPM/PGM can)");
    if (w > PICTURE_MAX_SIDE || h > PICTURE_MAX_SIDE)
        return text_printf(tr("%d × %d pixels, more than the limit of %d × %d"), w, h,
                           PICTURE_MAX_SIDE, PICTURE_MAX_SIDE);
    if (w < 1 || h < 1)
        return text_printf(tr("the picture's header is wrong (%d × %d pixels)"), w, h);
    // This stb takes 16-bit PPM/PGM samples in the machine's byte order, not
    // the file's: the colours would be wrong, so they are not taken.
    alloc_limit = HEADER_BUDGET;
    bool wide = bytes[0] == 'P' && stbi_is_16_bit_from_memory(bytes.data(), int(bytes.size()));
    alloc_limit = 0;
    if (wide)
        return tr("a 16-bit PPM/PGM is not read (only 8-bit ones are)");
    if (!png_refusal.empty())
        return png_refusal;  // after the size, which a header alone tells
    // The largest legitimate block: 16-bit RGBA rows with their filter
    // bytes, or the compressed data gathered in one buffer.
    std::size_t area = std::size_t(w) * std::size_t(h);
    alloc_limit = std::max(area * 8 + std::size_t(h), 2 * bytes.size()) + HEADER_BUDGET;
    Source src{bytes.data(), bytes.size()};
    stbi_io_callbacks io{source_read, source_skip, source_eof};
    int dw = 0, dh = 0;
    unsigned char* rgb = stbi_load_from_callbacks(&io, &src, &dw, &dh, &n, 3);
    alloc_limit = 0;
    if (src.overrun) {
        stbi_image_free(rgb);
        return tr(CUT_SHORT);
    }
    if (!rgb || dw != w || dh != h) {
        stbi_image_free(rgb);
        return tr(DAMAGED);
    }
    std::shared_ptr<std::uint32_t[]> px(new std::uint32_t[area]);
    std::uint32_t* dst = px.get();
    for (std::size_t i = 0; i < area; ++i) {
        const unsigned char* c = rgb + 3 * i;
        dst[i] = std::uint32_t(c[0]) << 16 | std::uint32_t(c[1]) << 8 | c[2];
    }
    stbi_image_free(rgb);
    out->w = w;
    out->h = h;
    out->hash = hash_of(w, h, px.get(), area);
    out->pixels = std::move(px);
    return {};
}

// Reads all of a regular file of the given size; an empty reason means success.
std::string read_all(int fd, off_t size, std::vector<unsigned char>* bytes)
{
    bytes->resize(std::size_t(size));
    std::size_t got = 0;
    while (got < bytes->size()) {
        ssize_t r = read(fd, bytes->data() + got, bytes->size() - got);
        if (r < 0 && errno == EINTR)
            continue;
        if (r < 0)
            return text_printf(tr("reading failed (%s)"), text_reason(errno));
        if (r == 0)
            return tr("the file became shorter while it was read");
        got += std::size_t(r);
    }
    return {};
}

// Opens, checks and, unless the file is the one the entry holds, decodes.
// Returns the reason of a refusal, or an empty string.
std::string load(const char* path, Entry* e)
{
    // Non-blocking, so that opening a FIFO returns at once; it is refused below.
    int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        *e = Entry{};
        return open_reason(errno);
    }
    struct stat st;
    if (fstat(fd, &st) != 0) {
        int err = errno;
        close(fd);
        *e = Entry{};
        return text_printf(tr("the file's information cannot be read (%s)"), text_reason(err));
    }
    std::vector<unsigned char> bytes;
    std::string reason;
    if (!S_ISREG(st.st_mode))
        reason = S_ISDIR(st.st_mode)
                     ? tr("this is a folder, not a picture file")
                     : tr("not a regular file (pipes, devices and the like are not read)");
    else if (st.st_size == 0)
        reason = tr("the file is empty");
    else if (st.st_size > MAX_BYTES)
        reason = text_printf(tr("the file has %lld bytes, more than the limit of %lld bytes"),
                             static_cast<long long>(st.st_size), static_cast<long long>(MAX_BYTES));
    else
        reason = read_all(fd, st.st_size, &bytes);
    close(fd);
    if (!reason.empty()) {
        *e = Entry{};
        return reason;
    }
    if (e->known && e->bytes == bytes)
        return e->reason;  // the same picture, or the same refusal
    *e = Entry{};
    e->known = true;
    e->reason = decode(bytes, &e->picture);
    e->bytes = std::move(bytes);
    return e->reason;
}

}  // namespace

bool read_picture(const char* path, Picture* out)
{
    if (!path || !out)
        return false;
    std::lock_guard<std::mutex> lock(mu);
    Entry& e = cache[path];
    std::string why = load(path, &e);
    if (!why.empty()) {
        report(path, why);
        return false;
    }
    reported.erase(path);  // mended: a later problem is new
    *out = e.picture;
    return true;
}

}  // namespace kit
