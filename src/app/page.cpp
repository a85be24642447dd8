// The page's data of a tick: what its chart, progress and exports read.
#include <string>

#include "app/app.h"
#include "report/report.h"

using namespace sim;

namespace {

// Writes a tick's record as one JSON object by appending to a single string. field adds the comma
// and the key, and number, list and text put a value behind it. The comma depends on the length:
// at size 1 the string holds only the opening brace, so the first key gets none, and the string
// must start with that brace.
void field(std::string& j, const char* name)
{
    j += j.size() > 1 ? ",\"" : "\"";
    j += name;
    j += "\":";
}

void number(std::string& j, const char* name, int v)
{
    field(j, name);
    j += std::to_string(v);
}

void list(std::string& j, const char* name, const int* id, int count)
{
    field(j, name);
    j += '[';
    // A count of 0 leaves an empty array, [].
    for (int k = 0; k < count; k++) {
        if (k > 0)
            j += ',';
        j += std::to_string(id[k]);
    }
    j += ']';
}

// Our texts hold no control byte but the line feed.
void text(std::string& j, const char* name, const std::string& s)
{
    field(j, name);
    j += '"';
    for (char c : s) {
        if (c == '\n') {
            j += "\\n";
            continue;
        }
        if (c == '"' || c == '\\')
            j += '\\';
        j += c;
    }
    j += '"';
}

// The counts the panel shows during a tick, and the book's size.
void counts(std::string& j, const tick_record& r)
{
    number(j, "time", r.time);
    number(j, "money", r.money);
    number(j, "accepted", r.accepted);
    number(j, "completed", r.completed);
    number(j, "fined", r.fined);
    number(j, "riders", r.riders);
    number(j, "exits", r.exits);
    number(j, "orders_total", r.orders_total);
    if (r.orders_total > 0)
        number(j, "last_time", r.last_time);
    else {
        field(j, "last_time");
        j += "null";
    }
}

}  // namespace

std::string app_shown_json(const tick_record& r)
{
    std::string j = "{";
    counts(j, r);
    j += '}';
    return j;
}

std::string app_drag_json(bool taken, const char* why, const std::string& at)
{
    std::string j = "{";
    field(j, "taken");
    j += taken ? "true" : "false";
    field(j, "why");
    j += why ? '"' + std::string(why) + '"' : "null";
    text(j, "at", at);
    j += '}';
    return j;
}

std::string app_tick_json(const tick_record& r)
{
    std::string j = "{";
    counts(j, r);
    list(j, "delivered", r.delivered, r.delivered_count);
    list(j, "fined_ids", r.fined_ids, r.fined_count);
    field(j, "ended");
    j += r.ended ? "true" : "false";
    // The orders' way through the tick, for the page's order times: the ids
    // placed, [id, rider] for each handed out, the ids picked up.
    field(j, "placed");
    j += '[';
    for (int k = 0; k < r.placed_count; k++)
        j += (k > 0 ? "," : "") + std::to_string(r.placed_first + k);
    j += ']';
    field(j, "handed");
    j += '[';
    for (int k = 0; k < r.handed_count; k++)
        j += (k > 0 ? ",[" : "[") + std::to_string(r.handed_first + k) + ',' +
             std::to_string(r.handed_rider[k]) + ']';
    j += ']';
    list(j, "picked", r.picked, r.picked_count);
    // Why the run ended, on its last tick: the cause's name and its words.
    field(j, "cause");
    if (r.cause == CAUSE_NONE) {
        j += "null";
    } else {
        j += std::string("\"") + CAUSE_NAME[r.cause] + '"';
        number(j, "cause_order", r.cause_order);
        number(j, "cause_rider", r.cause_rider);
        text(j, "cause_zh", cause_text(r, "zh"));
        text(j, "cause_en", cause_text(r, ""));
    }
    text(j, "csv_header", STATS_HEADER);
    text(j, "csv_row", app_stats_format(r));
    j += '}';
    return j;
}
