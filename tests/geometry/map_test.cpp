// Triangle and four-corner mappings: affine positions, corner values, pixel
// visits, circumcircles, corner-by-corner mapping and the quadrilateral maps,
// including degenerate shapes that must answer false rather than NaN.
#include <cmath>
#include <set>
#include <utility>

#include <gtest/gtest.h>

#include "geometry/r_Geom_map.h"

using namespace korvane;

namespace {

Ttriangle tri(double xa, double ya, double xb, double yb, double xc, double yc) {
  Ttriangle t;
  t.xa = xa;
  t.ya = ya;
  t.xb = xb;
  t.yb = yb;
  t.xc = xc;
  t.yc = yc;
  return t;
}

} // namespace

TEST(TriangleTrans, AffinePositionsAndValues) {
  TtriangleTrans tt;
  tt.initSource(0, 0, 10, 0, 0, 10);
  ASSERT_TRUE(tt.getU(2, 3));
  EXPECT_NEAR(tt.U2(), 0.2, 1e-12);
  EXPECT_NEAR(tt.U3(), 0.3, 1e-12);
  double x = 0, y = 0, z = 0;
  ASSERT_TRUE(tt.transform(2, 3, x, y, 100, 100, 200, 100, 100, 200));
  EXPECT_NEAR(x, 120, 1e-9);
  EXPECT_NEAR(y, 130, 1e-9);
  ASSERT_TRUE(tt.transform(2, 3, x, y, z, 100, 100, 1, 200, 100, 11, 100, 200, 21));
  EXPECT_NEAR(z, 1 + 0.2 * 10 + 0.3 * 20, 1e-9);
  EXPECT_NEAR(tt.getV(10, 0, 5, 7, 9), 7, 1e-12); // corner 2
  EXPECT_NEAR(tt.getV(10.0 / 3, 10.0 / 3, 5, 7, 9), 7, 1e-12);
  EXPECT_NEAR(tt.getV(5, 7, 9), 7, 1e-12); // the last point again

  // The three branches of the affine solve agree on a general triangle and on
  // ones with a vertical first or second edge.
  struct Case {
    const char* id;
    double s[6];
  } cases[] = {{"general", {1, 2, 9, 3, 4, 8}},
               {"vertical-first", {1, 1, 1, 9, 7, 4}},
               {"vertical-second", {1, 1, 7, 4, 1, 9}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    tt.initSource(c.s[0], c.s[1], c.s[2], c.s[3], c.s[4], c.s[5]);
    const double px = c.s[0] + 0.25 * (c.s[2] - c.s[0]) + 0.5 * (c.s[4] - c.s[0]);
    const double py = c.s[1] + 0.25 * (c.s[3] - c.s[1]) + 0.5 * (c.s[5] - c.s[1]);
    ASSERT_TRUE(tt.getU(px, py));
    EXPECT_NEAR(tt.U2(), 0.25, 1e-12);
    EXPECT_NEAR(tt.U3(), 0.5, 1e-12);
  }
}

TEST(TriangleTrans, DegenerateSourceAnswersFalseNotNaN) {
  TtriangleTrans tt;
  const double sources[][6] = {{0, 0, 5, 5, 10, 10}, {0, 0, 0, 5, 0, 10}, {3, 3, 3, 3, 3, 3}};
  for (const auto& s : sources) {
    tt.initSource(s[0], s[1], s[2], s[3], s[4], s[5]);
    double x = 0, y = 0;
    EXPECT_FALSE(tt.getU(1, 2));
    EXPECT_FALSE(tt.transform(1, 2, x, y, 100, 100, 200, 100, 100, 200));
    EXPECT_EQ(x, 100);
    EXPECT_EQ(y, 100);
    EXPECT_EQ(tt.getV(1, 2, 4, 5, 6), 4);
  }
}

TEST(TriangleTrans, PixelVisitsStayInsideTriangleAndView) {
  TtriangleTrans tt;
  int visits = 0;
  tt.pixelTri(0, 0, 20, 0, 0, 20, TRect{0, 0, 100, 100}, nullptr); // no handler: nothing
  auto count = [&](TtriangleTrans&) { visits++; };
  tt.pixelTri(0, 0, 20, 0, 0, 20, TRect{50, 50, 100, 100}, count);
  EXPECT_EQ(visits, 0);

  std::set<std::pair<int, int>> seen;
  auto collect = [&](TtriangleTrans& t) {
    EXPECT_TRUE(seen.insert({t.pendingX, t.pendingY}).second) << "pixel visited twice";
  };
  tt.pixelTri(0, 0, 20, 0, 0, 20, TRect{0, 0, 100, 100}, collect);
  const auto whole = seen;
  EXPECT_GT(whole.size(), 150u); // about half of 20 x 20
  EXPECT_LT(whole.size(), 250u);
  for (const auto& p : whole) {
    EXPECT_GE(p.first, 0);
    EXPECT_GE(p.second, 0);
    EXPECT_LE(p.first + p.second, 20);
  }
  seen.clear();
  tt.pixelTri(0, 0, 20, 0, 0, 20, TRect{0, 0, 10, 10}, collect); // partly outside the view
  EXPECT_FALSE(seen.empty());
  for (const auto& p : seen) {
    EXPECT_LT(p.first, 10);
    EXPECT_LT(p.second, 10);
    EXPECT_TRUE(whole.count(p));
  }
  for (const auto& p : whole) {
    if (p.first < 10 && p.second < 10) {
      EXPECT_TRUE(seen.count(p));
    }
  }
}

TEST(Triangle, SenseContainmentAndWeights) {
  Ttriangle cw = tri(0, 0, 0, 10, 10, 0);  // c right of a->b
  Ttriangle acw = tri(0, 0, 10, 0, 0, 10); // c left of a->b
  EXPECT_TRUE(cw.clockwise());
  EXPECT_FALSE(acw.clockwise());
  // A point on edge a-b counts as inside only for the anticlockwise triangle.
  EXPECT_TRUE(acw.PointInTriangle(5, 0));
  EXPECT_FALSE(cw.PointInTriangle(0, 5));
  EXPECT_TRUE(cw.PointInTriangle(2, 2));
  EXPECT_TRUE(acw.PointInTriangle(2, 2));
  EXPECT_FALSE(acw.PointInTriangle(8, 8));
  // The cached sense describes the corners at the first request.
  cw.xc = -10;
  EXPECT_TRUE(cw.clockwise());

  const double h = std::sqrt(3.0) / 2;
  Ttriangle eq = tri(0, 0, 1, 0, 0.5, h);
  eq.va = 3;
  eq.vb = 6;
  eq.vc = 12;
  EXPECT_EQ(eq.weightedValue(1, 0), 6);
  EXPECT_NEAR(eq.weightedValue(0.5, h / 3), 7, 1e-12);
}

TEST(Triangle, CircumcircleAndTranslate) {
  Ttriangle t = tri(0, 0, 2, 0, 0, 2);
  ASSERT_TRUE(t.findcircumcircle());
  EXPECT_NEAR(t.Cx, 1, 1e-12);
  EXPECT_NEAR(t.Cy, 1, 1e-12);
  EXPECT_NEAR(t.Cradius, std::sqrt(2.0), 1e-12);

  Ttriangle line = tri(0, 0, 1, 1, 2, 2);
  EXPECT_FALSE(line.findcircumcircle());
  EXPECT_TRUE(std::isfinite(line.Cx) && std::isfinite(line.Cy));
  EXPECT_EQ(line.Cradius, 0);

  Ttriangle s = tri(0, 0, 10, 0, 0, 10);
  double x = 0, y = 0;
  struct Case {
    const char* id;
    double inx, iny, ex, ey;
  } cases[] = {
      {"corner-b", 10, 0, 200, 100}, {"mid-ab", 5, 0, 150, 100}, {"mid-cb", 5, 5, 150, 150},
      {"mid-ca", 0, 5, 100, 150},    {"inside", 2, 3, 120, 130}, {"inside-2", 1, 7, 110, 170},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    ASSERT_TRUE(s.TriangleTranslate(x, y, c.inx, c.iny, 100, 100, 200, 100, 100, 200));
    EXPECT_NEAR(x, c.ex, 1e-9);
    EXPECT_NEAR(y, c.ey, 1e-9);
  }
  // Against TtriangleTrans on a skewed target.
  TtriangleTrans tt;
  tt.initSource(0, 0, 10, 0, 0, 10);
  double tx = 0, ty = 0;
  tt.transform(3, 4, tx, ty, 5, 1, 30, 7, -4, 22);
  ASSERT_TRUE(s.TriangleTranslate(x, y, 3, 4, 5, 1, 30, 7, -4, 22));
  EXPECT_NEAR(x, tx, 1e-9);
  EXPECT_NEAR(y, ty, 1e-9);

  Ttriangle flat = tri(0, 0, 5, 5, 10, 10);
  EXPECT_FALSE(flat.TriangleTranslate(x, y, 3, 1, 100, 100, 200, 100, 100, 200));
  EXPECT_EQ(x, 100);
}

TEST(FourCorners, MapsAndValues) {
  TfourCorners q;
  q.setTopLeft(0, 1, 0, 1);
  q.setTopRight(1, 1, 1, 1);
  q.setBottomRight(1, 0, 1, 0);
  q.setBottomLeft(0, 0, 0, 0);
  double bx = 0, by = 0, ax = 0, ay = 0;
  ASSERT_TRUE(q.AtoB(0.3, 0.6, bx, by));
  EXPECT_NEAR(bx, 0.3, 1e-12);
  EXPECT_NEAR(by, 0.6, 1e-12);

  q.setTopLeft(0, 1, 0, 2);
  q.setTopRight(1, 1, 2, 2);
  q.setBottomRight(1, 0, 2, 0);
  ASSERT_TRUE(q.AtoB(0.3, 0.6, bx, by));
  EXPECT_NEAR(bx, 0.6, 1e-12);
  EXPECT_NEAR(by, 1.2, 1e-12);
  ASSERT_TRUE(q.BtoA(ax, ay, 0.6, 1.2));
  EXPECT_NEAR(ax, 0.3, 1e-12);
  EXPECT_NEAR(ay, 0.6, 1e-12);

  // A top edge of no width, or top and bottom meeting at the point's x.
  TfourCorners z;
  EXPECT_FALSE(z.AtoB(0.5, 0.5, bx, by));
  z.setTopLeft(0, 0, 0, 0);
  z.setTopRight(1, 0, 1, 1);
  z.setBottomRight(1, 0, 1, 0);
  z.setBottomLeft(0, 0, 0, 0);
  EXPECT_FALSE(z.AtoB(0.5, 0.5, bx, by));

  q.setTopLeft(1.0);
  q.setTopRight(2.0);
  q.setBottomRight(3.0);
  q.setBottomLeft(4.0);
  EXPECT_EQ(q.getZ(0, 0), 4);
  EXPECT_EQ(q.getZ(1, 1), 2);
  EXPECT_NEAR(q.getZ(0.5, 0.5), 2.5, 1e-12);
}

// Affine positions come from differences at the first corner, without
// slopes: an edge a hair off the vertical keeps full accuracy.
TEST(TriangleTrans, NearVerticalEdgeKeepsAccuracy) {
  struct Case {
    const char* id;
    double x1, y1, x2, y2, x3, y3;
  } cases[] = {
      {"steep-1 second edge near vertical", 0, 0, 1e-9, 10, 10, 0},
      {"steep-2 third edge near vertical", 0, 0, 10, 1, -1e-9, 10},
      {"steep-3 both edges steep", 0, 0, 1e-7, 10, 2e-7, -10},
      {"steep-4 on the grid", 650000, 1200000, 650000 + 1e-6, 1200010, 650010, 1200000},
      {"steep-5 third edge steep on the grid", 650000, 1200000, 650010, 1200001, 650000 - 1e-8,
       1200010},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    TtriangleTrans tt;
    tt.initSource(c.x1, c.y1, c.x2, c.y2, c.x3, c.y3);
    for (const auto& [a, b] : {std::pair{0.2, 0.3}, std::pair{0.7, 0.1}, std::pair{0.0, 1.0}}) {
      const double x = c.x1 + a * (c.x2 - c.x1) + b * (c.x3 - c.x1);
      const double y = c.y1 + a * (c.y2 - c.y1) + b * (c.y3 - c.y1);
      ASSERT_TRUE(tt.getU(x, y));
      EXPECT_NEAR(tt.U2(), a, 1e-9);
      EXPECT_NEAR(tt.U3(), b, 1e-9);
    }
  }
}
