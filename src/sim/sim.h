// The simulation's shared state and its step functions.
//
// Plain global tables of 32-bit integers, zero-filled at program start and set
// up once by init(). Every step of a tick reads and writes them directly.
#pragma once

#include <cstdio>
#include <string>

#include "sim/rules.h"

namespace sim {

static_assert(sizeof(int) == 4, "every field is a 32-bit signed integer");

constexpr int ORDER_MAX = 1000;  // entries of the order table
constexpr int BOOK_MAX = 999;    // orders a book may hold: one end marker stays
constexpr int RIDER_MAX = 100;   // rows of every rider table
constexpr int QUEUE_MAX = 10;    // jobs a rider's queue holds

struct order_entry {
    int status;  // 0 not yet placed, 1 placed
    int id;      // entry k holds id k + 1; 0 marks the end of the book
    int time;    // placed in the tick during which cnt_t equals time + 1
    int restaurant_row;
    int restaurant_col;
    int diner_row;
    int diner_col;
};

struct rider_queue {
    int id[QUEUE_MAX];
    int time[QUEUE_MAX];
    int restaurant_row[QUEUE_MAX];
    int restaurant_col[QUEUE_MAX];
    int diner_row[QUEUE_MAX];
    int diner_col[QUEUE_MAX];
    int count;  // jobs held; slot 0 is the one being served
};

struct fleet_state {
    int row[RIDER_MAX];
    int col[RIDER_MAX];
    int target_row[RIDER_MAX];
    int target_col[RIDER_MAX];
    int pixel_x[RIDER_MAX];  // top-left corner of the rider's sprite
    int pixel_y[RIDER_MAX];
    int accepted;   // orders placed so far; equals x
    int completed;  // orders delivered so far
    int overdue;    // jobs whose clock has reached OVERDUE_TICK
    int clock[RIDER_MAX][QUEUE_MAX];
};

// Where a rider stood beside job 0's restaurant when the tick began.
constexpr int BELOW_RESTAURANT = 1;
constexpr int ABOVE_RESTAURANT = 2;

struct rider_notice {
    int adjacent;  // BELOW_RESTAURANT, ABOVE_RESTAURANT, else 0
    int overdue_ids[QUEUE_MAX];
    int done_id;     // order delivered in this tick, 0 if none
    int diner_stop;  // job 0's restaurant is also its diner
    int done_row;    // diner of the delivered order, -1 if none
    int done_col;
};

extern order_entry order[ORDER_MAX];
extern rider_queue rider[RIDER_MAX];
extern fleet_state state;
extern rider_notice message[RIDER_MAX];
extern int flag[RIDER_MAX];  // route phase of job 0

// The route phases, the values of flag: the two legs, each first across to the
// road beside its house, then along that road.
constexpr int TO_RESTAURANT_ROW = 0;
constexpr int TO_RESTAURANT_COL = 1;
constexpr int TO_DINER_COL = 2;
constexpr int TO_DINER_ROW = 3;

extern int x;             // release cursor: next order entry to place
extern int rider_num;     // live riders are 0 .. rider_num - 1
extern int order_num;     // dispatch cursor: next placed entry to hand out
extern int rider_number;  // receiver of the next order handed out
extern int MONEY;
extern int cnt_t;     // tick counter
extern int exits;     // RUNNING, BANKRUPT or LICENCE_REVOKED
extern int automode;  // 1 orders from sales.txt, 0 orders from the mouse

// World state.
void init();
// Every table and scalar zero-filled, as at program start: a fresh world for
// a further run in the same process (init follows).
void world_clear();
void rider_change(int money);
void init_message(int n);  // the riders' notices, cleared

// Order book. get_fileInput reads order_file; a file it refuses leaves the
// reason in book_error (UTF-8, in the user's language; the one text of the
// simulation that is made at run time, once, before any tick) and the
// program must not start. A file that
// cannot be opened leaves its errno in book_open_error and means mouse mode.
void get_fileInput();
void orderOccur();
// Orders in the book: the file's, or those the mouse has taken so far.
int book_size();
// Takes an order into the book's next entry, as the mouse gives it: its id
// the entry's number from 1, its time the tick now running (it is placed in
// the next). Refused (nullptr) when the book is full or a stop is not a house;
// book_check tells which.
const order_entry* book_add(int restaurant_row, int restaurant_col, int diner_row, int diner_col);
enum book_answer : int { BOOK_TAKES, BOOK_FULL, BOOK_NOT_HOUSE };
book_answer book_check(int restaurant_row, int restaurant_col, int diner_row, int diner_col);
extern std::string book_error;
extern int book_open_error;
// The order file as the user named it, and so in every message about it.
extern const char* order_file;
// How get_fileInput opens order_file: fopen, unless the program has a way of
// its own. nullptr with errno when it cannot.
extern std::FILE* (*book_open)(const char* name);

// Reads an opened order file into the order table. Returns false and fills
// book_error when the file breaks a rule or cannot be read to its end.
bool book_read(std::FILE* f);

// Dispatcher.
void control();
void rider_handle(int n);
int min(int n);

// Route stepping and job clocks.
void state_trans();
void update_xy();

// The movement rule: the one-unit move that brings rider i toward its
// waypoint along the road it stands on, one axis at a time. update_xy applies
// it to the grid position, the animation to the sprite, one pixel a unit.
struct road_move {
    int row, col;  // -1, 0 or 1; at most one of them is not 0
};
road_move road_step(int i);

// Delivery completion.
void rider_arrive();
void rider_remove(int r, int n);
void state_remove(int r, int n);

}  // namespace sim
