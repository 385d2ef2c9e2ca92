// TlineMan segment crossings and crossing searches; distances and points on lines.
#include <cmath>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "geometry/r_Geom.h"

using namespace korvane;

TEST(LineManCross, statusTable) {
  struct Case {
    const char* id;
    double c[8];
    bool assume;
    bool crosses;
    int32_t status;
  } cases[] = {
      {"share-256", {0, 0, 1, 0, 0, 0, 0, 1}, false, false, 256},
      {"share-512", {0, 0, 1, 0, 0, 1, 0, 0}, false, false, 512},
      {"share-1024", {0, 0, 1, 0, 1, 0, 1, 1}, false, false, 1024},
      {"share-2048", {0, 0, 1, 0, 1, 1, 1, 0}, false, false, 2048},
      {"same-2048", {0, 0, 1, 0, 0, 0, 1, 0}, false, false, 2048},
      {"x-192", {0, 0, 2, 2, 0, 2, 2, 0}, false, true, 192},
      {"near-end", {0, 0, 2, 2, 0, 2, 0.9999995, 1.0000005}, false, true, 64},
      {"tee", {0, -1, 0, 1, -1, 0, 0, 0}, false, true, 64},
      {"collinear-in", {0, 0, 4, 0, 1, 0, 2, 0}, false, true, 14},
      {"collinear-part", {0, 0, 4, 0, 3, 0, 6, 0}, false, true, 2 + 4 + 32},
      {"collinear-apart", {0, 0, 1, 0, 2, 0, 3, 0}, false, false, 0},
      {"collinear-apart-assumed", {0, 0, 1, 0, 2, 0, 3, 0}, true, false, 2},
      {"parallel-near", {0, 0, 10, 10, 0, 1, 10, 11}, false, false, 1},
      {"parallel-apart", {0, 0, 10, 0, 0, 2, 10, 2}, false, false, 0},
      {"tiny-first", {0, 0, 1e-7, 0, 0, 0.5e-7, 1, 0.5e-7}, false, false, 0},
      {"vertical-collinear", {0, 0, 0, 4, 0, 1, 0, 5}, false, true, 2 + 4 + 32},
      {"zero-second", {0, 0, 4, 0, 2, 0, 2, 0}, false, false, 2 + 4 + 8},
  };
  TlineMan m;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    m.assumeBounds = c.assume;
    int32_t status = -1;
    EXPECT_EQ(m.linesCross(c.c[0], c.c[1], c.c[2], c.c[3], c.c[4], c.c[5], c.c[6], c.c[7], status),
              c.crosses);
    EXPECT_EQ(status, c.status);
  }
  m.assumeBounds = false;
  m.linesCross(0, 0, 1, 0, 1, 1, 1, 0);
  EXPECT_EQ(m.crossstatus, 2048);
  EXPECT_EQ(m.xc(), 1);
  EXPECT_EQ(m.yc(), 0);
  EXPECT_TRUE(m.linesCross(xyrec{0, 0}, xyrec{2, 2}, xyrec{0, 2}, xyrec{2, 0}));
  EXPECT_EQ(m.xc(), 1);
  EXPECT_EQ(m.u1, 0.5);
}

