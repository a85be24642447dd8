// A seeded order file: the same bytes for the same settings on every machine.
//
// The algorithm, all in unsigned 64-bit integer arithmetic:
//   - The random numbers are SplitMix64: the state starts at the seed; each
//     draw adds 0x9E3779B97F4A7C15 to it and returns it mixed by
//     z ^= z >> 30, z *= 0xBF58476D1CE4E5B9, z ^= z >> 27,
//     z *= 0x94D049BB133111EB, z ^= z >> 31.
//   - below(n), a number from 0 to n - 1, is the draw's high 32 bits times n,
//     shifted right by 32.
//   - Ticks are taken in turn from tick 0. A load of R orders a tick, given
//     in hundredths as L = 100 R, gives each tick L chances, each an order
//     when below(100) is 0: on average R orders a tick, more or fewer at
//     random, and the times never go down, so the book never stalls. An order of
//     tick t has the time t (it is placed in tick t + 1).
//   - For each order in turn (after its chance), the restaurant is a house
//     of the town: row below(9), then column below(9), each times 2. The
//     diner is a house at most `span` houses away on each axis, within the
//     town: for the row, lo = max(0, r - span) and hi = min(8, r + span) in
//     houses, and the diner's row is lo + below(hi - lo + 1), times 2; then
//     the column the same way. The diner may be the restaurant itself.
//   - Each order is written as "id time restaurant_row restaurant_col
//     diner_row diner_col" and a line feed, ids from 1, until `count`.
#include <cstdint>
#include <string>

#include "app/app.h"

using namespace sim;

namespace {

struct splitmix {
    std::uint64_t state;

    std::uint64_t next()
    {
        std::uint64_t z = (state += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }

    int below(int n)
    {
        return int(((next() >> 32) * std::uint64_t(n)) >> 32);
    }
};

constexpr int HOUSES = GRID_MAX / 2 + 1;  // houses on each axis
constexpr int LOAD_UNIT = 100;            // loads are in hundredths

int near(splitmix& g, int house, int span)
{
    int lo = house - span < 0 ? 0 : house - span;
    int hi = house + span > HOUSES - 1 ? HOUSES - 1 : house + span;
    return lo + g.below(hi - lo + 1);
}

}  // namespace

std::string app_generate(const gen_settings& s)
{
    splitmix g{s.seed};
    std::string text;
    int id = 0;
    for (int tick = 0; id < s.count; tick++)
        for (int chance = 0; chance < s.load && id < s.count; chance++) {
            if (g.below(LOAD_UNIT) != 0)
                continue;
            int rr = g.below(HOUSES), rc = g.below(HOUSES);
            int dr = near(g, rr, s.span), dc = near(g, rc, s.span);
            text += std::to_string(++id) + ' ' + std::to_string(tick) + ' ' +
                    std::to_string(2 * rr) + ' ' + std::to_string(2 * rc) + ' ' +
                    std::to_string(2 * dr) + ' ' + std::to_string(2 * dc) + '\n';
        }
    return text;
}

std::string app_load_text(int load)
{
    int part = load % LOAD_UNIT;
    return std::to_string(load / LOAD_UNIT) + (part < 10 ? ".0" : ".") + std::to_string(part);
}
