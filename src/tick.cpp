// The eleven steps of a tick, in their order.
#include "tick.h"

#include "report/report.h"
#include "sim/record.h"
#include "sim/sim.h"

using namespace sim;

namespace {

// Moves the clock on; false when the run ends with the tick just run.
bool next_tick()
{
    if (cnt_t == CLOCK_MAX)
        return false;  // the clock has no tick left: only an endless mouse run gets here
    cnt_t++;

    if (exits != RUNNING)
        return false;
    if (automode == 0 || x == 0 || order[x].id != 0)
        return true;
    for (int i = 0; i < rider_num; i++)
        if (rider[i].count != 0)
            return true;
    return false;  // every order of the file delivered
}

}  // namespace

bool run_tick(void (*animate)())
{
    record_begin();
    if (MONEY < 0)
        exits = BANKRUPT;  // the tick still runs in full
    rider_change(MONEY);
    init_message(rider_num);
    orderOccur();
    record_placed();
    control();
    record_handed();
    state_trans();
    record_aged();
    rider_arrive();
    tick_out.ended = false;
    record_counts();  // what the panel shows while the tick is animated
    animate();
    record_fill();  // with where the animation left the riders, and the orders taken meanwhile
    print_message();
    tick_out.ended = !next_tick();
    record_end();
    return !tick_out.ended;
}

void tick_moves()
{
    update_xy();
    update_xy();
}
