// The pace's clock against a clock of the test's own: a program that draws
// each frame in a set time and waits where the clock says, with pauses that a
// key would set at given moments, on a platform whose sleeps end on time.
#include "kit/clock.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace {

using kit::Clock;
using kit::PutRate;

constexpr std::int64_t MS = 1'000'000;

// The answer a test's frames give to "nothing new to show?".
bool nothing_new_answer = false;
int nothing_new_asked = 0;
bool nothing_new()
{
    ++nothing_new_asked;
    return nothing_new_answer;
}

struct Program {
    Clock clock;
    std::int64_t now = 0;       // the platform's clock
    std::int64_t interval = 0;  // the display's
    bool wakes_for_changes = false;
    std::vector<std::pair<std::int64_t, bool>> pauses;  // (when, paused), in time order
    std::size_t next_pause = 0;
    std::vector<std::int64_t> shown;  // when each frame's wait ended
    std::vector<bool> went_ahead;     // each frame: went on without waiting

    // The pause keys up to time t, each at its own moment.
    void keys_until(std::int64_t t)
    {
        for (; next_pause < pauses.size() && pauses[next_pause].first <= t; ++next_pause)
            clock.set_paused(pauses[next_pause].second, pauses[next_pause].first);
    }
    // Waits as the kit does: looks, sleeps until told, looks again.
    void wait(std::int64_t until)
    {
        for (;;) {
            keys_until(now);
            Clock::Look look = clock.look(until, now);
            if (look.done)
                return;
            ASSERT_GT(look.sleep_until, now);
            now = look.sleep_until;
        }
    }
    // One frame of delay_fps with this slot, after drawing for draw_ns.
    void frame(std::int64_t slot, std::int64_t draw_ns)
    {
        now += draw_ns;
        keys_until(now);
        Clock::Frame f = clock.frame(slot, now, interval, wakes_for_changes, nothing_new);
        if (f.wait)
            wait(f.until);
        shown.push_back(now);
        went_ahead.push_back(!f.wait);
    }
    // Frames drawn in draw(k) each, k counted over the run's frames.
    void frames(int count, std::int64_t slot, const std::function<std::int64_t(int)>& draw)
    {
        for (int i = 0; i < count; ++i)
            frame(slot, draw(int(shown.size())));
    }
};

std::vector<std::int64_t> in_ms(const std::vector<std::int64_t>& ns, std::size_t from = 0)
{
    std::vector<std::int64_t> out;
    for (std::size_t i = from; i < ns.size(); ++i)
        out.push_back(ns[i] / MS);
    return out;
}

// Slots are absolute deadlines: the time a frame takes to draw is not added
// to its slot, so frame k is shown at k + 1 slots from the first, however
// long each takes within its slot.
TEST(Clock, SlotsAreAbsoluteDeadlines)
{
    for (std::int64_t draw : {std::int64_t(0), 3 * MS, 9 * MS}) {
        Program run;
        run.frames(6, 10 * MS, [&](int) { return draw; });
        std::vector<std::int64_t> want;
        for (int k = 1; k <= 6; ++k)
            want.push_back(draw / MS + 10 * k);  // from the first frame's call
        EXPECT_EQ(in_ms(run.shown), want) << "drawn in " << draw / MS << " ms";
    }
}

// A frame late by a few slots is caught up at no more than half a slot per
// frame: the frames after an overrun come at least half a slot apart, not in
// a burst, until the schedule holds again.
TEST(Clock, AnOverrunIsCaughtUpByHalfASlotAFrame)
{
    Program run;
    run.frames(12, 10 * MS, [](int k) { return k == 5 ? 35 * MS : 1 * MS; });
    EXPECT_EQ(in_ms(run.shown),
              (std::vector<std::int64_t>{11, 21, 31, 41, 51, 86, 91, 96, 101, 106, 111, 121}));
}

