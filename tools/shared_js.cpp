// Writes shared.js: every number and name that the page's JavaScript, the
// kit's web backend and the tests' harness must agree on with the C++ code,
// taken from the headers that define them. The build runs it; nothing else
// writes these values a second time.
//
//     shared_js FILE
#include <cstdio>
#include <iterator>
#include <string>

#include "app/app.h"
#include "console/console.h"
#include "kit/kit.h"
#include "kit/web/web_keys.h"
#include "sim/record.h"
#include "sim/rules.h"
#include "sim/sim.h"
#include "view/geometry.h"
#include "view/view.h"

namespace {

std::string quoted(const char* s)
{
    std::string q = "\"";
    for (; *s; s++) {
        if (*s == '\n') {  // a table's header ends its line
            q += "\\n";
            continue;
        }
        if (*s == '"' || *s == '\\')
            q += '\\';
        q += *s;
    }
    return q + '"';
}

std::string entry(const char* name, const std::string& value)
{
    return std::string("  ") + quoted(name) + ": " + value;
}

std::string entry(const char* name, long long value)
{
    return entry(name, std::to_string(value));
}

// A JavaScript array of the names from..to-1 of a table.
std::string names(const char* const* table, size_t from, size_t to)
{
    std::string list = "[";
    for (size_t i = from; i < to; i++)
        list += (i > from ? ", " : "") + quoted(table[i]);
    return list + "]";
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: shared_js FILE\n");
        return 2;
    }
    const std::string pictures = names(PICTURE_FILES, 0, PICTURE_COUNT);
    const std::string causes = names(sim::CAUSE_NAME, sim::CAUSE_MONEY, sim::CAUSE_COUNT);
    const std::string ends = names(sim::EXIT_NAME, 0, std::size(sim::EXIT_NAME));
    const std::string drag_whys = names(DRAG_WHY_NAME, DRAG_NO_PRESS, DRAG_WHY_COUNT);
    const std::string fields[] = {
        entry("width", WINDOW_W),
        entry("height", WINDOW_H),
        entry("mouse_down", MOUSE_DOWN),
        entry("mouse_up", MOUSE_UP),
        entry("mouse_move", MOUSE_MOVE),
        entry("mouse_wheel", MOUSE_WHEEL),
        entry("button_left", MOUSE_LEFT),
        entry("button_right", MOUSE_RIGHT),
        entry("button_middle", MOUSE_MIDDLE),
        entry("button_back", MOUSE_BACK),
        entry("button_forward", MOUSE_FORWARD),
        entry("key_pause", WEB_KEY_PAUSE),
        entry("key_faster", WEB_KEY_FASTER),
        entry("key_slower", WEB_KEY_SLOWER),
        entry("pictures", pictures),
        entry("frames_per_phase", FRAMES),
        entry("phases", PHASES),
        entry("prompt", quoted(CON_PROMPT)),
        entry("title", quoted(TITLE)),
        entry("book_max", sim::BOOK_MAX),
        // The business's rules, for the page's help.
        entry("fare", sim::FARE),
        entry("fine", sim::FINE),
        entry("overdue_tick", sim::OVERDUE_TICK),
        entry("bankrupt_tick", sim::BANKRUPT_TICK),
        entry("hire_money", sim::HIRE_MONEY),
        entry("hire_cost", sim::HIRE_COST),
        entry("licence_ticks", sim::LICENCE_TICKS),
        entry("tick_units", sim::TICK_UNITS),
        entry("start_money", sim::START_MONEY),
        entry("start_riders", sim::START_RIDERS),
        entry("queue_max", sim::QUEUE_MAX),
        entry("grid_max", sim::GRID_MAX),
        entry("houses", HOUSES),
        // The fastest speed of the pace's keys, the most mouse mode takes.
        entry("key_speed_max", static_cast<long long>(KEY_SPEED_MAX)),
        // The end banner's data-end, by the run's end code.
        entry("end_names", ends),
        // The takeaway-tick event's "cause" names, and the tables a page may write.
        entry("causes", causes),
        // The takeaway-drag event's "why" names of a release that took no order.
        entry("drag_whys", drag_whys),
        entry("order_times_header", quoted(ORDER_TIMES_HEADER)),
        entry("sweep_header", quoted(SWEEP_HEADER)),
        entry("generate_load", GEN_LOAD_DEFAULT),
        entry("generate_load_max", GEN_LOAD_MAX),
        entry("generate_span", GEN_SPAN_MAX),
        entry("sweep_load_from", SWEEP_LOAD_FROM),
        entry("sweep_load_to", SWEEP_LOAD_TO),
        entry("sweep_step", SWEEP_STEP),
        entry("sweep_seeds", SWEEP_SEEDS),
        entry("sweep_seeds_max", SWEEP_SEEDS_MAX),
        entry("sweep_orders", SWEEP_ORDERS),
    };
    std::string text =
        "// Made by the build from the C++ headers (tools/shared_js.cpp): do not edit.\n"
        "var TAKEAWAY_SHARED = {\n";
    for (const std::string& f : fields)
        text += f + (&f == &fields[std::size(fields) - 1] ? "\n" : ",\n");
    text += "};\n";

    std::FILE* out = std::fopen(argv[1], "w");
    bool written = out && std::fputs(text.c_str(), out) >= 0;
    if (out && std::fclose(out) != 0)
        written = false;
    if (!written) {
        std::perror(argv[1]);
        return 1;
    }
    return 0;
}
