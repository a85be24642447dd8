// The picture decoder against files made here: every PNG colour type and
// depth, the other formats it takes and those it refuses, headers claiming
// huge sizes, files that are not regular or are cut short, the cache and
// its messages. Each test runs in a process of its own, so the cache and the
// record of reported paths start empty.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "base/words.h"
#include "kit/kit.h"
#include "kit/picture.h"

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

namespace {

using kit::Picture;
using kit::read_picture;

std::vector<std::string> said;  // the lines sent to the message sink

void collect(const char* line)
{
    said.push_back(line);
}

std::string temp_path(const std::string& name)
{
    const testing::TestInfo* t = testing::UnitTest::GetInstance()->current_test_info();
    return testing::TempDir() + "pic_" + t->name() + "_" + name;
}

std::string write_file(const std::string& name, const std::string& bytes)
{
    std::string p = temp_path(name);
    std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes;
    return p;
}

std::string read_file(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string be16(unsigned v)
{
    return {char(v >> 8 & 0xFF), char(v & 0xFF)};
}

std::string be32(std::uint32_t v)
{
    return be16(v >> 16) + be16(v & 0xFFFF);
}

std::string le16(unsigned v)
{
    return {char(v & 0xFF), char(v >> 8 & 0xFF)};
}

std::string le32(std::uint32_t v)
{
    return le16(v & 0xFFFF) + le16(v >> 16);
}

// PNG files written by hand, so that every colour type, depth, tRNS and
// interlacing can be made: the image data goes in stored (uncompressed)
// deflate blocks, which need only the two checksums.
std::uint32_t crc32(const std::string& s)
{
    std::uint32_t c = 0xFFFFFFFF;
    for (char ch : s) {
        c ^= std::uint8_t(ch);
        for (int k = 0; k < 8; ++k)
            c = c & 1 ? 0xEDB88320 ^ (c >> 1) : c >> 1;
    }
    return ~c;
}

std::string chunk(const std::string& type, const std::string& body)
{
    return be32(std::uint32_t(body.size())) + type + body + be32(crc32(type + body));
}

std::string zlib_stored(const std::string& raw)
{
    std::string z = "\x78\x01";
    std::size_t at = 0;
    do {
        std::size_t n = std::min<std::size_t>(raw.size() - at, 65535);
        z += char(at + n == raw.size() ? 1 : 0);
        z += le16(unsigned(n)) + le16(unsigned(~n & 0xFFFF));
        z += raw.substr(at, n);
        at += n;
    } while (at < raw.size());
    std::uint32_t a = 1, b = 0;
    for (char ch : raw) {
        a = (a + std::uint8_t(ch)) % 65521;
        b = (b + a) % 65521;
    }
    return z + be32(b << 16 | a);
}

const std::string PNG_SIGNATURE = "\x89PNG\r\n\x1a\n";

std::string png_header(std::uint32_t w, std::uint32_t h, int depth, int type, bool interlaced)
{
    return PNG_SIGNATURE + chunk("IHDR", be32(w) + be32(h) + char(depth) + char(type) +
                                             std::string(2, '\0') + char(interlaced));
}

struct PngCase {
    const char* name;
    int type;  // 0 grey, 2 RGB, 3 palette, 4 grey + alpha, 6 RGBA
    int depth;
    bool trns = false;
    bool interlaced = false;
};

constexpr int PW = 11, PH = 7;  // odd sizes: rows end inside a byte, every Adam7 pass is there

int channels(int type)
{
    return type == 0 || type == 3 ? 1 : type == 2 ? 3 : type == 4 ? 2 : 4;
}

int palette_size(int depth)
{
    return depth == 8 ? 200 : 1 << depth;
}

std::uint32_t palette_colour(int i)
{
    return std::uint32_t(i * 37 & 0xFF) << 16 | std::uint32_t(i * 91 & 0xFF) << 8 |
           std::uint32_t(255 - i);
}

// The colour value tRNS names, per channel: some pixels have exactly it.
std::uint32_t trns_value(int depth, int ch)
{
    static const std::uint32_t v16[] = {0x3C11, 0xC8FF, 0x1180};
    static const std::uint32_t v8[] = {60, 200, 17};
    if (depth == 16)
        return v16[ch];
    if (depth == 8)
        return v8[ch];
    return std::uint32_t(((1 << depth) - 1) * 2 / 3 + ch) & std::uint32_t((1 << depth) - 1);
}

std::uint32_t sample(const PngCase& c, int x, int y, int ch)
{
    bool colour = ch < (c.type == 2 || c.type == 6 ? 3 : 1);
    if (c.trns && c.type != 3 && colour && (x + 2 * y) % 3 == 0)
        return trns_value(c.depth, ch);
    if (c.type == 3)
        return std::uint32_t((x * 3 + y * 5) % palette_size(c.depth));
    if (c.depth == 16)  // a low byte that rounding would carry into the high one
        return std::uint32_t((x * 29 + y * 71 + ch * 113) % 256) << 8 |
               std::uint32_t(0xC0 + ((x + ch) & 0x3F));
    return std::uint32_t(x * 7 + y * 13 + ch * 5 + x * y) % (1u << c.depth);
}

std::uint32_t to8(std::uint32_t s, int depth)
{
    switch (depth) {
        case 1:
            return s * 255;
        case 2:
            return s * 85;
        case 4:
            return s * 17;
        case 16:
            return s >> 8;
        default:
            return s;
    }
}

std::uint32_t expected(const PngCase& c, int x, int y)
{
    if (c.type == 3)
        return palette_colour(int(sample(c, x, y, 0)));
    if (c.type == 0 || c.type == 4) {
        std::uint32_t g = to8(sample(c, x, y, 0), c.depth);
        return g << 16 | g << 8 | g;
    }
    return to8(sample(c, x, y, 0), c.depth) << 16 | to8(sample(c, x, y, 1), c.depth) << 8 |
           to8(sample(c, x, y, 2), c.depth);
}

// The rows of the pixels (x0 + i * dx, y0 + j * dy), each after its filter byte 0.
std::string rows(const PngCase& c, int x0, int y0, int dx, int dy)
{
    std::string out;
    int n = channels(c.type);
    for (int y = y0; y < PH; y += dy) {
        out += '\0';
        unsigned acc = 0;
        int bits = 0;
        for (int x = x0; x < PW; x += dx)
            for (int ch = 0; ch < n; ++ch) {
                std::uint32_t s = sample(c, x, y, ch);
                if (c.depth == 16) {
                    out += be16(s);
                    continue;
                }
                acc = acc << c.depth | s;
                bits += c.depth;
                if (bits == 8) {
                    out += char(acc);
                    acc = 0;
                    bits = 0;
                }
            }
        if (bits > 0)
            out += char(acc << (8 - bits));
    }
    return out;
}

std::string png(const PngCase& c)
{
    std::string raw;
    if (!c.interlaced) {
        raw = rows(c, 0, 0, 1, 1);
    } else {
        static const int pass[7][4] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                       {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
        for (const auto& p : pass)
            if (p[0] < PW && p[1] < PH)
                raw += rows(c, p[0], p[1], p[2], p[3]);
    }
    std::string file = png_header(PW, PH, c.depth, c.type, c.interlaced);
    if (c.type == 3) {
        std::string plte;
        for (int i = 0; i < palette_size(c.depth); ++i) {
            std::uint32_t col = palette_colour(i);
            plte += {char(col >> 16), char(col >> 8 & 0xFF), char(col & 0xFF)};
        }
        file += chunk("PLTE", plte);
    }
    if (c.trns) {
        std::string t;
        if (c.type == 3)  // shorter than the palette: the rest stays opaque
            for (int i = 0; i < palette_size(c.depth) / 2 + 1; ++i)
                t += char(i * 50 & 0xFF);
        else
            for (int ch = 0; ch < channels(c.type); ++ch)
                t += be16(trns_value(c.depth, ch));
        file += chunk("tRNS", t);
    }
    return file + chunk("IDAT", zlib_stored(raw)) + chunk("IEND", "");
}

// The first pixel of the picture that differs from want(x, y), as text; empty when none does.
std::string first_wrong(const Picture& p, const std::function<std::uint32_t(int, int)>& want)
{
    for (int y = 0; y < p.h; ++y)
        for (int x = 0; x < p.w; ++x) {
            std::uint32_t got = p.pixels.get()[std::size_t(y) * std::size_t(p.w) + std::size_t(x)];
            std::uint32_t w = want(x, y);
            if (got != w) {
                char buf[80];
                std::snprintf(buf, sizeof buf, "(%d, %d) is %06X, not %06X", x, y, got, w);
                return buf;
            }
        }
    return {};
}

class Pictures : public testing::Test {
protected:
    void SetUp() override
    {
        said.clear();
        kit_set_message_sink(collect);
        words_use("zh");  // the tables below check Chinese; ReasonsInEnglish the rest
    }
    void TearDown() override
    {
        kit_set_message_sink(nullptr);
    }
};

TEST_F(Pictures, EveryPngColourTypeAndDepthGivesItsColours)
{
    const PngCase cases[] = {
        {"grey 1", 0, 1},
        {"grey 2", 0, 2},
        {"grey 4", 0, 4},
        {"grey 8", 0, 8},
        {"grey 16", 0, 16},
        {"rgb 8", 2, 8},
        {"rgb 16", 2, 16},
        {"palette 1", 3, 1},
        {"palette 2", 3, 2},
        {"palette 4", 3, 4},
        {"palette 8", 3, 8},
        {"grey alpha 8", 4, 8},
        {"grey alpha 16", 4, 16},
        {"rgba 8", 6, 8},
        {"rgba 16", 6, 16},
        // tRNS makes one colour transparent; alpha is ignored, the colour stays.
        {"grey 1 tRNS", 0, 1, true},
        {"grey 2 tRNS", 0, 2, true},
        {"grey 4 tRNS", 0, 4, true},
        {"grey 8 tRNS", 0, 8, true},
        {"grey 16 tRNS", 0, 16, true},
        {"rgb 8 tRNS", 2, 8, true},
        {"rgb 16 tRNS", 2, 16, true},
        {"palette 2 tRNS", 3, 2, true},
        {"palette 8 tRNS", 3, 8, true},
        {"grey 2 interlaced", 0, 2, false, true},
        {"palette 4 interlaced", 3, 4, false, true},
        {"rgba 16 interlaced", 6, 16, false, true},
        {"grey 8 tRNS interlaced", 0, 8, true, true},
    };
    for (const PngCase& c : cases) {
        std::string path = write_file(std::string(c.name) + ".png", png(c));
        Picture p;
        ASSERT_TRUE(read_picture(path.c_str(), &p))
            << c.name << ": " << testing::PrintToString(said);
        EXPECT_EQ(p.w, PW) << c.name;
        EXPECT_EQ(p.h, PH) << c.name;
        EXPECT_EQ(first_wrong(p, [&](int x, int y) { return expected(c, x, y); }), "") << c.name;
    }
    EXPECT_EQ(said, std::vector<std::string>{});
}

// The grey of the optimisers' favourite, pixel by pixel: grey 60 is (60, 60, 60).
TEST_F(Pictures, GreyWithTrnsKeepsItsGrey)
{
    PngCase c{"grey tRNS", 0, 8, true};
    std::string path = write_file("grey.png", png(c));
    Picture p;
    ASSERT_TRUE(read_picture(path.c_str(), &p));
    EXPECT_EQ(p.pixels[0], 0x3C3C3Cu);  // (0, 0) has the transparent grey
    EXPECT_EQ(first_wrong(p, [&](int x, int y) { return expected(c, x, y); }), "");
}

std::uint32_t pattern(int x, int y)
{
    return std::uint32_t(0x10 + 9 * x) << 16 | std::uint32_t(0x20 + 11 * y) << 8 |
           std::uint32_t(0x5A + x * y);
}

std::vector<unsigned char> rgb_of(int w, int h, const std::function<std::uint32_t(int, int)>& f)
{
    std::vector<unsigned char> v;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::uint32_t c = f(x, y);
            v.insert(v.end(), {std::uint8_t(c >> 16), std::uint8_t(c >> 8), std::uint8_t(c)});
        }
    return v;
}

std::string pnm(const char* magic, int w, int h, int maxval,
                const std::function<std::uint32_t(int, int, int)>& value, int n)
{
    std::string f = std::string(magic) + "\n# a comment\n" + std::to_string(w) + " " +
                    std::to_string(h) + "\n" + std::to_string(maxval) + "\n";
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int ch = 0; ch < n; ++ch) {
                std::uint32_t v = value(x, y, ch);
                f += maxval > 255 ? be16(v) : std::string(1, char(v));
            }
    return f;
}

// A GIF of the pattern's four colours, its LZW codes written as literals
// with a clear code often enough that the code width never grows.
std::string gif(int w, int h, const std::function<int(int, int)>& index,
                const std::uint32_t (&colours)[4])
{
    std::string f = "GIF89a" + le16(unsigned(w)) + le16(unsigned(h)) + "\xF1" + '\0' + '\0';
    for (std::uint32_t c : colours)
        f += {char(c >> 16), char(c >> 8 & 0xFF), char(c & 0xFF)};
    f += "," + le16(0) + le16(0) + le16(unsigned(w)) + le16(unsigned(h)) + '\0';
    f += '\x02';  // minimum code size: codes of 3 bits, clear 4, end 5
    std::string data;
    unsigned acc = 0;
    int bits = 0, since_clear = 0;
    auto put = [&](unsigned code) {
        acc |= code << bits;
        bits += 3;
        while (bits >= 8) {
            data += char(acc & 0xFF);
            acc >>= 8;
            bits -= 8;
        }
    };
    put(4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            if (since_clear == 2) {
                put(4);
                since_clear = 0;
            }
            put(unsigned(index(x, y)));
            ++since_clear;
        }
    put(5);
    if (bits > 0)
        data += char(acc & 0xFF);
    for (std::size_t at = 0; at < data.size(); at += 255) {
        std::string block = data.substr(at, 255);
        f += char(block.size()) + block;
    }
    return f + '\0' + ';';
}

TEST_F(Pictures, OtherFormatsThatSayTheirSizeAreTaken)
{
    constexpr int W = 24, H = 16;
    std::vector<unsigned char> rgb = rgb_of(W, H, pattern);
    std::vector<unsigned char> rgba;
    for (std::size_t i = 0; i < rgb.size(); i += 3)
        rgba.insert(rgba.end(), {rgb[i], rgb[i + 1], rgb[i + 2], std::uint8_t(i % 2 ? 0 : 255)});
    auto grey_px = [](int x, int) {
        std::uint32_t g = std::uint32_t(40 + x / 8 * 60);
        return g << 16 | g << 8 | g;
    };
    const std::uint32_t four[4] = {0x102030, 0xF0E0D0, 0x00FF00, 0x8000FF};
    auto quarter = [](int x, int y) { return (x + 3 * y) % 4; };

    struct Case {
        const char* name;
        std::function<bool(const std::string&)> write;
        std::function<std::uint32_t(int, int)> want;
    } cases[] = {
        {"24bit.bmp",
         [&](const std::string& p) { return stbi_write_bmp(p.c_str(), W, H, 3, rgb.data()); },
         pattern},
        {"32bit.bmp",  // alpha is ignored
         [&](const std::string& p) { return stbi_write_bmp(p.c_str(), W, H, 4, rgba.data()); },
         pattern},
        {"four.gif",
         [&](const std::string& p) {
             std::ofstream(p, std::ios::binary) << gif(W, H, quarter, four);
             return true;
         },
         [&](int x, int y) { return four[quarter(x, y)]; }},
        {"8bit.ppm",
         [&](const std::string& p) {
             std::ofstream(p, std::ios::binary) << pnm(
                 "P6", W, H, 255,
                 [](int x, int y, int ch) { return pattern(x, y) >> (16 - 8 * ch) & 0xFF; }, 3);
             return true;
         },
         pattern},
        {"8bit.pgm",
         [&](const std::string& p) {
             std::ofstream(p, std::ios::binary) << pnm(
                 "P5", W, H, 255, [](int x, int, int) { return std::uint32_t(40 + x / 8 * 60); },
                 1);
             return true;
         },
         grey_px},
    };
    for (const Case& c : cases) {
        std::string path = temp_path(c.name);
        ASSERT_TRUE(c.write(path)) << c.name;
        Picture p;
        ASSERT_TRUE(read_picture(path.c_str(), &p))
            << c.name << ": " << testing::PrintToString(said);
        EXPECT_EQ(p.w, W) << c.name;
        EXPECT_EQ(p.h, H) << c.name;
        EXPECT_EQ(first_wrong(p, c.want), "") << c.name;
    }
    EXPECT_EQ(said, std::vector<std::string>{});
}

// What read_picture said about the one path, checked to be a single line
// naming it; empty when it said nothing.
std::string reason_for(const std::string& path)
{
    std::string name = path.substr(0, path.find_last_not_of('/') + 1);
    name = name.substr(name.rfind('/') + 1);
    std::string found;
    for (const std::string& line : said)
        if (line.find("“" + name + "”") != std::string::npos) {
            EXPECT_EQ(found, "") << "reported twice: " << path;
            EXPECT_EQ(line.find('\n'), std::string::npos) << line;
            found = line;
        }
    return found;
}

struct Refusal {
    std::string name;
    std::string bytes;
    const char* reason;  // a part of the message
};

void expect_refused(const std::vector<Refusal>& cases)
{
    for (const Refusal& c : cases) {
        std::string path = write_file(c.name, c.bytes);
        Picture p;
        p.w = -7;
        EXPECT_FALSE(read_picture(path.c_str(), &p)) << c.name;
        EXPECT_EQ(p.w, -7) << c.name << ": the picture is left as it was";
        std::string line = reason_for(path);
        EXPECT_NE(line.find(c.reason), std::string::npos) << c.name << ": " << line;
    }
}

const std::string TOO_LARGE = "23000 × 23000 像素，超过上限 4096 × 4096";
const std::string NOT_TAKEN = "不是能读取的图片";

// Headers claiming 23000 x 23000 in a few dozen bytes: refused on their
// header's word (the message gives the size), before any pixel memory.
TEST_F(Pictures, HugeClaimsAndUntakenFormatsAreRefusedAtTheHeader)
{
    const std::string jpeg = std::string("\xFF\xD8\xFF\xC0", 4) + be16(17) + '\x08' + be16(23000) +
                             be16(23000) + '\x03' +
                             std::string("\x01\x22\x00\x02\x11\x00\x03\x11\x00", 9) + "\xFF\xD9";
    const std::string bmp = "BM" + le32(54) + le32(0) + le32(54) + le32(40) + le32(23000) +
                            le32(23000) + le16(1) + le16(24) + std::string(24, '\0');
    const std::string gif = "GIF89a" + le16(23000) + le16(23000) + std::string(3, '\0') + "," +
                            le16(0) + le16(0) + le16(23000) + le16(23000) + '\0' +
                            std::string("\x02\x02\x44\x01\x00;", 6);
    std::vector<unsigned char> tiny = rgb_of(3, 2, pattern);
    std::string tga = temp_path("w.tga"), hdr = temp_path("w.hdr"), jpg = temp_path("w.jpg");
    ASSERT_TRUE(stbi_write_tga(tga.c_str(), 3, 2, 3, tiny.data()));
    ASSERT_TRUE(stbi_write_jpg(jpg.c_str(), 3, 2, 3, tiny.data(), 90));
    float light[6 * 3] = {0.5f};
    ASSERT_TRUE(stbi_write_hdr(hdr.c_str(), 3, 2, 3, light));
    std::vector<Refusal> cases = {
        {"bomb.ppm", "P6\n23000 23000\n255\n", TOO_LARGE.c_str()},
        {"bomb.jpg", jpeg, NOT_TAKEN.c_str()},  // JPEG is not taken at all
        {"real.jpg", read_file(jpg), NOT_TAKEN.c_str()},
        {"bomb.bmp", bmp, TOO_LARGE.c_str()},
        {"bomb.gif", gif, TOO_LARGE.c_str()},
        {"bomb.png", png_header(23000, 23000, 8, 2, false), TOO_LARGE.c_str()},
        {"wide.png", png_header(4097, 1, 8, 0, false), "4097 × 1 像素"},
        {"tall.png", png_header(1, 4097, 8, 0, false), "1 × 4097 像素"},
        {"svg.vzk",
         "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"23000\" height=\"23000\"/>\n",
         NOT_TAKEN.c_str()},
        {"tga.vzk", read_file(tga), NOT_TAKEN.c_str()},  // no signature: anything passes for one
        {"hdr.vzk", read_file(hdr), NOT_TAKEN.c_str()},
        {"words.vzk", "a house, a rider\n", NOT_TAKEN.c_str()},
        {"empty.vzk", "", "文件是空的"},
        // This stb reads 16-bit PNM samples in the wrong byte order.
        {"16bit.ppm",
         pnm(
             "P6", 3, 2, 65535, [](int, int, int) { return 0x1234u; }, 3),
         "16 位"},
    };
    expect_refused(cases);
    EXPECT_EQ(cases.size(), said.size()) << testing::PrintToString(said);
}

// Each kind of refusal once in English, and the line that names the picture.
TEST_F(Pictures, ReasonsInEnglish)
{
    words_use("");
    std::vector<Refusal> cases = {
        {"bomb.ppm", "P6\n23000 23000\n255\n",
         "23000 × 23000 pixels, more than the limit of 4096 × 4096"},
        {"words.vzk", "a house, a rider\n",
         "not a picture that can be read (PNG, GIF, BMP and PPM/PGM can)"},
        {"empty.vzk", "", "the file is empty"},
        {"16bit.ppm",
         pnm(
             "P6", 3, 2, 65535, [](int, int, int) { return 0x1234u; }, 3),
         "a 16-bit PPM/PGM is not read (only 8-bit ones are)"},
        {"digits.ppm", "P6\n# ten digits\n1234567890 1\n255\n",
         "a number of the PPM/PGM header is too long"},
        {"cut.png", png_header(8, 8, 8, 2, false),
         "the file is incomplete (the picture's data is cut short)"},
        {"damaged.png", png_header(8, 8, 8, 2, false) + be32(0xFFFFFFFF) + "tRNL" + be32(0),
         "the picture's data is damaged and cannot be decoded"},
        {"zero.png", png_header(0, 10, 8, 0, false),
         "the picture's header is wrong (0 × 10 pixels)"},
    };
    expect_refused(cases);
    Picture p;
    // (not a path of the other tests: the cache keeps a path's reason)
    EXPECT_FALSE(read_picture("/dev/null", &p));
    EXPECT_EQ(reason_for("/dev/null"),
              "picture “null” cannot be used (folder /dev): not a regular file (pipes, devices and "
              "the like are not read)");
    std::string folder = temp_path("folder.vzk");
    mkdir(folder.c_str(), 0700);
    EXPECT_FALSE(read_picture(folder.c_str(), &p));
    EXPECT_NE(reason_for(folder).find("this is a folder, not a picture file"), std::string::npos);
}

// A PPM header number that would overflow this stb's int is refused before
// stb sees it; so is a PNG whose chunks it would walk otherwise than the
// format does, or that holds an empty IDAT it would copy to a null pointer
// and is cut short. Empty IDAT chunks in a whole file are dropped, and
// whatever follows IEND is left alone.
TEST_F(Pictures, InputsTheDecoderMishandlesAreRefusedOrMended)
{
    PngCase c{"rgb", 2, 8};
    std::string whole = png(c);
    std::size_t idat = whole.find("IDAT") - 4;
    std::string head = whole.substr(0, idat), data = whole.substr(idat, whole.size() - idat - 12),
                end = chunk("IEND", "");
    const std::string empty_idat = chunk("IDAT", "");
    // A length the format does not allow: this stb skips to the end of its
    // 128-byte buffer, reads a checksum, and takes the empty IDAT there.
    std::string past = head + be32(0x80000000) + "tEXt";
    past += std::string(132 - past.size(), '\0') + empty_idat + data + end;
    std::vector<Refusal> cases = {
        {"digits.ppm", "P6\n# ten digits\n1234567890 1\n255\n", "太长"},
        // The header, then an empty IDAT without its checksum: 41 bytes.
        {"empty_idat_cut_short.png",
         png_header(8, 41, 8, 2, false).substr(0, 29) + std::string("\5\0\0\0", 4) + be32(0) +
             "IDAT",
         "截断"},
        {"length_past_2_31.png", past, "损坏"},
        {"length_ffffffff.png", head + be32(0xFFFFFFFF) + "tRNL" + data + end, "损坏"},
        {"no_iend.png", head + data, "截断"},
        {"only_empty_idats.png", head + empty_idat + empty_idat + end, "损坏"},
    };
    expect_refused(cases);

    std::size_t half = data.size() / 2;
    std::string first = chunk("IDAT", data.substr(8, half - 8)),
                second = chunk("IDAT", data.substr(half, data.size() - half - 4));
    struct Mended {
        const char* name;
        std::string bytes;
    } mended[] = {
        {"before_and_after", head + empty_idat + data + empty_idat + end},
        {"between_halves", head + first + empty_idat + second + end},
        {"after_iend", whole + empty_idat},
        // What follows IEND is no part of the picture, whole chunks or not.
        {"bytes_after_iend", whole + std::string("\0\0\0", 3)},
        {"text_after_iend", whole + "appended by another tool"},
    };
    for (const Mended& m : mended) {
        std::string path = write_file(std::string(m.name) + ".png", m.bytes);
        Picture p;
        ASSERT_TRUE(read_picture(path.c_str(), &p))
            << m.name << ": " << testing::PrintToString(said);
        EXPECT_EQ(first_wrong(p, [&](int x, int y) { return expected(c, x, y); }), "") << m.name;
    }
}

TEST_F(Pictures, TheSideBoundIsTaken)
{
    std::string raw = '\0' + std::string(4096, '\x50');
    std::string path =
        write_file("edge.png", png_header(4096, 1, 8, 0, false) + chunk("IDAT", zlib_stored(raw)) +
                                   chunk("IEND", ""));
    Picture p;
    ASSERT_TRUE(read_picture(path.c_str(), &p)) << testing::PrintToString(said);
    EXPECT_EQ(p.w, kit::PICTURE_MAX_SIDE);
    EXPECT_EQ(p.pixels[4095], 0x505050u);
}

// A decoder fed too few bytes makes up the rest; the decoder notices and refuses.
TEST_F(Pictures, FilesCutShortAreRefused)
{
    PngCase c{"rgb", 2, 8};
    std::string good_png = png(c);
    std::vector<unsigned char> rgb = rgb_of(24, 16, pattern);
    std::string bmp = temp_path("whole.bmp");
    ASSERT_TRUE(stbi_write_bmp(bmp.c_str(), 24, 16, 3, rgb.data()));
    std::string ppm = pnm(
        "P6", 24, 16, 255, [](int x, int y, int) { return std::uint32_t(x + y); }, 3);
    const std::uint32_t four[4] = {0, 0xFFFFFF, 0xFF0000, 0x00FF00};
    std::string gif_file = gif(
        24, 16, [](int x, int y) { return (x ^ y) & 3; }, four);
    std::vector<Refusal> cases;
    for (auto [name, whole] : {std::pair<std::string, std::string>{"png", good_png},
                               {"bmp", read_file(bmp)},
                               {"ppm", ppm},
                               {"gif", gif_file}}) {
        cases.push_back({"half." + name, whole.substr(0, whole.size() / 2), ""});
        if (name == "bmp" || name == "ppm")  // their last byte is a pixel's
            cases.push_back({"all_but_one." + name, whole.substr(0, whole.size() - 1), ""});
        Picture p;
        std::string path = write_file("whole." + name, whole);
        EXPECT_TRUE(read_picture(path.c_str(), &p)) << name << " uncut";
    }
    // Rows of three pixels end in three padding bytes; without the last one
    // the decoder only skips past the end, reading nothing there.
    std::string padded = temp_path("padded.bmp");
    ASSERT_TRUE(stbi_write_bmp(padded.c_str(), 3, 2, 3, rgb.data()));
    std::string whole_padded = read_file(padded);
    Picture uncut;
    EXPECT_TRUE(read_picture(padded.c_str(), &uncut)) << "padded uncut";
    cases.push_back({"no_last_pad.bmp", whole_padded.substr(0, whole_padded.size() - 1), ""});
    expect_refused(cases);
    for (const Refusal& r : cases) {
        std::string line = reason_for(temp_path(r.name));
        bool cut = line.find("截断") != std::string::npos || line.find("损坏") != std::string::npos;
        EXPECT_TRUE(cut) << r.name << ": " << line;
    }
}

TEST_F(Pictures, OnlyRegularFilesAreOpened)
{
    std::string fifo = temp_path("fifo.vzk");
    std::string loop = temp_path("loop.vzk");
    std::string sparse = temp_path("sparse.vzk");  // larger than any picture file of ours
    for (const std::string& p : {fifo, loop, sparse})
        unlink(p.c_str());                     // from an earlier run
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);  // no writer: opening it for reading would wait
    ASSERT_EQ(symlink(loop.c_str(), loop.c_str()), 0);
    int fd = open(sparse.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, "P6\n1 1\n255\n", 11), 11);
    ASSERT_EQ(ftruncate(fd, off_t(129) << 20), 0);
    close(fd);
    struct Case {
        std::string path;
        const char* reason;
    } cases[] = {
        {fifo, "不是普通文件"},
        {"/dev/zero", "不是普通文件"},
        {testing::TempDir(), "文件夹，不是图片文件"},
        {temp_path("missing.vzk"), "不存在"},
        {loop, "符号链接"},
        {sparse, "字节，超过上限"},
    };
    for (const Case& c : cases) {
        Picture p;
        EXPECT_FALSE(read_picture(c.path.c_str(), &p)) << c.path;
        std::string line = reason_for(c.path);
        EXPECT_NE(line.find(c.reason), std::string::npos) << c.path << ": " << line;
    }
    if (geteuid() != 0) {  // root reads anything
        std::string locked = write_file("locked.vzk", png(PngCase{"grey", 0, 8}));
        ASSERT_EQ(chmod(locked.c_str(), 0), 0);
        Picture p;
        EXPECT_FALSE(read_picture(locked.c_str(), &p));
        EXPECT_NE(reason_for(locked).find("没有权限"), std::string::npos);
    }
}