// More than four slots behind, the schedule starts afresh where the stall
// ended; four slots or fewer are caught up. Slots shorter than the display's
// interval are caught up at once, with no wait, up to a stall of 250 ms.
TEST(Clock, AStallStartsTheScheduleAfresh)
{
    struct Case {
        const char* name;
        std::int64_t slot, interval, behind;
        std::vector<std::int64_t> after;  // the frames from the late one on, in ms
    } cases[] = {
        // Four frames are shown on their slots; the fifth is drawn until
        // `behind` past its slot.
        {"ten slots behind", 10 * MS, 0, 100 * MS, {150, 160, 170, 180}},
        {"five slots behind", 10 * MS, 0, 50 * MS, {100, 110, 120, 130}},
        {"four slots behind: caught up",
         10 * MS,
         0,
         40 * MS,
         {90, 95, 100, 105, 110, 115, 120, 125, 130, 140}},
        // Short slots: frames behind go on at once until the schedule holds.
        {"short slots 200 ms behind", 4 * MS, 16 * MS, 200 * MS, {220, 220, 220}},
        {"short slots 300 ms behind", 4 * MS, 16 * MS, 300 * MS, {320, 324, 328}},
    };
    for (const Case& c : cases) {
        Program run;
        run.interval = c.interval;
        run.frames(4, c.slot, [](int) { return 0; });
        run.frame(c.slot, c.slot + c.behind);
        run.frames(int(c.after.size()) - 1, c.slot, [](int) { return 0; });
        EXPECT_EQ(in_ms(run.shown, 4), c.after) << c.name;
    }
}

// Slots shorter than the display's interval are not shown one by one: a
// frame behind them goes on at once, without the half-slot limit.
TEST(Clock, ShortSlotsAreCaughtUpAtOnce)
{
    Program run;
    run.interval = 16 * MS;
    run.frames(10, 4 * MS, [](int k) { return k == 3 ? 14 * MS : 0; });
    // Frame 3 is drawn until 26 ms, three slots late: frames 3 to 5 go on
    // at once, then the schedule holds.
    EXPECT_EQ(in_ms(run.shown), (std::vector<std::int64_t>{4, 8, 12, 26, 26, 26, 28, 32, 36, 40}));
}

