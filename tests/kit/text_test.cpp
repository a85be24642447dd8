// Pixel tests of the kit's text: the panel's lines, wrapping, clipping, faces.
#include "kit_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace kit_test;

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
