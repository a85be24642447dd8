// Pixel tests of the kit's drawing surface, pictures, text and mouse queue.
// Each test runs in a process of its own (gtest_discover_tests) with the
// dummy video driver and TAKEAWAY_SPEED=0, so every test starts from a fresh
// kit and needs no X server.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "base/words.h"
#include "kit/kit.h"
#include "kit/kit_internal.h"

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

namespace {

constexpr int W = 1000, H = 690;
constexpr color_t WHITE = 0xFFFFFF, BLACK = 0, RED = 0xFF0000, BLUE = 0x0000FF, GREEN = 0x00A800;

void open_kit()
{
    initgraph(W, H, 0);
}

void clear_to(color_t bk)
{
    setbkcolor(bk);
    cleardevice();
}

// A picture whose every pixel has its own colour, made in memory, written
// as a PNG and read back through getimage: the way the program gets its own.
std::string temp_path(const char* name)
{
    const testing::TestInfo* t = testing::UnitTest::GetInstance()->current_test_info();
    return testing::TempDir() + "kit_" + t->name() + "_" + name;
}

color_t pattern(int x, int y)
{
    return color_t(0x10 + x) << 16 | color_t(0x20 + y) << 8 | 0x5A;
}

SDL_Surface* pattern_surface(int w, int h, Uint32 format = SDL_PIXELFORMAT_RGB888)
{
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, format);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            color_t c = pattern(x, y);
            Uint32 px = SDL_MapRGBA(s->format, Uint8(c >> 16), Uint8(c >> 8), Uint8(c), 255);
            static_cast<Uint32*>(s->pixels)[y * s->pitch / 4 + x] = px;
        }
    return s;
}

// Writes the surface as an 8-bit RGBA PNG; 0 on success.
int save_png(SDL_Surface* s, const char* path)
{
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_RGBA32, 0);
    if (!rgba)
        return -1;
    int ok = stbi_write_png(path, rgba->w, rgba->h, 4, rgba->pixels, rgba->pitch);
    SDL_FreeSurface(rgba);
    return ok ? 0 : -1;
}

IMAGE* load(const std::string& path)
{
    IMAGE* img = newimage();
    getimage(img, path.c_str(), 10, 10);
    return img;
}

// Pixels of the surface that differ from c, within a rectangle.
int count_not(color_t c, int x0 = 0, int y0 = 0, int x1 = W, int y1 = H)
{
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            n += getpixel(x, y) != c;
    return n;
}

bool dark(color_t c)
{
    return ((c >> 16 & 0xFF) + (c >> 8 & 0xFF) + (c & 0xFF)) < 3 * 128;
}

}  // namespace

TEST(Surface, StartsBlackWithWhitePenAndReadsZeroOutside)
{
    open_kit();
    EXPECT_EQ(count_not(BLACK), 0);
    line(10, 10, 20, 10);
    EXPECT_EQ(getpixel(15, 10), WHITE);
    EXPECT_EQ(getpixel(15, 11), BLACK);  // width 1 at first
    for (auto [x, y] :
         std::vector<std::pair<int, int>>{{-1, 0}, {0, -1}, {W, 0}, {0, H}, {-5000, 99999}})
        EXPECT_EQ(getpixel(x, y), 0u) << x << "," << y;
}

TEST(Surface, SetbkcolorRecoloursOnlyTheOldBackground)
{
    open_kit();
    setbkcolor(WHITE);  // the black surface turns white
    EXPECT_EQ(count_not(WHITE), 0);
    setcolor(RED);
    line(100, 100, 300, 100);
    setcolor(0xFFFFFE);  // one step from white: must not be taken for it
    line(100, 200, 300, 200);
    int red = count_not(WHITE) - count_not(WHITE, 0, 150, W, 250);
    setbkcolor(BLUE);
    EXPECT_EQ(getpixel(0, 0), BLUE);
    EXPECT_EQ(getpixel(200, 100), RED);
    EXPECT_EQ(getpixel(200, 200), 0xFFFFFEu);
    EXPECT_EQ(count_not(BLUE, 0, 0, W, 150), red);
    cleardevice();
    EXPECT_EQ(count_not(BLUE), 0);
}

TEST(Pictures, PutimageClipsAtEveryEdge)
{
    open_kit();
    std::string png = temp_path("pattern.vzk");  // decoded by content, not by name
    SDL_Surface* s = pattern_surface(40, 30);
    ASSERT_EQ(save_png(s, png.c_str()), 0);
    SDL_FreeSurface(s);
    IMAGE* img = load(png);
    struct Case {
        int x, y;
    } cases[] = {{100, 100}, {-10, 50},  {50, -7},   {975, 50}, {50, 680}, {-15, -12},
                 {990, 683}, {-40, 50},  {50, -30},  {W, 50},   {50, H},   {-2000, -2000},
                 {-39, -29}, {999, 689}, {5000, 10}, {960, 660}};
    for (const Case& c : cases) {
        clear_to(WHITE);
        putimage(c.x, c.y, img, SRCCOPY);
        int wrong = 0, visible = 0;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                int px = x - c.x, py = y - c.y;
                bool in = px >= 0 && px < 40 && py >= 0 && py < 30;
                visible += in;
                wrong += getpixel(x, y) != (in ? pattern(px, py) : WHITE);
            }
        EXPECT_EQ(wrong, 0) << "at " << c.x << "," << c.y << " (" << visible << " pixels visible)";
    }
    delimage(img);
}

TEST(Pictures, LoadsPngAndOtherFormatsAtTheirSize)
{
    open_kit();
    struct Case {
        const char* name;
        Uint32 format;
        bool png;
    } cases[] = {
        {"opaque.vzk", SDL_PIXELFORMAT_RGB888, true},
        {"alpha.vzk", SDL_PIXELFORMAT_ARGB8888, true},  // alpha is ignored
        {"bitmap.vzk", SDL_PIXELFORMAT_RGB888, false},
    };
    for (const Case& c : cases) {
        std::string path = temp_path(c.name);
        SDL_Surface* s = pattern_surface(37, 23, c.format);
        if (c.format == SDL_PIXELFORMAT_ARGB8888)  // half the pixels fully transparent
            for (int i = 0; i < 37 * 23; i += 2)
                static_cast<Uint32*>(s->pixels)[i] &= 0x00FFFFFF;
        ASSERT_EQ(c.png ? save_png(s, path.c_str()) : SDL_SaveBMP(s, path.c_str()), 0);
        SDL_FreeSurface(s);
        IMAGE* img = newimage();
        EXPECT_EQ(getimage(img, path.c_str(), 10, 10), 0) << c.name;
        clear_to(WHITE);
        putimage(0, 0, img, SRCCOPY);
        int wrong = 0;
        for (int y = 0; y < 25; ++y)
            for (int x = 0; x < 39; ++x)
                wrong += getpixel(x, y) != (x < 37 && y < 23 ? pattern(x, y) : WHITE);
        EXPECT_EQ(wrong, 0) << c.name;
        delimage(img);
    }
}

