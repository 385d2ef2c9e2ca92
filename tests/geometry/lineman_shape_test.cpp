// TlineMan measures, containment and ring closure, overlap and joining.
#include <cmath>
#include <limits>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "geometry/r_Geom.h"

using namespace korvane;

namespace {
const Txyvalues squareShape{{0, 0}, {0, 10}, {10, 10}, {10, 0}, {0, 0}}; // clockwise, y up
const Txyvalues hole{{4, 4}, {6, 4}, {6, 6}, {4, 6}, {4, 4}};            // anticlockwise
Txyvalues reversedShape(Txyvalues l) {
  std::reverse(l.begin(), l.end());
  return l;
}
Txyvalues box(double x1, double y1, double x2, double y2) {
  return {{x1, y1}, {x1, y2}, {x2, y2}, {x2, y1}, {x1, y1}};
}
} // namespace

TEST(LineManMeasure, lengthsAndAreas) {
  TlineMan m;
  EXPECT_EQ(m.area(squareShape), 100);
  EXPECT_TRUE(m.clockwise());
  EXPECT_EQ(m.area(reversedShape(squareShape)), -100);
  EXPECT_FALSE(m.clockwise());
  EXPECT_EQ(m.area(TpolyXyValues{squareShape, hole}), 96);
  EXPECT_EQ(m.area(Tpoints{{0, 0}, {0, 10}, {10, 10}, {10, 0}, {0, 0}}), 100);
  EXPECT_EQ(m.area(Txyvalues{{0, 0}, {0, 10}, {10, 10}, {10, 0}}, 0, 0), 100);
  // Far from the origin the area keeps its precision.
  Txyvalues far = squareShape;
  for (xyrec& p : far) p = {p.x + 654321.125, p.y + 1234567.5};
  EXPECT_EQ(m.area(far), 100);

  const Txyvalues straight{{0, 0}, {1, 0}, {2, 0}, {3, 0}};
  EXPECT_EQ(m.linelength(straight), 3);
  EXPECT_EQ(m.linelength(straight, 0.5, 2.5), 2);
  EXPECT_EQ(m.linelength(straight, 2.5, 0.5), 2);
  EXPECT_EQ(m.linelength(straight, 1.5, 1.75), 0.25);
  EXPECT_EQ(m.linelength(straight, 2.5), 2.5);
  EXPECT_EQ(m.linelength(TpolyXyValues{straight, squareShape}), 43);
  EXPECT_EQ(m.linelength(Tpoints{{0, 0}, {3, 4}}), 5);

  double x1 = -1, y1 = -1, x2 = -1, y2 = -1;
  m.bounds(x1, y1, x2, y2, Txyvalues{});
  EXPECT_EQ(x1, -1);
  m.bounds(x1, y1, x2, y2, TpolyPolyXYvalues{{hole}, {{{-3, 20}}}});
  EXPECT_EQ((std::vector<double>{x1, y1, x2, y2}), (std::vector<double>{-3, 4, 6, 20}));
}

