// Ttrig angles, boxes, distances, sides and triangles, comparisons; Trandom streams.
#include <cmath>
#include <numbers>

#include <gtest/gtest.h>

#include "foundation/r_base.h"
#include "foundation/r_units.h"
#include "geometry/r_trig.h"
#include "geometry/r_util.h"

using namespace korvane;
using std::numbers::pi;

TEST(Trig, anglesTable) {
  Ttrig t;
  struct Case {
    const char* id;
    double got, want;
  } cases[] = {
      {"atan-1", t.arcTan(1, 0), pi / 2},
      {"atan-2", t.arcTan(-1, 0), -pi / 2},
      {"atan-3", t.arcTan(0, 0), pi / 2},
      {"atan-4", t.arcTan(1, 1), pi / 4},
      {"atan-5", t.arcTan(0, -1), pi},
      {"in2pi-1", t.in2pi(-0.5), 2 * pi - 0.5},
      {"in2pi-2", t.in2pi(2 * pi), 2 * pi},
      {"in2pi-3", t.in2pi(1e9), std::fmod(1e9, 2 * pi)},
      {"inpi-1", t.inPi(pi), pi},
      {"inpi-2", t.inPi(1.5 * pi), -0.5 * pi},
      {"acos-1", t.ArcCos(1.5), 0},
      {"acos-2", t.ArcCos(-2), pi},
      {"acos-3", t.ArcCos(0), pi / 2},
      {"asin-1", t.ArcSin(2), pi / 2},
      {"sides-1", t.AngleFromKnownSides(2, 1, 1), 0},
      {"sides-2", t.AngleFromKnownSides(1, 0, 1), 0}, // zero side: no division
      {"between-1", t.AngleBetweenLines(1, 0, 0, 0, 0, 1), pi / 2},
      {"between-2", t.AngleBetweenLines(1, 0, 0, 0, 0, 0, 0, 0, 1), pi / 2},
      {"turn-1", t.changeOfDirection(0, 0, 0, 1, 1, 2), pi / 4},
      {"turn-2", t.changeOfDirection(0, 0, 0, 1, -1, 2), -pi / 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    EXPECT_NEAR(c.got, c.want, 1e-12);
  }
  EXPECT_TRUE(std::isinf(t.in2pi(INFINITY))); // no endless loop on bad input
}

TEST(Trig, boxes) {
  Ttrig t;
  EXPECT_TRUE(t.inBox(1, 0.5, 0, 0, 1, 1));
  EXPECT_TRUE(t.BoxesIntersect(0, 0, 1, 1, 1, 0, 2, 1));
  EXPECT_FALSE(t.BoxesOverlap(0, 0, 1, 1, 1, 0, 2, 1));
  boxrec b;
  EXPECT_TRUE(t.BoxesOverlap(0, 0, 2, 2, 1, 1, 3, 3, b));
  EXPECT_EQ(b, (boxrec{1, 2, 2, 1}));
  EXPECT_TRUE(t.ExtentsIntersect(1, 1, 0, 0, 2, 2, 1.5, 1.5, 0.5));
  EXPECT_FALSE(t.ExtentsIntersect(1, 1, 0, 0, 2, 2, 1.5, 1.5));
  EXPECT_TRUE(t.TriangleInBox(0, 0, 4, 0, 0, 4, 3, 3, 5, 5)); // extent test only
  EXPECT_TRUE(t.TriangleInBox(0, 0, 4, 0, 0, 4, TRect{4, 4, 6, 6}));
}

TEST(Trig, distances) {
  Ttrig t;
  double d = 1;
  EXPECT_FALSE(t.DistanceLessThan(0, 0, 1, 0, d));
  EXPECT_EQ(d, 1);
  EXPECT_TRUE(t.DistanceLessThan(0, 0, 0.5, 0, d));
  EXPECT_EQ(d, 0.5);

  EXPECT_TRUE(t.DistanceLessThan(1, 1, 0, 0, 2, 0, 1.5));
  EXPECT_EQ(t.u, 0.5);
  EXPECT_EQ(t.xc, 1);
  EXPECT_FALSE(t.DistanceLessThan(1, 1, 0, 0, 2, 0, 1.0)); // strictly nearer
  EXPECT_FALSE(t.DistanceLessThan(1, 1, 0, 0, 0, 0, 0.5)); // zero-length segment: no NaN
  EXPECT_TRUE(t.DistanceLessThan(0.1, 0, 0, 0, 0, 0, 0.5));

  double u, xc, yc;
  EXPECT_DOUBLE_EQ(t.DistanceTo(3, 4, 0, 0, 1, 0, u, xc, yc), std::hypot(2, 4));
  EXPECT_EQ(u, 3); // not clamped
  EXPECT_EQ(xc, 1);
  EXPECT_EQ(t.getdistance(0, 0), 0);
  EXPECT_EQ(t.DefaultSnap(0, 0, 100000, 50000), Tunits().NeatNumber(1, 2));
  EXPECT_EQ(t.DefaultSnap(0, 0, 30, 70), 0.001); // 0.0007 made neat
  EXPECT_DOUBLE_EQ(t.getdistance(0, 0, 0, 1, 2, 2), 3);
}

TEST(Trig, sidesAndTriangles) {
  Ttrig t;
  bool on = true;
  EXPECT_TRUE(t.rightOfLine(1, 0.5, 0, 0, 0, 1, on));
  EXPECT_FALSE(on);
  EXPECT_FALSE(t.rightOfLine(-1, 0.5, 0, 0, 0, 1));
  EXPECT_FALSE(t.rightOfLine(0, 0.5, 0, 0, 0, 1, on));
  EXPECT_TRUE(on);
  EXPECT_TRUE(t.rightOrOnLine(0, 0.5, 0, 0, 0, 1));

  EXPECT_TRUE(t.pointInTriangle(1, 1, 0, 0, 3, 0, 0, 3));
  EXPECT_TRUE(t.pointInTriangle(1, 1, 0, 0, 0, 3, 3, 0)); // either turning sense
  EXPECT_FALSE(t.pointInTriangle(5, 5, 0, 0, 3, 0, 0, 3));

  struct Case {
    const char* id;
    double x, y;
    bool want;
  } cases[] = {
      {"corner", 0, 0, true},        {"edge", 1.5, 0, true},         {"hyp", 1.5, 1.5, true},
      {"inside", 0.7, 1.1, true},    {"outside", 2, 2, false},       {"beyond", -1, 0, false},
      {"vertical-edge", 0, 1, true}, {"under-corner", 3, -1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(t.InOrOnTriangle(c.x, c.y, 0, 0, 3, 0, 0, 3), c.want);
  }
}

TEST(Trig, comparisons) {
  Ttrig t;
  EXPECT_TRUE(t.equal(1, 1.000001));
  EXPECT_FALSE(t.equal(1, 1.0000011));
  EXPECT_TRUE(t.equal(xyrec{0, 0}, xyrec{1e-6, -1e-6}));
  EXPECT_TRUE(t.greaterEqual(1, 1 + 1e-13));
  EXPECT_FALSE(t.greater(1 + 1e-13, 1));
  EXPECT_TRUE(t.greater(1 + 1e-9, 1));
  EXPECT_TRUE(t.lesser(1e6, 1e6 + 1));
  EXPECT_FALSE(t.lesser(1e6, 1e6 + 1e-7));
  EXPECT_EQ(t.greatest(1, 4, 3, 2), 4);
  EXPECT_EQ(t.least(3, 1, 2), 1);
  EXPECT_TRUE(t.lessthan(1, 2, 3, 4));
  EXPECT_FALSE(t.morethan(3, 1, 3));
  int32_t a = 5, b = 2;
  t.order(a, b);
  EXPECT_EQ(a, 2);
}

TEST(Trig, randomStreams) {
  Trandom r;
  // Reference: the first value of seed s is (s * 134775813 + 1) mod 2^32.
  auto first = [](uint32_t seed) { return double(seed * 134775813u + 1u) / 4294967296.0; };
  EXPECT_EQ(r.value(7), first(1));
  EXPECT_EQ(r.value(3), first(2));
  r.clear();
  EXPECT_EQ(r.value(3), first(1));
  r.setStartSeed(40);
  EXPECT_EQ(r.value(9), first(40));
  // The streams of different ids interleave without disturbing each other.
  Trandom a, b;
  a.value(1);
  a.value(2);
  b.value(1);
  b.value(2);
  for (int i = 0; i < 5; i++) a.value(1);
  for (int i = 0; i < 5; i++) b.value(1);
  EXPECT_EQ(a.value(2), b.value(2));
  for (int i = 0; i < 1000; i++) {
    const int32_t v = r.value(5, 10);
    ASSERT_GE(v, 0);
    ASSERT_LT(v, 10);
    const double d = r.value(6);
    ASSERT_GE(d, 0);
    ASSERT_LT(d, 1);
  }
}

TEST(Trig, environmentMakesAndFreesTheSharedObjects) {
  util.reset();
  trig.reset();
  createOs();
  EXPECT_TRUE(util);
  EXPECT_TRUE(trig);
  EXPECT_TRUE(os.random);
  freeOs();
  EXPECT_FALSE(util);
  EXPECT_FALSE(trig);
  getUtil(); // leave the shared objects for the tests that follow
  getTrig();
}
