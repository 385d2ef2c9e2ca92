// Vertex and edge snapping and spike removal: small fixtures for each rule,
// and a coverage whose shared vertices were pulled apart, put back together
// (judged by GEOS: no overlap, no gap).
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>

#include "drawing/r_Data.h"
#include "geometry/r_trig.h"
#include "tests/topology/topo_helpers.h"
#include "topology/r_polyTidy.h"

using namespace korvane;
using kvtopo::addLine;
using kvtopo::addPoly;
using kvtopo::square;

namespace {

bool hasVertexSN(const Tgob* ob, double x, double y) {
  for (const Txyvalues& r : ob->xy)
    for (const xyrec& p : r)
      if (p.x == x && p.y == y) return true;
  return false;
}

bool ringsClosedSN(TgobArray& g) {
  for (int32_t i = 0; i < g.count(); i++) {
    Tgob* ob = g.getItem(i);
    if (ob->obType() != o_polyGon) continue;
    for (const Txyvalues& r : ob->xy)
      if (r.front().x != r.back().x || r.front().y != r.back().y) return false;
  }
  return true;
}

size_t vertexCountSN(const Tgob* ob) {
  size_t n = 0;
  for (const Txyvalues& r : ob->xy) n += r.size();
  return n;
}

// The 10 x 10 square with a needle pointing east from its east side, whose
// two edges meet at `deg` degrees at its tip; the tip's x.
Txyvalues spikeRingSN(double deg, double& tipX) {
  tipX = 10 + 0.5 / std::tan(deg * M_PI / 360);
  return kvtopo::clockwise(
      {{0, 0}, {0, 10}, {10, 10}, {10, 5}, {tipX, 4.5}, {10, 4}, {10, 0}, {0, 0}});
}

} // namespace

TEST(Snap, VerticesGoOntoTheNeighboursVerticesOnceAndRingsStayClosed) {
  TgobArray g;
  addPoly(g, {{{10, 0}, {0, 0}, {0, 10}, {10, 10}, {10, 0}}}); // first vertex on the shared side
  addPoly(g, {square(10.5, 0, 10)});
  const int32_t line = addLine(g, {{10.2, -0.3}, {5, -5}, {10.6, 0.2}}); // ends near both corners
  g.updateBounds();
  const Txyvalues lineBefore = g.getItem(line)->xy[0];
  TpolyTidy().snapVertices(g, 1);
  EXPECT_TRUE(hasVertexSN(g.getItem(0), 10.5, 0));
  EXPECT_TRUE(hasVertexSN(g.getItem(0), 10.5, 10));
  EXPECT_FALSE(hasVertexSN(g.getItem(0), 10, 0));
  EXPECT_TRUE(hasVertexSN(g.getItem(1), 10.5, 0)); // the higher index met a coincident vertex
  EXPECT_TRUE(ringsClosedSN(g));
  EXPECT_EQ(g.getItem(0)->x2, 10.5); // bounds follow
  EXPECT_EQ(g.getItem(line)->xy[0], lineBefore);

  // A vertex that coincides with a neighbour's stays, even when another
  // neighbour's vertex met earlier in the search lay within reach.
  TgobArray c;
  addPoly(c, {{{0, 0}, {0, 5}, {5, 5}, {0, 0}}});
  addPoly(c, {{{0.5, 0}, {3, -3}, {6, -1}, {0.5, 0}}});
  addPoly(c, {{{0, 0}, {-3, -3}, {-6, -1}, {0, 0}}});
  c.updateBounds();
  TpolyTidy().snapVertices(c, 1);
  EXPECT_EQ(c.getItem(0)->xy[0][0].x, 0);
  EXPECT_EQ(c.getItem(0)->xy[0].back().x, 0);

  // One object: nothing to snap to.
  TgobArray one;
  addPoly(one, {square(0, 0, 1)});
  const Txyvalues ring = one.getItem(0)->xy[0];
  TpolyTidy().snapVertices(one, 5);
  TpolyTidy().snapToLines(one, 5);
  TpolyTidy().snapLinesToVertices(one, 5);
  EXPECT_EQ(one.getItem(0)->xy[0], ring);
}

