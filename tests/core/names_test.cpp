// The simulation's names stay in their namespace: a file that includes its
// headers but says no `using` has `x`, `min` and `order` for itself.
#include <gtest/gtest.h>

#include "report/report.h"
#include "sim/record.h"
#include "sim/sim.h"
#include "tick.h"

// At file scope, where a global release cursor or dispatcher would clash.
static int x = 5;
static int min(int n)
{
    return n + 1;
}
static int order = 3;

namespace {

TEST(Names, TheSimulationsNamesAreItsOwn)
{
    EXPECT_EQ(min(x), 6);
    EXPECT_EQ(order, 3);
    EXPECT_NE(static_cast<const void*>(&x), static_cast<const void*>(&sim::x));
}

}  // namespace