// A pause holds every frame, one on its slot and one behind it alike (at the
// fastest speed every frame is behind); on resume the frame clock goes on
// where it stopped.
TEST(Clock, APauseHoldsFramesBehindTheirSlotToo)
{
    struct Case {
        const char* name;
        std::int64_t slot, draw;
    } cases[] = {
        {"on their slots", 10 * MS, 1 * MS},
        {"behind their slots", 12'500, 1 * MS},  // 80 frames a second at 1000 x
    };
    for (const Case& c : cases) {
        Program run;
        run.pauses = {{25 * MS, true}, {500 * MS, false}};
        run.frames(60, c.slot, [&](int) { return c.draw; });
        for (std::int64_t t : run.shown)
            EXPECT_FALSE(t > 25 * MS && t < 500 * MS) << c.name << ": a frame at " << t << " ns";
        EXPECT_GE(run.shown.back(), 500 * MS) << c.name << ": the run goes on after the pause";
    }
    // The frame due at 30 ms waits the 5 ms it had left after the pause.
    Program run;
    run.pauses = {{25 * MS, true}, {500 * MS, false}};
    run.frames(4, 10 * MS, [](int) { return 0; });
    EXPECT_EQ(in_ms(run.shown), (std::vector<std::int64_t>{10, 20, 505, 515}));
}

// On a platform that wakes only for changes, a frame that shows nothing new
// may go on without waiting for its slot, at most two in a row, never while
// paused; its slot is owed and waited for before a tick's end. A frame that
// changes the window never goes ahead of its slot, and the desktop's frames
// never go ahead at all.
TEST(Clock, OnlyFramesThatShowNothingNewGoAhead)
{
    struct Case {
        const char* name;
        bool wakes, unchanged, paused;
        std::vector<bool> ahead;
        std::vector<std::int64_t> shown;
    } cases[] = {
        {"unchanged, woken for changes",
         true,
         true,
         false,
         {true, true, false, true, true, false},
         {0, 0, 30, 30, 30, 60}},
        {"changed, woken for changes",
         true,
         false,
         false,
         {false, false, false, false, false, false},
         {10, 20, 30, 40, 50, 60}},
        {"unchanged on the desktop",
         false,
         true,
         false,
         {false, false, false, false, false, false},
         {10, 20, 30, 40, 50, 60}},
    };
    for (const Case& c : cases) {
        Program run;
        run.wakes_for_changes = c.wakes;
        nothing_new_answer = c.unchanged;
        run.frames(6, 10 * MS, [](int) { return 0; });
        EXPECT_EQ(run.went_ahead, c.ahead) << c.name;
        EXPECT_EQ(in_ms(run.shown), c.shown) << c.name;
    }

    // The slot of the last frame gone ahead is owed once.
    Program run;
    run.wakes_for_changes = true;
    nothing_new_answer = true;
    run.frames(2, 10 * MS, [](int) { return 0; });
    std::int64_t owed = 0;
    ASSERT_TRUE(run.clock.take_owed(&owed));
    EXPECT_EQ(owed, 20 * MS);
    EXPECT_FALSE(run.clock.take_owed(&owed));

    // Paused, no frame goes ahead: it is held where it is.
    Program held;
    held.wakes_for_changes = true;
    held.pauses = {{0, true}, {100 * MS, false}};
    held.frame(10 * MS, 0);
    EXPECT_EQ(held.went_ahead, (std::vector<bool>{false}));
    EXPECT_EQ(in_ms(held.shown), (std::vector<std::int64_t>{110}));

    // A frame behind its slot has no reason to ask: it is shown at once.
    nothing_new_asked = 0;
    Program late;
    late.wakes_for_changes = true;
    late.frames(3, 10 * MS, [](int) { return 20 * MS; });
    EXPECT_EQ(nothing_new_asked, 1) << "asked only for the first frame, the one ahead of its slot";
    nothing_new_answer = false;
}

// When frames come faster than the display shows them, one of them is put
// per display interval; at or below the display's rate, every frame is.
TEST(Clock, OnePutPerDisplayInterval)
{
    struct Case {
        const char* name;
        std::int64_t slot, every;  // a frame is presented every `every` ns
        int puts;                  // of 48 frames
    } cases[] = {
        {"2 ms slots on a 16 ms display", 2 * MS, 2 * MS, 6},
        {"no waits, a frame every 1 ms", 0, 1 * MS, 3},
        {"16 ms slots", 16 * MS, 16 * MS, 48},
        {"25 ms slots", 25 * MS, 25 * MS, 48},
    };
    for (const Case& c : cases) {
        PutRate rate;
        std::vector<std::int64_t> puts;
        for (int k = 0; k < 48; ++k) {
            std::int64_t now = k * c.every;
            if (rate.due(c.slot, 16 * MS, now)) {
                rate.put(now);
                puts.push_back(now);
            }
        }
        EXPECT_EQ(int(puts.size()), c.puts) << c.name;
        for (std::size_t i = 1; i < puts.size() && c.slot < 16 * MS; ++i)
            EXPECT_GE(puts[i] - puts[i - 1], 15 * MS) << c.name << ": put " << i;
    }
}

// A step plays to the end of the tick in progress; a seek plays with no
// waits to the end of its tick; either pauses there, and the pause keeps the
// speed for afterwards.
TEST(Clock, StepsAndSeeksPauseAtATicksEnd)
{
    Clock c;
    c.set_speed(2);
    c.resume_to_tick_end(false, 0, 0);
    EXPECT_EQ(c.slot_ns(80), 6'250'000);
    EXPECT_TRUE(c.tick_ended(1, 10));
    EXPECT_TRUE(c.paused());
    EXPECT_FALSE(c.tick_ended(2, 20)) << "one tick a step";

    c.resume_to_tick_end(true, 5, 30);
    EXPECT_FALSE(c.paused());
    EXPECT_EQ(c.slot_ns(80), 0) << "a seek has no waits";
    EXPECT_FALSE(c.tick_ended(4, 40));
    EXPECT_TRUE(c.tick_ended(5, 50));
    EXPECT_EQ(c.slot_ns(80), 6'250'000);

    c.resume_to_tick_end(true, 9, 60);
    c.set_paused(true, 70);  // a pause ends the seek
    c.set_paused(false, 80);
    EXPECT_FALSE(c.tick_ended(9, 90));
}

}  // namespace
