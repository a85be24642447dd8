// The animation of a tick: riders glide one grid unit per phase, markers
// blink on during the first phase, the panel is redrawn in every frame.
#include "kit/kit.h"
#include "view/geometry.h"
#include "view/steps.h"
#include "view/view.h"

using namespace sim;

void (*on_tick_drawn)() = nullptr;

namespace {

void draw_markers(const IMAGE* delivered, const IMAGE* stop)
{
    for (int j = 0; j < rider_num; j++) {
        const rider_notice& m = message[j];
        if (m.done_id != 0)
            putimage(marker_corner(m.done_col), marker_corner(m.done_row), delivered, SRCCOPY);
        if (m.adjacent != 0) {
            // The restaurant is the house next to the road the rider stands on.
            int house_row = m.adjacent == BELOW_RESTAURANT ? state.row[j] - 1 : state.row[j] + 1;
            putimage(marker_corner(state.col[j]), marker_corner(house_row),
                     m.diner_stop == 0 ? stop : delivered, SRCCOPY);
        }
    }
}

}  // namespace

void sprite_step(int i)
{
    road_move m = road_step(i);
    state.pixel_x[i] += m.col;
    state.pixel_y[i] += m.row;
}

void update_draw()
{
    // Loaded anew every tick, so a picture replaced on disk shows from the next.
    IMAGE* house = load_picture(HOUSE_PICTURE);
    IMAGE* sprite = load_picture(RIDER_PICTURE);
    IMAGE* delivered = load_picture(DELIVERED_PICTURE);
    IMAGE* stop = load_picture(STOP_PICTURE);
    setlinestyle(0, 0, 1);
    setlinewidth(LINE_WIDTH);
    progress_note();

    for (int phase = 0; phase < PHASES; phase++) {
        for (int n = 0; n < FRAMES; n++) {
            cleardevice();
            draw_town(house);
            if (automode == 0)
                mouse_step();
            for (int i = 0; i < rider_num; i++) {
                if (n % STEP_FRAMES == 0)
                    sprite_step(i);
                putimage(state.pixel_x[i], state.pixel_y[i], sprite, SRCCOPY);
            }
            if (phase == 0)
                draw_markers(delivered, stop);
            setcolor(TEXT_BLACK);
            panel_draw();
            delay_fps(FPS);
            if (phase == 0 && n == 0 && on_tick_drawn)
                on_tick_drawn();
        }
        update_xy();
    }

    delimage(house);
    delimage(sprite);
    delimage(delivered);
    delimage(stop);
    tick_shown();
}
