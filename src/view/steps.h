// The pieces of a frame, shared by the scene, the animation and their tests.
#pragma once

#include <string>

#include <cstddef>

#include "sim/sim.h"
#include "view/view.h"

struct IMAGE;

// Creates a picture and fills it from the file in the picture folder.
IMAGE* load_picture(picture_id id);  // from picture_folder

// Formats the status panel of the current mode into buf, which must hold
// PANEL_SIZE bytes; returns the text's length.
extern const std::size_t PANEL_SIZE;
int panel_format(char* buf);
// Draws the panel text in the current colour and font.
void panel_draw();
// Draws the 81 houses of the town, row by row.
void draw_town(const IMAGE* house);

// The signs over the frame: set up with the window; tick_shown after each
// tick's last frame (where a step or seek pauses).
void signs_open();
void tick_shown();
// The model view that I turns on (model.cpp), drawn over the frame.
void draw_model();
// The help's text in the user's language, the rules' numbers filled in.
std::string help_text();
// In file mode, the title's note on the tick being animated: the time, the
// orders completed of the book's, the time until the last order is placed.
void progress_note();

// The start-up logo, in the window just opened, at the kit's first pen;
// leaves that pen as it found it.
void play_logo();

// Moves rider i's sprite one pixel toward its waypoint, by the movement rule
// by which update_xy moves its grid position one unit.
void sprite_step(int i);

// One frame of mouse order entry: takes at most one mouse message, then
// draws the drag line and the press and drop markers.
void mouse_step();

// A drag just released, offered to the book as an order from the house
// under the press to the house under the release (their pixel_cell); pressed
// tells that a press was taken since the previous release. The entry taken,
// or why there is none.
drag_outcome drag_order(bool pressed, int press_x, int press_y, int release_x, int release_y);
