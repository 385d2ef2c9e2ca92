// Bezier smoothing: control points along the turn's bisector, the curve
// through every vertex, straight and closed lines, reading by fraction,
// directions and the whole curve at a maximum step.
#include <cmath>
#include <numbers>

#include <gtest/gtest.h>

#include "geometry/r_Geom.h"

using namespace korvane;

TEST(Bezier, CurvePassesThroughVerticesSmoothly) {
  Tsinuous s;
  const Txyvalues line = {{0, 0}, {10, 5}, {20, -3}, {28, 8}, {40, 0}};
  s.setXY(line);
  ASSERT_EQ(s.a.size(), 3 * line.size() - 2);
  ASSERT_EQ(s.control.size(), line.size());
  EXPECT_EQ(s.control.front(), 0);
  EXPECT_NEAR(s.control.back(), 1, 1e-15);
  for (size_t i = 0; i < line.size(); i++) {
    SCOPED_TRACE(i);
    double x = 0, y = 0;
    s.getXY(x, y, s.control[i]);
    EXPECT_NEAR(x, line[i].x, 1e-9);
    EXPECT_NEAR(y, line[i].y, 1e-9);
    // Interior vertices: the controls either side lie on one line through it.
    if (i > 0 && i + 1 < line.size()) {
      const xyrec &in = s.a[3 * i - 1], &v = s.a[3 * i], &out = s.a[3 * i + 1];
      EXPECT_NEAR((in.x - v.x) * (out.y - v.y) - (in.y - v.y) * (out.x - v.x), 0, 1e-9);
      EXPECT_LT((in.x - v.x) * (out.x - v.x) + (in.y - v.y) * (out.y - v.y), 0);
    }
  }
  double x = 0, y = 0;
  s.getXY(x, y, -0.5);
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, 0);
  s.getXY(x, y, 1.5);
  EXPECT_EQ(x, 40);
  EXPECT_EQ(s.controlIndex, int32_t(s.control.size()) - 1);
  EXPECT_EQ(s.localU, 0);
  s.getXY(x, y, 0.5 * (s.control[1] + s.control[2]));
  EXPECT_EQ(s.controlIndex, 1);
  EXPECT_NEAR(s.localU, 0.5, 1e-12);
  EXPECT_GT(s.totalLength(), 0);
}

TEST(Bezier, StraightClosedAndTwoPointLines) {
  Tsinuous s;
  s.setXY({{0, 0}, {5, 0}, {12, 0}});
  for (const xyrec& p : s.a) EXPECT_NEAR(p.y, 0, 1e-12);
  EXPECT_NEAR(s.totalLength(), 12, 1e-9);
  Txyvalues curve;
  s.GetXY(curve, 1);
  EXPECT_EQ(curve.size(), 14u); // trunc(12 / 1) + 1 intervals
  for (const xyrec& p : curve) EXPECT_NEAR(p.y, 0, 1e-12);
  s.GetXY(curve, 100);
  ASSERT_EQ(curve.size(), 2u);
  EXPECT_EQ(curve[0].x, 0);
  EXPECT_EQ(curve[1].x, 12);

  // A closed square: the same turn at the closing vertex from both sides.
  s.setXY({{0, 0}, {0, 10}, {10, 10}, {10, 0}, {0, 0}});
  const xyrec &in = s.a[s.a.size() - 2], &v = s.a[0], &out = s.a[1];
  EXPECT_NEAR((in.x - v.x) * (out.y - v.y) - (in.y - v.y) * (out.x - v.x), 0, 1e-9);
  EXPECT_NEAR(std::cos(s.getDirection(0.001) - s.getDirection(0.999)), 1, 1e-2);

  s.setXY({{0, 0}, {10, 0}});
  double x = 0, y = 0;
  s.getXY(x, y, 0.5);
  EXPECT_EQ(x, 5);
  EXPECT_EQ(y, 0);
  EXPECT_EQ(s.getDirection(0.3), 0);
  EXPECT_NEAR(s.a[1].x, 10.0 / 3, 1e-12);
  s.setXY({{0, 0}, {0, 10}}); // heading to +y gives -pi/2
  EXPECT_NEAR(s.getDirection(0.5), -std::numbers::pi / 2, 1e-12);

  Tsinuous few;
  few.setXY({{1, 1}});
  few.GetXY(curve, 1);
  EXPECT_TRUE(curve.empty());
  x = y = 7;
  few.getXY(x, y, 0.5);
  EXPECT_EQ(x, 7);
}

TEST(Bezier, EndTurnAndSinglePieces) {
  Tsinuous s;
  s.endchange = std::numbers::pi / 2;
  s.setXY({{0, 0}, {10, 0}, {20, 0}});
  // The last segment enters its end along the bisector of a right-angle turn.
  const xyrec& c = s.a[5];
  EXPECT_NEAR(std::atan2(c.y - 0, c.x - 20), std::numbers::pi * 3 / 4, 1e-12);

  double x = 0, y = 0;
  Tsinuous::GetBezier(x, y, 0.5, 0, 0, 0, 10, 10, 10, 10, 0);
  EXPECT_NEAR(x, 5, 1e-12);
  EXPECT_NEAR(y, 7.5, 1e-12);
  EXPECT_NEAR(Tsinuous::getBezierLength(0, 0, 1, 1, 2, 2, 3, 3), std::sqrt(18.0), 1e-12);

  Tpoints screen = {{0, 0}, {10, 0}, {10, 10}};
  s.endchange = -1;
  s.setXYi(screen);
  EXPECT_EQ(s.xy().size(), 3u);
  EXPECT_EQ(s.xy()[2].y, 10);
}
