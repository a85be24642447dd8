// The business's rules and the town's shape: every number the simulation
// decides by, with its name. The tables that these rules act on are in sim.h.
#pragma once

namespace sim {

// The town: houses stand at even rows and columns from 0 to GRID_MAX, roads
// run along the odd ones between them.
constexpr int GRID_MAX = 16;

// A stop of an order must be a house cell, or route stepping leads nowhere.
constexpr bool house_cell(int c)
{
    return c >= 0 && c <= GRID_MAX && c % 2 == 0;
}

// The start of a run.
constexpr int START_MONEY = 100;
constexpr int START_RIDERS = 3;
constexpr int START_ROW = 8;  // every rider starts on the road just right of
constexpr int START_COL = 9;  // the middle house, and a hired one there too
// Its sprite's corner there: 40 pixels a grid unit, inset by 10 (the view
// checks these against its own geometry).
constexpr int START_PIXEL_X = 370;
constexpr int START_PIXEL_Y = 330;
// Entry 0's time until an order is written into it: a tick that never comes.
constexpr int UNWRITTEN_TIME = -100;

// Money.
constexpr int FARE = 10;         // earned by each delivery
constexpr int FINE = 50;         // charged once for each overdue job
constexpr int HIRE_MONEY = 350;  // money at the start of a tick that hires a rider
constexpr int HIRE_COST = 300;

// Job clocks, in ticks in a queue, the tick of dispatch counted as the first.
constexpr int OVERDUE_TICK = 31;   // the job is overdue and fined
constexpr int BANKRUPT_TICK = 61;  // the job is hopeless: the business is bankrupt

// The latest time of an order: the tick counter keeps room for the longest
// run after the last order is placed.
constexpr int ORDER_TIME_MAX = 2000000000;

// The last tick of any run. A file's run ends long before (its last order at
// ORDER_TIME_MAX is placed, delivered or fatal within a hundred ticks); a mouse
// run that no bankruptcy ends stops here rather than wrap the counter.
constexpr int CLOCK_MAX = 2147483647;

// An order still unplaced this many ticks after its tick, behind a stalled
// book, costs the licence.
constexpr int LICENCE_TICKS = 3;

// Riders move this many grid units per tick, one per animation phase.
constexpr int TICK_UNITS = 2;

// Run-end codes, the values of exits.
constexpr int RUNNING = 0;
constexpr int BANKRUPT = 1;
constexpr int LICENCE_REVOKED = 2;

}  // namespace sim
