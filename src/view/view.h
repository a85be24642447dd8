// The window's side of a tick: the first scene, and the animation of a tick.
#pragma once

#include <string>

namespace sim {
struct order_entry;
}

// The pictures the window shows, and the folder they are read from ("" is
// the working folder).
enum picture_id { HOUSE_PICTURE, RIDER_PICTURE, DELIVERED_PICTURE, STOP_PICTURE, PICTURE_COUNT };
inline constexpr const char* PICTURE_FILES[PICTURE_COUNT] = {"House2.vzk", "Rider4.vzk", "OK2.vzk",
                                                             "Love2.vzk"};
extern const char* picture_folder;

// Called with every order a mouse drag completes, the moment it is taken.
extern void (*on_order_taken)(const sim::order_entry& e);
// How a mouse release the window took ended: an order taken, or why not (no
// press since the last release, a stop off the houses, the book full), with
// the release's place as its "mouse up: " line gives it. Each why's name is
// the page's (takeaway-drag's "why"; the first, taken, has none).
enum drag_why : int { DRAG_TAKEN, DRAG_NO_PRESS, DRAG_NOT_HOUSE, DRAG_BOOK_FULL, DRAG_WHY_COUNT };
inline constexpr const char* DRAG_WHY_NAME[DRAG_WHY_COUNT] = {"", "no-press", "not-house",
                                                              "book-full"};
struct drag_outcome {
    const sim::order_entry* taken;  // nullptr: refused
    drag_why why;
    int x, y;  // the release
};
// Called after each release's order, if any, is taken; it must not wait.
extern void (*on_drag_done)(const drag_outcome& d);
// A point as the mouse lines show it: "X, Y".
std::string mouse_point(int px, int py);
// Called once a tick's first frame is on the window: from then on its panel
// shows that tick's counts (tick_out's, filled before the animation). It
// must not wait.
extern void (*on_tick_drawn)();

// Opens the window and draws the first scene with the status panel.
void init_draw();

// After the last tick: shows how the run ended, over its last frame, while
// the program waits for the key.
void show_end();

// Animates one tick: two phases of 120 frames, each ended by update_xy().
// In mouse mode every frame also takes one mouse message.
void update_draw();
