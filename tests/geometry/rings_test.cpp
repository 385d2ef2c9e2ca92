// Ring orientation and polygon assembly; cutting rings and polygons by a line.
#include <cmath>

#include <gtest/gtest.h>

#include "geometry/r_Geom.h"

using namespace korvane;

namespace {

// An anticlockwise (y up) square from (x, y) with side s, closed.
Txyvalues squareRings(double x, double y, double s) {
  return {{x, y}, {x + s, y}, {x + s, y + s}, {x, y + s}, {x, y}};
}

Txyvalues reversedRings(Txyvalues r) {
  std::reverse(r.begin(), r.end());
  return r;
}

TEST(Rings, CheckPolygonOrientsByDepthAndOrders) {
  TlineMan& lm = getLineman();
  // Hole first in the input, an island in the hole, and a separate small outer ring.
  TpolyXyValues xy{squareRings(2, 2, 2), squareRings(0, 0, 10), squareRings(2.5, 2.5, 1),
                   squareRings(20, 0, 3)};
  lm.CheckPolygon(xy);
  ASSERT_EQ(xy.size(), 4u);
  EXPECT_EQ(xy[0], reversedRings(squareRings(0, 0, 10))); // clockwise, largest first
  EXPECT_EQ(xy[1], squareRings(2, 2, 2));                 // its hole, anticlockwise
  EXPECT_EQ(xy[2], reversedRings(squareRings(20, 0, 3)));
  EXPECT_EQ(xy[3], reversedRings(squareRings(2.5, 2.5, 1))); // island: an outer ring of its own
  EXPECT_GT(lm.area(xy[3]), 0);
}

TEST(Rings, CheckPolygonClosesAndDropsRingsWithoutArea) {
  TlineMan& lm = getLineman();
  TpolyXyValues xy{{{0, 0}, {1, 1}, {2, 2}}, {{0, 0}, {0, 2}, {2, 2}, {2, 0}}};
  lm.CheckPolygon(xy);
  ASSERT_EQ(xy.size(), 1u);
  EXPECT_EQ(xy[0], (Txyvalues{{0, 0}, {0, 2}, {2, 2}, {2, 0}, {0, 0}}));
  TpolyXyValues flat{{{0, 0}, {1, 1}, {2, 2}}, {{5, 5}, {6, 6}}};
  lm.CheckPolygon(flat);
  EXPECT_TRUE(flat.empty());
  // Separate outer rings: the larger first.
  TpolyXyValues two{squareRings(0, 0, 2), squareRings(5, 5, 3)};
  lm.CheckPolygon(two);
  EXPECT_NEAR(lm.area(two[0]), 9, 1e-12);
  EXPECT_NEAR(lm.area(two[1]), 4, 1e-12);
}

TEST(Rings, ParentPolysGroupsRings) {
  TlineMan& lm = getLineman();
  TpolyPolyXYvalues polys;
  TpolyXyValues one{squareRings(0, 0, 4)};
  lm.ParentPolys(one, polys);
  ASSERT_EQ(polys.size(), 1u);
  EXPECT_EQ(one[0], reversedRings(squareRings(0, 0, 4))); // the caller's ring is reversed too
  EXPECT_EQ(polys[0][0], one[0]);

  // A contains B contains C.
  TpolyXyValues abc{squareRings(2, 2, 4), squareRings(0, 0, 10), squareRings(3, 3, 1)};
  lm.ParentPolys(abc, polys, false);
  ASSERT_EQ(polys.size(), 2u);
  EXPECT_EQ(polys[0].size(), 2u); // B with hole C
  EXPECT_NEAR(lm.area(polys[0][0]), 16, 1e-12);
  EXPECT_NEAR(lm.area(polys[0][1]), -1, 1e-12);
  EXPECT_EQ(polys[1].size(), 2u); // A with hole B
  EXPECT_NEAR(lm.area(polys[1][0]), 100, 1e-12);
  EXPECT_NEAR(lm.area(polys[1][1]), -16, 1e-12);

  lm.ParentPolys(abc, polys, true);
  EXPECT_EQ(polys.size(), 3u); // C alone as well
  polys.push_back({});
  TpolyXyValues none;
  lm.ParentPolys(none, polys);
  EXPECT_TRUE(polys.empty());
}

TEST(Rings, ClockwiseOrderAndSnap) {
  TlineMan& lm = getLineman();
  TpolyXyValues xy{squareRings(1, 1, 1), reversedRings(squareRings(0, 0, 5))};
  lm.CheckClockwiseAndOrder(xy);
  EXPECT_NEAR(lm.area(xy[0]), 25, 1e-12);
  EXPECT_NEAR(lm.area(xy[1]), -1, 1e-12);
  TpolyXyValues cw{squareRings(0, 0, 5), reversedRings(squareRings(1, 1, 1))};
  lm.CheckClockwise(cw);
  EXPECT_GT(lm.area(cw[0]), 0);
  EXPECT_LT(lm.area(cw[1]), 0);

  TpolyXyValues s{{{12.3456, -7.891}}};
  lm.snapOrdinates(s, 0.01);
  EXPECT_NEAR(s[0][0].x, 12.34, 1e-12);
  EXPECT_NEAR(s[0][0].y, -7.89, 1e-12);
  lm.snapOrdinates(s, 5);
  EXPECT_EQ(s[0][0], (xyrec{12, -7}));
}

TEST(CutLoop, SquareCutInHalf) {
  const Txyvalues ring{{0, 0}, {0, 10}, {10, 10}, {10, 0}, {0, 0}};
  TCutLoop c;
  ASSERT_TRUE(c.cut(ring, Txyvalues{{5, 0}, {5, 10}}));
  TlineMan& lm = getLineman();
  for (const Txyvalues* r : {&c.left(), &c.right()}) {
    EXPECT_NEAR(lm.area(*r), 50, 1e-12);
    EXPECT_EQ(r->front(), r->back());
    EXPECT_NE(std::find(r->begin(), r->end(), xyrec{5, 0}), r->end());
    EXPECT_NE(std::find(r->begin(), r->end(), xyrec{5, 10}), r->end());
  }
  // Starting at the ring's first point: no turn needed.
  ASSERT_TRUE(c.cut(ring, Txyvalues{{0, 0}, {10, 10}}));
  EXPECT_EQ(c.a, (Txyvalues{{0, 0}, {0, 10}, {10, 10}, {0, 0}}));
  EXPECT_EQ(c.b, (Txyvalues{{0, 0}, {10, 10}, {10, 0}, {0, 0}}));
  // An end off the ring.
  EXPECT_FALSE(c.cut(ring, Txyvalues{{5, 0}, {5, 9.99}}));
}

TEST(CutLoop, PolygonWithHole) {
  TlineMan& lm = getLineman();
  const TpolyXyValues poly{reversedRings(squareRings(0, 0, 10)), squareRings(2, 2, 2)};
  TCutPoly cp;
  // Outline to hole: one polygon with one slit ring of the same area.
  ASSERT_TRUE(cp.cut(poly, Txyvalues{{0, 3}, {2, 3}}));
  ASSERT_EQ(cp.results.size(), 1u);
  ASSERT_EQ(cp.results[0].size(), 1u);
  EXPECT_NEAR(lm.area(cp.results[0][0]), 96, 1e-9);
  EXPECT_TRUE(lm.inLoop(1, 3.5, cp.results[0][0]));
  EXPECT_FALSE(lm.inLoop(3, 3, cp.results[0][0]));

  // Outline to outline beside the hole: two polygons, the hole with its side.
  ASSERT_TRUE(cp.cut(poly, Txyvalues{{6, 0}, {6, 10}}));
  ASSERT_EQ(cp.results.size(), 2u);
  double total = 0;
  size_t holes = 0;
  for (const TpolyXyValues& p : cp.results) {
    total += lm.area(p);
    holes += p.size() - 1;
    EXPECT_GT(lm.area(p[0]), 0);
  }
  EXPECT_NEAR(total, 96, 1e-9);
  EXPECT_EQ(holes, 1u);

  EXPECT_FALSE(cp.cut(poly, Txyvalues{{6, 1}, {6, 10}}));
  EXPECT_TRUE(cp.results.empty());
}

} // namespace
