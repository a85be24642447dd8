// Route stepping and job clocks: each tick moves a busy rider's waypoint two
// grid units along the route of its first job; update_xy then walks the rider
// there one unit at a time.
#include "sim/sim.h"

namespace {

// One unit from `from` toward `to`: the change to apply to a waypoint.
int toward(int from, int to)
{
    return from > to ? -1 : from < to ? 1 : 0;
}

void age_jobs(int i)
{
    for (int j = 0; j < rider[i].count; j++) {
        int c = ++state.clock[i][j];
        if (c == 61)
            exits = 1;  // hopelessly late: the business is finished
        if (c == 31) {
            MONEY -= 50;
            state.overdue++;
            message[i].overdue_ids[j] = rider[i].id[j];
        }
    }
}

// Stage A: to the road beside the restaurant (phases 0 and 1).
void to_restaurant(int i, int rr, int rc)
{
    int row = state.row[i], col = state.col[i];
    if (flag[i] == 0) {
        if (row > rr) {
            if (row == rr + 2) {
                state.target_row[i] -= 1;
                state.target_col[i] += toward(col, rc);
                flag[i] = 1;
            } else {
                state.target_row[i] -= 2;
            }
        } else if (row < rr) {
            if (row == rr - 2) {
                state.target_row[i] += 1;
                state.target_col[i] += toward(col, rc);
                flag[i] = 1;
            } else {
                state.target_row[i] += 2;
            }
        } else {
            // Level with the restaurant: the road above it, or below on row 0.
            state.target_row[i] += row == 0 ? 1 : -1;
            state.target_col[i] += toward(col, rc);
            flag[i] = 1;
        }
    } else if (flag[i] == 1) {
        if (col > rc)
            state.target_col[i] -= 2;
        else if (col < rc)
            state.target_col[i] += 2;
        else
            flag[i] = 2;  // at the pick-up point: on toward the diner at once
    }
}

// Stage B: to the road beside the diner (phases 2 and 3).
void to_diner(int i, int dr, int dc)
{
    int row = state.row[i], col = state.col[i];
    if (flag[i] == 2) {
        if (col > dc) {
            if (col == dc + 2) {
                state.target_col[i] -= 1;
                state.target_row[i] += toward(row, dr);
                flag[i] = 3;
            } else {
                state.target_col[i] -= 2;
            }
        } else if (col < dc) {
            if (col == dc - 2) {
                state.target_col[i] += 1;
                state.target_row[i] += toward(row, dr);
                flag[i] = 3;
            } else {
                state.target_col[i] += 2;
            }
        } else {
            // Level with the diner: the road left of it, or right on column 0.
            state.target_col[i] += col == 0 ? 1 : -1;
            state.target_row[i] += toward(row, dr);
            flag[i] = 3;
        }
    } else if (flag[i] == 3) {
        if (row > dr)
            state.target_row[i] -= 2;
        else if (row < dr)
            state.target_row[i] += 2;
        // at the drop-off point: wait for the delivery of this tick
    }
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
        int dr = q.diner_row[0], dc = q.diner_col[0];
        if (rr == dr && rc == dc)
            message[i].diner_stop = 1;
        to_restaurant(i, rr, rc);
        to_diner(i, dr, dc);
        if (state.row[i] == rr + 1 && state.col[i] == rc)
            message[i].adjacent = 1;
        else if (state.row[i] == rr - 1 && state.col[i] == rc)
            message[i].adjacent = 2;
    }
}

void update_xy()
{
    for (int i = 0; i < rider_num; i++) {
        int& row = state.row[i];
        int& col = state.col[i];
        bool odd_row = row % 2 != 0, odd_col = col % 2 != 0;
        if (!odd_row && odd_col)  // vertical road
            row += toward(row, state.target_row[i]);
        else if (odd_row && !odd_col)  // horizontal road
            col += toward(col, state.target_col[i]);
        else if (odd_row && odd_col) {  // intersection: a change of row goes first
            if (row != state.target_row[i])
                row += toward(row, state.target_row[i]);
            else
                col += toward(col, state.target_col[i]);
        }
        // on a house cell: riders never stand there, and do not move
    }
}
