// Frames put only where they changed equal the frames drawn whole; signs over
// the frame are no part of it.
#include "kit_test_support.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

using namespace kit_test;

// Each frame drawn only where it changed must equal the frame drawn whole:
// lines of every slope and pen (long ones are kept as bands along them),
// pies, text and pictures that move, appear and go, frames that only add to
// the last one, and the background recoloured.
TEST(Frames, ChangedBoxesAloneGiveTheWholeFrame)
{
    open_checking_frames();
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

// A frame that differs from the last only in the colour it is cleared to is
// put whole, with nothing else drawn or with the same drawing on it.
TEST(Frames, AClearToAnotherColourAloneIsPut)
{
    open_checking_frames();
    for (bool with_box : {false, true}) {
        for (color_t bk : {WHITE, BLUE, WHITE}) {
            clear_to(bk);
            if (with_box) {
                setfillcolor(RED);
                bar(100, 100, 200, 200);
            }
            delay_fps(80);
        }
    }
    kit::watch = nullptr;
    EXPECT_EQ(frames_checked, 6);
    EXPECT_EQ(frames_wrong, 0);
}

// Drawing on and on without a clear: the list is folded into a picture of
// itself now and then, which the window and getpixel must not notice.
TEST(Frames, AProgramThatNeverClearsStaysExact)
{
    open_checking_frames();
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
    open_checking_frames();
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
    open_checking_frames();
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