TEST(LineManMeasure, labelPoints) {
  TlineMan m;
  struct Case {
    const char* id;
    TpolyXyValues ob;
    bool irregular;
    bool ok;
    double x, y;
  } cases[] = {
      {"rect", {box(0, 0, 10, 4)}, false, true, 5, 2},
      {"rect-irregular", {box(0, 0, 10, 4)}, true, true, 4.321, 2},
      // Hole in the middle: two equal spans, the left one is as near the middle.
      {"hole", {box(0, 0, 10, 10), reversedShape(box(4, 4, 6, 6))}, false, true, 2, 5},
      // Hole off-centre: the wider span wins.
      {"hole-right", {box(0, 0, 10, 10), reversedShape(box(6, 4, 8, 6))}, false, true, 3, 5},
      // U shape: arms 0..2 and 5..10 at mid-height.
      {"u",
       {{{0, 0}, {0, 10}, {2, 10}, {2, 2}, {5, 2}, {5, 10}, {10, 10}, {10, 0}, {0, 0}}},
       false,
       true,
       7.5,
       5},
      {"flat", {{{0, 3}, {8, 3}, {2, 3}, {0, 3}}}, false, true, 4, 3},
      // Mid-height on a horizontal edge: the line moves halfway up to the
      // next vertex height, off the L's inner corner and the hole's corner.
      {"l-corner",
       {{{0, 0}, {0, 10}, {10, 10}, {10, 5}, {5, 5}, {5, 0}, {0, 0}}},
       false,
       true,
       5,
       7.5},
      {"hole-corner", {box(0, 0, 10, 10), reversedShape(box(2, 2, 5, 5))}, false, true, 5, 7.5},
      // A vertex at mid-height on a side leaves the point as it was.
      {"side-vertex", {{{0, 0}, {0, 10}, {10, 10}, {10, 5}, {10, 0}, {0, 0}}}, false, true, 5, 5},
      {"point", {{{7, 8}}}, false, true, 7, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    double x = -1, y = -1;
    EXPECT_EQ(m.seedPoint(x, y, c.ob, c.irregular), c.ok);
    EXPECT_NEAR(x, c.x, 1e-12);
    EXPECT_NEAR(y, c.y, 1e-12);
  }
  double x = 0;
  // A single crossing (an open part) gives no label point.
  EXPECT_FALSE(
      m.seedPointForY(x, 5, 0, 10, TpolyXyValues{{{0, 0}, {1, 10}, {2, 20}, {3, 30}}}, false));
  // Odd number of crossings: the last is left unpaired.
  EXPECT_TRUE(m.seedPointForY(
      x, 5, 0, 10, TpolyXyValues{box(0, 0, 4, 10), {{6, 0}, {6, 10}, {7, 20}, {8, 30}}}, false));
  EXPECT_EQ(x, 2);
}

TEST(LineManMeasure, centroidAndShape) {
  TlineMan m;
  double x = 0, y = 0;
  const Txyvalues tri{{0, 0}, {0, 3}, {3, 0}, {0, 0}};
  EXPECT_EQ(m.Centroid(tri, x, y), 4.5);
  EXPECT_NEAR(x, 1, 1e-12);
  EXPECT_NEAR(y, 1, 1e-12);
  EXPECT_EQ(m.Centroid(reversedShape(tri), x, y), 4.5);
  EXPECT_NEAR(x, 1, 1e-12);
  m.Centroid(TpolyXyValues{squareShape, hole}, x, y);
  EXPECT_NEAR(x, 5, 1e-12);
  EXPECT_NEAR(y, 5, 1e-12);
  x = y = -7;
  EXPECT_EQ(m.Centroid(Txyvalues{{1, 1}, {2, 2}, {1, 1}}, x, y), 0); // no area: outputs kept
  EXPECT_EQ(x, -7);

  EXPECT_NEAR(m.psuedoWidth(squareShape), 100 / std::sqrt(200.0), 1e-12);
  EXPECT_EQ(m.psuedoWidth(0, 0, 0, 0, squareShape), 0);
  EXPECT_NEAR(m.aspectRatio(squareShape), 1, 1e-12);
  EXPECT_NEAR(m.aspectRatio(box(0, 0, 10, 2)), 0.2, 1e-12);
  // A thin diagonal bar is thin once turned by 45 degrees.
  EXPECT_LT(m.aspectRatio(Txyvalues{{0, 0}, {10, 10}, {10.1, 9.9}, {0.1, -0.1}, {0, 0}}), 0.05);

  double cx, cy, r;
  m.boundingCircle(squareShape, cx, cy, r);
  EXPECT_EQ(cx, 5);
  EXPECT_EQ(cy, 5);
  EXPECT_NEAR(r, std::sqrt(50.0), 1e-12);
  EXPECT_NEAR(m.plumpness(squareShape), 100 / (50 * M_PI), 1e-12);
  EXPECT_LT(m.plumpness(reversedShape(squareShape)), 0);
}

TEST(LineManMeasure, percentPoints) {
  TlineMan m;
  const Txyvalues l{{0, 0}, {10, 0}, {10, 10}};
  struct Case {
    const char* id;
    double percent, x, y, dx, dy, u;
  } cases[] = {
      {"start", 0, 0, 0, 1, 0, 0},        {"quarter", 25, 5, 0, 1, 0, 0.5},
      {"end", 100, 10, 10, 0, 1, 2},      {"beyond", 150, 10, 20, 0, 1, 3},
      {"before", -10, -2, 0, 1, 0, -0.2}, {"middle", 50, 10, 0, 1, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    double x, y, dx, dy, u;
    m.LinePercentPoint(x, y, dx, dy, l, c.percent);
    EXPECT_NEAR(x, c.x, 1e-12);
    EXPECT_NEAR(y, c.y, 1e-12);
    EXPECT_NEAR(dx, c.dx, 1e-12);
    EXPECT_NEAR(dy, c.dy, 1e-12);
    m.LinePercentPoint(u, l, c.percent);
    EXPECT_NEAR(u, c.u, 1e-12);
  }
  int32_t ix, iy;
  double dx, dy;
  m.LinePercentPoint(ix, iy, Tpoints{{0, 0}, {5, 0}}, 50); // 2.5 rounds half to even
  EXPECT_EQ(ix, 2);
  m.LinePercentPoint(ix, iy, Tpoints{{0, 0}, {7, 0}}, 50);
  EXPECT_EQ(ix, 4);
  m.lineFromEnd(ix, iy, dx, dy, Tpoints{{0, 0}, {100, 0}}, 30, true);
  EXPECT_EQ(ix, 30);
  m.lineFromEnd(ix, iy, dx, dy, Tpoints{{0, 0}, {100, 0}}, 30, false);
  EXPECT_EQ(ix, 70);
  m.lineFromEnd(ix, iy, dx, dy, Tpoints{{0, 0}, {100, 0}}, 80, true);
  EXPECT_EQ(ix, 50);
  m.lineFromEnd(ix, iy, dx, dy, Tpoints{{3, 3}, {3, 3}}, 80, true); // no length: no NaN
  EXPECT_EQ(ix, 3);
  double x, y;
  m.LineMidPoint(x, y, Txyvalues{{4, 4}});
  EXPECT_EQ(x, 4);
}

TEST(LineManContain, ringsAndPolygons) {
  TlineMan m;
  EXPECT_TRUE(m.inLoop(5.0, 5.0, squareShape));
  EXPECT_TRUE(m.inLoop(5.0, 5.0, reversedShape(squareShape)));
  EXPECT_FALSE(m.inLoop(10.0, 5.0, squareShape));
  EXPECT_FALSE(m.inLoop(5.0, 0.0, squareShape));
  EXPECT_FALSE(m.inLoop(0.0, -5.0, squareShape)); // below the leftmost vertex
  const Txyvalues diamond{{0, 5}, {5, 10}, {10, 5}, {5, 0}, {0, 5}};
  EXPECT_TRUE(m.inLoop(5.0, 3.0, diamond)); // the top vertex is straight above: counts once
  EXPECT_FALSE(m.inLoop(5.0, -1.0, diamond));
  EXPECT_TRUE(
      m.inLoop(int32_t(5), int32_t(5), Tpoints{{0, 0}, {0, 10}, {10, 10}, {10, 0}, {0, 0}}));

  EXPECT_TRUE(m.inOrOnLoop(5, 0, 0.1, squareShape));
  EXPECT_EQ(m.hit().hittype, hittest_line);
  const double before = getTrig().equality;
  struct Case {
    const char* id;
    Txyvalues xy;
    double x, y;
    bool ok;
    int32_t hittype, vertex;
  } cases[] = {
      {"first-vertex", squareShape, 0, 0, true, 14, 0},
      {"open-end", {{0, 10}, {0, 0}}, 0, 0, true, 22, 1},
      {"closing-vertex", squareShape, 0.05, 0, true, 14, 0},
      {"inside", squareShape, 5, 5, true, hittest_inside, 0},
      {"outside", squareShape, 15, 5, false, 0, 0},
      {"end-at-range-ends", {{0, 0}, {10, 10}}, 10, 10, false, 0, 0},
      {"point", {{1, 1}}, 1.05, 1, true, hittest_point, 0},
      {"edge-near", squareShape, 10.05, 3, true, hittest_line, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(m.inOrOnLoop(c.x, c.y, 0.1, c.xy), c.ok);
    EXPECT_EQ(m.hit().hittype, c.hittype);
    EXPECT_EQ(m.hit().vertex, c.vertex);
    EXPECT_EQ(getTrig().equality, before);
  }
  m.inOrOnLoop(10.05, 3, 0.1, squareShape);
  EXPECT_EQ(m.hit().x, 10); // moved onto the edge
  EXPECT_EQ(m.area_(), 100);

  const TpolyXyValues ob{squareShape, hole};
  EXPECT_TRUE(m.inPolygon(2, 2, ob));
  EXPECT_FALSE(m.inPolygon(5, 5, ob));
  EXPECT_EQ(m.inHole(5, 5, ob), 1);
  EXPECT_EQ(m.inHole(2, 2, ob), -1);
  EXPECT_FALSE(m.inOrOnPolygon(5, 5, 0.01, ob));
  EXPECT_EQ(m.hit().hittype, hittest_inside);
  EXPECT_TRUE(m.inOrOnPolygon(2, 2, 0.01, ob));
  EXPECT_TRUE(m.inOrOnPolygon(4, 5, 0.01, ob)); // on the hole's edge
  EXPECT_EQ(m.hit().loop, 1);
  EXPECT_FALSE(m.inPolygon(2, 2, ob, 3, 3, 10, 10));
  EXPECT_FALSE(m.inLoops(5, 5, ob));
  EXPECT_TRUE(m.inLoops(2, 2, ob));
  EXPECT_EQ(m.inPolygon(5, 5, TpolyPolyXYvalues{ob, {box(4, 4, 6, 6)}}), 1);

  const TpolyXyValues nested{squareShape, hole, box(1, 1, 3, 3),
                             reversedShape(box(0.5, 0.5, 9, 9))};
  EXPECT_EQ(m.inWhichLoop(2, 2, nested), 2);
  EXPECT_EQ(m.inWhichLoop(5, 5, nested), 0); // the hole is not a candidate
  EXPECT_EQ(m.inOrOnWhichLoop(1, 2, 0.01, nested), 2);
  EXPECT_EQ(m.closestToWhichLoop(3.9, 5, nested), 1);
  EXPECT_EQ(m.closestToWhichLoop(3.9, 5, TpolyXyValues{squareShape}), 0);
}

TEST(LineManContain, closure) {
  TlineMan m;
  EXPECT_FALSE(m.closed(Txyvalues{{0, 0}, {1, 0}, {0, 0}}, 0.1));
  EXPECT_TRUE(m.closed(Txyvalues{{0, 0}, {1, 0}, {1, 1}, {0.05, 0}}, 0.1));
  EXPECT_TRUE(m.closed(Txyvalues{{0, 0}, {1e-7, 0}}));
  EXPECT_TRUE(m.acute(Txyvalues{{0, 0}, {10, 0}, {0, 1}}));
  EXPECT_FALSE(m.acute(Txyvalues{{0, 0}, {10, 0}, {10, 1}}));
  Txyvalues ring{{0, 0}, {0, 1}, {1, 1}, {1e-7, 0}};
  m.closeLoop(ring);
  EXPECT_EQ(ring.size(), 4u);
  EXPECT_EQ(ring.back(), ring.front());
  Txyvalues open{{0, 0}, {0, 1}, {1, 1}};
  m.closeLoop(open);
  EXPECT_EQ(open.size(), 4u);
  Txyvalues five{{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}};
  m.shorten(five, 2);
  EXPECT_EQ(five, (Txyvalues{{2, 0}, {3, 0}, {4, 0}}));
  m.shorten(five, 1, 0.5);
  EXPECT_EQ(five, (Txyvalues{{3.5, 0}, {4, 0}}));
  m.shorten(five, 5);
  EXPECT_EQ(five.size(), 2u);
}

TEST(LineManJoin, overlapAndIdentity) {
  TlineMan m;
  struct Case {
    const char* id;
    Txyvalues a, b;
    int32_t code;
  } cases[] = {
      {"inside", box(2, 2, 4, 4), squareShape, overlap_ainb},
      {"around", squareShape, box(2, 2, 4, 4), overlap_bina},
      {"around-open", {{-1, -1}, {-1, 11}, {11, 11}, {11, -1}}, box(2, 2, 4, 4), overlap_none},
      {"cut", {{5, 5}, {15, 5}}, squareShape, overlap_cut},
      {"cut-between-midpoints", {{-5, 5}, {5, 5}, {15, 5}}, squareShape, overlap_cut},
      {"disjoint", box(20, 20, 30, 30), squareShape, overlap_none},
      {"point", {{5, 5}}, squareShape, overlap_ainb},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(m.Overlap(c.a, c.b), c.code);
  }
  EXPECT_EQ(m.Overlap(box(1, 1, 3, 3), TpolyXyValues{squareShape, hole}), overlap_ainb);
  EXPECT_EQ(m.Overlap(box(3, 3, 5, 5), TpolyXyValues{squareShape, hole}), overlap_cut);
  EXPECT_EQ(
      m.Overlap(TpolyXyValues{box(1, 1, 2, 2), box(3, 3, 5, 5)}, TpolyXyValues{squareShape, hole}),
      overlap_cut);

  const Txyvalues rotated{{10, 10}, {10, 0}, {0, 0}, {0, 10}, {10, 10}};
  EXPECT_TRUE(m.identical(squareShape, rotated));
  EXPECT_FALSE(m.identical(squareShape, reversedShape(squareShape)));
  EXPECT_TRUE(m.identical(Txyvalues{{0, 0}, {1, 1}}, Txyvalues{{0, 0}, {1, 1 + 1e-7}}));
  EXPECT_FALSE(m.identical(Txyvalues{{0, 0}, {1, 1}}, Txyvalues{{1, 1}, {0, 0}}));
  EXPECT_TRUE(m.identical(TpolyXyValues{squareShape, hole}, TpolyXyValues{hole, rotated}));
  EXPECT_FALSE(
      m.identical(TpolyXyValues{squareShape, hole}, TpolyXyValues{squareShape, box(1, 1, 2, 2)}));
}

TEST(LineManJoin, sharedEdgesAndJoining) {
  TlineMan m;
  // Two squares sharing the side x = 10, both clockwise.
  const Txyvalues left = squareShape;
  const Txyvalues right{{10, 0}, {10, 10}, {20, 10}, {20, 0}, {10, 0}};
  TiList la, lb;
  EXPECT_TRUE(m.Adjacent(left, right, la, lb, true));
  EXPECT_EQ(la, TiList{2});
  EXPECT_EQ(lb, TiList{0});
  // The shared side as b's last segment is not found.
  const Txyvalues right2{{10, 10}, {20, 10}, {20, 0}, {10, 0}, {10, 10}};
  EXPECT_FALSE(m.Adjacent(left, right2, la, lb, true));
  EXPECT_FALSE(m.Adjacent(left, box(30, 30, 40, 40)));
  EXPECT_TRUE(m.Adjacent(TpolyXyValues{left}, TpolyXyValues{right2}));
  Tpoints pa, pb;
  EXPECT_TRUE(m.Adjacent(TpolyXyValues{hole, left}, TpolyXyValues{right}, pa, pb, true));
  EXPECT_EQ(pa, (Tpoints{{1, 2}}));
  EXPECT_EQ(pb, (Tpoints{{0, 0}}));

  Txyvalues a = left;
  EXPECT_TRUE(m.Join(a, right, true));
  EXPECT_TRUE(m.closed(a));
  EXPECT_EQ(m.area(a), 200);
  EXPECT_EQ(a.size(), 7u); // the two corners on x = 10 stay as vertices

  Txyvalues apart = left;
  EXPECT_FALSE(m.Join(apart, box(30, 30, 40, 40), true));
  EXPECT_EQ(apart, left);

  TpolyXyValues obs{left};
  EXPECT_TRUE(m.Join(obs, TpolyXyValues{box(30, 30, 40, 40)}, true, true));
  EXPECT_EQ(obs.size(), 2u);
  TpolyXyValues two{left, box(30, 30, 40, 40)};
  EXPECT_TRUE(m.Join(two, TpolyXyValues{right}, true, false));
  ASSERT_EQ(two.size(), 2u);
  EXPECT_EQ(m.area(two[0]), 200);
}

TEST(LineManJoin, selfAdjacency) {
  TlineMan m;
  // A ring reaching its hole through a bridge run up and back down.
  Txyvalues spur{{0, 0}, {0, 10}, {10, 10}, {10, 0},       {6, 0},    {6, 4},
                 {6, 6}, {4, 6},  {4, 4},   {6, 4 + 1e-8}, {6, 1e-8}, {0, 0}};
  TiList links;
  EXPECT_TRUE(m.SelfAdjacent(spur, links));
  EXPECT_EQ(links, (TiList{4, 9}));
  EXPECT_EQ(spur[9], spur[5]); // matched points made exactly equal
  EXPECT_EQ(spur[10], spur[4]);
  TpolyXyValues pieces;
  Txyvalues copy = spur;
  EXPECT_TRUE(m.SelfJoin(copy, pieces));
  ASSERT_EQ(pieces.size(), 2u);
  EXPECT_EQ(m.area(pieces[0]), 100);
  EXPECT_EQ(m.area(pieces[1]), -4);

  TpolyXyValues multi;
  EXPECT_TRUE(m.SelfJoin(TpolyXyValues{spur, hole}, multi));
  EXPECT_EQ(multi.size(), 3u);
  EXPECT_FALSE(m.SelfJoin(TpolyXyValues{squareShape}, multi));
  EXPECT_TRUE(multi.empty());
}

TEST(LineManJoin, stitchLines) {
  TlineMan m;
  TpolyXyValues lines{{{0, 0}, {1, 0}}, {}, {{2, 0}, {1, 0}}, {{2, 0}, {2, 2}, {0, 0}}};
  m.StitchLines(lines);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].front(), lines[0].back());
  EXPECT_EQ(lines[0].size(), 5u);
  // Three lines meeting at one point: nothing joins there.
  TpolyXyValues star{{{0, 0}, {1, 0}}, {{0, 0}, {0, 1}}, {{0, 0}, {-1, 0}}};
  m.StitchLines(star);
  EXPECT_EQ(star.size(), 3u);
}

TEST(LineMan, sharedEngine) {
  TlineMan& a = getLineman();
  EXPECT_EQ(&a, &getLineman());
  EXPECT_NE(clipper, nullptr);
  ASSERT_NE(a.curve, nullptr);
  EXPECT_EQ(a.curve->endchange, -1);
  EXPECT_NE(a.polyIntersect, nullptr);
}

// The boundary of a ring is outside it, wherever the ring lies and whichever
// way it runs, and a hole's boundary is the polygon's boundary.
TEST(LineManContain, boundaryIsOutsideForOuterRingsAndHoles) {
  TlineMan m;
  const Txyvalues notch{{0, 0}, {0, 4}, {5, 5}, {0, 6}, {0, 10}, {10, 10}, {10, 0}, {0, 0}};
  const Txyvalues hole{{3, 3}, {7, 3}, {7, 7}, {3, 7}, {3, 3}};
  struct Case {
    const char* id;
    double x, y;
    bool inNotch;
  } cases[] = {
      {"contain-1 notch vertex pointing inwards", 5, 5, false},
      {"contain-2 notch vertex, a hair to its right", 5 + 1e-5, 5, true},
      {"contain-3 on the slanted notch edge", 2.5, 4.5, false},
      {"contain-4 corner", 10, 10, false},
      {"contain-5 inside next to the corner", 10 - 1e-5, 10 - 1e-5, true},
  };
  for (const double ox : {0.0, 650000.0})
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.id) + (ox ? " on the grid" : ""));
      Txyvalues ring = notch;
      for (xyrec& p : ring) p.x += ox, p.y += 2 * ox;
      EXPECT_EQ(m.inLoop(c.x + ox, c.y + 2 * ox, ring), c.inNotch);
      EXPECT_EQ(m.inLoop(c.x + ox, c.y + 2 * ox, reversedShape(ring)), c.inNotch);
      TringIndex index;
      ASSERT_TRUE(index.assign(ring, getTrig().equality));
      EXPECT_EQ(index.inside(c.x + ox, c.y + 2 * ox), c.inNotch);
    }
  const TpolyXyValues holed{squareShape, hole};
  struct Spot {
    const char* id;
    double x, y;
    bool inside;
  } spots[] = {
      {"poly-1 on the hole's edge", 5, 3, false},
      {"poly-2 on the hole's vertex", 7, 7, false},
      {"poly-3 just outside the hole", 5, 3 - 1e-5, true},
      {"poly-4 in the hole", 5, 5, false},
      {"poly-5 on the outer edge", 0, 5, false},
  };
  for (const Spot& s : spots) {
    SCOPED_TRACE(s.id);
    EXPECT_EQ(m.inPolygon(s.x, s.y, holed), s.inside);
  }
}

