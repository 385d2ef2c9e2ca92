// The box worker: segment crossings, crossing positions along lines, polygons
// touching the box and the ring-keeping clip.
#include <gtest/gtest.h>

#include "geometry/r_Geom.h"

using namespace korvane;

namespace {

// The box 0..10 by 0..10.
struct BoxFixture : ::testing::Test {
  BoxFixture() {
    b.maxx = 10;
    b.maxy = 10;
  }
  Tbox b;
};

TEST_F(BoxFixture, LinesCrossIncludesEndsAndRejectsParallels) {
  double u1 = -5, u2 = -5;
  EXPECT_TRUE(b.linesCross(0, 0, 1, 1, 1, 1, 2, 0, u1, u2));
  EXPECT_DOUBLE_EQ(u1, 1);
  EXPECT_DOUBLE_EQ(u2, 0);
  u1 = u2 = -5;
  EXPECT_FALSE(b.linesCross(0, 0, 1, 0, 0, 1, 1, 1, u1, u2));
  EXPECT_EQ(u1, -5); // parallel: not written
  EXPECT_FALSE(b.linesCross(0, 0, 1, 0, 0, 0, 2, 0, u1, u2));
  EXPECT_TRUE(b.procname().empty());
}

TEST_F(BoxFixture, SegmentTable) {
  struct Case {
    double x1, y1, x2, y2;
    bool crosses, outside;
    double minu, maxu;
  };
  const Case cases[] = {
      {5, 5, 15, 5, true, false, 0.5, 0.5},    // inside to outside: one crossing
      {-5, 5, 15, 5, true, false, 0.25, 0.75}, // right through
      {2, 2, 8, 8, false, false, 0, 0},        // wholly inside
      {12, 2, 18, 8, false, true, 0, 0},       // wholly outside
      {0, -5, 0, 15, false, true, 0, 0},       // along the left edge
      {-5, 15, 5, 5, true, false, 0.5, 0.5},   // diagonal into the corner (0,10)
  };
  for (const Case& c : cases) {
    const bool hit = b.lineintersects(c.x1, c.y1, c.x2, c.y2);
    EXPECT_EQ(hit, c.crosses) << c.x1 << "," << c.y1;
    EXPECT_EQ(b.isOutside, c.outside) << c.x1 << "," << c.y1;
    if (hit) {
      EXPECT_DOUBLE_EQ(b.minu, c.minu);
      EXPECT_DOUBLE_EQ(b.maxu, c.maxu);
      EXPECT_TRUE(b.minfound && b.maxfound);
    }
  }
  // The line form stops at the first crossing segment.
  EXPECT_TRUE(b.lineintersects(Txyvalues{{20, 20}, {15, 15}, {5, 5}}));
  EXPECT_FALSE(b.lineintersects(Txyvalues{{20, 20}, {15, 15}}));
  EXPECT_TRUE(b.isOutside);
  EXPECT_FALSE(b.lineintersects(Txyvalues{{1, 1}}));
  EXPECT_TRUE(b.isOutside);
}

TEST_F(BoxFixture, RadialPullsOutsidePointsToTheOutline) {
  double x = 20, y = 5;
  EXPECT_TRUE(b.radialIntersects(x, y, x, y));
  EXPECT_DOUBLE_EQ(x, 10);
  EXPECT_DOUBLE_EQ(y, 5);
  double cx = -1, cy = -1;
  EXPECT_FALSE(b.radialIntersects(3, 4, cx, cy));
  EXPECT_EQ(cx, -1);
  EXPECT_TRUE(b.radialIntersects(20, 20, cx, cy));
  EXPECT_DOUBLE_EQ(cx, 10);
  EXPECT_DOUBLE_EQ(cy, 10);
}

TEST_F(BoxFixture, CrossingPositions) {
  Tdlist u;
  // Through the corner (0,10): one position, two points.
  ASSERT_TRUE(b.lineintersects(Txyvalues{{-5, 15}, {5, 5}}, u));
  EXPECT_EQ(u, (Tdlist{0.5}));
  EXPECT_EQ(b.cutXY.size(), 2u);
  EXPECT_FALSE(b.isOutside);
  // A vertex on an edge counts once, as the end of the earlier segment.
  ASSERT_TRUE(b.lineintersects(Txyvalues{{5, 5}, {10, 5}, {15, 5}}, u));
  EXPECT_EQ(u, (Tdlist{1.0}));
  // In and out again: ascending positions.
  ASSERT_TRUE(b.lineintersects(Txyvalues{{-5, 5}, {5, 5}, {5, 20}}, u));
  EXPECT_EQ(u, (Tdlist{0.5, 1 + 1.0 / 3}));
  // Wholly inside or outside: judged by the first segment's midpoint.
  EXPECT_FALSE(b.lineintersects(Txyvalues{{1, 1}, {2, 2}}, u));
  EXPECT_FALSE(b.isOutside);
  EXPECT_FALSE(b.lineintersects(Txyvalues{{11, 1}, {12, 2}}, u));
  EXPECT_TRUE(b.isOutside);
  // Four ellipse steps make the diamond through the edge midpoints: the line
  // x + y = 2 crosses the box's sides but misses the diamond; y = 4 crosses it.
  EXPECT_TRUE(b.lineintersects(Txyvalues{{-3, 5}, {5, -3}}, u));
  EXPECT_FALSE(b.lineintersects(Txyvalues{{-3, 5}, {5, -3}}, u, 4));
  ASSERT_TRUE(b.lineintersects(Txyvalues{{-5, 4}, {15, 4}}, u, 4));
  ASSERT_EQ(u.size(), 2u);
  EXPECT_NEAR(u[0], 6.0 / 20, 1e-12);
  EXPECT_NEAR(u[1], 14.0 / 20, 1e-12);
}

TEST_F(BoxFixture, PolygonIntersects) {
  const Txyvalues around{{-5, -5}, {-5, 15}, {15, 15}, {15, -5}, {-5, -5}};
  EXPECT_TRUE(b.PolygonIntersects(-5, -5, 15, 15, around, false));
  EXPECT_FALSE(b.cutfound);
  EXPECT_FALSE(b.PolygonIntersects(-5, -5, 15, 15, around, true));
  const Txyvalues across{{5, 5}, {5, 20}, {20, 20}, {20, 5}, {5, 5}};
  EXPECT_TRUE(b.PolygonIntersects(5, 5, 20, 20, across, false));
  EXPECT_TRUE(b.cutfound);
  EXPECT_EQ(b.cutU.size(), 2u);
  const Txyvalues inside{{2, 2}, {2, 3}, {3, 3}, {2, 2}};
  EXPECT_TRUE(b.PolygonIntersects(2, 2, 3, 3, inside, false));
  // Parts: the box lies in the hole, so the centre test fails and no edge crosses.
  const TpolyXyValues holed{around, {{-2, -2}, {12, -2}, {12, 12}, {-2, 12}, {-2, -2}}};
  EXPECT_FALSE(b.PolygonIntersects(holed, false));
  EXPECT_TRUE(b.PolygonIntersects(TpolyXyValues{around}, false));
  EXPECT_FALSE(b.PolygonIntersects(TpolyXyValues{}, false));
}

TEST_F(BoxFixture, ClipPolygon) {
  // Inside already: false, unchanged.
  TpolyXyValues in{{{1, 1}, {1, 2}, {2, 2}, {1, 1}}};
  const TpolyXyValues inCopy = in;
  EXPECT_FALSE(b.clipPolygon(in, 1, 1, 2, 2));
  EXPECT_EQ(in, inCopy);

  // An outer ring reaching out over the right edge, with a hole wholly outside.
  TpolyXyValues xy{{{5, 2}, {5, 8}, {20, 8}, {20, 2}, {5, 2}},
                   {{15, 4}, {18, 4}, {18, 6}, {15, 6}, {15, 4}}};
  ASSERT_TRUE(b.clipPolygon(xy, 5, 2, 20, 8));
  ASSERT_EQ(xy.size(), 1u);
  const Txyvalues& r = xy[0];
  for (const xyrec& p : r) {
    EXPECT_LE(p.x, 10 + 1e-12);
    EXPECT_GE(p.x, 5);
  }
  EXPECT_NEAR(std::abs(getLineman().area(r)), 5 * 6, 1e-9);
  EXPECT_EQ(r.front(), r.back());

  // An outer ring with no vertex in the box empties the object.
  TpolyXyValues far{{{-5, -5}, {-5, 15}, {15, 15}, {15, -5}, {-5, -5}}};
  EXPECT_TRUE(b.clipPolygon(far, -5, -5, 15, 15));
  EXPECT_TRUE(far.empty());
}

} // namespace
