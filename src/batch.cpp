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

// Accepts no text as a speed and leaves the double unwritten.
bool no_speed(const char*, double*)
{
    return false;
}

// The mute is lifted before the summary, since text for standard output is dropped while it lasts.
// The flush comes before the return, so that a failed write ends the program with CON_FAILED
// instead of status.
int finish(const app_options& o, int status)
{
    app_stats_close();
    app_times_close();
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
    // Static because stdout still uses the buffer after main returns, when exit flushes it.
    static char out[1 << 16];
    std::setvbuf(stdout, out, _IOFBF, sizeof out);
    con_init();

    const app_program program{.name = "takeaway-batch", .window = false, .parse_speed = no_speed};
    app_options options;
    int status = app_parse(program, argc, argv, &options);
    if (status != APP_RUN)
        return status;
    con_flush();  // a closed standard output ends the run here
    if (options.scenarios)
        return app_list_scenarios();
    if (options.generate) {
        // A load of 0 means the default, but a span of 0 is kept: only a negative one is replaced
        // by GEN_SPAN_MAX.
        con_out(app_generate({options.generate, options.seed,
                              options.load ? options.load : GEN_LOAD_DEFAULT,
                              options.span >= 0 ? options.span : GEN_SPAN_MAX})
                    .c_str());
        con_flush();
        return 0;
    }
    // load_from decides for both bounds: when it is 0, load_to is ignored and both defaults apply.
    if (options.sweep)
        return app_sweep({options.load_from ? options.load_from : SWEEP_LOAD_FROM,
                          options.load_from ? options.load_to : SWEEP_LOAD_TO, options.seed,
                          options.seeds ? options.seeds : SWEEP_SEEDS,
                          options.span >= 0 ? options.span : GEN_SPAN_MAX});

    init();
    status = app_read_orders(program, options);
    if (status != APP_RUN)
        return status;
    if (options.stats && (status = app_stats_open(options.stats)) != APP_RUN)
        return status;
    if (options.order_times && (status = app_times_open(options.order_times)) != APP_RUN)
        return status;
    // Standard error is not muted, so failures still show in a summary run.
    con_mute(options.summary);

    for (;;) {
        // The result is tested only after the row and the times are written, so the last tick is
        // recorded too.
        bool more = run_tick(tick_moves);
        app_stats_row();
        app_times_tick(tick_out);
        if (!more)
            break;
        // Looked at only after a tick that asks for more; a run that ends by itself returns 0 even
        // with an empty first slot.
        if (order[0].id == 0) {
            // Called for its closing and flushing, so that the report is out before the error
            // line; the status is returned below.
            finish(options, EXIT_EMPTY_BOOK);
            con_err(text_printf(tr("%s holds no order: this run would never end"),
                                text_shown(order_file).c_str())
                        .c_str());
            return EXIT_EMPTY_BOOK;
        }
    }
    return finish(options, 0);
}