TEST(LineManCross, searches) {
  TlineMan m;
  const Txyvalues zig{{0, 0}, {0, 2}, {2, 2}, {2, 0}, {4, 0}, {4, 2}};
  // Segment from (5,1) westward crosses the verticals at x=4, 2 and 0.
  EXPECT_TRUE(m.linescross(5, 1, -1, 1, zig));
  EXPECT_EQ(m.xc(), 0); // the first segment of the line that crosses
  EXPECT_TRUE(m.linescross(5, 1, -1, 1, zig, 0, 5, false));
  EXPECT_EQ(m.xc(), 4);                               // the crossing nearest the segment's start
  EXPECT_FALSE(m.linescross(5, 1, -1, 1, zig, 1, 2)); // only the horizontal at y=2
  Tdlist u;
  EXPECT_TRUE(m.linesCross(5, 1, -1, 1, zig, u));
  ASSERT_EQ(u.size(), 3u);
  EXPECT_NEAR(u[0], 1.0 / 6, 1e-12);
  EXPECT_NEAR(u[2], 5.0 / 6, 1e-12);
  // Through a vertex shared by two consecutive segments: recorded once.
  const Txyvalues vee{{0, 2}, {1, 0}, {2, 2}};
  EXPECT_TRUE(m.linesCross(1, -1, 1, 3, vee, u));
  EXPECT_EQ(u, Tdlist{0.25});
  EXPECT_TRUE(m.linesCross(5, 1, -1, 1, TpolyXyValues{zig, vee}, u));
  EXPECT_EQ(u.size(), 5u);

  const Txyvalues a{{0, 0}, {4, 4}}, b{{0, 4}, {4, 0}, {4, 4}};
  EXPECT_TRUE(m.linescross(a, b));
  EXPECT_FALSE(m.linescross(a, Txyvalues{{10, 10}, {11, 11}}));
  EXPECT_FALSE(m.linescross(a, Txyvalues{{1, 1}}));
  Tdlist ca, cb;
  EXPECT_TRUE(m.linescross(a, b, ca, cb));
  EXPECT_EQ(ca, (Tdlist{0.5}));
  EXPECT_EQ(cb, (Tdlist{0.5}));
  // Collinear overlap: the ends of the shared stretch on both lines.
  EXPECT_TRUE(m.linescross(Txyvalues{{0, 0}, {4, 0}}, Txyvalues{{1, 0}, {2, 0}}, ca, cb));
  EXPECT_EQ(ca, (Tdlist{0.25, 0.5}));
  EXPECT_EQ(cb, (Tdlist{0, 1}));

  double x = 0, y = 0;
  m.getCut(zig, 2.25, x, y);
  EXPECT_EQ(x, 2);
  EXPECT_EQ(y, 1.5);
  m.getCut(zig, 99, x, y);
  EXPECT_EQ(x, 4);
  EXPECT_EQ(y, 2);
  m.getCut(Txyvalues{}, 1, x, y);
  EXPECT_EQ(x, 0);
}

