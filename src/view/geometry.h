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

// The status panel: a text box right of the town, and its font.
constexpr int PANEL_X = 760;
constexpr int PANEL_Y = 160;
constexpr int PANEL_W = 200;
constexpr int PANEL_H = 400;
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
