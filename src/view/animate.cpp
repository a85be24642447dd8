// The animation of a tick: riders glide one grid unit per phase, markers
// blink on during the first phase, the panel is redrawn in every frame.
#include "kit/kit.h"
#include "view/steps.h"
#include "view/view.h"

namespace {

constexpr int PHASES = 2;
constexpr int FRAMES = 120;  // per phase; every third frame steps a sprite

int toward(int from, int to)
{
    return from > to ? -1 : from < to ? 1 : 0;
}

// The top-left corner for a marker on the house of a grid cell.
int marker_at(int cell)
{
    return cell / 2 * 80 + 5;
}

void draw_markers(const IMAGE* delivered, const IMAGE* stop)
{
    for (int j = 0; j < rider_num; j++) {
        const rider_notice& m = message[j];
        if (m.done_id != 0)
            putimage(marker_at(m.done_col), marker_at(m.done_row), delivered, SRCCOPY);
        if (m.adjacent != 0) {
            // The restaurant is the house next to the road the rider stands on.
            int house_row = m.adjacent == 1 ? state.row[j] - 1 : state.row[j] + 1;
            putimage(marker_at(state.col[j]), marker_at(house_row),
                     m.diner_stop == 0 ? stop : delivered, SRCCOPY);
        }
    }
}

}  // namespace

// Case for case the rule of update_xy, one pixel where it moves one unit.
void sprite_step(int i)
{
    int row = state.row[i], col = state.col[i];
    bool odd_row = row % 2 != 0, odd_col = col % 2 != 0;
    if (!odd_row && odd_col)  // vertical road
        state.pixel_y[i] += toward(row, state.target_row[i]);
    else if (odd_row && !odd_col)  // horizontal road
        state.pixel_x[i] += toward(col, state.target_col[i]);
    else if (odd_row && odd_col) {  // intersection: a change of row goes first
        if (row != state.target_row[i])
            state.pixel_y[i] += toward(row, state.target_row[i]);
        else
            state.pixel_x[i] += toward(col, state.target_col[i]);
    }
    // on a house cell: no move
}

void update_draw()
{
    // Loaded anew every tick, so a picture replaced on disk shows from the next.
    IMAGE* house = load_picture("House2.vzk");
    IMAGE* sprite = load_picture("Rider4.vzk");
    IMAGE* delivered = load_picture("OK2.vzk");
    IMAGE* stop = load_picture("Love2.vzk");
    setlinestyle(0, 0, 1);
    setlinewidth(5.0f);

    for (int phase = 0; phase < PHASES; phase++) {
        for (int n = 0; n < FRAMES; n++) {
            cleardevice();
            for (int i = 0; i < 9; i++)
                for (int j = 0; j < 9; j++)
                    putimage(80 * j, 80 * i, house, SRCCOPY);
            if (automode == 0)
                mouse_step();
            for (int i = 0; i < rider_num; i++) {
                if (n % 3 == 0)
                    sprite_step(i);
                putimage(state.pixel_x[i], state.pixel_y[i], sprite, SRCCOPY);
            }
            if (phase == 0)
                draw_markers(delivered, stop);
            setcolor(0);
            panel_draw();
            delay_fps(80);
        }
        update_xy();
    }

    delimage(house);
    delimage(sprite);
    delimage(delivered);
    delimage(stop);
}
