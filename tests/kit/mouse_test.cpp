// The kit's mouse queue: floods of movement, presses and releases kept.
#include "kit_test_support.h"

#include <gtest/gtest.h>

#include <thread>

using namespace kit_test;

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
