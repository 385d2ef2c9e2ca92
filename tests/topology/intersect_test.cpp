// Segment pair intersection: the table of cases, zero-length segments, and
// random pairs judged by GEOS.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "drawing/r_Data.h"
#include "tests/topology/topo_helpers.h"
#include "topology/r_intersect.h"

using namespace korvane;

namespace {

constexpr double none = Tintersect2024::noPosition;

struct Case {
  const char* id;
  double s[8];
  bool meets;
  double u1, u2;
  int32_t end1, end2;
  bool overlaps;
};

TEST(Tintersect2024, cases) {
  const Case cases[] = {
      {"ix-1 crossing", {0, 0, 2, 2, 0, 2, 2, 0}, true, 0.5, 0.5, -1, -1, false},
      {"ix-2 end to start", {0, 0, 1, 1, 1, 1, 2, 0}, true, 1, 0, 1, 0, false},
      {"ix-3 start to end", {1, 1, 2, 0, 0, 0, 1, 1}, true, 0, 1, 0, 1, false},
      {"ix-4 T-junction", {0, 0, 4, 0, 1, 3, 1, 0}, true, 0.25, 1, -1, 1, false},
      {"ix-5 horizontal and steep", {0, 1, 4, 1, 1, 0, 2, 4}, true, 0.3125, 0.25, -1, -1, false},
      {"ix-6 parallel apart", {0, 0, 2, 1, 0, 1, 2, 2}, false, none, none, -1, -1, false},
      {"ix-7 collinear overlap", {0, 0, 2, 0, 1, 0, 3, 0}, true, 0.5, 0, -1, -1, true},
      {"ix-8 collinear end to end", {0, 0, 1, 0, 1, 0, 2, 0}, true, 1, 0, -1, -1, true},
      {"ix-9 nearly vertical collinear",
       {0, 0, 1e-10, 2, 0, 1, 1e-10, 3},
       true,
       0.5,
       0,
       -1,
       -1,
       true},
      {"ix-10 beyond the end", {0, 0, 2, 2, 1.5, 0, 3, 0.5}, false, -0.375, -1.5, -1, -1, false},
      // A zero-length segment meets only where its point lies on the other.
      {"ix-11 point on segment", {1, 0, 1, 0, 0, 0, 4, 0}, true, 0, 0.25, 0, -1, false},
      {"ix-12 point at its end", {0, 0, 4, 4, 4, 4, 4, 4}, true, 1, 0, 1, 0, false},
      {"ix-13 point off segment", {1, 0, 1, 0, 0, -1, 4, 1}, false, none, none, -1, -1, false},
      {"ix-14 two equal points", {3, 3, 3, 3, 3, 3, 3, 3}, true, 0, 0, 0, 0, false},
      {"ix-15 point on vertical", {0, 1, 0, 1, 0, 0, 0, 2}, true, 0, 0.5, 0, -1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    Tintersect2024 ix;
    double u1 = -7, u2 = -7;
    const double* s = c.s;
    EXPECT_EQ(ix.intersects(s[0], s[1], s[2], s[3], s[4], s[5], s[6], s[7], u1, u2), c.meets);
    EXPECT_NEAR(u1, c.u1, 1e-12);
    EXPECT_NEAR(u2, c.u2, 1e-12);
    EXPECT_EQ(ix.onEnd1(), c.end1);
    EXPECT_EQ(ix.onEnd2(), c.end2);
    EXPECT_EQ(ix.overlaps(), c.overlaps);
  }
}

TEST(Tintersect2024, overlapStretchAndUntouchedOutputs) {
  Tintersect2024 ix;
  double u1 = 0, u2 = 0;
  ASSERT_TRUE(ix.intersects(0, 0, 2, 0, 1, 0, 3, 0, u1, u2));
  EXPECT_EQ(ix.overlapU1a(), 0.5);
  EXPECT_EQ(ix.overlapU1b(), 1);
  EXPECT_EQ(ix.overlapU2a(), 0);
  EXPECT_EQ(ix.overlapU2b(), 0.5);
  EXPECT_EQ(ix.overlapX1(), 1);
  EXPECT_EQ(ix.overlapY1(), 0);
  EXPECT_EQ(ix.overlapX2(), 2);
  EXPECT_EQ(ix.overlapY2(), 0);
  // Boxes apart: false, and nothing changes.
  double v1 = 11, v2 = 12;
  EXPECT_FALSE(ix.intersects(0, 0, 1, 0, 5, 5, 6, 6, v1, v2));
  EXPECT_EQ(v1, 11);
  EXPECT_EQ(v2, 12);
  EXPECT_TRUE(ix.overlaps());
  EXPECT_EQ(ix.overlapU1a(), 0.5);
  // The box test has no tolerance.
  EXPECT_FALSE(ix.intersects(0, 0, 0, 2, 1e-10, 1, 1e-10, 3, v1, v2));
  // Just past an end: within usnap it is pulled onto the end, beyond it fails.
  ASSERT_TRUE(ix.intersects(0, 0, 1, 1, 0, 2 + 1e-9, 2 + 1e-9, 0, v1, v2));
  EXPECT_EQ(v1, 1);
  EXPECT_EQ(ix.onEnd1(), 1);
  EXPECT_FALSE(ix.intersects(0, 0, 1, 1, 0, 2 + 4e-9, 2 + 4e-9, 0, v1, v2));
  TgobArray g;
  g.addPoint(1, 1);
  EXPECT_FALSE(ix.addNewIntersections(g, *g.a[0]));
  EXPECT_EQ(g.getcount(), 1);
}

TEST(Tintersect2024, randomPairsAgreeWithGeos) {
  kvtopo::Geos geos;
  GEOSContextHandle_t h = geos.h;
  std::mt19937 rng(2024);
  std::uniform_real_distribution<double> d(0, 100);
  Tintersect2024 ix;
  int met = 0;
  for (int n = 0; n < 10000; n++) {
    double s[8];
    for (double& v : s) v = d(rng);
    double u1 = 0, u2 = 0;
    const bool ours = ix.intersects(s[0], s[1], s[2], s[3], s[4], s[5], s[6], s[7], u1, u2);
    GEOSCoordSequence* sa = GEOSCoordSeq_create_r(h, 2, 2);
    GEOSCoordSeq_setXY_r(h, sa, 0, s[0], s[1]);
    GEOSCoordSeq_setXY_r(h, sa, 1, s[2], s[3]);
    GEOSCoordSequence* sb = GEOSCoordSeq_create_r(h, 2, 2);
    GEOSCoordSeq_setXY_r(h, sb, 0, s[4], s[5]);
    GEOSCoordSeq_setXY_r(h, sb, 1, s[6], s[7]);
    GEOSGeometry* la = GEOSGeom_createLineString_r(h, sa);
    GEOSGeometry* lb = GEOSGeom_createLineString_r(h, sb);
    GEOSGeometry* x = GEOSIntersection_r(h, la, lb);
    const bool theirs = !GEOSisEmpty_r(h, x);
    ASSERT_EQ(ours, theirs) << n;
    if (ours) {
      met++;
      double gx = 0, gy = 0;
      GEOSGeomGetX_r(h, x, &gx);
      GEOSGeomGetY_r(h, x, &gy);
      EXPECT_NEAR(s[0] + u1 * (s[2] - s[0]), gx, 1e-9) << n;
      EXPECT_NEAR(s[1] + u1 * (s[3] - s[1]), gy, 1e-9) << n;
      EXPECT_NEAR(s[4] + u2 * (s[6] - s[4]), gx, 1e-9) << n;
      EXPECT_NEAR(s[5] + u2 * (s[7] - s[5]), gy, 1e-9) << n;
    }
    GEOSGeom_destroy_r(h, x);
    GEOSGeom_destroy_r(h, la);
    GEOSGeom_destroy_r(h, lb);
  }
  EXPECT_GT(met, 1000);
}

} // namespace
