// The display's interval: a platform that does not know it (the dummy driver,
// like Xvfb, says none) leaves the kit its program's frame slot, so that at
// no waits frames are still put at most once a slot, not every one.
#include "kit_test_support.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <vector>

#include "kit/platform.h"

using namespace kit_test;

namespace {

long long puts_seen = 0;

void count_put(long long, std::int64_t, const std::vector<kit::Rect>&)
{
    ++puts_seen;
}

}  // namespace

TEST(Interval, NoneKnownIsTheProgramsOwnSlot)
{
    ASSERT_EQ(kit::platform::display_interval_ns(), 0) << "the dummy driver says none";
    open_kit();
    kit::Watch watch{.shown = count_put};  // the interval as the kit finds it
    kit::watch = &watch;
    constexpr int FPS = 80;
    constexpr std::int64_t SLOT_NS = 1'000'000'000 / FPS;
    auto start = std::chrono::steady_clock::now();
    long long frames = 0;
    for (; std::chrono::steady_clock::now() - start < std::chrono::milliseconds(100); ++frames) {
        clear_to(frames % 2 ? 0x102030 : 0x302010);  // every frame changes
        delay_fps(FPS);
    }
    std::int64_t ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
                          std::chrono::steady_clock::now() - start)
                          .count();
    EXPECT_GT(frames, 100) << "enough frames to tell";
    EXPECT_LE(puts_seen, ns / SLOT_NS + 2) << frames << " frames in " << ns << " ns";
    kit::watch = nullptr;
}