TEST(LineManDistance, pointToLine) {
  TlineMan m;
  double u = -1, xc, yc;
  EXPECT_EQ(m.DistanceTo(3, 4, 0, 0, 1, 0, u, xc, yc), std::hypot(2, 4));
  EXPECT_EQ(u, 1);
  bool right = false;
  EXPECT_EQ(m.DistanceToInfiniteLine(0.5, -2, 0, 0, 1, 0, u, xc, yc, right), 2);
  EXPECT_TRUE(right);
  EXPECT_EQ(m.DistanceToInfiniteLine(5, 5, 1, 1, 1, 1, u, xc, yc), 0); // zero length
  double zc;
  EXPECT_DOUBLE_EQ(m.DistanceToInfiniteLine(0, 3, 4, 0, 0, 0, 0, 0, 8, u, xc, yc, zc), 3);
  EXPECT_EQ(u, 0.5);

  // A point equally near two segments: the earlier one wins.
  const Txyvalues roof{{0, 0}, {1, 1}, {2, 0}};
  double d = lineman_far;
  EXPECT_TRUE(m.DistanceLessThan(1, 0, roof, u, xc, yc, d));
  EXPECT_NEAR(d, std::sqrt(0.5), 1e-15);
  EXPECT_EQ(u, 0.5);
  EXPECT_EQ(m.DistanceTo(1, 1, roof), 0);
  EXPECT_EQ(m.DistanceTo(1, 1, Txyvalues{{1, 1}}), lineman_far);
  EXPECT_TRUE(m.DistanceLessThan(1, 1.5, Txyvalues{{1, 1}}, 0.6));
  EXPECT_FALSE(m.DistanceLessThan(1, 1.5, Txyvalues{{1, 1}}, 0.5));

  // Multi-part: the threshold search takes the first part within the limit,
  // DistanceTo the nearest part.
  const TpolyXyValues parts{{{0, 5}, {10, 5}}, {{0, 1}, {10, 1}}};
  int32_t loop = -1;
  d = 10;
  EXPECT_TRUE(m.DistanceLessThan(3, 0, parts, loop, u, xc, yc, d));
  EXPECT_EQ(loop, 0);
  EXPECT_EQ(m.DistanceTo(3, 0, parts, loop, u, xc, yc), 1);
  EXPECT_EQ(loop, 1);
  EXPECT_EQ(xc, 3);
  EXPECT_TRUE(m.DistanceLessThan(3, 0, parts, 1.5));
  EXPECT_FALSE(m.DistanceLessThan(3, 0, parts, 1.0));

  // Two lines crossing between vertices: the vertex-to-line distance.
  double ua, xa, ya, ub, xb, yb;
  const Txyvalues a{{0, 0}, {4, 4}}, b{{0, 4}, {4, 0}};
  EXPECT_NEAR(m.DistanceTo(a, b, ua, xa, ya, ub, xb, yb), std::sqrt(8.0), 1e-12);
  EXPECT_EQ(m.DistanceTo(a, Txyvalues{{5, 5}, {6, 6}}, ua, xa, ya, ub, xb, yb), std::sqrt(2.0));
  EXPECT_EQ(ua, 1);
  EXPECT_EQ(ub, 0);
  int32_t la, lb;
  const TpolyXyValues A{{{0, 0}, {1, 0}}}, B{{{0, 9}, {1, 9}}, {{0, 2}, {1, 2}}};
  EXPECT_EQ(m.DistanceTo(A, B, la, ua, xa, ya, lb, ub, xb, yb), 2); // the nearest pair
  EXPECT_EQ(lb, 1);
}

TEST(LineManDistance, pointOnLine) {
  TlineMan m;
  double u = 0;
  EXPECT_FALSE(m.PointOnLine(1.05, 0, 0, 0, 1, 0, 0.1, u)); // beyond the end
  m.snaptocorners = true;
  EXPECT_TRUE(m.PointOnLine(1.05, 0, 0, 0, 1, 0, 0.1, u));
  EXPECT_EQ(u, 1);
  EXPECT_FALSE(m.PointOnLine(0, 0, 1, 1, 1, 1, 5, u)); // zero length never passes
  m.snaptocorners = false;
  EXPECT_TRUE(m.PointOnInfiniteLine(5, 0.01, 0, 0, 1, 0, 0.1, u));
  EXPECT_EQ(u, 5);

  const Txyvalues ring{{0, 0}, {0, 10}, {10, 10}, {10, 0}, {0, 0}};
  int32_t vertex = -1;
  EXPECT_TRUE(m.PointOnLine(3, 10.05, 0.1, ring, vertex, u));
  EXPECT_EQ(vertex, 1);
  EXPECT_NEAR(u, 0.3, 1e-12);
  EXPECT_EQ(m.yc(), 10);
  EXPECT_NEAR(m.vc(), 0.05, 1e-12);
  EXPECT_FALSE(m.PointOnLine(5, 5, 0.1, ring, vertex, u));
  EXPECT_EQ(m.vc(), 0.1);

  struct Case {
    const char* id;
    double x, y, snap;
    int32_t vertex;
    double u;
  } snapped[] = {
      {"near-vertex", 0.05, 10.02, 0.1, 1, 0},
      {"start-of-segment", 0.05, 3, 5, 0, 0}, // 0.3 of the way, within snap of its start
      {"closing-vertex", 0.02, 0.03, 0.1, 0, 0},
      {"end-of-ring", 1, 0.02, 1.5, 0, 0}, // last segment's end is the first vertex
  };
  m.snaptocorners = true;
  for (const Case& c : snapped) {
    SCOPED_TRACE(c.id);
    EXPECT_TRUE(m.PointOnLine(c.x, c.y, c.snap, ring, vertex, u));
    EXPECT_EQ(vertex, c.vertex);
    EXPECT_EQ(u, c.u);
  }
  m.snaptocorners = false;

  Txyzvalues vud;
  int32_t closest = -1;
  const Txyvalues cross{{0, 0}, {2, 0}, {2, 2}, {1, -2}};
  EXPECT_TRUE(m.PointOnLine(1.5, 0.02, 0.1, cross, vud, closest));
  ASSERT_EQ(vud.size(), 2u);
  EXPECT_EQ(vud[0].x, 0);
  EXPECT_EQ(vud[1].x, 2);
  EXPECT_EQ(closest, 1);
  EXPECT_NEAR(m.vc(), 0.02 / std::sqrt(17.0), 1e-12);

  double snap = 1;
  EXPECT_TRUE(m.PointOnVertex(1, 0.5, snap, Txyvalues{{1, 0}, {1, 1}, {0, 0}}, vertex));
  EXPECT_EQ(vertex, 1); // equally near: the later vertex
  EXPECT_EQ(snap, 0.5);

  TpolyXyValues ob{{{0, 0}, {10, 0}}};
  EXPECT_TRUE(m.insertVertex(4, 0.01, 0.1, ob));
  EXPECT_EQ(ob[0], (Txyvalues{{0, 0}, {4, 0.01}, {10, 0}}));
  EXPECT_FALSE(m.insertVertex(4, 0.01, 0.1, ob)); // at an existing vertex
  EXPECT_EQ(ob[0].size(), 3u);
}

