// Test support: a fresh world as the program starts it, and ticks without output.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "base/words.h"
#include "sim/sim.h"
#include "tick.h"

using namespace sim;

// The tables are zero-filled at program start and init() sets the rest.
// Messages are Chinese, as most tables here check them; a test of the
// English ones asks for it after this.
inline void fresh_world(int mode = 1)
{
    words_use("zh");
    std::memset(order, 0, sizeof order);
    std::memset(rider, 0, sizeof rider);
    std::memset(&state, 0, sizeof state);
    std::memset(message, 0, sizeof message);
    std::memset(flag, 0, sizeof flag);
    init();
    automode = mode;
    book_error.clear();
}

inline void put_order(int k, int time, int rr, int rc, int dr, int dc)
{
    order[k] = order_entry{0, k + 1, time, rr, rc, dr, dc};
}

inline void move_twice()
{
    update_xy();
    update_xy();
}

// One whole tick, its report sent nowhere. Returns run_tick's answer.
inline bool quiet_tick()
{
    std::fflush(stdout);
    int saved = dup(1);
    std::FILE* null = std::fopen("/dev/null", "w");
    dup2(fileno(null), 1);
    bool more = run_tick(move_twice);
    std::fflush(stdout);
    dup2(saved, 1);
    close(saved);
    std::fclose(null);
    return more;
}

// Reads an order file given as its bytes.
inline bool read_book(const char* bytes, std::size_t len)
{
    std::FILE* f = std::tmpfile();
    std::fwrite(bytes, 1, len, f);
    std::rewind(f);
    bool ok = book_read(f);
    std::fclose(f);
    return ok;
}

inline bool read_book(const char* text)
{
    return read_book(text, std::strlen(text));
}