// The message names the picture, the folder it was looked for in, and why.
TEST_F(Pictures, EachFailingPathIsReportedOnceWithItsFolder)
{
    std::string dir = testing::TempDir() + "pic_folders";
    mkdir(dir.c_str(), 0700);
    mkdir((dir + "/sub").c_str(), 0700);
    ASSERT_EQ(chdir(dir.c_str()), 0);
    char cwd[4096];
    ASSERT_TRUE(getcwd(cwd, sizeof cwd));
    unlink("House2.vzk");  // from an earlier run
    Picture p;
    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(read_picture("House2.vzk", &p));
        EXPECT_FALSE(read_picture("sub/Rider4.vzk", &p));
        EXPECT_FALSE(read_picture("/nonexistent/OK2.vzk", &p));
    }
    EXPECT_EQ(said, (std::vector<std::string>{
                        "图片 “House2.vzk” 无法使用（文件夹 " + std::string(cwd) + "）：不存在",
                        "图片 “Rider4.vzk” 无法使用（文件夹 " + std::string(cwd) + "/sub）：不存在",
                        "图片 “OK2.vzk” 无法使用（文件夹 /nonexistent）：不存在",
                    }));
}

// One picture through a run: each new problem is said once, the same one
// is not said again, and a mended file that breaks again is said again.
TEST_F(Pictures, AProblemIsReportedWhenItAppearsAndWhenItChanges)
{
    std::string path = temp_path("House2.vzk");
    std::string good = png(PngCase{"grey", 0, 8});
    auto put = [&](const std::string& bytes) {
        unlink(path.c_str());
        std::ofstream(path, std::ios::binary) << bytes;
    };
    struct Step {
        const char* what;
        std::function<void()> make;
        bool taken;
        const char* said;  // a part of the one new message, or nullptr for none
    } steps[] = {
        {"cut short", [&] { put(good.substr(0, good.size() / 2)); }, false, "截断"},
        {"cut short, written again", [&] { put(good.substr(0, good.size() / 2)); }, false, nullptr},
        {"mended", [&] { put(good); }, true, nullptr},
        {"cut short again", [&] { put(good.substr(0, good.size() - 20)); }, false, "截断"},
        {"0 x 10", [&] { put(png_header(0, 10, 8, 0, false)); }, false, "0 × 10 像素"},
        {"deleted", [&] { unlink(path.c_str()); }, false, "不存在"},
        {"a link to nowhere", [&] { ASSERT_EQ(symlink("nowhere", path.c_str()), 0); }, false,
         nullptr},
        {"words", [&] { put("a house\n"); }, false, NOT_TAKEN.c_str()},
        {"words, read again", [] {}, false, nullptr},
    };
    for (const Step& step : steps) {
        said.clear();
        step.make();
        Picture p;
        EXPECT_EQ(read_picture(path.c_str(), &p), step.taken) << step.what;
        if (!step.said) {
            EXPECT_EQ(said, std::vector<std::string>{}) << step.what;
            continue;
        }
        ASSERT_EQ(said.size(), 1u) << step.what << ": " << testing::PrintToString(said);
        EXPECT_NE(said[0].find(step.said), std::string::npos) << step.what << ": " << said[0];
    }
}

