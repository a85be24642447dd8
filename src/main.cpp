// takeaway: the simulation in its window, a report on the console every tick.
#include "console/console.h"
#include "kit/kit.h"
#include "sim/sim.h"
#include "tick.h"
#include "view/view.h"

int main()
{
    con_init();
    kit_set_message_sink(con_err);
    init();
    get_fileInput();
    if (book_error[0]) {
        con_err(book_error);
        return 1;
    }
    init_draw();
    while (run_tick(update_draw))
        con_flush();  // a closed window ends the process at once: keep no report back
    con_flush();
    con_pause();
    return 0;
}
