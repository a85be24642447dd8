// takeaway: the simulation in its window, a report on the console every tick.
#include <cstdio>
#include <string>

#include "app/app.h"
#include "console/console.h"
#include "kit/kit.h"
#include "sim/sim.h"
#include "tick.h"
#include "view/view.h"

using namespace sim;

int main(int argc, char** argv)
{
    con_guard_streams();  // before anything opens a file or a connection
    app_guard_signals();
    // Unbuffered: the report goes out whole after each tick anyway, a mouse
    // line goes out as it happens, and nothing is left in a buffer when the
    // window ends the process, so every failure is seen with its reason.
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    con_init();
    kit_set_message_sink(con_err);

    const app_program program{.name = "takeaway",
                              .window = true,
                              .parse_speed = kit_parse_speed,
                              .speed_min = SPEED_MIN,
                              .speed_max = SPEED_MAX,
                              .key_min = KEY_SPEED_MIN,
                              .key_max = KEY_SPEED_MAX,
                              .speed_text = kit_speed_text,
                              .scale_max = SCALE_MAX};
    app_options options;
    int status = app_parse(program, argc, argv, &options);
    if (status != APP_RUN)
        return status;
    con_flush();  // a closed standard output ends the run here, before the window
    if (options.scenarios)
        return app_list_scenarios();
    if (options.speed_set)
        kit_set_speed(options.speed);
    kit_set_scale(options.scale);

    init();
    status = app_read_orders(program, options);
    if (status != APP_RUN)
        return status;
    if (options.order_times && (status = app_times_open(options.order_times)) != APP_RUN)
        return status;
    if (options.record) {
        status = app_record_open(options.record, options.force);
        if (status != APP_RUN)
            return status;
        on_order_taken = app_record_order;
    }
    static const std::string folder = app_picture_folder(PICTURE_FILES, PICTURE_COUNT);
    picture_folder = folder.c_str();

    // The page's status follows the tick on the canvas, not the last report.
    on_tick_drawn = [] { con_shown(app_shown_json(tick_out)); };
    // The page's notes on the drags that took no order come from here.
    on_drag_done = [](const drag_outcome& d) {
        con_drag(app_drag_json(d.taken != nullptr, d.taken ? nullptr : DRAG_WHY_NAME[d.why],
                               mouse_point(d.x, d.y)));
    };
    init_draw();
    app_record_started();  // the window is open: the record stays, even empty
    if (options.seek >= 0)
        kit_seek(options.seek);
    // Each report goes out whole within its tick: a closed window loses none.
    for (bool more = true; more;) {
        more = run_tick(update_draw);
        app_times_tick(tick_out);
        con_record(app_tick_json(tick_out));
    }
    app_times_close();
    show_end();
    kit_flush();  // the last frame, and the banner over it, stay on the window through the wait
    kit_set_prompt(con_answer);  // a key or a click in the window answers the prompt too
    con_pause();
    return 0;
}
