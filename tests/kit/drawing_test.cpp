// Pixel tests of the kit's drawing surface, pictures and pens.
#include "kit_test_support.h"

#include <gtest/gtest.h>

#include <climits>
#include <fstream>
#include <string>
#include <tuple>

using namespace kit_test;

// These checks read the state straight after open_kit, so no colour or pen may be set before them.
// The points outside include the first column and row past the far edges, W and H, where an
// off-by-one would show.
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
    // Taking the rows 150 to 249 away from the whole count leaves the pixels of the red line
    // alone, whatever width the pen has.
    int red = count_not(WHITE) - count_not(WHITE, 0, 150, W, 250);
    setbkcolor(BLUE);
    EXPECT_EQ(getpixel(0, 0), BLUE);
    EXPECT_EQ(getpixel(200, 100), RED);
    EXPECT_EQ(getpixel(200, 200), 0xFFFFFEu);
    // The same count as before the change means that each white pixel in these rows turned blue
    // and the red ones all stayed.
    EXPECT_EQ(count_not(BLUE, 0, 0, W, 150), red);
    // The clear uses the background set last, so both lines vanish into blue.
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
    // Worked cases: at -10,50 the columns 10 to 39 show, 30 x 30 = 900 pixels; at -39,-29 a single
    // pixel is left; at -40,50 the picture lies just off the left edge and nothing may be drawn.
    for (const Case& c : cases) {
        clear_to(WHITE);
        putimage(c.x, c.y, img, SRCCOPY);
        int wrong = 0, visible = 0;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                // The whole surface is compared, not just the picture's box, so a clipped row that
                // wraps round to the other side counts as wrong too. The visible count serves the
                // failure message alone.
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
        // The pixels are walked as one unbroken run of 37 * 23 values. As the width is odd, the
        // cleared alphas form a chequerboard; the colour bits stay, so the picture must still come
        // out as the plain pattern.
        if (c.format == SDL_PIXELFORMAT_ARGB8888)  // half the pixels fully transparent
            for (int i = 0; i < 37 * 23; i += 2)
                static_cast<Uint32*>(s->pixels)[i] &= 0x00FFFFFF;
        ASSERT_EQ(c.png ? save_png(s, path.c_str()) : SDL_SaveBMP(s, path.c_str()), 0);
        SDL_FreeSurface(s);
        IMAGE* img = newimage();
        // The 10, 10 passed here must not scale the picture: the loop below expects the full 37 x
        // 23.
        EXPECT_EQ(getimage(img, path.c_str(), 10, 10), 0) << c.name;
        clear_to(WHITE);
        putimage(0, 0, img, SRCCOPY);
        int wrong = 0;
        // Two columns and two rows more than the picture has are read, so a picture drawn too
        // large is caught as well.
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
    // This file is well formed, yet getimage must refuse it: 5000 pixels is wider than it accepts.
    SDL_Surface* huge = SDL_CreateRGBSurfaceWithFormat(0, 5000, 4, 32, SDL_PIXELFORMAT_RGB888);
    std::string huge_path = temp_path("huge.png");
    ASSERT_EQ(save_png(huge, huge_path.c_str()), 0);
    SDL_FreeSurface(huge);
    std::string claims_huge = bytes;  // a header that claims 100000 x 100000
    // A PNG keeps its width at byte 16 and its height at byte 20, each as four bytes with the
    // highest first: 00 01 86 A0 is 100000.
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
    // Every path gets a new IMAGE, is read twice into it and is then drawn, so a failed read must
    // leave an object that putimage and delimage can still take.
    for (const std::string& p : paths) {
        IMAGE* img = newimage();
        testing::internal::CaptureStderr();
        EXPECT_NE(getimage(img, p.c_str(), 10, 10), 0) << p;
        std::string said = testing::internal::GetCapturedStderr();
        // Trailing slashes go first, so that a folder such as "/tmp/" yields "tmp" and not an
        // empty name. Without any slash rfind gives npos, and npos + 1 wraps to 0, which keeps the
        // whole name.
        std::string name = p.substr(0, p.find_last_not_of('/') + 1);
        name = name.substr(name.rfind('/') + 1);
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
        EXPECT_NE(said.find("“" + name + "”"), std::string::npos) << said;
        // The second read must fail like the first but print nothing, so a program that loads in a
        // loop does not flood stderr.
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
    // Both ends are drawn: x from 100 to 200 makes 101 pixels.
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
    // Two traces: 201,302 is sqrt(1 + 4) = 2.24 from the end at 200,300 and is on, while 202,302
    // is sqrt(8) = 2.83 away and off. By the slanted line, 652,149 lies 3 / sqrt(2) = 2.12 off it
    // and is on, 653,149 lies 2.83 off it and is not.
    for (const Case& c : cases)
        EXPECT_EQ(getpixel(c.x, c.y), c.on ? BLUE : WHITE) << c.x << "," << c.y;
    // A cap adds 5 pixels in the first column past the end and 3 in the second, hence 8. The rows
    // 290 to 309 keep the other two lines out of the count.
    EXPECT_EQ(count_not(WHITE, 0, 290, W, 310), 101 * 5 + 2 * 8);  // body and two caps
}

TEST(Pens, LinesAreClippedAtTheEdges)
{
    open_kit();
    clear_to(WHITE);
    setlinewidth(5.0f);
    setcolor(GREEN);
    line(-50, 10, 1100, 10);
    // Both ends lie far outside, so no round cap shows and every column holds 5 pixels.
    EXPECT_EQ(count_not(WHITE), W * 5);
    line(-100, -100, -10, -10);
    line(1005, 700, 3000, 2000);
    EXPECT_EQ(count_not(WHITE), W * 5);
    line(-30, 345, 30, 345);  // crosses the left edge: 31 columns of 5 rows
    // The sum is 163: columns 0 to 30 with 5 pixels each make 155, and the cap at the right end
    // adds 5 + 3. The left cap is off the surface.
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
    // Distances decide the diagonal cases: 6,4 is 7.21 from the centre and red, 7,5 is 8.60 and
    // blue, 8,8 is 11.31 and blue, 9,9 is 12.73 and white.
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
    // A new width counts only from the next setcolor, so the colour is set again, though
    // unchanged; otherwise the outline would still be 5 wide.
    setcolor(RED);
    pieslice(500, 500, 0, 180, 20);
    EXPECT_EQ(getpixel(500, 490), RED);
    EXPECT_EQ(getpixel(500, 510), WHITE);
    // The check starts at row 502, which leaves the flat edge at row 500 a little room.
    EXPECT_EQ(count_not(WHITE, 0, 502, W, H), 0);
}

TEST(Pens, BarAndFillcircleFillWithoutOutline)
{
    open_kit();
    clear_to(WHITE);
    setlinewidth(5.0f);
    setcolor(BLUE);  // the pen takes no part
    setfillcolor(RED);
    bar(100, 50, 110, 54);
    EXPECT_EQ(count_not(RED, 100, 50, 110, 54), 0);
    // The right and bottom bounds of count_not are exclusive, like those of bar: the first box
    // ends with row 49, the second begins at row 54, the first one below the bar.
    EXPECT_EQ(count_not(WHITE, 0, 0, W, 50) + count_not(WHITE, 0, 54, W, H), 0);
    EXPECT_EQ(count_not(WHITE, 0, 50, 100, 54) + count_not(WHITE, 110, 50, W, 54), 0);
    bar(300, 300, 300, 310);  // empty, and upside down: nothing
    bar(300, 300, 290, 290);
    // The width of this box does not fit an int, so right minus left must not be computed in int
    // before clipping.
    bar(INT_MIN, INT_MIN, INT_MAX, 1);  // as far as the int range goes: clipped to the top row
    EXPECT_EQ(count_not(RED, 0, 0, W, 1), 0);
    EXPECT_EQ(count_not(WHITE, 0, 1, W, 50), 0);

    clear_to(WHITE);
    setfillcolor(GREEN);
    fillcircle(500, 300, 10);
    // The first entry names the tuple type and the braced ones are converted to it. 7,7 is 9.90
    // from the centre and inside the radius, 8,8 is 11.31 and outside.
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
    // For example, -5,-5 to 2,3 leaves columns 0 and 1 and rows 0 to 2 on the surface, 6 pixels;
    // the box at the far corner keeps 2 columns of the last row.
    for (const Case& c : cases) {
        clear_to(WHITE);
        setfillcolor(RED);
        setcolor(BLUE);  // the pen plays no part
        bar(c.left, c.top, c.right, c.bottom);
        // Blue pixels would be counted too, so an outline drawn with the pen breaks the number.
        EXPECT_EQ(count_not(WHITE), c.filled) << c.left << "," << c.top;
        if (c.filled > 0) {
            // The box's first corner may lie off the surface, so it is moved to the first pixel
            // that shows.
            EXPECT_EQ(getpixel(std::max(c.left, 0), std::max(c.top, 0)), RED);
        }
    }
}
