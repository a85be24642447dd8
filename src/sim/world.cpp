// World state: the tables, their start values, and hiring.
#include "sim/record.h"
#include "sim/sim.h"

namespace sim {

// Holds the simulation's tables and cursors and brings them to a known start. world_clear zeroes
// them for a further run; init must follow, because it sets the live rider count, the money and
// the start positions. Within a tick, rider_change runs before init_message, so a rider just hired
// has its notice cleared too.
order_entry order[ORDER_MAX];
rider_queue rider[RIDER_MAX];
fleet_state state;
rider_notice message[RIDER_MAX];
int flag[RIDER_MAX];

int x;
int rider_num;
int order_num;
int rider_number;
int MONEY;
int cnt_t;
int exits;
int automode;

void init()
{
    x = 0;
    order[0].time = UNWRITTEN_TIME;
    cnt_t = 0;
    exits = RUNNING;
    order_num = 0;
    rider_number = 0;
    rider_num = START_RIDERS;
    MONEY = START_MONEY;

    for (int k = 0; k < ORDER_MAX; k++)
        order[k].status = 0;

    state.accepted = 0;
    state.completed = 0;
    state.overdue = 0;

    init_message(RIDER_MAX);
    // Rows past rider_num are set up as well, since hiring only raises the count. Waypoint equals
    // position, so a rider without a job stands still.
    for (int i = 0; i < RIDER_MAX; i++) {
        flag[i] = TO_RESTAURANT_ROW;
        rider[i].count = 0;
        state.row[i] = START_ROW;
        state.target_row[i] = START_ROW;
        state.col[i] = START_COL;
        state.target_col[i] = START_COL;
        state.pixel_x[i] = START_PIXEL_X;
        state.pixel_y[i] = START_PIXEL_Y;
        for (int j = 0; j < QUEUE_MAX; j++) {
            state.clock[i][j] = 0;
            rider[i].id[j] = -1;
            rider[i].restaurant_row[j] = -1;
            rider[i].restaurant_col[j] = -1;
            rider[i].diner_row[j] = -1;
            rider[i].diner_col[j] = -1;
        }
    }
    tick_out.ended = false;
    // Reads x and MONEY, so both must hold their start values by now.
    record_begin();
    record_fill();  // the first scene's panel shows the start
}

void world_clear()
{
    for (order_entry& e : order)
        e = order_entry{};
    for (rider_queue& q : rider)
        q = rider_queue{};
    state = fleet_state{};
    for (rider_notice& m : message)
        m = rider_notice{};
    for (int& f : flag)
        f = 0;
    x = rider_num = order_num = rider_number = MONEY = cnt_t = exits = automode = 0;
}

// Clears the notices of riders 0 .. n - 1 for a new tick.
void init_message(int n)
{
    for (int i = 0; i < n; i++) {
        rider_notice& m = message[i];
        m.adjacent = 0;
        for (int j = 0; j < QUEUE_MAX; j++)
            m.overdue_ids[j] = 0;
        m.done_id = 0;
        m.diner_stop = 0;
        // Row 0 is a real house row, so -1 stands for none.
        m.done_row = -1;
        m.done_col = -1;
    }
}

// Hires one rider when the money allows; the new row starts from init's values.
void rider_change(int money)
{
    // At most one hire a call: 350 leaves 50, 700 leaves 400, 349 hires nobody.
    if (money >= HIRE_MONEY) {
        MONEY -= HIRE_COST;
        rider_num++;
    }
}

}  // namespace sim
