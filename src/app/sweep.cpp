// The load experiment: generated order files over a range of loads, several
// seeds each, each run to its end in a fresh world; one CSV row a run.
#include <cstdio>
#include <string>

#include "app/app.h"
#include "base/words.h"
#include "console/console.h"
#include "sim/record.h"
#include "tick.h"

using namespace sim;

namespace {

// One whole run of a generated book, its reports dropped.
bool run_generated(const gen_settings& g)
{
    world_clear();
    init();
    automode = 1;
    std::string text = app_generate(g);
    std::FILE* f = fmemopen(text.data(), text.size(), "r");
    if (!f)
        return false;
    bool read = book_read(f);
    std::fclose(f);
    if (!read)
        return false;
    while (run_tick(tick_moves)) {
    }
    return true;
}

}  // namespace

int app_sweep(const sweep_settings& s)
{
    con_out(SWEEP_HEADER);
    for (int load = s.load_from; load <= s.load_to; load += SWEEP_STEP)
        for (int k = 0; k < s.seeds; k++) {
            gen_settings g{SWEEP_ORDERS, s.seed + std::uint64_t(k), load, s.span};
            con_mute(true);
            bool ran = run_generated(g);
            con_mute(false);
            if (!ran) {
                // The generator writes only valid books: this is a fault of the program.
                con_err(text_printf(tr("internal error: a generated order file breaks a rule: %s"),
                                    book_error.c_str())
                            .c_str());
                return EXIT_FAILED;
            }
            const tick_record& r = tick_out;
            std::string row = app_load_text(load) + ',' + std::to_string(g.seed) + ',' +
                              app_end_word(r, 0) + ',' + std::to_string(r.time + 1LL) + ',' +
                              std::to_string(r.money) + ',' + std::to_string(r.accepted) + ',' +
                              std::to_string(r.completed) + ',' + std::to_string(r.fined) + ',' +
                              std::to_string(r.riders) + '\n';
            con_out(row.c_str());
        }
    con_flush();
    return 0;
}
