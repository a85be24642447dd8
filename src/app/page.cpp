// The page's data of a tick: what its chart, progress and exports read.
#include <string>

#include "app/app.h"

using namespace sim;

namespace {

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

std::string app_tick_json(const tick_record& r)
{
    std::string j = "{";
    counts(j, r);
    list(j, "delivered", r.delivered, r.delivered_count);
    list(j, "fined_ids", r.fined_ids, r.fined_count);
    field(j, "ended");
    j += r.ended ? "true" : "false";
    text(j, "csv_header", STATS_HEADER);
    text(j, "csv_row", app_stats_format(r));
    j += '}';
    return j;
}
