// The pace's keys, steps and seeks, speeds and their titles, the help, and the
// hold list's bad items.
#include "kit_test_support.h"

#include "base/words.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

using namespace kit_test;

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
