// Route stepping and job clocks: each tick moves a busy rider's waypoint two
// grid units along the route of its first job; update_xy then walks the rider
// there one unit at a time.
#include "sim/sim.h"

namespace sim {

namespace {

// One unit from `from` toward `to`.
int toward(int from, int to)
{
    return from > to ? -1 : from < to ? 1 : 0;
}

void age_jobs(int i)
{
    for (int j = 0; j < rider[i].count; j++) {
        int c = ++state.clock[i][j];
        if (c == BANKRUPT_TICK)
            exits = BANKRUPT;
        if (c == OVERDUE_TICK) {
            MONEY -= FINE;
            state.overdue++;
            message[i].overdue_ids[j] = rider[i].id[j];
        }
    }
}

// One coordinate of a leg: the rider's, its waypoint's, and the house's.
struct axis {
    int at;
    int& target;
    int house;
};

// A leg of the route to a house, in two phases from `phase`. First the rider
// moves on `across`, the axis of the road it stands on, to one unit short of
// the road beside the house and takes the corner onto it; then on `along`,
// that road's axis, until level with the house. Returns true when the tick
// begins there, beside the house.
bool leg(int i, int phase, axis across, axis along)
{
    if (flag[i] == phase) {
        int dir = toward(across.at, across.house);
        if (dir == 0) {
            // Level with the house: the road just before it (a smaller row or
            // column), or just after it at the edge 0, which has none before.
            across.target += across.at == 0 ? 1 : -1;
        } else if (across.at + dir == across.house - dir) {
            across.target += dir;  // one unit short of the road: the corner
        } else {
            across.target += TICK_UNITS * dir;
            return false;
        }
        along.target += toward(along.at, along.house);
        flag[i] = phase + 1;
    } else if (flag[i] == phase + 1) {
        along.target += TICK_UNITS * toward(along.at, along.house);
        return along.at == along.house;
    }
    return false;
}

// Stage A: to the road above or below the restaurant; at the pick-up point on
// toward the diner in the same tick. Stage B: to the road left or right of the
// diner, where the rider waits for delivery.
void route_step(int i, const rider_queue& q)
{
    int row = state.row[i], col = state.col[i];
    int& target_row = state.target_row[i];
    int& target_col = state.target_col[i];
    if (leg(i, TO_RESTAURANT_ROW, {row, target_row, q.restaurant_row[0]},
            {col, target_col, q.restaurant_col[0]}))
        flag[i] = TO_DINER_COL;
    leg(i, TO_DINER_COL, {col, target_col, q.diner_col[0]}, {row, target_row, q.diner_row[0]});
}

}  // namespace

void state_trans()
{
    for (int i = 0; i < rider_num; i++) {
        const rider_queue& q = rider[i];
        if (q.count == 0)
            continue;
        age_jobs(i);
        int rr = q.restaurant_row[0], rc = q.restaurant_col[0];
        if (rr == q.diner_row[0] && rc == q.diner_col[0])
            message[i].diner_stop = 1;
        route_step(i, q);
        if (state.row[i] == rr + 1 && state.col[i] == rc)
            message[i].adjacent = BELOW_RESTAURANT;
        else if (state.row[i] == rr - 1 && state.col[i] == rc)
            message[i].adjacent = ABOVE_RESTAURANT;
    }
}

road_move road_step(int i)
{
    int row = state.row[i], col = state.col[i];
    bool odd_row = row % 2 != 0, odd_col = col % 2 != 0;
    // A vertical road moves the row, and so does an intersection while the
    // row differs: a change of row goes first.
    if (odd_col && (!odd_row || row != state.target_row[i]))
        return {toward(row, state.target_row[i]), 0};
    if (odd_row)  // a horizontal road, or an intersection on the target row
        return {0, toward(col, state.target_col[i])};
    return {0, 0};  // a house cell: riders never stand there
}

void update_xy()
{
    for (int i = 0; i < rider_num; i++) {
        road_move m = road_step(i);
        state.row[i] += m.row;
        state.col[i] += m.col;
    }
}

}  // namespace sim
