// The mouse messages of the kit's queue: what a backend reports and what the
// program reads, the same struct on both sides.
#pragma once

// Mouse message kinds and button flags.
constexpr int MOUSE_DOWN = 16;
constexpr int MOUSE_UP = 32;
constexpr int MOUSE_MOVE = 64;
constexpr int MOUSE_WHEEL = 128;
constexpr unsigned MOUSE_LEFT = 1;
constexpr unsigned MOUSE_RIGHT = 2;
constexpr unsigned MOUSE_MIDDLE = 4;
constexpr unsigned MOUSE_BACK = 8;  // the side buttons
constexpr unsigned MOUSE_FORWARD = 16;

struct mouse_msg {
    int x, y;        // client coordinates; may lie outside while a button is held
    int kind;        // MOUSE_DOWN, MOUSE_UP, MOUSE_MOVE or MOUSE_WHEEL
    unsigned flags;  // the button of a press or release, held buttons of a move
};
