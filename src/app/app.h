// What the two programs share around the simulation: the command line, the
// getting of the order file, the data folder, the recording of a mouse
// session and the run statistics. No window: the batch runner links it too.
#pragma once

#include <cstdint>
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
    int scale = 1;                      // --scale
    const char* order_times = nullptr;  // --order-times
    const char* scenario = nullptr;     // --scenario: a name of the gallery
    bool scenarios = false;             // --scenarios: list the gallery
    int seek = -1;                      // --seek N: the window pauses after tick N
    // --generate N and its settings, --sweep and its.
    int generate = 0;
    std::uint64_t seed = 1;
    bool seed_set = false;
    int load = 0;   // --per-tick, in hundredths; 0: not given
    int span = -1;  // --span; -1: not given
    bool sweep = false;
    int load_from = 0, load_to = 0;  // --loads; 0: not given
    int seeds = 0;                   // --seeds; 0: not given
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
// Order times: one CSV row per order of the book, the tick it was placed in,
// the rider it was handed to, and the ticks it was picked up, delivered (the
// report that lists it as 结单) and fined in; empty where that did not happen.
constexpr char ORDER_TIMES_HEADER[] =
    "id,time,restaurant_row,restaurant_col,diner_row,diner_col,"
    "placed,rider,picked_up,delivered,fined\n";
// Gathered in every run (a page saves them whenever asked), from nothing.
void app_times_reset();                          // a fresh run: nothing has happened to any order
void app_times_tick(const sim::tick_record& r);  // after every tick
std::string app_times_format();                  // the rows so far, with the header
// The same rows for the page, which calls it by this name; the text stays
// until the next call.
extern "C" const char* web_order_times();
// --order-times FILE ("-": standard output): refused at the start like the
// statistics (the order file, a folder, a file the user may not write), and
// written when the run has ended, a file replaced whole. APP_RUN or
// EXIT_FAILED after a message; a failed write ends the program.
int app_times_open(const char* file);
void app_times_close();

// The seeded generator of order files (its algorithm is written down in
// generate.cpp): count orders at load / 100 orders a tick on average, each
// diner at most span houses from its restaurant on each axis.
struct gen_settings {
    int count;
    std::uint64_t seed;
    int load;  // hundredths of an order a tick
    int span;
};
constexpr int GEN_LOAD_DEFAULT = 20;              // 0.2 orders a tick: three riders mostly keep up
constexpr int GEN_LOAD_MAX = 9999;                // 99.99 orders a tick
constexpr int GEN_SPAN_MAX = sim::GRID_MAX / 2;   // anywhere in the town
std::string app_generate(const gen_settings& s);  // the order file's text
std::string app_load_text(int load);              // "0.25" for 25

// The load experiment: for every load from load_from to load_to (hundredths
// of an order a tick, in steps of SWEEP_STEP) and seeds seed .. seed + seeds - 1,
// a generated book of SWEEP_ORDERS orders run to its end in a fresh world;
// one CSV row a run on standard output. Returns the exit status.
struct sweep_settings {
    int load_from, load_to;
    std::uint64_t seed;
    int seeds;
    int span;
};
constexpr int SWEEP_ORDERS = 100;
// By default twenty loads: from a quiet town (three riders, hardly a fine) to
// certain bankruptcy, which comes from about 0.3 orders a tick on.
constexpr int SWEEP_LOAD_FROM = 2;  // 0.02 orders a tick
constexpr int SWEEP_LOAD_TO = 40;   // 0.40
constexpr int SWEEP_STEP = 2;
constexpr int SWEEP_SEEDS = 10;
constexpr int SWEEP_SEEDS_MAX = 1000;
constexpr char SWEEP_HEADER[] = "load,seed,end,ticks,money,accepted,completed,fined,riders\n";
int app_sweep(const sweep_settings& s);

// How a run ended, as --summary and the sweep write it: normal, bankrupt,
// revoked, or endless (the batch runner's status for an empty book).
const char* app_end_word(const sim::tick_record& r, int status);

// The gallery of scenarios, scenarios/index.json in the data folder:
// --scenarios lists its names and titles (the exit status), --scenario NAME
// runs NAME.txt beside it (its path, or false after a message).
int app_list_scenarios();
bool app_scenario_file(const char* name, std::string* path);

// The counts of the tick the window shows from its first frame on (the
// record's counts, filled before the animation), as JSON.
std::string app_shown_json(const sim::tick_record& r);
// How a mouse release ended, as JSON: taken, or why not (a name, nullptr for
// none), and where, as its "mouse up: " line says.
std::string app_drag_json(bool taken, const char* why, const std::string& at);
// The one line of --summary for a run that ended with status.
void app_summary(int status);
