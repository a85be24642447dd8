// The gallery of scenarios: order files with what to watch in them, listed
// in scenarios/index.json of the data folder. Inside src/app only.
#pragma once

#include <string>
#include <vector>

#include "sim/record.h"

struct scenario_text {
    std::string zh, en;
};

// A tick worth a jump, and what happens in it.
struct scenario_bookmark {
    int tick;
    std::string what;  // one of BOOKMARK_KINDS
    scenario_text line;
};

struct scenario {
    std::string name;  // its order file is NAME.txt beside the index
    scenario_text title, watch;
    std::string end;  // normal, bankrupt or revoked
    std::vector<scenario_bookmark> bookmarks;
};

// What a bookmark's tick holds: a hire, a fine, a delivery, the run's end.
inline constexpr const char* BOOKMARK_KINDS[] = {"hire", "fine", "delivery", "end"};
inline constexpr const auto& SCENARIO_ENDS = sim::EXIT_NAME;

// Reads an index from its bytes; false with a message naming the file, the
// line and what is wrong in *error.
bool scenarios_parse(const std::string& text, const std::string& file, std::vector<scenario>* out,
                     std::string* error);