std::string grey_png(int grey)
{
    std::string raw;
    for (int y = 0; y < 4; ++y)
        raw += '\0' + std::string(6, char(grey));
    return png_header(6, 4, 8, 0, false) + chunk("IDAT", zlib_stored(raw)) + chunk("IEND", "");
}

timespec mtime_of(const std::string& path)
{
    struct stat st;
    EXPECT_EQ(stat(path.c_str(), &st), 0);
    return st.st_mtim;
}

void set_mtime(const std::string& path, timespec t)
{
    timespec both[2] = {t, t};
    EXPECT_EQ(utimensat(AT_FDCWD, path.c_str(), both, 0), 0);
}

// Same device, inode, size and time: the cached picture, even though the
// bytes changed behind its back, which proves it was not decoded again.
TEST_F(Pictures, AFileIsKnownByItsBytesWhateverItsTimesSay)
{
    std::string path = write_file("cached.png", grey_png(0x40));
    timespec t = mtime_of(path);
    Picture first, again, touched, rewritten;
    ASSERT_TRUE(read_picture(path.c_str(), &first));
    ASSERT_TRUE(read_picture(path.c_str(), &again));
    EXPECT_EQ(again.pixels.get(), first.pixels.get()) << "unchanged: not decoded again";
    // Touched, the same bytes: still not decoded again.
    set_mtime(path, timespec{t.tv_sec + 7, t.tv_nsec});
    ASSERT_TRUE(read_picture(path.c_str(), &touched));
    EXPECT_EQ(touched.pixels.get(), first.pixels.get()) << "a new time alone is no new picture";
    {
        std::fstream f(path, std::ios::binary | std::ios::in | std::ios::out);
        f << grey_png(0x90);  // the same length, in place: the same inode
    }
    set_mtime(path, t);  // and its old time again
    ASSERT_TRUE(read_picture(path.c_str(), &rewritten));
    EXPECT_EQ(rewritten.pixels[0], 0x909090u) << "new bytes are a new picture";
    EXPECT_NE(rewritten.hash, first.hash);
}

