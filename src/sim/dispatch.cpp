// Dispatcher: every placed order goes to the receiver chosen at the last
// assignment, the lowest-numbered live rider with the fewest jobs.
#include "sim/sim.h"

namespace sim {

namespace {

int least_loaded(int n)
{
    int m = min(n);
    int i = 0;
    while (rider[i].count != m)
        i++;
    return i;
}

}  // namespace

int min(int n)
{
    int m = rider[0].count;
    for (int i = 0; i < n; i++)
        if (rider[i].count < m)
            m = rider[i].count;
    return m;
}

void rider_handle(int n)
{
    while (order_num < ORDER_MAX && order[order_num].status == 1) {
        // The receiver was chosen earlier and may have filled up since: choose
        // again; when even the least loaded is full, the order waits a tick.
        if (rider[rider_number].count == QUEUE_MAX) {
            rider_number = least_loaded(n);
            if (rider[rider_number].count == QUEUE_MAX)
                return;
        }
        const order_entry& e = order[order_num];
        rider_queue& q = rider[rider_number];
        int k = q.count;
        q.id[k] = e.id;
        q.time[k] = e.time;
        q.restaurant_row[k] = e.restaurant_row;
        q.restaurant_col[k] = e.restaurant_col;
        q.diner_row[k] = e.diner_row;
        q.diner_col[k] = e.diner_col;
        q.count = k + 1;
        rider_number = least_loaded(n);
        order_num++;
    }
}

void control()
{
    rider_handle(rider_num);
}

}  // namespace sim
