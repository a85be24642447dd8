// takeaway-batch: runs an order file to its end without a window, printing
// the same report as the program, for checking what a file does.
#include <cstdio>
#include <string>

#include "app/app.h"
#include "console/console.h"
#include "sim/sim.h"
#include "tick.h"

using namespace sim;

namespace {

// The animation's only effect on the world: its two moves.
void move_twice()
{
    update_xy();
    update_xy();
}

bool no_speed(const char*, double*)
{
    return false;
}

int finish(const app_options& o, int status)
{
    app_stats_close();
    if (o.summary) {
        con_mute(false);
        app_summary(status);
    }
    con_flush();
    return status;
}

}  // namespace

int main(int argc, char** argv)
{
    con_guard_streams();  // before anything opens a file
    app_guard_signals();
    static char out[1 << 16];
    std::setvbuf(stdout, out, _IOFBF, sizeof out);
    con_init();

    const app_program program{.name = "takeaway-batch", .window = false, .parse_speed = no_speed};
    app_options options;
    int status = app_parse(program, argc, argv, &options);
    if (status != APP_RUN)
        return status;
    con_flush();  // a closed standard output ends the run here

    init();
    status = app_read_orders(program, options);
    if (status != APP_RUN)
        return status;
    if (options.stats && (status = app_stats_open(options.stats)) != APP_RUN)
        return status;
    con_mute(options.summary);

    for (;;) {
        bool more = run_tick(move_twice);
        app_stats_row();
        if (!more)
            break;
        if (order[0].id == 0) {
            finish(options, EXIT_EMPTY_BOOK);
            con_err(text_printf(tr("%s holds no order: this run would never end"),
                                text_shown(order_file).c_str())
                        .c_str());
            return EXIT_EMPTY_BOOK;
        }
    }
    return finish(options, 0);
}
