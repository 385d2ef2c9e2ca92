// Clipping to boxes, rings and polygons with holes; cutting polygons and lines.
#include <cmath>

#include <gtest/gtest.h>

#include "geometry/r_Geom.h"

using namespace korvane;

namespace {

constexpr int32_t kPoint = Tclipper::ob_point;
constexpr int32_t kLine = Tclipper::ob_line;
constexpr int32_t kClipPoly = Tclipper::ob_polyGon;

// Closed clockwise square (y up) from (x1, y1) to (x2, y2).
Txyvalues squareClip(double x1, double y1, double x2, double y2) {
  return {{x1, y1}, {x1, y2}, {x2, y2}, {x2, y1}, {x1, y1}};
}

Txyvalues reversedClip(Txyvalues r) {
  std::reverse(r.begin(), r.end());
  return r;
}

double totalArea(const TpolyPolyXYvalues& objs) {
  double a = 0;
  for (const TpolyXyValues& o : objs) a += getLineman().area(o);
  return a;
}

TEST(ClipFindCuts, VertexCrossingAndCollinearTable) {
  Tclipper c;
  // A crossing exactly at vertex 1 is found by both its segments: one position.
  const Txyvalues zig{{0, 0}, {1, 1}, {2, 0}};
  Tdlist u;
  ASSERT_TRUE(c.findCuts(zig, Txyvalues{{1, -5}, {1, 5}}, u));
  EXPECT_EQ(u, (Tdlist{1.0}));
  // A segment lying along the cutter is no cut.
  u = {42};
  EXPECT_FALSE(c.findCuts(Txyvalues{{0, 0}, {4, 0}}, Txyvalues{{1, 0}, {3, 0}}, u));
  EXPECT_EQ(u, (Tdlist{42})); // a single line's output is left as it was
  // Crossings of every part, ascending.
  TpolyDlist pu;
  const TpolyXyValues parts{{{0, 0}, {4, 0}, {4, 4}}, {{10, 10}, {11, 11}}, {{0, 2}, {4, 2}}};
  ASSERT_TRUE(c.findCuts(parts, Txyvalues{{3, -1}, {3, 5}, {3.5, 5}, {3.5, -1}}, pu));
  ASSERT_EQ(pu.size(), 3u);
  EXPECT_EQ(pu[0], (Tdlist{0.75, 0.875}));
  EXPECT_TRUE(pu[1].empty());
  EXPECT_EQ(pu[2], (Tdlist{0.75, 0.875}));
  EXPECT_FALSE(c.outside);
  // Apart boxes set outside.
  EXPECT_FALSE(c.findCuts(parts, Txyvalues{{50, 50}, {60, 60}}, pu));
  EXPECT_TRUE(c.outside);
  EXPECT_TRUE(pu.empty());
}

TEST(ClipToBox, CodesTable) {
  Tclipper c;
  struct Case {
    const char* what;
    TpolyXyValues obj;
    int32_t type, code;
    double area;
  };
  const Case cases[] = {
      {"touching box", {squareClip(10, 0, 20, 10)}, kClipPoly, 2, 0},
      {"apart", {squareClip(30, 30, 40, 40)}, kClipPoly, 2, 0},
      {"inside", {squareClip(2, 2, 4, 4)}, kClipPoly, 4, 0},
      {"box inside polygon", {squareClip(-5, -5, 15, 15)}, kClipPoly, 1, 100},
      {"overlap corner", {squareClip(5, 5, 15, 15)}, kClipPoly, 3, 25},
      {"anticlockwise object", {reversedClip(squareClip(5, 5, 15, 15))}, kClipPoly, 3, 25},
      {"hole crossing the box edge",
       {squareClip(-5, -5, 15, 15), reversedClip(squareClip(8, 2, 12, 4))},
       kClipPoly,
       3,
       100 - 4},
      {"box inside polygon, hole inside box",
       {squareClip(-5, -5, 15, 15), reversedClip(squareClip(2, 2, 4, 4))},
       kClipPoly,
       1,
       100 - 4},
      {"box inside a hole",
       {squareClip(-5, -5, 15, 15), reversedClip(squareClip(-1, -1, 11, 11))},
       kClipPoly,
       2,
       0},
      {"box inside polygon, hole apart",
       {squareClip(-50, -50, 50, 50), reversedClip(squareClip(20, 20, 30, 30))},
       kClipPoly,
       1,
       100},
      {"open ring over the corner", {{{5, 5}, {5, 15}, {15, 15}, {15, 5}}}, kClipPoly, 3, 25},
      {"point inside", {{{5, 5}}}, kPoint, 4, 0},
      {"point outside", {{{-1, 5}, {0, 0}}}, kPoint, 2, 0},
  };
  for (const Case& k : cases) {
    EXPECT_EQ(c.clipToBox(0, 0, 10, 10, k.obj, k.type), k.code) << k.what;
    if (k.code == 1 || k.code == 3) {
      EXPECT_NEAR(totalArea(c.results), k.area, 1e-9) << k.what;
    }
  }
}

// Shapes within the snap of the box's boundary or corners get the same answer
// from the box clip as from the same box given as a ring.
TEST(ClipToBox, NearTheBoundaryAsTheRingClip) {
  Tclipper c;
  const double e = 1e-10; // well inside the clipper's snap of 1e-9
  const struct Case {
    const char* id;
    TpolyXyValues obj;
  } cases[] = {
      {"near-1 edge just outside the left side", {squareClip(-e, 2, 4, 6)}},
      {"near-2 edge just inside the left side", {squareClip(e, 2, 4, 6)}},
      {"near-3 square just past the box",
       {{{-e, -e}, {-e, 10 + e}, {10 + e, 10 + e}, {10 + e, -e}, {-e, -e}}}},
      {"near-4 triangle grazing the top right corner",
       {{{5, 5}, {10 - 5 * e, 15}, {15, 10 - 5 * e}, {5, 5}}}},
      {"near-5 two spikes meeting on the top side",
       {{{2, 5}, {5, 15}, {5 + e, 15}, {8, 5}, {2, 5}}}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.id);
    const int32_t code = c.clipToLoop(squareClip(0, 0, 10, 10), k.obj, kClipPoly);
    const double area = totalArea(c.results);
    const TpolyPolyXYvalues want = c.results;
    EXPECT_EQ(c.clipToBox(0, 0, 10, 10, k.obj, kClipPoly), code);
    EXPECT_NEAR(totalArea(c.results), area, 1e-12);
    EXPECT_EQ(c.results.size(), want.size());
  }
}

TEST(ClipToBox, ConcavePolygonGivesSeparatePieces) {
  // A U shape whose two arms leave the box through its top edge.
  const Txyvalues u{{0, 0}, {0, 10}, {2, 10}, {2, 2}, {8, 2}, {8, 10}, {10, 10}, {10, 0}, {0, 0}};
  Tclipper c;
  ASSERT_EQ(c.clipToBox(-1, 5, 11, 20, {u}, kClipPoly), 3);
  ASSERT_EQ(c.results.size(), 2u);
  for (const TpolyXyValues& p : c.results) {
    ASSERT_EQ(p.size(), 1u);
    EXPECT_NEAR(getLineman().area(p[0]), 10, 1e-9); // clockwise, 2 by 5
  }
}

TEST(ClipToLoop, EveryPartOfALineIsClipped) {
  Tclipper c;
  const TpolyXyValues line{{{-5, 2}, {15, 2}}, {{-5, 8}, {5, 8}}, {{3, 3}, {4, 4}}};
  ASSERT_EQ(c.clipToLoop(squareClip(0, 0, 10, 10), line, kLine), 3);
  ASSERT_EQ(c.results.size(), 3u);
  EXPECT_EQ(c.results[0][0], (Txyvalues{{0, 2}, {10, 2}}));
  EXPECT_EQ(c.results[1][0], (Txyvalues{{0, 8}, {5, 8}}));
  EXPECT_EQ(c.results[2][0], (Txyvalues{{3, 3}, {4, 4}}));
}

TEST(ClipToLoop, RingInsideThePolygonOrInsideItsHole) {
  Tclipper c;
  const TpolyXyValues holed{squareClip(0, 0, 100, 100), reversedClip(squareClip(40, 40, 60, 60))};
  // Around the hole: the clip ring plus the hole.
  ASSERT_EQ(c.clipToLoop(squareClip(30, 30, 70, 70), holed, kClipPoly), 1);
  ASSERT_EQ(c.results.size(), 1u);
  ASSERT_EQ(c.results[0].size(), 2u);
  EXPECT_EQ(c.results[0][0], squareClip(30, 30, 70, 70));
  EXPECT_EQ(c.results[0][1], holed[1]);
  // Inside the hole: nothing of the polygon is there.
  EXPECT_EQ(c.clipToLoop(squareClip(45, 45, 55, 55), holed, kClipPoly), 2);
  EXPECT_TRUE(c.results.empty());
  // Crossing the hole's edge: the part outside the hole.
  ASSERT_EQ(c.clipToLoop(squareClip(50, 50, 70, 70), holed, kClipPoly), 3);
  EXPECT_NEAR(totalArea(c.results), 400 - 100, 1e-9);
}

TEST(ClipToPolygon, HolesOfBothSides) {
  Tclipper c;
  const TpolyXyValues clip{squareClip(0, 0, 10, 10), reversedClip(squareClip(4, 4, 6, 6))};
  struct Case {
    const char* what;
    TpolyXyValues obj;
    int32_t code;
    double area;
  };
  const Case cases[] = {
      {"covers clip", {squareClip(-1, -1, 11, 11)}, 1, 0},
      {"half", {squareClip(-1, -1, 5, 11)}, 3, 50 - 2},
      {"object with hole around clip hole",
       {squareClip(-1, -1, 11, 11), reversedClip(squareClip(3, 3, 7, 7))},
       3,
       100 - 16},
      {"inside the clip hole", {squareClip(4.5, 4.5, 5.5, 5.5)}, 2, 0},
      {"crossing the clip hole", {squareClip(5, 5, 8, 8)}, 3, 9 - 1},
  };
  for (const Case& k : cases) {
    EXPECT_EQ(c.clipToPolygon(clip, k.obj, kClipPoly), k.code) << k.what;
    if (k.code == 3) {
      EXPECT_NEAR(totalArea(c.results), k.area, 1e-9) << k.what;
    }
  }
  // A line is cut by every ring of the clip polygon.
  ASSERT_EQ(c.clipToPolygon(clip, {{{-1, 5}, {11, 5}}}, kLine), 3);
  ASSERT_EQ(c.results.size(), 2u);
  EXPECT_NEAR(getLineman().linelength(c.results[0][0]), 4, 1e-9);
  EXPECT_NEAR(c.results[1][0][0].x, 6, 1e-9);
  EXPECT_NEAR(getLineman().linelength(c.results[1][0]), 4, 1e-9);
}

TEST(ClipCut, PolygonByLine) {
  Tclipper c;
  const TpolyXyValues poly{squareClip(0, 0, 10, 10)};
  ASSERT_EQ(c.cutPolygon(poly, {{3, -1}, {3, 11}}), 3);
  ASSERT_EQ(c.results.size(), 2u);
  EXPECT_NEAR(getLineman().area(c.results[0]) + getLineman().area(c.results[1]), 100, 1e-9);
  EXPECT_NEAR(std::min(getLineman().area(c.results[0]), getLineman().area(c.results[1])), 30, 1e-9);

  // A closed cutter inside: the polygon with a hole and the island, the ring
  // in opposite orders.
  const Txyvalues ring = reversedClip(squareClip(2, 2, 4, 4)); // anticlockwise
  ASSERT_EQ(c.cutPolygon(poly, ring), 4);
  ASSERT_EQ(c.results.size(), 2u);
  EXPECT_EQ(c.results[0][1], ring);
  EXPECT_EQ(c.results[1][0], reversedClip(ring));
  EXPECT_NEAR(getLineman().area(c.results[0]), 96, 1e-9);
  EXPECT_NEAR(getLineman().area(c.results[1]), 4, 1e-9);

  // An open cutter inside.
  EXPECT_EQ(c.cutPolygon(poly, {{2, 2}, {4, 4}}), 5);
}

TEST(ClipCut, LineByLine) {
  Tclipper c;
  ASSERT_EQ(c.cutLine({{0, 0}, {10, 0}, {10, 10}}, {{5, 1}, {5, -2}, {11, -2}, {11, 5}, {9, 5}}),
            3);
  ASSERT_EQ(c.results.size(), 3u);
  EXPECT_EQ(c.results[0][0], (Txyvalues{{0, 0}, {5, 0}}));
  EXPECT_EQ(c.results[1][0], (Txyvalues{{5, 0}, {10, 0}, {10, 5}}));
  EXPECT_EQ(c.results[2][0], (Txyvalues{{10, 5}, {10, 10}}));
  // No crossing: 2, the last results stay.
  EXPECT_EQ(c.cutLine({{0, 0}, {1, 0}}, {{0, 5}, {1, 5}}), 2);
  EXPECT_EQ(c.results.size(), 3u);
}

} // namespace
