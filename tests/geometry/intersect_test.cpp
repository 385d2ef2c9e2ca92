// TlinesIntersect: the crossing table, overlap positions, T-junctions, distance.
#include <cmath>
#include <numbers>

#include <gtest/gtest.h>

#include "geometry/r_Geom.h"

using namespace korvane;

namespace {
struct Seg {
  double x1, y1, x2, y2, x3, y3, x4, y4;
};
TlinesIntersect make(const Seg& s) {
  TlinesIntersect li;
  li.set(s.x1, s.y1, s.x2, s.y2, s.x3, s.y3, s.x4, s.y4);
  return li;
}
} // namespace

TEST(LinesIntersect, table) {
  struct Case {
    const char* id;
    Seg s;
    bool meets;
    double x0, y0, u1, u2;
    bool endtoend, congruent, overlaps, sameLine;
  } cases[] = {
      {"x-1", {0, 0, 2, 2, 0, 2, 2, 0}, true, 1, 1, 0.5, 0.5, false, false, false, false},
      {"corner-1", {0, 0, 1, 0, 1, 0, 1, 1}, true, 1, 0, 1, 0, true, false, false, false},
      {"gap-1", {0, 0, 1, 0, 1.00005, 0, 1.00005, 1}, true, 1, 0, 1, 0, true, false, false, false},
      {"parallel-1", {0, 0, 1, 0, 0, 1, 1, 1}, false, 0, 0, 0, 0, false, false, false, false},
      {"same-1", {0, 0, 1, 0, 0, 0, 1, 0}, true, 0, 0, 0, 0, true, true, true, true},
      {"reversed-1", {0, 0, 1, 0, 1, 0, 0, 0}, true, 0, 0, 0, 0, true, false, true, true},
      {"inside-1", {0, 0, 4, 0, 1, 0, 2, 0}, false, 0, 0, 0, 0, false, false, true, true},
      {"beyond-1", {0, 0, 4, 0, 3, 0, 6, 0}, false, 0, 0, 0, 0, false, false, false, true},
      {"apart-1", {0, 0, 4, 0, 5, 0, 6, 0}, false, 0, 0, 0, 0, false, false, false, true},
      {"short-1", {0, 0, 1, 0, 2, -1, 2, 1}, false, 0, 0, 0, 0, false, false, false, false},
      {"zero-2", {0, 0, 1, 0, 0.5, 0, 0.5, 0}, false, 0, 0, 0, 0, false, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    TlinesIntersect li = make(c.s);
    EXPECT_EQ(li.intersects(), c.meets);
    EXPECT_EQ(li.endtoend(), c.endtoend);
    EXPECT_EQ(li.congruent(), c.congruent);
    EXPECT_EQ(li.overlaps(), c.overlaps);
    EXPECT_EQ(li.inSameLine(), c.sameLine);
    EXPECT_NEAR(li.x0(), c.x0, 1e-12);
    EXPECT_NEAR(li.y0(), c.y0, 1e-12);
    if (c.meets && !c.sameLine) {
      EXPECT_NEAR(li.U1(), c.u1, 1e-12);
      EXPECT_NEAR(li.U2(), c.u2, 1e-12);
    }
  }
  TlinesIntersect corner = make({0, 0, 1, 0, 1, 0, 1, 1});
  corner.intersects();
  EXPECT_TRUE(corner.end2 && corner.end3 && !corner.end1 && !corner.end4);
  TlinesIntersect gap = make({0, 0, 1, 0, 1.00005, 0, 1.00005, 1});
  gap.intersects();
  EXPECT_EQ(gap.U1(), 1); // snapped exactly
}

TEST(LinesIntersect, overlapPositions) {
  double a, b, c, d;
  TlinesIntersect same = make({0, 0, 1, 0, 0, 0, 1, 0});
  same.intersects();
  same.getOverlap(a, b, c, d);
  EXPECT_EQ((std::vector<double>{a, b, c, d}), (std::vector<double>{0, 1, 0, 1}));
  TlinesIntersect rev = make({0, 0, 1, 0, 1, 0, 0, 0});
  rev.intersects();
  rev.getOverlap(a, b, c, d);
  EXPECT_EQ((std::vector<double>{a, b, c, d}), (std::vector<double>{0, 1, 1, 0}));
  TlinesIntersect in = make({0, 0, 4, 0, 1, 0, 2, 0});
  in.intersects();
  EXPECT_EQ(in.u3, 0.25);
  EXPECT_EQ(in.u4, 0.5);
  in.getOverlap(a, b, c, d);
  EXPECT_EQ((std::vector<double>{a, b, c, d}), (std::vector<double>{0.25, 0.5, -1, 3}));
}

TEST(LinesIntersect, anglesTeeAndDistance) {
  TlinesIntersect li = make({0, 0, 0, 1, 0, 0, 1, 0});
  EXPECT_EQ(li.angle1(), 0);
  EXPECT_EQ(li.angle2(), std::numbers::pi / 2);
  li.setX2(1);
  li.setY2(0);
  EXPECT_EQ(li.angle1(), std::numbers::pi / 2); // recomputed after a change

  EXPECT_TRUE(make({0, 0, 2, 0, 1, 0, 1, 1}).TeeJunction());
  EXPECT_FALSE(make({0, 0, 2, 0, 1, 1, 1, 2}).TeeJunction());

  TlinesIntersect d1 = make({0, 0, 2, 0, 1, 1, 1, 2});
  EXPECT_EQ(d1.Distance(), 1);
  EXPECT_EQ((std::vector<double>{d1.closestXa, d1.closestYa, d1.closestXb, d1.closestYb}),
            (std::vector<double>{1, 0, 1, 1}));
  TlinesIntersect d2 = make({0, 0, 1, 0, 3, 0, 4, 0});
  EXPECT_EQ(d2.Distance(), 2);
  EXPECT_EQ((std::vector<double>{d2.closestXa, d2.closestYa, d2.closestXb, d2.closestYb}),
            (std::vector<double>{1, 0, 3, 0}));
}
