// One tick of simulated time, shared by the program and the batch runner.
#pragma once

// Runs steps 1 to 11 of a tick, with animate() as its animation step, which
// must call update_xy() twice. Fills the tick's counts (sim/record.h) before
// the animation and its whole record after it, then prints the report from
// it. Returns true while another tick is to run.
bool run_tick(void (*animate)());

// The animation's only effect on the world, for a run without a window: its
// two moves.
void tick_moves();
