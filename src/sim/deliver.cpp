// Delivery completion: a rider at the drop-off point of its first job hands
// the food over, is paid, and its queue moves up by one.
#include "sim/sim.h"

namespace sim {

void rider_remove(int r, int n)
{
    rider_queue& q = rider[r];
    for (int j = 0; j < n - 1; j++) {
        q.id[j] = q.id[j + 1];
        q.time[j] = q.time[j + 1];
        q.restaurant_row[j] = q.restaurant_row[j + 1];
        q.restaurant_col[j] = q.restaurant_col[j + 1];
        q.diner_row[j] = q.diner_row[j + 1];
        q.diner_col[j] = q.diner_col[j + 1];
    }
    q.id[n - 1] = 0;
    q.time[n - 1] = 0;
    q.restaurant_row[n - 1] = 0;
    q.restaurant_col[n - 1] = 0;
    q.diner_row[n - 1] = 0;
    q.diner_col[n - 1] = 0;
}

void state_remove(int r, int n)
{
    for (int j = 0; j < n - 1; j++)
        state.clock[r][j] = state.clock[r][j + 1];
    state.clock[r][n - 1] = 0;
}

void rider_arrive()
{
    for (int i = 0; i < rider_num; i++) {
        int n = rider[i].count;
        // TO_DINER_COL runs on an odd row, so a matching row means the drop-off point.
        if (n > 0 && flag[i] >= TO_DINER_COL && state.row[i] == rider[i].diner_row[0]) {
            flag[i] = TO_RESTAURANT_ROW;
            MONEY += FARE;
            state.completed++;
            message[i].done_id = rider[i].id[0];
            message[i].done_row = order[message[i].done_id - 1].diner_row;
            message[i].done_col = order[message[i].done_id - 1].diner_col;
            rider_remove(i, n);
            state_remove(i, n);
            rider[i].count = n - 1;
        }
    }
}

}  // namespace sim
