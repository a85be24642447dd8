// The per-rider notices of a tick and the console report printed after it.
#pragma once

void init_message(int n);
int print_message();

// Formats the report of the tick into buf (UTF-8), returns its length.
// buf must hold report_size() bytes.
long report_format(char* buf);
long report_size();
