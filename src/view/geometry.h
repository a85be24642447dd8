// The window's geometry, its timing and its colours: every number the view
// draws by, with its name.
#pragma once

#include "kit/kit.h"
#include "sim/rules.h"

constexpr int WINDOW_W = 1000;
constexpr int WINDOW_H = 690;

// The town: one grid unit is UNIT pixels, so a house, at even row and column,
// has its corner at (UNIT * col, UNIT * row), HOUSE_SPACING from the next.
constexpr int UNIT = 40;
constexpr int HOUSE_SPACING = 2 * UNIT;
constexpr int HOUSES = sim::GRID_MAX / 2 + 1;  // per row and per column

// The pictures' sizes, as the asset script draws them: a house fills its
// unit, a rider's sprite sits in the middle of its road cell, a marker in the
// middle of its house.
constexpr int HOUSE_SIZE = UNIT;
constexpr int SPRITE_SIZE = 20;
constexpr int MARKER_SIZE = 30;
constexpr int SPRITE_INSET = (UNIT - SPRITE_SIZE) / 2;
constexpr int MARKER_INSET = (HOUSE_SIZE - MARKER_SIZE) / 2;

constexpr int sprite_corner(int cell)
{
    return UNIT * cell + SPRITE_INSET;
}
static_assert(sprite_corner(sim::START_COL) == sim::START_PIXEL_X &&
                  sprite_corner(sim::START_ROW) == sim::START_PIXEL_Y,
              "a rider's sprite starts on its start road");

// The house cell under a window pixel: every point of the house's
// HOUSE_SPACING square, the road strips to its right and below included.
// Truncates toward zero, so -79..-1 is still cell 0.
constexpr int pixel_cell(int pixel)
{
    return pixel / HOUSE_SPACING * 2;
}

// The corner of a marker on the house of a grid cell.
constexpr int marker_corner(int cell)
{
    return cell / 2 * HOUSE_SPACING + MARKER_INSET;
}

// The first scene's two rider pictures, soon covered by the town.
constexpr int FIRST_SPRITE_1 = 132;
constexpr int FIRST_SPRITE_2 = 212;

// A box on the window: its top-left corner and its size, in pixels.
struct Box {
    int x, y, w, h;
};

// The box inside b, dx in from its left and right and dy from its top and
// bottom.
constexpr Box inset(const Box& b, int dx, int dy)
{
    return Box{b.x + dx, b.y + dy, b.w - 2 * dx, b.h - 2 * dy};
}

// The status panel: a text box right of the town, and its font.
constexpr Box PANEL_BOX{.x = 760, .y = 160, .w = 200, .h = 400};
constexpr int FONT_HEIGHT = 25;
constexpr char FONT_FACE[] = "华文新魏";

// The animation of a tick: two phases of FRAMES frames at FPS; a sprite steps
// one pixel every STEP_FRAMES frames, so UNIT pixels a phase.
constexpr int FPS = 80;
constexpr int PHASES = 2;
constexpr int FRAMES = 120;
constexpr int STEP_FRAMES = 3;
static_assert(FRAMES / STEP_FRAMES == UNIT, "a phase carries a sprite one grid unit");
static_assert(PHASES == sim::TICK_UNITS, "one unit a phase");
constexpr double TICK_SECONDS = double(PHASES * FRAMES) / FPS;  // a tick at 1 x

// Mouse entry: marker lifetimes in frames, the pen, the marker size.
constexpr int PRESS_FRAMES = 200;
constexpr int DROP_FRAMES = 160;
constexpr float LINE_WIDTH = 5.0f;
constexpr int MARK_RADIUS = 10;

// The window's title, and the word of the start-up logo.
constexpr char TITLE[] = "takeaway";

// Colours.
constexpr color_t BACKGROUND = 0xFFFFFF;
constexpr color_t TEXT_BLACK = 0x000000;
constexpr color_t LINE_BLUE = 0x0000A8;
constexpr color_t PRESS_PURPLE = 0x803280;
constexpr color_t DROP_GREEN = 0x00A800;

// Signs over the frame (shown by the kit, never part of a tick's frames):
// the pause sign, the banner at the end of the run and the help, each a box
// with a border over the town, its text inset by SIGN_PAD.
constexpr int SIGN_BORDER = 3;
constexpr int SIGN_PAD = 16;
constexpr Box PAUSE_BOX{.x = 290, .y = 310, .w = 140, .h = 70};
constexpr int PAUSE_FONT = 36;
constexpr Box BANNER_BOX{.x = 110, .y = 185, .w = 500, .h = 320};
constexpr int BANNER_TITLE_FONT = 44;
constexpr int BANNER_TITLE_H = 60;  // the title's line, above why the run ended
constexpr int BANNER_CAUSE_FONT = 18;
constexpr int BANNER_CAUSE_H = 72;  // up to three lines of it, above the counts
constexpr int BANNER_KEY_H = 40;    // the line that says how to end, below them
constexpr Box HELP_BOX{.x = 30, .y = 40, .w = 660, .h = 560};
constexpr int HELP_FONT = 20;
// The model view (I): marks on the houses of the orders under way, each
// busy rider's next stop outlined, each rider's number and queue at its
// sprite, and the orders that wait for a rider in a box below the panel.
constexpr int MODEL_MARK = 10;     // a stop's square in a corner of its house
constexpr int MODEL_OUTLINE = 3;   // the next stop's frame, inside the house
constexpr int MODEL_FONT = 14;     // the riders' labels
constexpr int MODEL_LABEL_H = 15;  // a label's line, just above its sprite
constexpr Box MODEL_BOX{.x = 730, .y = 590, .w = 260, .h = 90};
constexpr int MODEL_BOX_FONT = 18;
constexpr int MODEL_PAD = 6;
constexpr color_t MODEL_RESTAURANT = 0xE07000;  // a pick-up still to come
constexpr color_t MODEL_DINER = 0x0060D0;       // a delivery to come
constexpr color_t MODEL_NEXT = 0xC000C0;        // where a busy rider goes next
constexpr color_t MODEL_LABEL_FILL = 0xFFFFFF;
constexpr color_t SIGN_FILL = 0xFFFFF0;
constexpr color_t SIGN_EDGE = 0x303030;
constexpr color_t END_NORMAL = 0x007A33;
constexpr color_t END_FAILED = 0xC01020;