// Crossings of sub-centimetre segments at national-grid coordinates are those
// of the same segments at the origin: the parallel test does not depend on
// the segments' size or place.
TEST(LineManCross, smallSegmentsOnTheGridCrossAsAtTheOrigin) {
  struct Case {
    const char* id;
    double x1, y1, x2, y2, x3, y3, x4, y4; // metres, from the local origin
    bool cross;
  } cases[] = {
      {"small-1 0.7 mm diagonals", 0, 0, 0.0005, 0.0005, 0, 0.0005, 0.0005, 0, true},
      {"small-2 3 mm cross", 0, 0.0015, 0.003, 0.0015, 0.0015, 0, 0.0015, 0.003, true},
      {"small-3 T at 1 mm", 0, 0, 0.001, 0, 0.0005, 0, 0.0005, 0.001, true},
      {"small-4 parallel 1 mm apart", 0, 0, 0.005, 0, 0, 0.001, 0.005, 0.001, false},
      {"small-5 apart along a diagonal", 0, 0, 0.001, 0.001, 0.002, 0.0015, 0.003, 0.0005, false},
  };
  TlineMan m;
  for (const Case& c : cases) {
    for (const auto& [ox, oy] : {std::pair{0.0, 0.0}, std::pair{650000.123, 1200000.456}}) {
      SCOPED_TRACE(std::string(c.id) + (ox != 0 ? " on the grid" : ""));
      int32_t status = 0;
      const bool got = m.linesCross(c.x1 + ox, c.y1 + oy, c.x2 + ox, c.y2 + oy, c.x3 + ox,
                                    c.y3 + oy, c.x4 + ox, c.y4 + oy, status);
      EXPECT_EQ(got, c.cross) << "status " << status;
      TlinesIntersect li;
      li.snap = 1e-6;
      li.set(c.x1 + ox, c.y1 + oy, c.x2 + ox, c.y2 + oy, c.x3 + ox, c.y3 + oy, c.x4 + ox,
             c.y4 + oy);
      EXPECT_EQ(li.intersects(), c.cross);
    }
  }
}
