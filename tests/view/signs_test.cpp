// The banner at the end of a run, on the window of the kit with its dummy
// video driver: its title names the end the last tick's record gives, in
// that end's colour. Each test in a process of its own.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "kit/kit.h"
#include "kit/kit_internal.h"
#include "report/report.h"
#include "sim/record.h"
#include "sim/rules.h"
#include "view/geometry.h"
#include "view/view.h"

namespace {

// The window's pixels inside the banner's title line at the last put.
const Box TITLE = [] {
    Box inner = inset(BANNER_BOX, SIGN_PAD, SIGN_PAD);
    return Box{inner.x, inner.y, inner.w, BANNER_TITLE_H};
}();
std::vector<color_t> title_put;

void keep_title(long long, const kit::Surface& window, const kit::Surface&,
                const std::vector<kit::Rect>&)
{
    title_put.clear();
    for (int y = TITLE.y; y < TITLE.y + TITLE.h; ++y)
        for (int x = TITLE.x; x < TITLE.x + TITLE.w; ++x)
            title_put.push_back(window.row(y)[x] & 0xFFFFFF);
}

// The frame's pixels in the same place.
std::vector<color_t> title_drawn()
{
    std::vector<color_t> px;
    for (int y = TITLE.y; y < TITLE.y + TITLE.h; ++y)
        for (int x = TITLE.x; x < TITLE.x + TITLE.w; ++x)
            px.push_back(getpixel(x, y));
    return px;
}

TEST(Banner, TheTitleNamesHowTheRunEnded)
{
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("TAKEAWAY_SPEED", "0", 1);
    kit::Watch watch{.check = keep_title, .interval_ns = 0};
    kit::watch = &watch;
    initgraph(WINDOW_W, WINDOW_H, 0);
    struct Case {
        int exits;
        const char* title;
        color_t colour;
    } cases[] = {
        {sim::RUNNING, "正常结束", END_NORMAL},
        {sim::BANKRUPT, label::BANKRUPT, END_FAILED},
        {sim::LICENCE_REVOKED, label::LICENCE_REVOKED, END_FAILED},
    };
    std::vector<std::vector<color_t>> seen;
    for (const Case& c : cases) {
        // The title, written on a frame of the sign's colour as the
        // banner writes it: centred in its line.
        setbkcolor(SIGN_FILL);
        cleardevice();
        setcolor(c.colour);
        setbkmode(TRANSPARENT);
        setfont(BANNER_TITLE_FONT, 0, FONT_FACE);
        int w = textwidth(c.title);
        outtextrect(TITLE.x + (TITLE.w - w) / 2, TITLE.y + (TITLE.h - BANNER_TITLE_FONT) / 2, w,
                    BANNER_TITLE_FONT, c.title);
        delay_fps(80);
        std::vector<color_t> want = title_drawn();
        ASSERT_GT(std::count(want.begin(), want.end(), c.colour), 100) << c.title << ": ink";

        sim::tick_out.exits = c.exits;
        show_end();
        ASSERT_EQ(title_put.size(), want.size()) << c.title << ": the banner is put";
        long long wrong = 0;
        for (std::size_t i = 0; i < want.size(); ++i)
            wrong += title_put[i] != want[i];
        EXPECT_EQ(wrong, 0) << c.title << ": pixels of the title that differ";
        seen.push_back(title_put);
    }
    EXPECT_NE(seen[1], seen[2]) << "the two failures read apart";
    kit::watch = nullptr;
}

}  // namespace
