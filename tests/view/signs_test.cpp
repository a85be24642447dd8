// The banner at the end of a run, on the window of the kit with its dummy
// video driver: its title names the end the last tick's record gives, in
// that end's colour. Each test in a process of its own.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "base/words.h"
#include "kit/kit.h"
#include "kit/kit_internal.h"
#include "report/report.h"
#include "sim/record.h"
#include "sim/rules.h"
#include "view/geometry.h"
#include "view/steps.h"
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

// The rules the help states, each with its number from rules.h, in both
// languages.
TEST(Help, StatesTheRulesWithTheirNumbers)
{
    using namespace sim;
    auto n = [](int v) { return std::to_string(v); };
    struct language {
        const char* table;
        std::vector<std::string> rules;
    } languages[] = {
        {"",
         {"starts with " + n(START_MONEY) + " money and " + n(START_RIDERS) + " riders",
          "to the rider with the fewest jobs (the lowest number first)",
          "holds at most " + n(QUEUE_MAX), "A delivery earns " + n(FARE),
          "in its tick " + n(OVERDUE_TICK) + " there is fined " + n(FINE),
          "Money of " + n(HIRE_MONEY) +
              " or more at the start of a tick hires one more rider for " + n(HIRE_COST),
          "or a job in its tick " + n(BANKRUPT_TICK),
          n(LICENCE_TICKS) + " ticks after that costs the licence",
          n(TICK_UNITS) + " squares a tick"}},
        {"zh",
         {"开始时有钱 " + n(START_MONEY) + "、骑手 " + n(START_RIDERS) + " 名",
          "派给单子最少的骑手\n（编号小的优先）", "每名骑手最多 " + n(QUEUE_MAX) + " 单",
          "送达一单挣 " + n(FARE), "到第 " + n(OVERDUE_TICK) + " 个时间单位还没送到，罚 " + n(FINE),
          "钱有 " + n(HIRE_MONEY) + " 或更多，就花 " + n(HIRE_COST) + " 再雇一名骑手",
          "到了第 " + n(BANKRUPT_TICK) + " 个时间单位",
          "之后 " + n(LICENCE_TICKS) + " 个时间单位还没接，就没收营业执照",
          "每个时间单位 " + n(TICK_UNITS) + " 格"}},
    };
    for (const language& l : languages) {
        words_use(l.table);
        std::string help = help_text();
        for (const std::string& rule : l.rules)
            EXPECT_NE(help.find(rule), std::string::npos) << l.table << ": " << rule << "\n"
                                                          << help;
    }
    words_use("");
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
