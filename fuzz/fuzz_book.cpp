// Any bytes as sales.txt: the reader accepts or refuses, and never writes
// outside the order table, leaves a book without its end marker or keeps a
// time the tick counter could not reach.
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "sim/sim.h"

using namespace sim;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::memset(order, 0, sizeof order);
    init();
    std::FILE* f = fmemopen(const_cast<std::uint8_t*>(data), size, "r");
    if (!f)
        return 0;  // fmemopen refuses an empty buffer
    bool ok = book_read(f);
    std::fclose(f);
    if (ok != (book_error[0] == 0))
        __builtin_trap();
    if (ok) {
        int k = 0;
        while (order[k].id != 0) {
            if (order[k].id != k + 1 || order[k].time > ORDER_TIME_MAX)
                __builtin_trap();
            k++;
        }
        if (k > BOOK_MAX)
            __builtin_trap();
    }
    return 0;
}
