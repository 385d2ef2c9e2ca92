// Straightening lines, sliver rings, main directions of rings and squaring
// outlines to their main direction.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>

#include "geometry/r_Geom.h"
#include "tests/geometry/geos_judge.h"

using namespace korvane;

namespace {

using std::numbers::pi;
// Five squaring passes leave corners a small fraction of a degree from square.
constexpr double squareTol = 0.005;

// Rectangle of width w (along bearing b) and height h, clockwise from (x0, y0),
// corners moved by up to jitter.
Txyvalues turnedRect(double x0, double y0, double w, double h, double b, double jitter,
                     std::mt19937_64& rng) {
  std::uniform_real_distribution<double> j(-jitter, jitter);
  const double ax = std::sin(b), ay = std::cos(b);                   // along
  const double cx = std::sin(b - pi / 2), cy = std::cos(b - pi / 2); // across, to the left
  const double corners[4][2] = {{0, 0}, {0, h}, {w, h}, {w, 0}};
  Txyvalues r;
  for (const auto& c : corners)
    r.push_back({x0 + c[0] * ax + c[1] * cx + j(rng), y0 + c[0] * ay + c[1] * cy + j(rng)});
  r.push_back(r.front());
  return r;
}

// Every angle of the ring within tol radians of a right angle.
bool rightAngled(const Txyvalues& r, double tol) {
  for (size_t k = 0; k + 1 < r.size(); k++) {
    const xyrec& a = k == 0 ? r[r.size() - 2] : r[k - 1];
    const double turn =
        std::abs(getTrig().changeOfDirection(a.x, a.y, r[k].x, r[k].y, r[k + 1].x, r[k + 1].y));
    if (std::abs(turn - pi / 2) > tol) return false;
  }
  return true;
}

TEST(Straighten, DropsNearlyStraightPointsOnly) {
  TlineMan& lm = getLineman();
  Txyvalues xy{{0, 0}, {1, 0.01}, {2, 0}, {2, 3}};
  lm.straighten(xy, 5);
  EXPECT_EQ(xy, (Txyvalues{{0, 0}, {2, 0}, {2, 3}}));
  // A gentle curve goes round after round until only its ends and the sharp
  // corner are left; ends always stay.
  Txyvalues arc{{0, 0}, {1, 0.02}, {2, 0.06}, {3, 0.12}, {4, 0.2}, {4, 5}};
  lm.straighten(arc, 5);
  EXPECT_EQ(arc, (Txyvalues{{0, 0}, {4, 0.2}, {4, 5}}));
  Txyvalues two{{0, 0}, {1, 0}};
  lm.straighten(two, 90);
  EXPECT_EQ(two.size(), 2u);
}

TEST(Sliver, ThinTrianglesOnly) {
  TlineMan& lm = getLineman();
  EXPECT_TRUE(lm.isSliver({{0, 0}, {100, 1}, {100, 0}, {0, 0}}));
  EXPECT_FALSE(lm.isSliver({{0, 0}, {0, 1}, {1, 1}, {1, 0}, {0, 0}}));
  // Two points turning back by 176 degrees score one each.
  const double t = 2 * pi / 180;
  Txyvalues lens{{0, 0}, {50, 50 * std::tan(t)}, {100, 0}, {50, -50 * std::tan(t)}, {0, 0}};
  EXPECT_TRUE(lm.isSliver(lens));
  // Ten points or more: never.
  Txyvalues long10{{0, 0}};
  for (int i = 1; i <= 8; i++) long10.push_back({100.0 * i / 8, i == 8 ? 0 : 0.1});
  long10.push_back({0, 0});
  ASSERT_EQ(long10.size(), 10u);
  EXPECT_FALSE(lm.isSliver(long10));
}

TEST(PolyAxis, RectanglesAndFolding) {
  TlineMan& lm = getLineman();
  // Axis-aligned: the first segment's direction.
  EXPECT_NEAR(lm.findPolyAxis({{0, 0}, {0, 2}, {10, 2}, {10, 0}, {0, 0}}), 0, 1e-12);
  EXPECT_NEAR(lm.findPolyAxis({{0, 2}, {10, 2}, {10, 0}, {0, 0}, {0, 2}}), pi / 2, 1e-12);
  // Segments vote by length within a quarter turn of the first one.
  EXPECT_NEAR(lm.findPolyAxis({{0, 0}, {0, 1}, {3 * std::sin(0.2), 1 + 3 * std::cos(0.2)}}), 0.15,
              1e-12);
  // The long axis of a rectangle 10 wide and 2 high runs east-west whatever
  // the first segment.
  const Txyvalues starts[] = {{{0, 0}, {0, 2}, {10, 2}, {10, 0}, {0, 0}},
                              {{0, 2}, {10, 2}, {10, 0}, {0, 0}, {0, 2}},
                              {{10, 2}, {10, 0}, {0, 0}, {0, 2}, {10, 2}}};
  for (const Txyvalues& r : starts) {
    const double a = lm.findLongPolyAxis(r);
    EXPECT_NEAR(std::abs(a), pi / 2, 1e-12);
  }
  EXPECT_NEAR(lm.findLongPolyAxis(starts[0]), pi / 2, 1e-12);
}

TEST(MakeSquare, NearRectanglesBecomeRectangles) {
  TlineMan& lm = getLineman();
  kvgeos::Geos g;
  std::mt19937_64 rng(3);
  std::uniform_real_distribution<double> bearing(-pi, pi), size(5, 50), at(-1000, 1000);
  for (int run = 0; run < 200; run++) {
    const double b = bearing(rng), w = size(rng), h = size(rng);
    Txyvalues r = turnedRect(at(rng), at(rng), w, h, b, std::min(w, h) * 0.02, rng);
    // A point in the middle of a side goes.
    r.insert(r.begin() + 2, {(r[1].x + r[2].x) / 2, (r[1].y + r[2].y) / 2});
    TpolyXyValues xy{r};
    const double before = lm.area(xy);
    lm.MakeSquare(xy);
    ASSERT_EQ(xy.size(), 1u);
    ASSERT_EQ(xy[0].size(), 5u) << "run " << run;
    EXPECT_EQ(xy[0].front(), xy[0].back());
    EXPECT_TRUE(rightAngled(xy[0], squareTol)) << "run " << run;
    EXPECT_TRUE(g.valid(xy)) << "run " << run;
    // The sides run along the main direction, and the area stays close.
    const double axis = lm.findPolyAxis(xy[0]);
    const double off = std::remainder(axis - b, pi / 2);
    EXPECT_LT(std::abs(off), 0.05) << "run " << run;
    EXPECT_NEAR(lm.area(xy), before, 0.1 * before) << "run " << run;
    if (::testing::Test::HasFailure()) break;
  }
}

TEST(MakeSquare, AxisAlignedOutlineWithAHole) {
  TlineMan& lm = getLineman();
  TpolyXyValues xy{{{0, 0}, {0.2, 10}, {20, 10.3}, {20.1, -0.1}, {0, 0}},
                   {{5, 3}, {15, 3.1}, {15, 7}, {5.1, 7}, {5, 3}}};
  lm.MakeSquare(xy);
  ASSERT_EQ(xy.size(), 2u);
  for (const Txyvalues& r : xy) {
    ASSERT_EQ(r.size(), 5u);
    EXPECT_TRUE(rightAngled(r, squareTol));
  }
  kvgeos::Geos g;
  EXPECT_TRUE(g.valid(xy));
}

} // namespace
