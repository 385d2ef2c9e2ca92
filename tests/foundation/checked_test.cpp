// Checked conversions of numbers from outside into integers: every value
// that does not fit is refused, every value that fits converts as the
// rounding it names.
#include "foundation/r_checked.h"

#include <gtest/gtest.h>

#include <limits>

using namespace korvane;

TEST(Checked, RoundsOrCutsWhatFitsAndRefusesTheRest) {
  constexpr double inf = std::numeric_limits<double>::infinity();
  struct Case {
    const char* id;
    double in;
    bool ok;
    int32_t even, away; // roundToInt32, roundHalfAwayToInt32
    bool cutOk;
    int32_t cut; // truncToInt32
  } cases[] = {
      {"chk-1.1 zero", 0, true, 0, 0, true, 0},
      {"chk-1.2 half", 2.5, true, 2, 3, true, 2},
      {"chk-1.3 negative half", -2.5, true, -2, -3, true, -2},
      {"chk-1.4 largest", 2147483647.0, true, 2147483647, 2147483647, true, 2147483647},
      {"chk-1.5 smallest", -2147483648.0, true, -2147483647 - 1, -2147483647 - 1, true,
       -2147483647 - 1},
      {"chk-1.6 rounds down into range", 2147483647.4, true, 2147483647, 2147483647, true,
       2147483647},
      {"chk-1.7 rounds up out of range", 2147483647.5, false, 0, 0, true, 2147483647},
      {"chk-1.8 one past", 2147483648.0, false, 0, 0, false, 0},
      {"chk-1.9 below", -2147483649.0, false, 0, 0, false, 0},
      {"chk-1.10 style record value", 1.7e40 * 100, false, 0, 0, false, 0},
      {"chk-1.11 infinity", inf, false, 0, 0, false, 0},
      {"chk-1.12 minus infinity", -inf, false, 0, 0, false, 0},
      {"chk-1.13 not a number", std::numeric_limits<double>::quiet_NaN(), false, 0, 0, false, 0},
      {"chk-1.14 cut into range", -2147483648.9, false, 0, 0, true, -2147483647 - 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    int32_t even = 77, away = 77;
    EXPECT_EQ(roundToInt32(c.in, even), c.ok);
    EXPECT_EQ(roundHalfAwayToInt32(c.in, away), c.ok);
    EXPECT_EQ(even, c.ok ? c.even : 77) << "unchanged when refused";
    EXPECT_EQ(away, c.ok ? c.away : 77);
    EXPECT_EQ(roundToInt32Or(c.in, -5), c.ok ? c.even : -5);
    int32_t cut = 77;
    EXPECT_EQ(truncToInt32(c.in, cut), c.cutOk);
    EXPECT_EQ(cut, c.cutOk ? c.cut : 77);
  }
}
