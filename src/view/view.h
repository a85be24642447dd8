// The window's side of a tick: the first scene, and the animation of a tick.
#pragma once

// Opens the window and draws the first scene with the status panel.
void init_draw();

// Animates one tick: two phases of 120 frames, each ended by update_xy().
// In mouse mode every frame also takes one mouse message.
void update_draw();
