// Mouse order entry: a drag from a restaurant house to a diner house.
#include <string>

#include "console/console.h"
#include "kit/kit.h"
#include "view/geometry.h"
#include "view/steps.h"
#include "view/view.h"

using namespace sim;

void (*on_order_taken)(const order_entry& e) = nullptr;
void (*on_drag_done)(const drag_outcome& d) = nullptr;

std::string mouse_point(int px, int py)
{
    return std::to_string(px) + ", " + std::to_string(py);
}

namespace {

// Kept from frame to frame and from tick to tick.
int startX, startY;  // the last press: where the drag line starts
int t1x, t1y, t1;    // press marker and the frames it still shows
int isdown;          // a press was taken since the last release
int t2x, t2y, t2;    // drop marker and the frames it still shows

void print_point(const char* what, int px, int py)
{
    con_out((std::string("mouse ") + what + ": " + mouse_point(px, py) + '\n').c_str());
}

void press(int px, int py)
{
    startX = t1x = px;
    startY = t1y = py;
    t1 = PRESS_FRAMES;
    isdown = 1;
    print_point("down", px, py);
}

void release(int px, int py)
{
    bool pressed = isdown != 0;
    isdown = 0;
    t2x = px;
    t2y = py;
    t2 = DROP_FRAMES;
    setcolor(LINE_BLUE);
    line(startX, startY, px, py);
    print_point("up", px, py);
    const drag_outcome d = drag_order(pressed, startX, startY, px, py);
    if (d.taken && on_order_taken)
        on_order_taken(*d.taken);
    if (on_drag_done)
        on_drag_done(d);
}

}  // namespace

drag_outcome drag_order(bool pressed, int press_x, int press_y, int release_x, int release_y)
{
    drag_outcome d{nullptr, DRAG_NO_PRESS, release_x, release_y};
    if (!pressed)
        return d;
    const int stops[4] = {pixel_cell(press_y), pixel_cell(press_x), pixel_cell(release_y),
                          pixel_cell(release_x)};
    switch (book_check(stops[0], stops[1], stops[2], stops[3])) {
        case BOOK_TAKES:
            d.taken = book_add(stops[0], stops[1], stops[2], stops[3]);
            d.why = DRAG_TAKEN;
            break;
        case BOOK_FULL:
            d.why = DRAG_BOOK_FULL;
            break;
        case BOOK_NOT_HOUSE:
            d.why = DRAG_NOT_HOUSE;
            break;
    }
    return d;
}

void mouse_step()
{
    if (mousemsg()) {
        mouse_msg m = getmouse();
        // Every button counts alike; movement and the wheel only use up the turn.
        if (m.kind == MOUSE_DOWN)
            press(m.x, m.y);
        else if (m.kind == MOUSE_UP)
            release(m.x, m.y);
    }
    if (isdown == 1) {
        int mx, my;
        mousepos(&mx, &my);
        setcolor(LINE_BLUE);
        line(startX, startY, mx, my);
    }
    if (t1 > 0) {
        setfillcolor(PRESS_PURPLE);
        setcolor(PRESS_PURPLE);
        pieslice(t1x, t1y, 0, 360, MARK_RADIUS);
        t1--;
    }
    if (t2 > 0) {
        setfillcolor(DROP_GREEN);
        setcolor(DROP_GREEN);
        pieslice(t2x, t2y, 0, 360, MARK_RADIUS);
        t2--;
    }
}
