// The window shows, at every frame, exactly what a full clear-and-redraw of
// that frame would: the program's own ticks run in the kit (dummy video
// driver, no waits), and a hook of the kit draws each frame's list whole
// beside the window's pixels, which the kit drew only where they changed.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "kit/kit.h"
#include "kit/kit_internal.h"
#include "sim/record.h"
#include "sim/sim.h"
#include "tick.h"
#include "view/geometry.h"
#include "view/steps.h"
#include "view/view.h"

using namespace sim;

namespace {

namespace fs = std::filesystem;

struct Tally {
    long long frames = 0, wrong = 0, first_wrong = -1, worst = 0;
};
Tally tally;
// Every frame put, each compared with its list drawn whole.
void compare(long long n, const kit::Surface& window, const kit::Surface& whole,
             const std::vector<kit::Rect>&);
kit::Watch watch{.check = compare, .interval_ns = 0};
std::function<void(long long)> each_frame;  // runs inside every frame

void compare(long long n, const kit::Surface& window, const kit::Surface& whole,
             const std::vector<kit::Rect>&)
{
    ++tally.frames;
    long long bad = 0;
    for (int y = 0; y < whole.h; ++y)
        for (int x = 0; x < whole.w; ++x)
            bad += (window.row(y)[x] & 0xFFFFFF) != whole.row(y)[x];
    if (bad) {
        ++tally.wrong;
        if (tally.first_wrong < 0)
            tally.first_wrong = n;
        tally.worst = std::max(tally.worst, bad);
    }
    if (each_frame)
        each_frame(n);
}

// A scratch folder with the four pictures (and the demo's orders when
// asked), the working folder of the run.
class Retained : public testing::Test {
protected:
    void start(bool with_orders)
    {
        folder = fs::temp_directory_path() /
                 ("retained_" +
                  std::string(testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(folder);
        fs::create_directories(folder);
        for (const char* p : PICTURE_FILES)
            fs::copy_file(fs::path(TAKEAWAY_SOURCE_DIR) / "assets" / p, folder / p);
        if (with_orders)
            fs::copy_file(fs::path(TAKEAWAY_SOURCE_DIR) / "demo" / "sales.txt",
                          folder / "sales.txt");
        fs::current_path(folder);
        // No X server and no waits.
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("TAKEAWAY_SPEED", "0", 1);
        kit::watch = &watch;
        init();
        get_fileInput();
        ASSERT_EQ(book_error[0], '\0');
        init_draw();
        tally = Tally{};
    }

    // One tick, its report and mouse lines sent nowhere.
    bool tick()
    {
        std::fflush(stdout);
        int saved = dup(1), null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        close(null);
        bool more = run_tick(update_draw);
        std::fflush(stdout);
        dup2(saved, 1);
        close(saved);
        return more;
    }

    // Puts another picture's file in place of name, as a new file.
    void replace(const char* name, const char* with)
    {
        fs::copy_file(folder / with, folder / "replacement", fs::copy_options::overwrite_existing);
        fs::rename(folder / "replacement", folder / name);
    }

    void expect_exact(long long frames)
    {
        EXPECT_EQ(tally.frames, frames);
        EXPECT_EQ(tally.wrong, 0) << "first at frame " << tally.first_wrong << ", at worst "
                                  << tally.worst << " pixels";
    }

    fs::path folder;
};

TEST_F(Retained, TheDemoThroughItsHireWithMarkersAndPicturesReplaced)
{
    start(true);
    int ticks = 0, marked = 0, hired_at = -1;
    while (hired_at < 0 || ticks <= hired_at + 1) {
        int riders = rider_num;
        if (ticks == 3)
            replace("House2.vzk", "OK2.vzk");  // another size
        if (ticks == 4)
            replace("Rider4.vzk", "Love2.vzk");
        if (ticks == 5) {
            fs::copy_file(fs::path(TAKEAWAY_SOURCE_DIR) / "assets" / "House2.vzk",
                          folder / "House2.vzk", fs::copy_options::overwrite_existing);
            fs::copy_file(fs::path(TAKEAWAY_SOURCE_DIR) / "assets" / "Rider4.vzk",
                          folder / "Rider4.vzk", fs::copy_options::overwrite_existing);
        }
        ASSERT_TRUE(tick()) << "the demo ended before its hire";
        ++ticks;
        if (rider_num > riders && hired_at < 0)
            hired_at = ticks - 1;
        for (int j = 0; j < rider_num; ++j)
            if (message[j].done_id != 0 || message[j].adjacent != 0) {
                ++marked;
                break;
            }
        ASSERT_LT(ticks, 200);
    }
    EXPECT_GT(marked, 3) << "ticks with markers";
    expect_exact(240LL * ticks);
}

TEST_F(Retained, AMouseDragWithItsLineMovingEveryFrame)
{
    start(false);
    ASSERT_EQ(automode, 0);
    // The press comes before the first frame; then every frame the mouse
    // moves on, a release and a second drag follow, the last one released
    // outside the window.
    kit::queue_mouse({130, 130, MOUSE_DOWN, MOUSE_LEFT});
    int mx = 130, my = 130;
    each_frame = [&](long long n) {
        long long k = tally.frames;
        if (k == 150) {
            kit::queue_mouse({mx, my, MOUSE_UP, MOUSE_LEFT});
        } else if (k == 300) {
            mx = 650;
            my = 40;
            kit::queue_mouse({mx, my, MOUSE_DOWN, MOUSE_RIGHT});
        } else if (k == 620) {
            kit::queue_mouse({-30, 700, MOUSE_UP, MOUSE_RIGHT});
        } else {
            mx += int(n % 7) - 2;  // steep, shallow and back
            my += int(n % 5) - 1;
            kit::queue_mouse({mx, my, MOUSE_MOVE, MOUSE_LEFT});
        }
    };
    for (int t = 0; t < 3; ++t)
        ASSERT_TRUE(tick());
    each_frame = nullptr;
    expect_exact(3 * 240);
}

// Drags whose line keeps its start: one turns around it, one grows along
// its own direction, each on the town with its riders moving.
TEST_F(Retained, DragsWhoseLineTurnsOrGrows)
{
    struct Case {
        const char* name;
        bool grows;
        int sx, sy;  // the press
        int dx, dy;  // growing: the step per frame
    } cases[] = {
        {"turns", false, 370, 290, 0, 0},
        {"grows shallow", true, 60, 60, 3, 1},
        {"grows steep", true, 700, 20, -1, 3},
    };
    start(false);
    for (const Case& c : cases) {
        tally = Tally{};
        kit::queue_mouse({c.sx, c.sy, MOUSE_DOWN, MOUSE_LEFT});
        each_frame = [&](long long) {
            long long k = tally.frames;
            int mx, my;
            if (c.grows) {
                mx = c.sx + c.dx * int(k % 200);
                my = c.sy + c.dy * int(k % 200);
            } else {
                mx = c.sx + int(std::lround(250 * std::cos(double(k) * 0.03)));
                my = c.sy + int(std::lround(250 * std::sin(double(k) * 0.03)));
            }
            kit::queue_mouse({mx, my, k == 239 ? MOUSE_UP : MOUSE_MOVE, MOUSE_LEFT});
        };
        ASSERT_TRUE(tick());
        each_frame = nullptr;
        SCOPED_TRACE(c.name);
        expect_exact(240);
    }
}

}  // namespace

// The panel is drawn every frame from text formatted when its values last
// changed: each value changed alone, and the mode, still shows at once.
namespace {

std::vector<std::uint32_t> panel_pixels(void (*draw)())
{
    cleardevice();
    draw();
    const kit::Surface& s = kit::drawn();
    std::vector<std::uint32_t> out;
    for (int y = PANEL_BOX.y; y < PANEL_BOX.y + PANEL_BOX.h; ++y)
        out.insert(out.end(), s.row(y) + PANEL_BOX.x, s.row(y) + PANEL_BOX.x + PANEL_BOX.w);
    return out;
}

void panel_formatted_now()
{
    std::vector<char> text(PANEL_SIZE);
    panel_format(text.data());
    outtextrect(PANEL_BOX.x, PANEL_BOX.y, PANEL_BOX.w, PANEL_BOX.h, text.data());
}

}  // namespace

TEST_F(Retained, ThePanelShowsEachValueAsSoonAsItChanges)
{
    start(true);
    tick_record& r = tick_out;
    int* values[] = {&automode, &r.time, &r.money, &r.accepted, &r.completed, &r.fined, &r.riders};
    for (std::size_t i = 0; i < std::size(values); ++i) {
        panel_draw();  // formats the values as they stand
        *values[i] = *values[i] == 1 ? 0 : 1;
        EXPECT_EQ(panel_pixels(panel_draw), panel_pixels(panel_formatted_now)) << "value " << i;
    }
}
