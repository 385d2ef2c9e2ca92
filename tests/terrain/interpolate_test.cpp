// The scattered-point interpolator's sectors and weights.
#include <cmath>

#include <gtest/gtest.h>

#include "terrain/r_3d.h"

using namespace korvane;

TEST(Interpolate, NearestPointPerSectorWeightedByInverseSquareDistance) {
  struct {
    const char* id;
    std::vector<xyzrec> pts;
    double x, y, z;
  } cases[] = {
      {"two opposite", {{0, 10, 100}, {0, -10, 200}}, 0, 0, 150},
      {"farther in a sector ignored", {{0, 10, 100}, {0, 20, 500}, {0, -10, 200}}, 0, 0, 150},
      {"on a point", {{0, 10, 100}, {3, 4, 77}, {0, -10, 200}}, 3, 4, 77},
      {"below sea level",
       {{0, 10, -10}, {0, -20, -40}},
       0,
       0,
       (-10 / 100.0 - 40 / 400.0) / (1 / 100.0 + 1 / 400.0)},
      {"one point", {{5, 5, 12}}, 100, 100, 12},
      {"none", {}, 0, 0, 0},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.id);
    Tinterpolate ip;
    for (const xyzrec& p : k.pts) ip.add(p.x, p.y, p.z);
    EXPECT_NEAR(ip.getZ(k.x, k.y), k.z, 1e-9);
  }
  constexpr double deg = 3.14159265358979323846 / 180;
  EXPECT_EQ(Tinterpolate::sectorOf(-23 * deg), 7);
  EXPECT_EQ(Tinterpolate::sectorOf(-22 * deg), 0);
  EXPECT_EQ(Tinterpolate::sectorOf(90 * deg), 2);
  EXPECT_EQ(Tinterpolate::sectorOf(2 * 3.14159265358979323846 - 22.5 * deg), 0);
}
