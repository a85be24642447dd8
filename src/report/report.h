// The per-rider notices of a tick and the console report printed after it.
#pragma once

#include "sim/sim.h"

// Bytes a report may take: the header lines, every rider's line with both
// stops, every fine, the end message.
constexpr long REPORT_SIZE = 5 * 64 + RIDER_MAX * (160 + QUEUE_MAX * 12) + 64;

void init_message(int n);
int print_message();

// Formats the report of the tick into buf (UTF-8), returns its length.
// buf must hold REPORT_SIZE bytes.
long report_format(char* buf);