TEST_F(Pictures, AReplacedFileIsDecodedAnew)
{
    std::string path = write_file("replaced.png", grey_png(0x40));
    timespec t = mtime_of(path);
    Picture before, after;
    ASSERT_TRUE(read_picture(path.c_str(), &before));
    // Another inode with the same size and time, renamed over the old one.
    std::string fresh = write_file("replaced.new", grey_png(0x90));
    set_mtime(fresh, t);
    ASSERT_EQ(std::rename(fresh.c_str(), path.c_str()), 0);
    ASSERT_TRUE(read_picture(path.c_str(), &after));
    EXPECT_EQ(after.pixels[0], 0x909090u);
    // A broken replacement fails; mended, it shows again.
    std::string broken = write_file("replaced.new", "not a picture");
    ASSERT_EQ(std::rename(broken.c_str(), path.c_str()), 0);
    EXPECT_FALSE(read_picture(path.c_str(), &after));
    std::string mended = write_file("replaced.new", grey_png(0x41));
    ASSERT_EQ(std::rename(mended.c_str(), path.c_str()), 0);
    ASSERT_TRUE(read_picture(path.c_str(), &after));
    EXPECT_EQ(after.pixels[0], 0x414141u);
}

TEST_F(Pictures, TheHashFollowsTheContent)
{
    auto hash_of = [](const std::string& name, const std::string& bytes) {
        Picture p;
        std::string path = write_file(name, bytes);
        EXPECT_TRUE(read_picture(path.c_str(), &p)) << name;
        return p.hash;
    };
    std::uint64_t a = hash_of("a.png", grey_png(0x40));
    EXPECT_EQ(hash_of("a_again.png", grey_png(0x40)), a) << "another file, the same pixels";
    EXPECT_EQ(hash_of("a.ppm", pnm(
                                   "P5", 6, 4, 255, [](int, int, int) { return 0x40u; }, 1)),
              a)
        << "another format, the same pixels";
    EXPECT_NE(hash_of("b.png", grey_png(0x41)), a);
    EXPECT_NE(hash_of("tall.ppm", pnm(
                                      "P5", 4, 6, 255, [](int, int, int) { return 0x40u; }, 1)),
              a)
        << "the same pixels in another shape";
}

}  // namespace

// A name can hold anything: the message shows its controls as bytes.
TEST_F(Pictures, NamesInTheMessageAreEscaped)
{
    Picture p;
    EXPECT_FALSE(read_picture("/nonexistent\x1b]0;x\a/O\xc2\x9bK2.vzk", &p));
    EXPECT_EQ(said, std::vector<std::string>{"图片 “O\\xC2\\x9BK2.vzk” 无法使用（文件夹 "
                                             "/nonexistent\\x1B]0;x\\x07）：不存在"});
}
