// The view's own rules, without a window: the sprite step against the grid
// step, the acceptance of a drag, and the status panel's text.
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "console/console.h"
#include "sim/record.h"
#include "sim/sim.h"
#include "tick.h"
#include "view/geometry.h"
#include "view/steps.h"

using namespace sim;

namespace {

void place(int row, int col, int target_row, int target_col)
{
    rider_num = 1;
    state.row[0] = row;
    state.col[0] = col;
    state.target_row[0] = target_row;
    state.target_col[0] = target_col;
    state.pixel_x[0] = 40 * col + 10;
    state.pixel_y[0] = 40 * row + 10;
}

// Every position kind (vertical road, horizontal road, intersection, house
// cell) against waypoints up to two units away on either axis or both, for a
// tick's two phases: after each phase's 40 stepping frames the sprite must
// stand exactly where update_xy then puts the rider, having moved on one axis
// at a time.
TEST(SpriteStep, EndsEveryPhaseWhereUpdateXyPutsTheRider)
{
    for (int row = 1; row <= 4; row++)
        for (int col = 1; col <= 4; col++)
            for (int dr = -2; dr <= 2; dr++)
                for (int dc = -2; dc <= 2; dc++) {
                    place(row, col, row + dr, col + dc);
                    for (int phase = 0; phase < 2; phase++) {
                        for (int frame = 0; frame < 120; frame += 3) {
                            int px = state.pixel_x[0], py = state.pixel_y[0];
                            sprite_step(0);
                            int moved =
                                std::abs(state.pixel_x[0] - px) + std::abs(state.pixel_y[0] - py);
                            ASSERT_LE(moved, 1) << "from (" << row << ", " << col << ") to ("
                                                << row + dr << ", " << col + dc << ")";
                        }
                        update_xy();
                        ASSERT_EQ(state.pixel_x[0], 40 * state.col[0] + 10)
                            << "from (" << row << ", " << col << ") to (" << row + dr << ", "
                            << col + dc << "), phase " << phase;
                        ASSERT_EQ(state.pixel_y[0], 40 * state.row[0] + 10)
                            << "from (" << row << ", " << col << ") to (" << row + dr << ", "
                            << col + dc << "), phase " << phase;
                    }
                }
}

TEST(SpriteStep, MovesOnlyTheRiderItIsGiven)
{
    place(2, 3, 0, 3);
    rider_num = 2;
    state.row[1] = 2;
    state.col[1] = 3;
    state.target_row[1] = 4;
    state.target_col[1] = 3;
    state.pixel_x[1] = 130;
    state.pixel_y[1] = 90;
    sprite_step(0);
    EXPECT_EQ(state.pixel_y[0], 89);
    EXPECT_EQ(state.pixel_y[1], 90);
    sprite_step(1);
    EXPECT_EQ(state.pixel_y[1], 91);
}

// The house cell under a window pixel, as the mouse step takes it: every
// pixel of an 80 x 80 square to the house at its corner, truncating toward
// zero, so the 79 pixels left of or above the window still give cell 0.
TEST(PixelCell, MapsEverySquareToItsHouse)
{
    const struct {
        int pixel, cell;
    } cases[] = {
        {0, 0},
        {79, 0},
        {80, 2},
        {159, 2},
        {160, 4},
        {639, 14},
        {640, 16},
        {689, 16},
        {719, 16},
        {720, 18},
        {799, 18},
        {800, 20},
        {-1, 0},
        {-79, 0},
        {-80, -2},
        {-159, -2},
        {-160, -4},
        {65535, 1638},
        {-65536, -1638},
        {INT_MAX, 53687090},
        {INT_MIN, -53687090},
    };
    for (const auto& c : cases)
        EXPECT_EQ(pixel_cell(c.pixel), c.cell) << "pixel " << c.pixel;
}

struct drag {
    const char* what;
    bool pressed;
    int f;
    int press_x, press_y, release_x, release_y;
    drag_why why;
};

std::vector<int> fields(const order_entry& o)
{
    return {o.status, o.id, o.time, o.restaurant_row, o.restaurant_col, o.diner_row, o.diner_col};
}

TEST(DragAccepted, TakesDragsBetweenHousesOfTheTownOnly)
{
    const std::vector<drag> drags = {
        {"house to house", true, 0, 100, 180, 500, 420, DRAG_TAKEN},
        {"same house", true, 0, 260, 260, 260, 260, DRAG_TAKEN},
        {"last column and the row cut by the window", true, 0, 719, 689, 0, 0, DRAG_TAKEN},
        {"below the window, still the last row", true, 0, 10, 10, 10, 719, DRAG_TAKEN},
        {"just left of and above the window", true, 0, 10, 10, -79, -79, DRAG_TAKEN},
        {"release on the panel", true, 0, 100, 100, 800, 300, DRAG_NOT_HOUSE},
        {"press on the panel", true, 0, 720, 100, 100, 100, DRAG_NOT_HOUSE},
        {"below the town", true, 0, 100, 100, 100, 720, DRAG_NOT_HOUSE},
        {"far left of the window", true, 0, 100, 100, -80, 100, DRAG_NOT_HOUSE},
        {"far above the window", true, 0, -80, 100, 100, -160, DRAG_NOT_HOUSE},
        {"release without a press", false, 0, 100, 100, 200, 200, DRAG_NO_PRESS},
        {"release without a press, off the town", false, 0, 100, 100, 800, 300, DRAG_NO_PRESS},
        {"the last order the book holds", true, BOOK_MAX - 1, 100, 100, 200, 200, DRAG_TAKEN},
        {"the book is full", true, BOOK_MAX, 100, 100, 200, 200, DRAG_BOOK_FULL},
        {"the book is full, off the town too", true, BOOK_MAX, 100, 100, 800, 300, DRAG_BOOK_FULL},
    };
    for (const drag& d : drags) {
        // A book of d.f orders already taken, in tick 7.
        std::memset(order, 0, sizeof order);
        for (int k = 0; k < d.f; k++)
            order[k] = order_entry{0, k + 1, 3, 0, 0, 0, 0};
        cnt_t = 7;
        const drag_outcome out =
            drag_order(d.pressed, d.press_x, d.press_y, d.release_x, d.release_y);
        const order_entry* e = out.taken;
        EXPECT_EQ(DRAG_WHY_NAME[out.why], std::string(DRAG_WHY_NAME[d.why])) << d.what;
        EXPECT_EQ(e != nullptr, d.why == DRAG_TAKEN) << d.what;
        EXPECT_EQ(out.x, d.release_x) << d.what;
        EXPECT_EQ(out.y, d.release_y) << d.what;
        EXPECT_EQ(book_size(), d.f + (e ? 1 : 0)) << d.what;
        if (e) {
            EXPECT_EQ(e, &order[d.f]) << d.what;
            EXPECT_EQ(fields(*e),
                      (std::vector<int>{0, d.f + 1, 7, pixel_cell(d.press_y), pixel_cell(d.press_x),
                                        pixel_cell(d.release_y), pixel_cell(d.release_x)}))
                << d.what;
        }
    }
    EXPECT_EQ(order[BOOK_MAX].id, 0) << "the end marker stays";
}

void set_panel_values(int t, int money, int accepted, int completed, int overdue, int riders)
{
    cnt_t = t;
    MONEY = money;
    state.accepted = accepted;
    state.completed = completed;
    state.overdue = overdue;
    rider_num = riders;
    record_fill();
}

TEST(Panel, ShowsTheSixValuesInOrderAndTheMode)
{
    std::vector<char> buf(PANEL_SIZE);
    set_panel_values(7, -20, 3, 2, 1, 4);
    automode = 1;
    int n = panel_format(buf.data());
    EXPECT_EQ(std::string(buf.data(), std::size_t(n)),
              "Tamsik制作\n\n时间：7\n\n钱：-20\n\n接单数：3\n\n完成数：2\n\n超时数：1\n\n"
              "骑手数量：4\n\n从文件读取信息");
    automode = 0;
    n = panel_format(buf.data());
    EXPECT_EQ(std::string(buf.data(), std::size_t(n)),
              "Tamsik制作\n\n时间：7\n\n钱：-20\n\n接单数：3\n\n完成数：2\n\n超时数：1\n\n"
              "骑手数量：4\n\n鼠标拖拽房子派单");
}

TEST(Panel, HoldsTheLongestValues)
{
    std::vector<char> buf(PANEL_SIZE);
    set_panel_values(INT_MIN, INT_MIN, INT_MIN, INT_MIN, INT_MIN, INT_MIN);
    for (int mode : {0, 1}) {
        automode = mode;
        int n = panel_format(buf.data());
        EXPECT_LT(std::size_t(n), PANEL_SIZE) << "mode " << mode;
        EXPECT_EQ(std::strlen(buf.data()), std::size_t(n)) << "mode " << mode;
        EXPECT_NE(std::string(buf.data()).find("骑手数量：-2147483648"), std::string::npos);
    }
}

// The panel drawn during a tick's animation shows that tick: its time and
// the order it placed, not the tick before.
std::string panel_seen;

void animate_and_look()
{
    update_xy();
    update_xy();
    std::vector<char> buf(PANEL_SIZE);
    int n = panel_format(buf.data());
    panel_seen.assign(buf.data(), std::size_t(n));
}

TEST(Panel, ShowsTheTickBeingAnimated)
{
    std::memset(order, 0, sizeof order);
    init();
    automode = 1;
    order[0] = order_entry{0, 1, 0, 2, 4, 10, 12};
    con_mute(true);  // the reports are not what is looked at here
    run_tick(animate_and_look);
    EXPECT_NE(panel_seen.find("时间：0\n\n钱：100\n\n接单数：0\n"), std::string::npos)
        << panel_seen;
    run_tick(animate_and_look);
    con_mute(false);
    EXPECT_NE(panel_seen.find("时间：1\n\n钱：100\n\n接单数：1\n"), std::string::npos)
        << panel_seen;
}

}  // namespace