TEST(Snap, VerticesGoOntoNeighboursEdgesWhichGainTheVertex) {
  struct Case {
    const char* id;
    xyrec v;          // the vertex of the second polygon near the square's east side
    xyrec want;       // where it ends
    bool squareGains; // the square gains `want` as a new vertex
  } cases[] = {
      {"edge-middle", {10.3, 5}, {10, 5}, true},
      {"beyond-corner", {10.3, 10.2}, {10, 10}, false},
      {"on-edge", {10, 3}, {10, 3}, true},
      {"out-of-reach", {11.5, 5}, {11.5, 5}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    TgobArray g;
    // The polygon that moves comes first, so the square does not move onto it.
    addPoly(g, {kvtopo::clockwise({c.v, {20, 2}, {20, 12}, c.v})});
    addPoly(g, {square(0, 0, 10)});
    g.updateBounds();
    const size_t squareVertices = vertexCountSN(g.getItem(1));
    TpolyTidy().snapToLines(g, 1);
    EXPECT_EQ(g.getItem(0)->xy[0][0].x, c.want.x);
    EXPECT_EQ(g.getItem(0)->xy[0][0].y, c.want.y);
    EXPECT_TRUE(ringsClosedSN(g));
    EXPECT_EQ(vertexCountSN(g.getItem(1)), squareVertices + (c.squareGains ? 1 : 0));
    EXPECT_EQ(hasVertexSN(g.getItem(1), c.want.x, c.want.y),
              c.squareGains || (c.want.x == 10 && c.want.y == 10));
  }
}

TEST(Snap, EdgesGainAVertexOnlyAcrossAnEmptyGapToOneNeighbour) {
  // Two long strips 0.8 apart; a thin third polygon reaches into the gap.
  struct Case {
    const char* id;
    xyrec v;       // the third polygon's vertex in the gap
    int32_t gains; // the strip that gains it (-1 none)
  } cases[] = {
      {"gap", {5, 10.2}, 0},
      {"inside-overlap", {5, 9.8}, -1}, // the middle of the gap lies in the lower strip
      {"two-neighbours", {5, 10.4}, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    TgobArray g;
    addPoly(g, {kvtopo::rect(-100, 0, 100, 10)});
    addPoly(g, {kvtopo::rect(-100, 10.8, 100, 20)});
    addPoly(g, {kvtopo::clockwise({c.v, {30, 10.35}, {30, 10.45}, c.v})});
    g.updateBounds();
    TpolyTidy().snapLinesToVertices(g, 0.9);
    EXPECT_TRUE(hasVertexSN(g.getItem(2), c.v.x, c.v.y)); // no vertex moves
    EXPECT_EQ(hasVertexSN(g.getItem(0), c.v.x, c.v.y), c.gains == 0);
    EXPECT_FALSE(hasVertexSN(g.getItem(1), c.v.x, c.v.y));
    EXPECT_TRUE(ringsClosedSN(g));
  }
}

TEST(Snap, SpikesBelowSevenDegreesGoFromPolygonsOnly) {
  TgobArray g;
  double tip5 = 0, tip10 = 0;
  addPoly(g, {spikeRingSN(5, tip5)});
  addPoly(g, {spikeRingSN(10, tip10)});
  const int32_t line = addLine(g, {{0, 0}, {30, 1}, {0, 2}}); // a needle, but a line
  g.updateBounds();
  const size_t n0 = vertexCountSN(g.getItem(0)), n1 = vertexCountSN(g.getItem(1));
  const Txyvalues lineBefore = g.getItem(line)->xy[0];
  TpolyTidy().eliminateSpikes(g);
  EXPECT_LT(vertexCountSN(g.getItem(0)), n0);
  EXPECT_FALSE(hasVertexSN(g.getItem(0), tip5, 4.5));
  EXPECT_EQ(g.getItem(0)->x2, 10); // the bounds follow
  EXPECT_EQ(vertexCountSN(g.getItem(1)), n1);
  EXPECT_TRUE(hasVertexSN(g.getItem(1), tip10, 4.5));
  EXPECT_TRUE(ringsClosedSN(g));
  EXPECT_EQ(g.getItem(line)->xy[0], lineBefore);
}

TEST(Snap, APulledApartCoverageMeetsAgainWithoutOverlapOrGap) {
  kvtopo::Geos geos;
  TgobArray g;
  kvtopo::voronoiCoverage(geos, 60, 9, 1000, 1000, g);
  // Every copy of a shared vertex moved by up to 0.02 on its own.
  std::mt19937 rng(4);
  std::uniform_real_distribution<double> jitter(-0.02, 0.02);
  for (int32_t i = 0; i < g.count(); i++) {
    for (Txyvalues& r : g.getItem(i)->xy) {
      for (size_t k = 0; k + 1 < r.size(); k++) r[k] = {r[k].x + jitter(rng), r[k].y + jitter(rng)};
      r.back() = r.front();
    }
    g.getItem(i)->updateBounds();
  }
  g.updateBounds();
  auto overlapAndHoles = [&](double& overlap, int& holes) {
    double sum = 0;
    for (int32_t i = 0; i < g.count(); i++) sum += std::abs(kvtopo::polyArea(g.getItem(i)->xy));
    GEOSGeometry* c = geos.collection(g);
    GEOSGeometry* u = GEOSUnaryUnion_r(geos.h, c);
    overlap = sum - geos.area(u);
    holes = 0;
    for (int k = 0; k < GEOSGetNumGeometries_r(geos.h, u); k++)
      holes += GEOSGetNumInteriorRings_r(geos.h, GEOSGetGeometryN_r(geos.h, u, k));
    geos.free(u);
    geos.free(c);
  };
  double overlap = 0;
  int holes = 0;
  overlapAndHoles(overlap, holes);
  ASSERT_GT(holes + (overlap > 1e-6 ? 1 : 0), 0); // the fixture shows the fault
  TpolyTidy tidy;
  tidy.snapVertices(g, 0.1);
  tidy.snapToLines(g, 0.1);
  overlapAndHoles(overlap, holes);
  EXPECT_NEAR(overlap, 0, 1e-9 * 1e6);
  EXPECT_EQ(holes, 0);
  EXPECT_TRUE(ringsClosedSN(g));
}
