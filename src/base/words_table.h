// The translations compiled in: written by tools/po_table.cpp from po/*.po.
#pragma once

#include <cstddef>

struct words_entry {
    const char* english;
    const char* text;
};

struct words_table {
    const char* name;            // the .po file's: "zh", "pt_BR"; nullptr ends the list
    const words_entry* entries;  // sorted by the English text's bytes
    std::size_t count;
};

extern const words_table WORDS_TABLES[];
