// Object hit tests: point, circle, box, polygon and line probes against point,
// line and polygon objects, with the details left in the engine's hit record.
#include <gtest/gtest.h>

#include "geometry/r_Geom.h"

using namespace korvane;

namespace {

constexpr int32_t o_point = 1, o_line = 2, o_polyGon = 6, o_vectorheader = 101;

// A 10 by 10 square (clockwise) with a 4 by 4 hole (anticlockwise) at 3..7.
TpolyXyValues holed() {
  return {{{0, 0}, {0, 10}, {10, 10}, {10, 0}, {0, 0}}, {{3, 3}, {7, 3}, {7, 7}, {3, 7}, {3, 3}}};
}

TEST(ObjectHit, PointProbeOnLines) {
  TlineMan& lm = getLineman();
  const TpolyXyValues line{{{0, 0}, {10, 0}, {10, 10}}};
  struct Case {
    double x, y;
    bool hit;
    int32_t type, vertex;
  };
  const Case cases[] = {
      {5, 0.5, true, hittest_line, 0},
      {0.2, 0.2, true, hittest_line + hittest_vertex + hittest_start, 0},   // 14
      {10.2, 9.9, true, hittest_line + hittest_vertex + hittest_finish, 2}, // 22
      {9.8, 0.3, true, hittest_line + hittest_vertex, 1},
      {5, 3, false, 0, 0},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(lm.PointHit(line, o_line, 0, 0, 10, 10, c.x, c.y, 1), c.hit) << c.x << "," << c.y;
    if (!c.hit) continue;
    const Thitrec& h = lm.hit();
    EXPECT_EQ(h.hittype, c.type) << c.x << "," << c.y;
    EXPECT_EQ(h.vertex, c.vertex) << c.x << "," << c.y;
    EXPECT_EQ(h.obType, o_line);
    EXPECT_EQ(h.xy, line);
    EXPECT_EQ(h.loop, 0);
  }
  ASSERT_TRUE(lm.PointHit(line, o_line, 0, 0, 10, 10, 5, 0.5, 1));
  EXPECT_DOUBLE_EQ(lm.hit().u, 0.5);
  EXPECT_DOUBLE_EQ(lm.hit().x, 5);
  // A short line probed near both ends reports the nearer.
  const TpolyXyValues tiny{{{0, 0}, {1, 0}}};
  ASSERT_TRUE(lm.PointHit(tiny, o_line, 0, 0, 1, 0, 0.7, 0, 2));
  EXPECT_EQ(lm.hit().hittype, hittest_line + hittest_vertex + hittest_finish);
}

TEST(ObjectHit, PointProbeOnPointsAndPolygons) {
  TlineMan& lm = getLineman();
  const TpolyXyValues pt{{{5, 5}}};
  EXPECT_FALSE(lm.PointHit(pt, o_point, 5, 5, 5, 5, 8, 5, 3)); // exactly snap away
  ASSERT_TRUE(lm.PointHit(pt, o_point, 5, 5, 5, 5, 7, 6, 3));
  EXPECT_EQ(lm.hit().hittype, 36);
  EXPECT_EQ(lm.hit().x, 5);

  const TpolyXyValues poly = holed();
  for (int32_t type : {o_polyGon, o_vectorheader}) {
    ASSERT_TRUE(lm.PointHit(poly, type, 0, 0, 10, 10, 1.5, 8.5, 0.5));
    EXPECT_EQ(lm.hit().hittype, hittest_inside);
    EXPECT_EQ(lm.hit().x, 1.5);
    EXPECT_EQ(lm.hit().obType, type);
  }
  EXPECT_FALSE(lm.PointHit(poly, o_polyGon, 0, 0, 10, 10, 5, 5, 0.5)); // in the hole
  ASSERT_TRUE(lm.PointHit(poly, o_polyGon, 0, 0, 10, 10, 5, 3.2, 0.5));
  EXPECT_EQ(lm.hit().loop, 1);
  EXPECT_EQ(lm.hit().hittype, hittest_line);
  EXPECT_FALSE(lm.PointHit(TpolyXyValues{}, o_polyGon, 0, 0, 10, 10, 5, 3.2, 0.5));
  EXPECT_FALSE(lm.PointHit(poly, 99, 0, 0, 10, 10, 1.5, 8.5, 0.5));
  // Zero bounds make the point test miss; the circle test then skips its bounds test.
  EXPECT_FALSE(lm.PointHit(poly, o_polyGon, 0, 0, 0, 0, 9, 9, 0.5));
  EXPECT_TRUE(lm.CircleHit(poly, o_polyGon, 0, 0, 0, 0, 9, 9, 0.5));
  EXPECT_TRUE(lm.CircleHit(pt, o_point, 0, 0, 0, 0, 5, 7.9, 3));
  EXPECT_FALSE(lm.CircleHit(pt, o_point, 5, 5, 5, 5, 5, 9, 3.5)); // bounds not grown
}

TEST(ObjectHit, BoxProbe) {
  TlineMan& lm = getLineman();
  const TpolyXyValues poly = holed();
  ASSERT_TRUE(lm.BoxHit(poly, o_polyGon, 0, 0, 10, 10, 1, 1, 2, 2));
  EXPECT_EQ(lm.hit().hittype, hittest_inside);
  EXPECT_EQ(lm.hit().x, 1.5);
  EXPECT_EQ(lm.hit().y, 1.5);
  EXPECT_FALSE(lm.BoxHit(poly, o_polyGon, 0, 0, 10, 10, 4, 4, 6, 6)); // in the hole
  ASSERT_TRUE(lm.BoxHit(poly, o_polyGon, 0, 0, 10, 10, 6, 4, 8, 6));
  EXPECT_EQ(lm.hit().loop, 1);
  // A line through the box with every vertex outside: a hit of type 0.
  const TpolyXyValues line{{{-5, 5}, {15, 5}}};
  ASSERT_TRUE(lm.BoxHit(line, o_line, 0, 0, 0, 0, 4, 4, 6, 6));
  EXPECT_EQ(lm.hit().hittype, 0);
  EXPECT_EQ(lm.hit().obType, o_line);
  EXPECT_FALSE(lm.BoxHit(line, o_line, 0, 0, 0, 0, 4, 6, 6, 8));
  EXPECT_TRUE(lm.BoxHit(TpolyXyValues{{{5, 5}}}, o_point, 5, 5, 5, 5, 5, 5, 6, 6));
  EXPECT_EQ(lm.hit().hittype, 36);
}

TEST(ObjectHit, PolygonProbe) {
  TlineMan& lm = getLineman();
  const TpolyXyValues probe{{{1, 1}, {1, 2}, {2, 2}, {2, 1}, {1, 1}}};
  ASSERT_TRUE(lm.PolyHit(holed(), o_polyGon, 0, 0, 0, 0, probe));
  EXPECT_EQ(lm.hit().hittype, hittest_inside);
  EXPECT_EQ(lm.hit().x, 1.5);
  EXPECT_TRUE(lm.PolyHit(TpolyXyValues{{{1.5, 1.5}}}, o_point, 0, 0, 0, 0, probe));
  EXPECT_FALSE(lm.PolyHit(TpolyXyValues{{{3, 3}}}, o_point, 0, 0, 0, 0, probe));
  // A line crossing the probe without a vertex in it.
  ASSERT_TRUE(lm.PolyHit(TpolyXyValues{{{0, 1.5}, {3, 1.5}}}, o_line, 0, 0, 0, 0, probe));
  EXPECT_EQ(lm.hit().hittype, 0);
  EXPECT_FALSE(lm.PolyHit(TpolyXyValues{{{0, 5}, {3, 5}}}, o_line, 0, 0, 0, 0, probe));
  EXPECT_FALSE(lm.PolyHit(holed(), o_polyGon, 20, 20, 30, 30, probe)); // bounds apart
}

TEST(ObjectHit, LineProbe) {
  TlineMan& lm = getLineman();
  const TpolyXyValues poly = holed();
  // Starts on a vertex and runs inside without crossing: found by the midpoint.
  EXPECT_TRUE(lm.LineHit(poly, o_polyGon, 0, 0, 10, 10, Txyvalues{{0, 0}, {2, 1}}, 0));
  EXPECT_TRUE(lm.LineHit(poly, o_polyGon, 0, 0, 10, 10, Txyvalues{{-1, 5}, {1, 5}}, 0));
  EXPECT_FALSE(lm.LineHit(poly, o_polyGon, 0, 0, 10, 10, Txyvalues{{-1, 5}, {-0.5, 5}}, 0));
  EXPECT_TRUE(lm.LineHit(poly, o_polyGon, 0, 0, 0, 0, Txyvalues{{-1, 5}, {-0.5, 5}}, 1));
  EXPECT_FALSE(lm.LineHit(poly, o_polyGon, 0, 0, 10, 10, Txyvalues{{-1, 5}, {-0.5, 5}},
                          1)); // bounds not grown
  EXPECT_FALSE(lm.LineHit(poly, o_vectorheader, 0, 0, 10, 10, Txyvalues{{-1, 5}, {1, 5}}, 0));
  EXPECT_FALSE(lm.LineHit(poly, o_polyGon, 0, 0, 10, 10, Txyvalues{{4, 5}, {6, 5}}, 0));

  const TpolyXyValues line{{{0, 0}, {10, 0}}};
  EXPECT_TRUE(lm.LineHit(line, o_line, 0, 0, 0, 0, Txyvalues{{5, -1}, {5, 1}}, 0));
  EXPECT_FALSE(lm.LineHit(line, o_line, 0, 0, 0, 0, Txyvalues{{5, 1}, {5, 2}}, 0));
  EXPECT_TRUE(lm.LineHit(line, o_line, 0, 0, 0, 0, Txyvalues{{5, 1}, {5, 2}}, 1.5));
  EXPECT_EQ(lm.hit().obType, o_line);
  EXPECT_TRUE(lm.LineHit(TpolyXyValues{{{5, 0.5}}}, o_point, 0, 0, 0, 0, line[0], 1));
  EXPECT_FALSE(lm.LineHit(TpolyXyValues{{{5, 1.5}}}, o_point, 0, 0, 0, 0, line[0], 1));
}

} // namespace
