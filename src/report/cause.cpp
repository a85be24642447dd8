// Why a run ended, in words: the window's banner and the page show it.
#include <string>

#include "base/text.h"
#include "base/words.h"
#include "report/report.h"

using namespace sim;

namespace {

// Each cause's sentence, by its end_cause; po/ holds the translations.
const char* const CAUSE_WORDS[CAUSE_COUNT] = {
    "",
    tr_mark("The money was below 0 at the start of tick %d."),
    tr_mark("In tick %d order %d (rider %d) reached tick %d in its queue, not yet delivered."),
    tr_mark("In tick %d order %d, due in tick %d, was still not placed: %d ticks late."),
    tr_mark("Every order was delivered: %d in all."),
};

}  // namespace

std::string cause_text(const tick_record& r, const char* language)
{
    if (r.cause <= CAUSE_NONE || r.cause >= CAUSE_COUNT)
        return "";  // the run goes on
    const char* words = tr_in(language, CAUSE_WORDS[r.cause]);
    const int T = r.time;
    switch (r.cause) {
        case CAUSE_MONEY:
            return text_printf(words, T);
        case CAUSE_CLOCK:
            return text_printf(words, T, r.cause_order, r.cause_rider, BANKRUPT_TICK);
        case CAUSE_LICENCE:
            return text_printf(words, T, r.cause_order, r.cause_due, T - r.cause_due);
        default:
            return text_printf(words, r.orders_total);  // CAUSE_DONE
    }
}
