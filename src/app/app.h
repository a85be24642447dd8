// What the two programs share around the simulation: the command line, the
// getting of the order file, the data folder, the recording of a mouse
// session and the run statistics. No window: the batch runner links it too.
#pragma once

#include <string>

#include "console/console.h"
#include "sim/record.h"
#include "sim/sim.h"

// Which program is asking, and what it offers.
struct app_program {
    const char* name;  // "takeaway" or "takeaway-batch"
    bool window;       // the window program: --speed, --mouse, --record, --force, --scale
    // Reads a --speed value (the kit's reader), the range it keeps besides
    // 0, the range of the window's keys, and how a speed is written.
    bool (*parse_speed)(const char* text, double* factor);
    double speed_min = 0, speed_max = 0, key_min = 0, key_max = 0;
    std::string (*speed_text)(double factor) = nullptr;
    int scale_max = 0;  // the largest --scale (the window program's)
};

struct app_options {
    const char* orders = nullptr;  // as given; nullptr: sales.txt, not named
    bool mouse = false;            // --mouse, or implied by --record
    bool speed_set = false;
    double speed = 1;
    const char* record = nullptr;
    bool force = false;
    const char* stats = nullptr;
    bool summary = false;
    int scale = 1;  // --scale
};

// The status a program exits with, or APP_RUN to go on.
constexpr int APP_RUN = -1;
constexpr int EXIT_FAILED = CON_FAILED;  // the order file, a file to write, a write, the window
constexpr int EXIT_USAGE = 2;
constexpr int EXIT_EMPTY_BOOK = 3;

// Called at the start of both programs: a file-size limit makes a write
// fail with its reason (EFBIG) instead of ending the process without a word.
void app_guard_signals();

// Reads the command line. After --help or --version (printed) it returns 0,
// after a usage error (one line naming it, then the usage, on standard
// error) EXIT_USAGE.
int app_parse(const app_program& p, int argc, char** argv, app_options* o);

// Fills the book from the order file the options name (or sales.txt, or
// standard input for "-") and chooses the mode. Every failure to get the
// file is told on standard error; the result is APP_RUN or EXIT_FAILED.
int app_read_orders(const app_program& p, const app_options& o);

// The folder to take the pictures from: "" (the working folder) when it holds
// any of the named files, else the installed set beside the program.
std::string app_picture_folder(const char* const* names, int count);
// PREFIX/share/takeaway for a program in PREFIX/bin.
std::string app_data_folder();

// Recording: opens FILE for the orders of a mouse session (refusing an
// existing one without --force, and anything but a file or a FIFO); APP_RUN
// or EXIT_FAILED after a message. A file it made is removed again, while
// still empty, by any end (a signal's too) that comes before
// app_record_started: once the window is open. An existing file taken with
// --force is emptied there.
int app_record_open(const char* file, bool force);
void app_record_started();
// Writes one accepted order as a record of the order file, at once. A failed
// write ends the program.
void app_record_order(const sim::order_entry& e);

// Statistics of the batch runner: a CSV file with one row per report.
constexpr char STATS_HEADER[] = "tick,money,accepted,completed,fined,riders,delivered,fined_ids\n";
// FILE is refused when it is the order file. A regular FILE is replaced only
// when app_stats_close ends a whole run; "-" is standard output.
int app_stats_open(const char* file);  // APP_RUN or EXIT_FAILED after a message
void app_stats_row();                  // the report just printed, from tick_out
void app_stats_close();
// A tick's row of the statistics, with its line feed.
std::string app_stats_format(const sim::tick_record& r);
// The page's data of a tick: the record as a JSON object, with the row.
std::string app_tick_json(const sim::tick_record& r);
// The counts of the tick the window shows from its first frame on (the
// record's counts, filled before the animation), as JSON.
std::string app_shown_json(const sim::tick_record& r);
// The one line of --summary for a run that ended with status.
void app_summary(int status);