// The prepared ring answers as the plain ring test for every point: random
// spiky rings (edges spanning many bands), points on vertices, on edges, a
// hair off them and far outside, rings with a NaN vertex or too few points.
TEST(LineManContain, preparedRingAnswersAsThePlainTest) {
  TlineMan m;
  const double tol = getTrig().equality;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  std::mt19937_64 rng(7);
  std::uniform_real_distribution<double> u(0, 1);
  auto star = [&](int n, double ox) {
    Txyvalues r;
    for (int i = 0; i < n; i++) {
      const double t = 2 * 3.141592653589793 * i / n, rad = 500 + 500 * u(rng);
      r.push_back({ox + rad * std::cos(t), ox + rad * std::sin(t)});
    }
    r.push_back(r.front());
    return r;
  };
  struct Case {
    const char* id;
    Txyvalues ring;
  } cases[] = {
      {"prep-1 star of 12", star(12, 0)},
      {"prep-2 star of 3000 on the grid", star(3000, 650000)},
      {"prep-3 square", squareShape},
      {"prep-4 notch with vertical edges",
       {{0, 0}, {0, 4}, {5, 5}, {0, 6}, {0, 10}, {10, 10}, {10, 0}, {0, 0}}},
      {"prep-5 a NaN vertex", {{0, 0}, {0, 10}, {nan, 10}, {10, 0}, {0, 0}}},
      {"prep-6 one point", {{1, 1}}},
      {"prep-7 empty", {}},
      {"prep-8 all on one vertical", {{3, 0}, {3, 5}, {3, 9}, {3, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    TringIndex index;
    ASSERT_TRUE(index.assign(c.ring, tol));
    std::vector<xyrec> pts;
    double lo = 0, hi = 10;
    for (const xyrec& p : c.ring)
      if (std::isfinite(p.x)) lo = std::min({lo, p.x, p.y}), hi = std::max({hi, p.x, p.y});
    for (size_t i = 0; i + 1 < c.ring.size(); i++) {
      const xyrec A = c.ring[i], B = c.ring[i + 1];
      const double f = u(rng);
      pts.push_back(A);
      pts.push_back({A.x + f * (B.x - A.x), A.y + f * (B.y - A.y)});
      pts.push_back({A.x + tol / 2, A.y});
      pts.push_back({A.x + 2 * tol, A.y - 2 * tol});
      pts.push_back({A.x - tol, A.y}); // the edge of a band holding only this vertex's edges
    }
    for (int k = 0; k < 2000; k++)
      pts.push_back({lo + (hi - lo) * (1.4 * u(rng) - 0.2), lo + (hi - lo) * (1.4 * u(rng) - 0.2)});
    pts.push_back({nan, 5});
    pts.push_back({5, std::numeric_limits<double>::infinity()});
    int inside = 0;
    for (const xyrec& p : pts) {
      const int want = m.inLoop(p.x, p.y, c.ring);
      inside += want;
      ASSERT_EQ(index.inside(p.x, p.y), want) << p.x << " " << p.y;
    }
    if (c.ring.size() > 8 && std::isfinite(c.ring[2].x)) {
      EXPECT_GT(inside, 0);
    }
  }
  // A new assign forgets the old ring.
  TringIndex index;
  ASSERT_TRUE(index.assign(squareShape, tol));
  EXPECT_TRUE(index.inside(5, 5));
  ASSERT_TRUE(index.assign(box(20, 20, 30, 30), tol));
  EXPECT_FALSE(index.inside(5, 5));
  EXPECT_TRUE(index.inside(25, 25));
}

// A coast of many vertices round many lakes: each lake finds the coast as its
// parent, the lake with an island holds it as a hole, and the ring beyond the
// coast stands alone.
TEST(LineManContain, manyRingsInsideOneLargeRing) {
  TlineMan m;
  TpolyXyValues rings;
  Txyvalues coast;
  for (int i = 0; i < 400; i++) {
    const double t = 2 * 3.141592653589793 * i / 400;
    coast.push_back({650000 + 100 * std::cos(t), 250000 + 100 * std::sin(t)});
  }
  coast.push_back(coast.front());
  rings.push_back(coast);
  for (int k = 0; k < 24; k++) {
    const double t = 2 * 3.141592653589793 * k / 24;
    const double x = 650000 + 70 * std::cos(t), y = 250000 + 70 * std::sin(t);
    rings.push_back(box(x - 5, y - 5, x + 5, y + 5));
  }
  rings.push_back(box(650068, 249998, 650072, 250002)); // an island in the first lake
  rings.push_back(box(650200, 250000, 650210, 250010)); // beyond the coast
  TpolyXyValues xy = rings;
  TpolyPolyXYvalues polys;
  m.ParentPolys(xy, polys, false);
  ASSERT_EQ(polys.size(), 3u);
  std::vector<size_t> sizes;
  for (const TpolyXyValues& p : polys) sizes.push_back(p.size());
  std::sort(sizes.begin(), sizes.end());
  EXPECT_EQ(sizes, (std::vector<size_t>{1, 2, 25}));
}
