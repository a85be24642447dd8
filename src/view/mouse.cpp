// Mouse order entry: a drag from a restaurant house to a diner house.
#include <cstdio>

#include "console/console.h"
#include "kit/kit.h"
#include "view/geometry.h"
#include "view/steps.h"
#include "view/view.h"

void (*on_order_taken)(const order_entry& e) = nullptr;

namespace {

// Kept from frame to frame and from tick to tick.
int startX, startY;  // the last press: where the drag line starts
int t1x, t1y, t1;    // press marker and the frames it still shows
int isdown;          // a press was taken since the last release
int f;               // the order entry that the next drag fills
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
    if (f < BOOK_MAX) {  // the table's last entry stays the end marker
        order[f].restaurant_row = pixel_cell(py);
        order[f].restaurant_col = pixel_cell(px);
    }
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
    if (f >= BOOK_MAX)
        return;
    order_entry& e = order[f];
    e.diner_row = pixel_cell(py);
    e.diner_col = pixel_cell(px);
    if (drag_accepted(pressed, f, e)) {
        e.time = cnt_t;  // placed on the next tick
        e.id = f + 1;
        f++;
        if (on_order_taken)
            on_order_taken(e);
    }
}

}  // namespace

bool drag_accepted(bool pressed, int entry, const order_entry& e)
{
    return pressed && entry < BOOK_MAX && house_cell(e.restaurant_row) &&
           house_cell(e.restaurant_col) && house_cell(e.diner_row) && house_cell(e.diner_col);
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
