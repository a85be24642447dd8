// The eleven steps of a tick, in their order.
#include "tick.h"

#include "report/report.h"
#include "sim/sim.h"

bool run_tick(void (*animate)())
{
    if (MONEY < 0)
        exits = BANKRUPT;  // the tick still runs in full
    rider_change(MONEY);
    init_message(rider_num);
    orderOccur();
    control();
    state_trans();
    rider_arrive();
    animate();
    print_message();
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