TEST(Pictures, UnreadableFilesLeaveOneBlackPixel)
{
    open_kit();
    std::string good = temp_path("good.png");
    SDL_Surface* s = pattern_surface(64, 48);
    ASSERT_EQ(save_png(s, good.c_str()), 0);
    SDL_FreeSurface(s);
    std::string bytes;
    {
        std::ifstream in(good, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    auto write = [&](const char* name, const std::string& content) {
        std::string p = temp_path(name);
        std::ofstream(p, std::ios::binary) << content;
        return p;
    };
    SDL_Surface* huge = SDL_CreateRGBSurfaceWithFormat(0, 5000, 4, 32, SDL_PIXELFORMAT_RGB888);
    std::string huge_path = temp_path("huge.png");
    ASSERT_EQ(save_png(huge, huge_path.c_str()), 0);
    SDL_FreeSurface(huge);
    std::string claims_huge = bytes;  // a header that claims 100000 x 100000
    for (int i : {16, 20}) {
        claims_huge[std::size_t(i)] = 0;
        claims_huge[std::size_t(i) + 1] = 1;
        claims_huge[std::size_t(i) + 2] = char(0x86);
        claims_huge[std::size_t(i) + 3] = char(0xA0);
    }
    std::string paths[] = {
        temp_path("missing.vzk"),
        write("empty.vzk", ""),
        write("garbage.vzk", "this is not a picture at all\n"),
        write("truncated.vzk", bytes.substr(0, bytes.size() / 2)),
        write("header_only.vzk", bytes.substr(0, 30)),
        write("claims_huge.vzk", claims_huge),
        huge_path,
        testing::TempDir(),  // a folder
    };
    for (const std::string& p : paths) {
        IMAGE* img = newimage();
        testing::internal::CaptureStderr();
        EXPECT_NE(getimage(img, p.c_str(), 10, 10), 0) << p;
        std::string said = testing::internal::GetCapturedStderr();
        std::string name = p.substr(0, p.find_last_not_of('/') + 1);
        name = name.substr(name.rfind('/') + 1);
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
        EXPECT_NE(said.find("“" + name + "”"), std::string::npos) << said;
        testing::internal::CaptureStderr();
        EXPECT_NE(getimage(img, p.c_str(), 10, 10), 0) << p;
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << p << " is reported once";
        clear_to(WHITE);
        putimage(10, 10, img, SRCCOPY);
        EXPECT_EQ(getpixel(10, 10), BLACK) << p;
        EXPECT_EQ(count_not(WHITE), 1) << p;
        delimage(img);
    }
}

TEST(Pens, LineWidthIsTakenAtTheNextSetcolor)
{
    open_kit();
    clear_to(WHITE);
    setcolor(RED);
    setlinestyle(0, 0, 1);
    setlinewidth(5.0f);
    line(100, 100, 200, 100);  // still the old pen: one pixel wide
    EXPECT_EQ(count_not(WHITE), 101);
    setcolor(BLUE);
    line(100, 300, 200, 300);
    line(500, 100, 500, 200);
    line(600, 100, 700, 200);
    // Every pixel whose centre lies within 2.5 of the segment: round caps.
    struct Case {
        int x, y;
        bool on;
    } cases[] = {
        {150, 298, true}, {150, 302, true},  {150, 297, false}, {150, 303, false},
        {98, 300, true},  {97, 300, false},  {202, 300, true},  {203, 300, false},
        {201, 302, true}, {202, 302, false}, {99, 298, true},   {98, 298, false},
        {498, 150, true}, {502, 150, true},  {497, 150, false}, {503, 150, false},
        {500, 202, true}, {500, 203, false}, {650, 150, true},  {651, 149, true},
        {652, 149, true}, {653, 149, false}, {648, 151, true},  {647, 151, false},
        {600, 98, true},  {598, 98, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(getpixel(c.x, c.y), c.on ? BLUE : WHITE) << c.x << "," << c.y;
    EXPECT_EQ(count_not(WHITE, 0, 290, W, 310), 101 * 5 + 2 * 8);  // body and two caps
}

TEST(Pens, LinesAreClippedAtTheEdges)
{
    open_kit();
    clear_to(WHITE);
    setlinewidth(5.0f);
    setcolor(GREEN);
    line(-50, 10, 1100, 10);
    EXPECT_EQ(count_not(WHITE), W * 5);
    line(-100, -100, -10, -10);
    line(1005, 700, 3000, 2000);
    EXPECT_EQ(count_not(WHITE), W * 5);
    line(-30, 345, 30, 345);  // crosses the left edge: 31 columns of 5 rows
    EXPECT_EQ(count_not(WHITE, 0, 300, W, 400), 33 * 5 - 2 * 2 + 2 * 1 + 0);
    line(995, 0, 1010, 689);  // steep, mostly outside
    EXPECT_EQ(getpixel(995, 0), GREEN);
}

TEST(Pens, PiesliceIsAFilledDiscOutlinedWithThePen)
{
    open_kit();
    clear_to(WHITE);
    setlinewidth(5.0f);
    setfillcolor(RED);
    setcolor(BLUE);
    pieslice(300, 300, 0, 360, 10);
    // Fill within 7.5 of the centre; the pen's ring from 7.5 to 12.5.
    struct Case {
        int dx, dy;
        color_t c;
    } cases[] = {
        {0, 0, RED},    {7, 0, RED},   {0, -7, RED},   {5, 5, RED},
        {8, 0, BLUE},   {0, 8, BLUE},  {10, 0, BLUE},  {12, 0, BLUE},
        {-12, 0, BLUE}, {0, 12, BLUE}, {13, 0, WHITE}, {0, -13, WHITE},
        {8, 8, BLUE},   {9, 9, WHITE}, {6, 4, RED},    {7, 5, BLUE},
    };
    for (const Case& c : cases)
        EXPECT_EQ(getpixel(300 + c.dx, 300 + c.dy), c.c) << c.dx << "," << c.dy;
    // Symmetric, and nothing beyond 12.5.
    EXPECT_EQ(count_not(WHITE, 0, 0, W, 287), 0);
    EXPECT_EQ(count_not(WHITE, 0, 313, W, H), 0);
    EXPECT_EQ(count_not(WHITE, 0, 0, 287, H), 0);
    EXPECT_EQ(count_not(WHITE, 313, 0, W, H), 0);

    // Equal colours make the solid marker; at the corner it is clipped.
    setfillcolor(GREEN);
    setcolor(GREEN);
    pieslice(0, 0, 0, 360, 10);
    EXPECT_EQ(getpixel(0, 0), GREEN);
    EXPECT_EQ(getpixel(12, 0), GREEN);
    EXPECT_EQ(getpixel(8, 8), GREEN);
    EXPECT_EQ(getpixel(13, 0), WHITE);

    // A half pie (0 to 180 degrees, counter-clockwise from 3 o'clock) keeps
    // the upper half.
    clear_to(WHITE);
    setfillcolor(RED);
    setcolor(RED);
    setlinewidth(1.0f);
    setcolor(RED);
    pieslice(500, 500, 0, 180, 20);
    EXPECT_EQ(getpixel(500, 490), RED);
    EXPECT_EQ(getpixel(500, 510), WHITE);
    EXPECT_EQ(count_not(WHITE, 0, 502, W, H), 0);
}

namespace {

const char* PANEL =
    "Tamsik制作\n\n时间：0\n\n钱：100\n\n接单数：0\n\n完成数：0\n\n超时数：0\n\n骑手数量：3\n\n从文"
    "件读取信息";

// Ink (dark pixels) per band of 25 rows, and any ink outside the box.
struct Ink {
    std::vector<int> bands;
    int outside = 0;
    int right = -1;  // rightmost ink column
};

Ink ink(int x, int y, int w, int h, int cell = 25)
{
    Ink r;
    r.bands.assign(std::size_t((h + cell - 1) / cell), 0);
    for (int py = 0; py < H; ++py)
        for (int px = 0; px < W; ++px) {
            if (!dark(getpixel(px, py)))
                continue;
            if (px < x || px >= x + w || py < y || py >= y + h) {
                ++r.outside;
                continue;
            }
            ++r.bands[std::size_t((py - y) / cell)];
            r.right = std::max(r.right, px);
        }
    return r;
}

void panel_setup()
{
    open_kit();
    clear_to(WHITE);
    setcolor(BLACK);
    setfont(25, 0, "华文新魏");
}

}  // namespace

TEST(Pens, BarAndFillcircleFillWithoutOutline)
{
    open_kit();
    clear_to(WHITE);
    setlinewidth(5.0f);
    setcolor(BLUE);  // the pen takes no part
    setfillcolor(RED);
    bar(100, 50, 110, 54);
    EXPECT_EQ(count_not(RED, 100, 50, 110, 54), 0);
    EXPECT_EQ(count_not(WHITE, 0, 0, W, 50) + count_not(WHITE, 0, 54, W, H), 0);
    EXPECT_EQ(count_not(WHITE, 0, 50, 100, 54) + count_not(WHITE, 110, 50, W, 54), 0);
    bar(300, 300, 300, 310);  // empty, and upside down: nothing
    bar(300, 300, 290, 290);
    bar(INT_MIN, INT_MIN, INT_MAX, 1);  // as far as the int range goes: clipped to the top row
    EXPECT_EQ(count_not(RED, 0, 0, W, 1), 0);
    EXPECT_EQ(count_not(WHITE, 0, 1, W, 50), 0);

    clear_to(WHITE);
    setfillcolor(GREEN);
    fillcircle(500, 300, 10);
    for (auto [dx, dy, c] : {std::tuple{0, 0, GREEN},
                             {10, 0, GREEN},
                             {0, -10, GREEN},
                             {7, 7, GREEN},
                             {11, 0, WHITE},
                             {8, 8, WHITE},
                             {0, 11, WHITE}})
        EXPECT_EQ(getpixel(500 + dx, 300 + dy), c) << dx << "," << dy;
    EXPECT_EQ(count_not(WHITE, 0, 0, W, 289) + count_not(WHITE, 0, 312, W, H), 0);
}

TEST(Text, PanelTextLandsInItsBoxLineByLine)
{
    panel_setup();
    setbkmode(TRANSPARENT);
    outtextrect(760, 160, 200, 400, PANEL);
    Ink r = ink(760, 160, 200, 400);
    EXPECT_EQ(r.outside, 0);
    ASSERT_EQ(r.bands.size(), 16u);
    for (std::size_t i = 0; i < 16; ++i) {
        if (i % 2 == 0 && i < 15)
            EXPECT_GT(r.bands[i], 40) << "line " << i << " has no text";
        else
            EXPECT_EQ(r.bands[i], 0) << "line " << i << " should be empty";
    }
    EXPECT_LT(r.right, 960);
    // One line's width in the current font: the width that text takes.
    setbkmode(OPAQUE);
    setbkcolor(WHITE);
    cleardevice();
    int w = textwidth("Tamsik");
    EXPECT_GT(w, 30);
    EXPECT_GT(textwidth("TamsikTamsik"), w);
    outtextrect(100, 100, 400, 40, "Tamsik");
    Ink word = ink(100, 100, 400, 40);
    EXPECT_GT(word.right, 100 + w / 2);
    EXPECT_LE(word.right, 100 + w);
}

TEST(Text, OpaqueFillsEachLineTransparentKeepsWhatLiesBehind)
{
    for (int mode : {TRANSPARENT, OPAQUE}) {
        panel_setup();
        setbkcolor(0xFFFF00);  // recolours the white surface yellow
        setfillcolor(RED);
        setcolor(RED);
        setlinewidth(60.0f);
        setcolor(RED);
        line(700, 200, 1000, 200);  // a red band under the first lines
        setcolor(BLACK);
        setbkmode(mode);
        outtextrect(760, 160, 200, 400, PANEL);
        // Line 2 ("时间：0") starts at x 760; beyond its text, x 955, stays red.
        bool opaque = mode == OPAQUE;
        EXPECT_EQ(getpixel(760, 211), opaque ? 0xFFFF00u : RED) << mode;
        EXPECT_EQ(getpixel(955, 211), RED) << mode;
        EXPECT_EQ(getpixel(760, 190), RED) << mode;  // an empty line fills nothing
        EXPECT_EQ(getpixel(750, 211), RED) << mode;  // left of the box
    }
}

TEST(Text, WrapsBetweenWordsAndCharactersAndClipsToTheBox)
{
    panel_setup();
    setbkmode(TRANSPARENT);
    int em = kit::text_width(kit::open_face("华文新魏", 25), "中");
    ASSERT_GT(em, 10);
    struct Case {
        const char* text;
        int w, h;
        std::vector<bool> lines;  // which 25-pixel bands hold ink
    } cases[] = {
        {"中文中文中文", 3 * em, 100, {true, true, false, false}},  // between any two CJK
        {"中文中文中文", 3 * em - 1, 100, {true, true, true, false}},
        {"ab ab ab ab",
         kit::text_width(kit::open_face("华文新魏", 25), "ab ab"),
         100,
         {true, true, false, false}},  // between words
        {"one\ntwo\n\nfour", 200, 100, {true, true, false, true}},
        {"中\n文\n中\n文\n中\n文", 200, 60, {true, true, true}},  // the third line cut at 60
        {"时间：0000000000", 6 * em, 50, {true, true}},
    };
    for (const Case& c : cases) {
        cleardevice();
        outtextrect(100, 100, c.w, c.h, c.text);
        Ink r = ink(100, 100, c.w, c.h);
        EXPECT_EQ(r.outside, 0) << c.text;
        ASSERT_EQ(r.bands.size(), c.lines.size()) << c.text;
        for (std::size_t i = 0; i < c.lines.size(); ++i)
            EXPECT_EQ(r.bands[i] > 0, c.lines[i]) << c.text << " line " << i;
    }
    // A single word wider than the box breaks between characters, filling
    // lines from the top.
    cleardevice();
    outtextrect(100, 100, 4 * em, 250, "abcdefghijklmnopqrstuvwxyz");
    Ink word = ink(100, 100, 4 * em, 250);
    EXPECT_EQ(word.outside, 0);
    std::size_t used = 0;
    while (used < word.bands.size() && word.bands[used] > 0)
        ++used;
    EXPECT_GE(used, 3u);
    for (std::size_t i = used; i < word.bands.size(); ++i)
        EXPECT_EQ(word.bands[i], 0) << "line " << i;
    EXPECT_GT(word.right, 100 + 3 * em);  // the lines are filled, not one letter each

    // A wrapped word starts at the box's left edge.
    cleardevice();
    outtextrect(100, 100, kit::text_width(kit::open_face("华文新魏", 25), "hello w"), 100,
                "hello world");
    int left = W;
    for (int y = 125; y < 150; ++y)
        for (int x = 100; x < 200; ++x)
            if (dark(getpixel(x, y)))
                left = std::min(left, x);
    EXPECT_LT(left, 104);
}

TEST(Text, SurvivesBadInputAndTheSurfaceEdges)
{
    panel_setup();
    setbkmode(OPAQUE);
    const char* texts[] = {"\xff\xfe abc \xe4\xb8", "\xc0\xaf\xed\xa0\x80\xf4\x90\x80\x80", "",
                           "\t\r\n\x01", "𝄞🍜中"};
    for (const char* t : texts) {
        outtextrect(100, 100, 200, 100, t);
        outtextrect(-50, -10, 200, 100, t);
        outtextrect(950, 670, 200, 100, t);
        outtextrect(100, 100, 0, 100, t);
        outtextrect(100, 100, 200, -5, t);
    }
    cleardevice();
    outtextrect(980, 670, 100, 100, "中文中文");  // partly outside: clipped, not wrapped away
    EXPECT_GT(count_not(WHITE, 980, 670, W, H), 0);
    setfont(25, 0, "no such face at all");  // fontconfig substitutes
    cleardevice();
    outtextrect(100, 100, 200, 100, "中文 abc");
    EXPECT_GT(count_not(WHITE), 50);
}

TEST(Mouse, FloodsStayBoundedAndKeepEveryPressAndRelease)
{
    open_kit();
    EXPECT_EQ(mousemsg(), 0);
    mouse_msg none = getmouse();
    EXPECT_EQ(none.kind, 0);
    // Presses and releases between floods of movement, produced on another
    // thread while this one reads now and then.
    constexpr int CLICKS = 3000;
    std::thread producer([] {
        for (int i = 0; i < CLICKS; ++i) {
            for (int m = 0; m < 200; ++m)
                kit::queue_mouse({m, i, MOUSE_MOVE, 0});
            kit::queue_mouse({i, -1, i % 2 ? MOUSE_UP : MOUSE_DOWN, MOUSE_LEFT});
        }
        kit::queue_mouse({-77, 1234, MOUSE_MOVE, 0});
    });
    std::vector<int> seen;
    std::size_t moves = 0, clicks = 0;
    auto drain = [&](int max) {
        for (int n = 0; n < max && mousemsg(); ++n) {
            mouse_msg m = getmouse();
            if (m.kind == MOUSE_DOWN || m.kind == MOUSE_UP) {
                EXPECT_EQ(m.kind, m.x % 2 ? MOUSE_UP : MOUSE_DOWN);
                seen.push_back(m.x);
            }
        }
    };
    for (int round = 0; round < 200; ++round) {
        drain(3);
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    producer.join();
    // What waits now: movement within the ring of 1024; past it only the
    // clicks nobody has read yet.
    while (mousemsg()) {
        mouse_msg m = getmouse();
        if (m.kind == MOUSE_DOWN || m.kind == MOUSE_UP) {
            seen.push_back(m.x);
            ++clicks;
        } else {
            ++moves;
        }
    }
    EXPECT_LE(moves + clicks, std::max<std::size_t>(1024, clicks + 1));
    ASSERT_EQ(seen.size(), std::size_t(CLICKS));
    for (int i = 0; i < CLICKS; ++i)
        ASSERT_EQ(seen[std::size_t(i)], i);
    int x = 0, y = 0;
    mousepos(&x, &y);
    EXPECT_EQ(x, -77);
    EXPECT_EQ(y, 1234);
    mouse_msg last = getmouse();
    EXPECT_EQ(last.kind, 0);
    EXPECT_EQ(last.x, -77);
}

TEST(Mouse, UnreadClicksAreKeptBeyondTheRing)
{
    open_kit();
    for (int i = 0; i < 5000; ++i)
        kit::queue_mouse({i, i, i % 2 ? MOUSE_UP : MOUSE_DOWN, MOUSE_RIGHT});
    for (int i = 0; i < 5000; ++i) {
        ASSERT_TRUE(mousemsg());
        mouse_msg m = getmouse();
        ASSERT_EQ(m.x, i);
        ASSERT_EQ(m.kind, i % 2 ? MOUSE_UP : MOUSE_DOWN);
        ASSERT_EQ(m.flags, MOUSE_RIGHT);
    }
    EXPECT_EQ(mousemsg(), 0);
}

TEST(Text, CharactersTheFaceLacksComeFromAnotherFace)
{
    panel_setup();
    // A Latin face: its Chinese characters must come from a fallback face,
    // a full em wide, not its own narrow missing-glyph box.
    int latin = kit::open_face("DejaVu Sans", 25);
    int a = kit::text_width(latin, "a"), zhong = kit::text_width(latin, "中");
    EXPECT_GT(a, 0);
    EXPECT_GE(zhong, a * 3 / 2);
    setfont(25, 0, "DejaVu Sans");
    setbkmode(TRANSPARENT);
    outtextrect(100, 100, 200, 25, "a中");
    EXPECT_GT(count_not(WHITE, 100 + a, 100, 100 + a + zhong, 125), 40);
}

namespace {

long long frames_checked = 0, frames_wrong = 0;

void compare_frames(long long, const kit::Surface& window, const kit::Surface& whole,
                    const std::vector<kit::Rect>&)
{
    ++frames_checked;
    for (int y = 0; y < whole.h; ++y)
        for (int x = 0; x < whole.w; ++x)
            if ((window.row(y)[x] & 0xFFFFFF) != whole.row(y)[x]) {
                ++frames_wrong;
                return;
            }
}

}  // namespace

// Each frame drawn only where it changed must equal the frame drawn whole:
// lines of every slope and pen (long ones are kept as bands along them),
// pies, text and pictures that move, appear and go, frames that only add to
// the last one, and the background recoloured.
TEST(Frames, ChangedBoxesAloneGiveTheWholeFrame)
{
    open_kit();
    kit::Watch watch{.check = compare_frames, .interval_ns = 0};  // every frame put
    kit::watch = &watch;
    std::string png = temp_path("pattern.vzk");
    SDL_Surface* s = pattern_surface(40, 30);
    ASSERT_EQ(save_png(s, png.c_str()), 0);
    SDL_FreeSurface(s);
    IMAGE* img = load(png);
    setfont(25, 0, "华文新魏");
    const float widths[] = {1, 5, 23, 60};
    for (int f = 0; f < 400; ++f) {
        if (f % 50 != 49)  // now and then a frame adds to the last one
            cleardevice();
        if (f == 200)
            setbkcolor(0xE0F0FF);  // recolours what is drawn so far
        putimage(100 + f % 37, 300 - f % 23, img, SRCCOPY);
        for (int k = 0; k < 4; ++k) {
            setlinewidth(widths[k]);
            setcolor(0x102030u * color_t(k + 1));
            int a = (f * (k + 3)) % 997, b = (f * (k + 7)) % 689;
            line(500 + k * 5, 345, a, b);                    // every direction from the middle
            line(-200 + f, 50 * k, 1300 - f, 690 - 40 * k);  // long, reaching off the surface
            line(a, 10 + k, a + 3, 680 - k);                 // near vertical
        }
        setcolor(0x00A800);
        setfillcolor(0x803280);
        if (f % 3)
            pieslice(990 - f, 10 + f, 0, 360, 10 + f % 20);
        pieslice(300, 300, f % 360, f % 360 + 90, 40);
        setbkmode(f % 2 ? OPAQUE : TRANSPARENT);
        std::string t = "时间：" + std::to_string(f / 7) + "\n\n钱：" + std::to_string(f);
        outtextrect(760, 160 + f % 3, 200, 400, t.c_str());
        delay_fps(80);
    }
    kit::watch = nullptr;
    delimage(img);
    EXPECT_EQ(frames_checked, 400);
    EXPECT_EQ(frames_wrong, 0);
}

// Drawing on and on without a clear: the list is folded into a picture of
// itself now and then, which the window and getpixel must not notice.
TEST(Frames, AProgramThatNeverClearsStaysExact)
{
    open_kit();
    frames_checked = frames_wrong = 0;
    kit::Watch watch{.check = compare_frames, .interval_ns = 0};  // every frame put
    kit::watch = &watch;
    clear_to(WHITE);
    setlinewidth(3.0f);
    for (int i = 0; i < 20000; ++i) {
        setcolor(color_t(static_cast<unsigned>(i) * 2654435761u) & 0xFFFFFF);
        line(i % 1000, (i * 7) % 690, (i * 13) % 1000, (i / 3) % 690);
        if (i % 1000 == 999)
            delay_fps(80);
    }
    kit::watch = nullptr;
    EXPECT_EQ(frames_checked, 20);
    EXPECT_EQ(frames_wrong, 0);
    // The last line drawn is on top, where getpixel reads it.
    EXPECT_EQ(getpixel(19999 % 1000, (19999 * 7) % 690), color_t(19999 * 2654435761u) & 0xFFFFFF);
}

namespace {

// Whole-frame comparisons at every put, with the area put.
struct Puts {
    long long count = 0, wrong = 0;
    std::vector<long long> frames;  // the number of each frame put
    std::vector<std::int64_t> areas;
};
Puts put_log;
std::function<void(long long)> on_put;

void record_put(long long n, const kit::Surface& window, const kit::Surface& whole,
                const std::vector<kit::Rect>& rects)
{
    ++put_log.count;
    put_log.frames.push_back(n);
    std::int64_t area = 0;
    for (const kit::Rect& r : rects)
        area += std::int64_t(r.w) * r.h;
    put_log.areas.push_back(area);
    bool same = true;
    for (int y = 0; y < whole.h && same; ++y)
        for (int x = 0; x < whole.w && same; ++x)
            same = (window.row(y)[x] & 0xFFFFFF) == whole.row(y)[x];
    put_log.wrong += !same;
    if (on_put)
        on_put(n);
}

}  // namespace

// A line whose end moves, frame after frame, on a scene that stays: every
// frame drawn from its changed bands equals the frame drawn whole. A line
// that grows along its own direction changes only the bands at its end.
TEST(Frames, LinesThatTurnOrGrowChangeOnlyWhereTheirPixelsDo)
{
    open_kit();
    kit::Watch watch{.check = record_put, .interval_ns = 0};
    kit::watch = &watch;
    struct Case {
        const char* name;
        float width;
        bool grows;  // else it turns around its start
        int sx, sy;  // the start
        int dx, dy;  // growing: the step per frame
    } cases[] = {
        {"turns, thin", 1, false, 500, 345, 0, 0},
        {"turns, thick", 9, false, 130, 600, 0, 0},
        {"grows shallow", 2, true, 20, 30, 3, 2},
        {"grows steep", 5, true, 900, 10, -1, 4},
        {"grows straight down", 1, true, 480, 0, 0, 5},
        {"grows off the surface", 3, true, -40, 680, 7, -3},
        // A thick pen across the band edges: its round end reaches back
        // into the band before.
        {"grows diagonally, thick", 23, true, 40, 20, 4, 4},
        {"grows left and up, fractional pen", 6.5, true, 950, 650, -5, -2},
    };
    for (const Case& c : cases) {
        put_log = Puts{};
        for (int f = 0; f < 150; ++f) {
            clear_to(WHITE);
            setlinewidth(2);
            setcolor(BLUE);
            line(0, 600, 999, 20);  // a line that stays, crossed by the moving one
            setlinewidth(c.width);
            setcolor(RED);
            int ex, ey;
            if (c.grows) {
                ex = c.sx + c.dx * (f + 10);
                ey = c.sy + c.dy * (f + 10);
            } else {
                double a = f * 0.05;
                ex = c.sx + int(std::lround(400 * std::cos(a)));
                ey = c.sy - int(std::lround(300 * std::sin(a)));
            }
            line(c.sx, c.sy, ex, ey);
            delay_fps(80);
        }
        EXPECT_EQ(put_log.count, 150) << c.name;
        EXPECT_EQ(put_log.wrong, 0) << c.name;
        if (c.grows) {
            // After the first frame: the bands at the old end and the new
            // one, never the whole length of the line.
            std::int64_t worst = *std::max_element(put_log.areas.begin() + 1, put_log.areas.end());
            EXPECT_LE(worst, 3 * 48 * (48 + 12)) << c.name;
        }
    }
    kit::watch = nullptr;
}

// An entry more or less in the middle of a frame (a band gained or lost by a
// growing line, a marker that comes and goes) costs its own box: what is
// drawn after it (the riders, the panel) is not drawn again, and every frame
// still equals the frame drawn whole.
TEST(Frames, AnEntryMoreOrLessCostsOnlyItsOwnBox)
{
    open_kit();
    kit::Watch watch{.check = record_put, .interval_ns = 0};
    kit::watch = &watch;
    struct Case {
        const char* name;
        bool line;           // a line growing and shrinking along itself; else a marker
        std::int64_t worst;  // the largest area a put may have
    } cases[] = {
        {"a line's bands", true, 3 * 48 * (48 + 12)},
        {"a marker", false, 2 * 20 * 20},
    };
    for (const Case& c : cases) {
        put_log = Puts{};
        for (int f = 0; f < 120; ++f) {
            clear_to(WHITE);
            setfillcolor(0x808080);
            bar(0, 0, 700, 690);  // the town under everything
            if (c.line) {
                int d = f < 60 ? f : 120 - f;  // out and back, across band edges
                setlinewidth(5);
                setcolor(BLUE);
                line(100, 100, 100 + 9 * d, 100 + 6 * d);
            } else if (f % 10 < 5) {
                setfillcolor(RED);
                bar(300 + f % 3, 300, 320 + f % 3, 320);
            }
            setfillcolor(0x00A800);
            bar(760, 160, 960, 560);  // the panel, drawn last
            fillcircle(370, 330, 10);
            delay_fps(80);
        }
        EXPECT_EQ(put_log.count, 120) << c.name;
        EXPECT_EQ(put_log.wrong, 0) << c.name;
        std::int64_t worst = *std::max_element(put_log.areas.begin() + 1, put_log.areas.end());
        EXPECT_LE(worst, c.worst) << c.name;
    }
    kit::watch = nullptr;
}

// Frames due faster than the display shows them wait for a later put, but
// every wait shows the newest frame exactly: a pause, a held frame and the
// end (kit_flush). A frame skipped between two puts leaves nothing behind.
// The display interval is made endless here, so that only those put.
TEST(Frames, SkippedPutsNeverShowAWrongFrame)
{
    setenv("TAKEAWAY_HOLD", "0,40,77", 1);
    open_kit();
    kit::Watch watch{.check = record_put, .interval_ns = std::int64_t(1) << 60};
    kit::watch = &watch;
    long long frames = 0;  // delay_fps calls so far
    for (double speed : {0.0, 16.0}) {
        kit_set_speed(speed);
        put_log = Puts{};
        long long base = frames;
        long long pause_at = base + 25;
        on_put = [&](long long) {
            // A held frame waits for the signal: it is pending already, the
            // wait takes it at once. A pause is ended from here.
            if (kit_paused())
                kit_set_paused(false);
            else
                raise(SIGUSR1);
        };
        for (int f = 0; f < 100; ++f, ++frames) {
            if (f % 10 != 9)
                cleardevice();
            // Each frame moves a box and a line: a put must clear what the
            // frames skipped before it drew.
            setfillcolor(GREEN);
            setcolor(color_t(0x010203u * color_t(f)));
            setlinewidth(float(1 + f % 4));
            line(10 * (f % 60), 20, 300, 300 + f);
            pieslice(900 - 5 * f, 100 + 3 * (f % 17), 0, 360, 5 + f % 9);
            if (frames == pause_at)
                kit_set_paused(true);  // taken by this frame's wait
            delay_fps(80);
        }
        kit_flush();
        on_put = nullptr;
        // Frame numbers count from 1: delay_fps call k presents frame k + 1.
        std::vector<long long> want;
        for (long long held : {0LL, 40LL, 77LL})
            if (held >= base && held < base + 100 && held < pause_at)
                want.push_back(held + 1);
        want.push_back(pause_at);  // the wait of call pause_at shows the call before
        for (long long held : {0LL, 40LL, 77LL})
            if (held >= base && held < base + 100 && held >= pause_at)
                want.push_back(held + 1);
        want.push_back(base + 100);  // the end
        EXPECT_EQ(put_log.frames, want) << "speed " << speed;
        EXPECT_EQ(put_log.wrong, 0) << "speed " << speed;
    }
    kit::watch = nullptr;
}

namespace {

// The seam's put on its way to the backend (the link wraps it, see
// CMakeLists.txt): a test may have the window lose its pixels at a put, as a
// platform does that hands out new window pixels without their content;
// that put reaches no window and answers false.
bool lose_next_put = false;
std::vector<std::vector<kit::Rect>> window_puts;  // the rectangles of each put the window took

}  // namespace

// The Itanium name of kit::platform::put(const Surface&, const Rect*, int).
extern "C" bool __real__ZN3kit8platform3putERKNS_7SurfaceEPKNS_4RectEi(const kit::Surface& frame,
                                                                       const kit::Rect* rects,
                                                                       int count);
extern "C" bool __wrap__ZN3kit8platform3putERKNS_7SurfaceEPKNS_4RectEi(const kit::Surface& frame,
                                                                       const kit::Rect* rects,
                                                                       int count)
{
    if (lose_next_put) {
        lose_next_put = false;
        return false;
    }
    window_puts.emplace_back(rects, rects + count);
    return __real__ZN3kit8platform3putERKNS_7SurfaceEPKNS_4RectEi(frame, rects, count);
}

// A window that lost its pixels gets the whole of the next frame put, whether
// that frame changed elsewhere or not at all; after it, only what changes.
TEST(Frames, AWindowThatLostItsPixelsGetsTheWholeNextFrame)
{
    open_kit();
    kit::Watch watch{.interval_ns = 0};  // every frame put
    kit::watch = &watch;
    struct Case {
        const char* name;
        bool draws;  // the frame after the lost one draws more, else nothing
    } cases[] = {
        {"the next frame changes elsewhere", true},
        {"nothing drawn since", false},
    };
    auto is_whole = [](const std::vector<kit::Rect>& rects) {
        return rects.size() == 1 && rects[0].x == 0 && rects[0].y == 0 && rects[0].w == W &&
               rects[0].h == H;
    };
    for (const Case& c : cases) {
        clear_to(WHITE);
        setfillcolor(BLUE);
        bar(10, 10, 50, 50);
        delay_fps(80);
        bar(100, 100, 120, 120);
        lose_next_put = true;
        delay_fps(80);
        ASSERT_FALSE(lose_next_put) << c.name << ": the frame was put";
        window_puts.clear();
        if (c.draws)
            bar(300, 300, 320, 320);
        delay_fps(80);
        bar(500, 500, 510, 510);
        delay_fps(80);
        ASSERT_EQ(window_puts.size(), 2u) << c.name;
        EXPECT_TRUE(is_whole(window_puts[0])) << c.name;
        EXPECT_FALSE(is_whole(window_puts[1])) << c.name << ": the window known again";
        EXPECT_FALSE(window_puts[1].empty()) << c.name;
    }
    kit::watch = nullptr;
}

// A picture put at many places at once draws what putimage at each would,
// on the surface and on the window, whether the call is recorded or copies
// its recording: clipped and hidden places, the same call again, the same
// picture object read anew, other places, after another picture, on a frame
// that continues the last one, and on a list about to be folded.
TEST(Frames, PicturesAtManyPlacesDrawAsEachPutimageWould)
{
    open_kit();
    kit::Watch watch{.check = compare_frames, .interval_ns = 0};  // every frame put
    kit::watch = &watch;
    std::string first = temp_path("first.png"), second = temp_path("second.png");
    SDL_Surface* s = pattern_surface(40, 30);
    ASSERT_EQ(save_png(s, first.c_str()), 0);
    SDL_FreeSurface(s);
    s = pattern_surface(30, 20, SDL_PIXELFORMAT_BGR888);  // other colours, other size
    ASSERT_EQ(save_png(s, second.c_str()), 0);
    SDL_FreeSurface(s);
    IMAGE* img = load(second);
    IMAGE* other = load(first);
    // -35: hidden for the smaller picture, 5 pixels of the larger one.
    const std::vector<int> places = {100, 100, -10,  50, 975, 50,  -2000, -2000, 999, 689,
                                     300, 300, 5000, 10, 100, 100, 40,    0,     -35, 400};
    std::vector<int> moved = places;
    moved[1] += 1;
    struct Case {
        const char* name;
        const std::vector<int>* xy;
        bool reload = false;       // img read again from the larger picture's file first
        bool after_other = false;  // another picture put just before
        bool continues = false;    // no clear since the last frame
        int fills_before = 0;      // entries already in the list
    } cases[] = {
        {"first call", &places},
        {"the same call again", &places},
        {"the same again", &places},
        {"other places", &moved},
        {"the first places again", &places},
        {"after another picture", &places, false, true},
        {"on a frame that continues", &places, false, false, true},
        {"the picture read anew", &places, true},
        {"next to the fold", &places, false, false, false, 4090},
        {"after the fold", &places},
    };
    auto snapshot = [] {
        const kit::Surface& d = kit::drawn();
        return std::vector<std::uint32_t>(d.pixels, d.pixels + std::size_t(d.w) * std::size_t(d.h));
    };
    for (const Case& c : cases) {
        if (c.reload) {
            ASSERT_EQ(getimage(img, first.c_str(), 10, 10), 0);
        }
        int n = int(c.xy->size() / 2);
        std::vector<std::uint32_t> seen[2];
        for (int many : {1, 0}) {
            if (!c.continues)
                clear_to(WHITE);
            setfillcolor(BLUE);
            for (int i = 0; i < c.fills_before; ++i)
                bar(i % 50, 0, i % 50 + 1, 1);
            if (c.after_other)
                putimage(200, 200, other, SRCCOPY);
            if (many)
                kit_putimages(img, c.xy->data(), n);
            else
                for (int i = 0; i < n; ++i)
                    putimage((*c.xy)[std::size_t(2 * i)], (*c.xy)[std::size_t(2 * i + 1)], img,
                             SRCCOPY);
            seen[many] = snapshot();
            delay_fps(80);
        }
        EXPECT_EQ(seen[1], seen[0]) << c.name;
    }
    kit::watch = nullptr;
    delimage(img);
    delimage(other);
    EXPECT_EQ(frames_checked, 20);
    EXPECT_EQ(frames_wrong, 0);
}

// The window's keys move the pace by halves and doubles within 1/4 x to
// 16 x, never the wrong way; no waits (0) is the fastest pace.
TEST(Pace, KeysDoubleAndHalveWithinTheirRange)
{
    struct Case {
        double from;
        kit::Key key;
        double to;
    } cases[] = {
        {1, kit::Key::faster, 2},       {1, kit::Key::slower, 0.5},
        {16, kit::Key::faster, 16},     {8, kit::Key::faster, 16},
        {0.25, kit::Key::slower, 0.25}, {0.5, kit::Key::slower, 0.25},
        {3, kit::Key::faster, 6},       {12, kit::Key::faster, 16},
        {0.3, kit::Key::slower, 0.25},  {100, kit::Key::faster, 100},
        {100, kit::Key::slower, 16},    {0.01, kit::Key::slower, 0.01},
        {0.01, kit::Key::faster, 0.25}, {0, kit::Key::faster, 0},
        {0, kit::Key::slower, 16},      {2, kit::Key::other, 2},
    };
    for (const Case& c : cases) {
        kit_set_speed(c.from);
        kit::pace_key(c.key);
        EXPECT_EQ(kit_speed(), c.to) << c.from << " key " << int(c.key);
    }
    EXPECT_FALSE(kit_paused());
    kit::pace_key(kit::Key::pause);
    EXPECT_TRUE(kit_paused());
    kit::pace_key(kit::Key::pause);
    EXPECT_FALSE(kit_paused());
    // Whatever a caller asks, the pace stays 0 or within its range.
    for (auto [asked, got] : std::vector<std::pair<double, double>>{
             {1e-12, SPEED_MIN}, {5000, SPEED_MAX}, {-3, 0}, {0, 0}, {0.5, 0.5}})
        EXPECT_EQ((kit_set_speed(asked), kit_speed()), got) << asked;
}

// A step or a seek pauses at the end of a tick, and only there; the pause
// key or another step ends a seek; a seek plays with no waits and keeps the
// speed for afterwards.
TEST(Pace, StepAndSeekPauseAtTheEndOfATick)
{
    enum Do { pause_key, step, seek, tick_end };
    struct Move {
        Do what;
        long long tick;
        bool paused_after, waits_after;
    };
    using Script = std::vector<Move>;
    const std::vector<std::pair<const char*, Script>> scripts = {
        {"a step while paused plays one tick",
         {{pause_key, 0, true, true},
          {step, 0, false, true},
          {tick_end, 4, true, true},
          {tick_end, 5, true, true},
          {step, 0, false, true},
          {tick_end, 5, true, true}}},
        {"a step while running pauses at the tick's end",
         {{step, 0, false, true}, {tick_end, 0, true, true}}},
        {"a seek plays unwaited to its tick",
         {{seek, 3, false, false},
          {tick_end, 2, false, false},
          {tick_end, 3, true, true},
          {pause_key, 0, false, true},
          {tick_end, 4, false, true}}},
        {"a seek to a tick already past pauses at the next end",
         {{seek, 2, false, false}, {tick_end, 7, true, true}}},
        {"the pause key ends a seek",
         {{seek, 9, false, false},
          {pause_key, 0, true, true},
          {pause_key, 0, false, true},
          {tick_end, 9, false, true}}},
        {"a step ends a seek",
         {{seek, 9, false, false}, {step, 0, false, true}, {tick_end, 1, true, true}}},
        {"the pause key ends a step",
         {{step, 0, false, true},
          {pause_key, 0, true, true},
          {pause_key, 0, false, true},
          {tick_end, 1, false, true}}},
    };
    for (const auto& [name, script] : scripts) {
        kit_set_speed(2);
        kit_set_paused(false);
        kit::pace_key(kit::Key::pause);  // a pause ends what an earlier script left
        kit::pace_key(kit::Key::pause);
        for (std::size_t i = 0; i < script.size(); ++i) {
            const Move& m = script[i];
            if (m.what == pause_key)
                kit::pace_key(kit::Key::pause);
            else if (m.what == step)
                kit::pace_key(kit::Key::step);
            else if (m.what == seek)
                kit_seek(m.tick);
            else
                kit_tick_ended(m.tick);
            EXPECT_EQ(kit_paused(), m.paused_after) << name << ", move " << i;
            EXPECT_EQ(kit::slot_ns(80) > 0, m.waits_after) << name << ", move " << i;
            EXPECT_EQ(kit_speed(), 2) << name << ", move " << i;
        }
    }
}

// A speed is written as plain decimal digits; what strtod would also take is refused.
TEST(Pace, SpeedsArePlainDecimalNumbers)
{
    for (auto [text, value] :
         std::vector<std::pair<const char*, double>>{{"0", 0},
                                                     {"1", 1},
                                                     {"0.01", 0.01},
                                                     {"1000", 1000},
                                                     {".5", 0.5},
                                                     {"4.", 4},
                                                     {"007", 7},
                                                     {"999.99999", 999.99999}}) {
        double f = -1;
        EXPECT_TRUE(kit_parse_speed(text, &f)) << text;
        EXPECT_EQ(f, value) << text;
    }
    for (const char* text :
         {"",  " 1",  "1 ",    "\t1",     "+1",  "-0", "0x10", "0x1p4", "inf", "nan",  "1.2.3",
          ".", "1,5", "0.009", "1000.01", "abc", "1e", "1e+",  "e2",    ".e1", "1e2 ", "1e-12"}) {
        double f = -1;
        EXPECT_FALSE(kit_parse_speed(text, &f)) << "“" << text << "”";
        EXPECT_EQ(f, -1) << text;
    }
}

TEST(Pace, TheTitleShowsTheSpeedAsSet)
{
    for (auto [speed, shown] : std::vector<std::pair<double, const char*>>{{0.25, "¼"},
                                                                           {0.5, "½"},
                                                                           {2, "2"},
                                                                           {16, "16"},
                                                                           {1000, "1000"},
                                                                           {0.3, "0.3"},
                                                                           {0.01, "0.01"},
                                                                           {0.333, "0.33"},
                                                                           {0.0125, "0.013"},
                                                                           {1.5, "1.5"},
                                                                           {1.25, "1.3"},
                                                                           {2.55, "2.6"},
                                                                           {9.96, "10"},
                                                                           {12.5, "13"},
                                                                           {123.4, "123"},
                                                                           {99.5, "100"},
                                                                           {999.99999, "1000"},
                                                                           {999.4, "999"}})
        EXPECT_EQ(kit_speed_text(speed), shown) << speed;
}

std::vector<std::string> aid_lines;

// A list item that is no frame number is said and ignored, whichever way it
// fails: not a number, negative, or past what a frame number can be.
TEST(Aids, HoldItemsThatAreNoFrameNumbersAreSaid)
{
    // Frame numbers are plain digits; an item is shown as every name is.
    const struct {
        const char *item, *shown;
    } items[] = {
        {"abc", "abc"},
        {"-1", "-1"},
        {"7x", "7x"},
        {" 5", " 5"},
        {"+7", "+7"},
        {"99999999999999999999", "99999999999999999999"},
        {"-99999999999999999999", "-99999999999999999999"},
        {"\x1b[2J", "\\x1B[2J"},
        {"1\nfake", "1\\x0Afake"},
        {"\xff"
         "1",
         "\\xFF"
         "1"},
        {"\xef\xbb\xbf"
         "1",
         "\\xEF\\xBB\\xBF"
         "1"},
    };
    kit_set_message_sink([](const char* line) { aid_lines.push_back(line); });
    for (const auto& [item, shown] : items) {
        aid_lines.clear();
        setenv("TAKEAWAY_HOLD", item, 1);
        words_use("zh");
        kit::aids_read();
        words_use("");
        kit::aids_read();
        EXPECT_EQ(aid_lines, (std::vector<std::string>{
                                 std::string("TAKEAWAY_HOLD 中的 “") + shown + "” 不是帧号，已忽略",
                                 std::string("“") + shown +
                                     "” in TAKEAWAY_HOLD is not a frame number, and is ignored"}))
            << item;
    }
    kit_set_message_sink(nullptr);
    unsetenv("TAKEAWAY_HOLD");
}

// The help pauses the run while it is open; any key or a press closes it and
// does nothing else (the press's release is taken with it); the run goes on
// after unless it was paused before.
TEST(Pace, HelpPausesUntilAnyKeyOrClick)
{
    kit::pace_key(kit::Key::help);
    EXPECT_FALSE(kit_paused()) << "no help given: the key does nothing";
    kit_set_help([] {});
    kit_set_speed(2);
    const mouse_msg down{5, 5, MOUSE_DOWN, MOUSE_RIGHT}, up{5, 5, MOUSE_UP, MOUSE_RIGHT};
    struct Case {
        const char* name;
        bool paused_before;
        kit::Key closing;  // Key::other stands for a press of the mouse here
        bool by_click;
    } cases[] = {
        {"a key while running", false, kit::Key::other, false},
        {"the pause key while running", false, kit::Key::pause, false},
        {"a step key while paused", true, kit::Key::step, false},
        {"the help key again", false, kit::Key::help, false},
        {"the faster key", false, kit::Key::faster, false},
        {"a click while running", false, kit::Key::other, true},
        {"a click while paused", true, kit::Key::other, true},
    };
    for (const Case& c : cases) {
        kit_set_paused(c.paused_before);
        EXPECT_FALSE(kit::pace_click(down)) << c.name << ": a press with no help open";
        EXPECT_FALSE(kit::pace_click(up)) << c.name;
        kit::pace_key(kit::Key::help);
        EXPECT_TRUE(kit_paused()) << c.name << ": the help pauses";
        EXPECT_FALSE(kit::pace_click(mouse_msg{5, 5, MOUSE_MOVE, 0})) << c.name;
        if (c.by_click) {
            EXPECT_TRUE(kit::pace_click(down)) << c.name;
            EXPECT_TRUE(kit::pace_click(up)) << c.name << ": the closing press's release";
            EXPECT_FALSE(kit::pace_click(up)) << c.name << ": only that one";
        } else {
            kit::pace_key(c.closing);
        }
        EXPECT_EQ(kit_paused(), c.paused_before) << c.name;
        EXPECT_EQ(kit_speed(), 2) << c.name << ": no key did more than close";
    }
}

// bar fills from its left and top edges up to, not including, its right and
// bottom ones, in the fill colour; an empty or reversed box fills nothing,
// and a box past the surface fills the part on it.
TEST(Surface, BarFillsItsBoxInTheFillColour)
{
    open_kit();
    struct Case {
        int left, top, right, bottom, filled;
    } cases[] = {
        {10, 20, 15, 23, 15},
        {10, 20, 10, 23, 0},
        {15, 20, 10, 23, 0},
        {-5, -5, 2, 3, 6},
        {W - 2, H - 1, W + 9, H + 9, 2},
    };
    for (const Case& c : cases) {
        clear_to(WHITE);
        setfillcolor(RED);
        setcolor(BLUE);  // the pen plays no part
        bar(c.left, c.top, c.right, c.bottom);
        EXPECT_EQ(count_not(WHITE), c.filled) << c.left << "," << c.top;
        if (c.filled > 0) {
            EXPECT_EQ(getpixel(std::max(c.left, 0), std::max(c.top, 0)), RED);
        }
    }
}

namespace {

std::atomic<int> signs_drawn{0};  // read by the thread that ends the pause

void green_sign()
{
    ++signs_drawn;
    setfillcolor(GREEN);
    setlinewidth(9.0f);
    setcolor(RED);
    setfont(40, 0, "sans-serif");
    bar(150, 150, 300, 300);
}

}  // namespace

// A sign is shown over the frame on the window and is no part of it: getpixel
// reads the frame, the pens are as before, more drawing goes on the frame
// without it, and the next frame shown has none of it. While a pause holds
// the program its sign is up; after the pause the frame is whole again.
TEST(Signs, OverTheFrameAndGoneWithTheNext)
{
    open_kit();
    frames_checked = frames_wrong = 0;
    kit::Watch watch{.check = compare_frames, .interval_ns = 0};  // every frame put
    kit::watch = &watch;
    clear_to(WHITE);
    setfillcolor(BLUE);
    bar(100, 100, 200, 200);
    delay_fps(80);
    kit_show_sign(green_sign);
    EXPECT_EQ(signs_drawn, 1);
    EXPECT_EQ(getpixel(250, 250), WHITE) << "getpixel reads the frame";
    bar(0, 0, 1, 1);  // on the frame on the window, with the pens as they were
    EXPECT_EQ(getpixel(0, 0), BLUE);
    EXPECT_EQ(getpixel(250, 250), WHITE);
    delay_fps(80);

    kit_set_pause_sign(green_sign);
    cleardevice();
    bar(400, 400, 420, 420);
    kit_set_paused(true);
    std::thread resume([] {
        while (signs_drawn < 2)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        kit_set_paused(false);
    });
    delay_fps(80);  // holds while paused, with the sign up
    resume.join();
    EXPECT_EQ(signs_drawn, 2);
    EXPECT_EQ(getpixel(410, 410), BLUE) << "the frame drawn before the pause";
    EXPECT_EQ(getpixel(150, 150), WHITE);
    kit::watch = nullptr;
    EXPECT_GE(frames_checked, 5);
    EXPECT_EQ(frames_wrong, 0) << "a sign left on the window";
}
