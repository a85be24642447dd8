// Mouse order entry: a drag from a restaurant house to a diner house.
#include <cstdio>

#include "console/console.h"
#include "kit/kit.h"
#include "view/geometry.h"
#include "view/steps.h"
#include "view/view.h"

using namespace sim;

void (*on_order_taken)(const order_entry& e) = nullptr;

namespace {

// Kept from frame to frame and from tick to tick.
int startX, startY;  // the last press: where the drag line starts
int t1x, t1y, t1;    // press marker and the frames it still shows
int isdown;          // a press was taken since the last release
int t2x, t2y, t2;    // drop marker and the frames it still shows

void print_point(const char* what, int px, int py)
{
    char line[64];
    std::snprintf(line, sizeof line, "mouse %s: %d, %d\n", what, px, py);
    con_out(line);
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
    const order_entry* e = drag_order(pressed, startX, startY, px, py);
    if (e && on_order_taken)
        on_order_taken(*e);
}

}  // namespace

const order_entry* drag_order(bool pressed, int press_x, int press_y, int release_x, int release_y)
{
    if (!pressed)
        return nullptr;
    return book_add(pixel_cell(press_y), pixel_cell(press_x), pixel_cell(release_y),
                    pixel_cell(release_x));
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
