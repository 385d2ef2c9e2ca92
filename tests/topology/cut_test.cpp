// Cutting polygons with lines, buffers and polygons (the covered area kept,
// judged by GEOS), joining, snapping to a neighbour and growing into free space.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "geometry/r_Geom.h"
#include "tests/topology/topo_helpers.h"
#include "topology/r_PolyClip.h"

using namespace korvane;
using kvtopo::addLine;
using kvtopo::addPoly;
using kvtopo::clockwise;
using kvtopo::polyArea;
using kvtopo::rect;
using kvtopo::square;
using kvtopo::unionArea;

namespace {

int polygons(TgobArray& g) {
  int n = 0;
  for (Tgob* ob : g.a) n += ob && ob->fobtype == o_polyGon;
  return n;
}

// GEOS's round-ended buffer of a line, as our rings.
TpolyXyValues bufferOf(kvtopo::Geos& geos, const Txyvalues& line, double w) {
  GEOSGeometry* l = geos.line(line);
  GEOSGeometry* b = GEOSBuffer_r(geos.h, l, w, 8);
  TpolyXyValues r = geos.rings(b);
  r[0] = clockwise(r[0]);
  for (size_t k = 1; k < r.size(); k++) r[k] = clockwise(r[k], false);
  GEOSGeom_destroy_r(geos.h, b);
  GEOSGeom_destroy_r(geos.h, l);
  return r;
}

TEST(TpolyAddCut, cutterKeepsTheArea) {
  kvtopo::Geos geos;
  TgobArray g;
  kvtopo::voronoiCoverage(geos, 30, 31, 1000, 1000, g);
  const double whole = kvtopo::totalArea(g);
  const int before = polygons(g);
  TpolyAdd pa;
  pa.Cutter(g, {{-10, 333}, {480, 520}, {1010, 610}});
  EXPECT_GT(polygons(g), before + 3);
  EXPECT_NEAR(kvtopo::totalArea(g), whole, 1e-6 * whole);
  EXPECT_NEAR(unionArea(geos, g), whole, 1e-6 * whole);
}

TEST(TpolyAddCut, cutterSmallCases) {
  TpolyAdd pa;
  {
    SCOPED_TRACE("cut-1 an open line halves a polygon; the new half has its attributes");
    TgobArray g;
    addPoly(g, {square(0, 0, 10)});
    g.a[0]->fcaption = "field";
    pa.Cutter(g, {{5, -5}, {5, 15}});
    ASSERT_EQ(g.getcount(), 2);
    EXPECT_EQ(g.a[1]->fcaption, "field");
    EXPECT_NEAR(polyArea(g.a[0]->xy), 50, 1e-6);
  }
  for (bool retain : {false, true}) {
    SCOPED_TRACE(retain ? "cut-2.2 ring inside, island retained" : "cut-2.1 ring inside: a hole");
    TgobArray g;
    addPoly(g, {square(0, 0, 10)});
    pa.retainCutterIsland = retain;
    pa.Cutter(g, square(3, 3, 4));
    ASSERT_EQ(g.getcount(), retain ? 2 : 1);
    EXPECT_EQ(g.a[0]->xy.size(), 2u);
    EXPECT_NEAR(kvtopo::totalArea(g), retain ? 100 : 84, 1e-6);
  }
  pa.retainCutterIsland = false;
  {
    SCOPED_TRACE("cut-3 a line object is broken; its pieces are new lines");
    TgobArray g;
    addLine(g, {{0, 0}, {10, 0}});
    g.a[0]->fcaption = "road";
    addLine(g, {{0, 50}, {10, 50}});
    pa.Cutter(g, {{5, -5}, {5, 5}});
    ASSERT_EQ(g.getcount(), 3);
    EXPECT_NEAR(getLineman().linelength(g.a[0]->xy[0]), 5, 1e-9);
    EXPECT_EQ(g.a[1]->xy[0].size(), 2u); // the other line untouched
    EXPECT_EQ(g.a[2]->fcaption, "");
  }
}

TEST(TpolyAddCut, bufferCutterModes) {
  kvtopo::Geos geos;
  const Txyvalues path = {{100, 150}, {500, 520}, {900, 480}};
  for (int32_t mode : {buffer_preserve, buffer_delete, buffer_merge}) {
    SCOPED_TRACE(mode);
    TgobArray g;
    kvtopo::voronoiCoverage(geos, 40, 41, 1000, 1000, g);
    const double whole = kvtopo::totalArea(g);
    const TpolyXyValues rings = bufferOf(geos, path, 40);
    GEOSGeometry* old = geos.collection(g);
    GEOSGeometry* gb = geos.polygon(rings);
    const double outside = geos.areaOf('d', old, gb);
    TpolyAdd pa;
    pa.BufferCutter(g, rings, mode);
    const double want = mode == buffer_delete ? outside : whole;
    EXPECT_NEAR(kvtopo::totalArea(g), want, 1e-6 * whole);
    EXPECT_NEAR(unionArea(geos, g), want, 1e-6 * whole);
    if (mode == buffer_merge) {
      // The inside comes back as one polygon with default attributes.
      const Tgob& last = *g.a.back();
      EXPECT_NEAR(polyArea(last.xy), whole - outside, 1e-6 * whole);
      EXPECT_EQ(last.fcaption, "");
    }
    GEOSGeom_destroy_r(geos.h, old);
    GEOSGeom_destroy_r(geos.h, gb);
  }
}

TEST(TpolyAddCut, bufferDeleteAndMergeOfWholePolygons) {
  TpolyAdd pa;
  for (int32_t mode : {buffer_delete, buffer_merge}) {
    SCOPED_TRACE(mode);
    TgobArray g;
    addPoly(g, {square(0, 0, 10)});
    addPoly(g, {square(10, 0, 10)});
    pa.BufferCutter(g, {square(-5, -5, 30)}, mode);
    ASSERT_EQ(g.getcount(), mode == buffer_delete ? 0 : 1);
    if (mode == buffer_merge) {
      EXPECT_NEAR(polyArea(g.a[0]->xy), 200, 1e-6);
    }
  }
}

// A buffer round a polygon it leaves out: the merged outline of the eight
// squares round it keeps the hole the middle square fills, so nothing overlaps.
TEST(TpolyAddCut, bufferMergeKeepsTheHoleOfAPolygonLeftOutside) {
  kvtopo::Geos geos;
  TgobArray g;
  for (int y = 0; y < 3; y++)
    for (int x = 0; x < 3; x++) addPoly(g, {square(10.0 * x, 10.0 * y, 10)});
  Txyvalues hole = square(10, 10, 10);
  std::reverse(hole.begin(), hole.end());
  TpolyAdd pa;
  pa.BufferCutter(g, {square(-5, -5, 40), hole}, buffer_merge);
  ASSERT_EQ(g.getcount(), 2);
  EXPECT_NEAR(kvtopo::totalArea(g), 900, 1e-6);
  EXPECT_NEAR(unionArea(geos, g), 900, 1e-6);
  const Tgob& merged = *g.a.back();
  ASSERT_EQ(merged.xy.size(), 2u);
  EXPECT_NEAR(std::fabs(polyArea(merged.xy)), 800, 1e-6);
  EXPECT_TRUE(geos.kvgeos::Geos::valid(merged.xy));
}

TEST(TpolyAddCut, cutWithPolyKeepsTheArea) {
  kvtopo::Geos geos;
  TgobArray g;
  kvtopo::voronoiCoverage(geos, 30, 51, 1000, 1000, g);
  for (Tgob* ob : g.a) ob->fcaption = "cell";
  const int32_t c = addPoly(g, {square(300, 300, 250)});
  g.a[size_t(c)]->fcaption = "cutter";
  addLine(g, {{200, 400}, {700, 420}});
  const double want = unionArea(geos, g);
  TpolyAdd pa;
  pa.CutWithPoly(g, c);
  EXPECT_NEAR(kvtopo::totalArea(g), want, 1e-6 * want);
  EXPECT_NEAR(unionArea(geos, g), want, 1e-6 * want);
  int lines = 0;
  for (Tgob* ob : g.a) lines += ob->fobtype == o_line;
  EXPECT_EQ(lines, 3); // the line split at the cutter's two sides
  // The faces take the attributes of the lowest-indexed polygon under them.
  for (Tgob* ob : g.a)
    if (ob->fobtype == o_polyGon) {
      EXPECT_EQ(ob->fcaption, "cell");
    }
}

TEST(TpolyAddCut, join) {
  TpolyAdd pa;
  const struct {
    const char* id;
    Txyvalues b;
    bool joined;
    double area;
  } cases[] = {
      {"join-1 sharing an edge", square(10, 0, 10), true, 200},
      {"join-2 overlapping", square(5, 5, 10), true, 175},
      {"join-3 apart", square(30, 0, 10), false, 100},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    TgobArray g;
    addPoly(g, {square(0, 0, 10)});
    addPoly(g, {c.b});
    EXPECT_EQ(pa.Join(g, 0, 1), c.joined);
    EXPECT_EQ(g.getcount(), c.joined ? 1 : 2);
    EXPECT_NEAR(polyArea(g.a[0]->xy), c.area, 1e-6);
  }
  {
    SCOPED_TRACE("join-4 a point in a hole opens it");
    TgobArray g;
    addPoly(g, {square(0, 0, 10), clockwise(square(2, 2, 2), false),
                clockwise(square(6, 6, 2), false)});
    EXPECT_FALSE(pa.Join(g, 0, -1, 5, 5));
    EXPECT_TRUE(pa.Join(g, 0, -1, 3, 3));
    EXPECT_EQ(g.a[0]->xy.size(), 2u);
    EXPECT_NEAR(polyArea(g.a[0]->xy), 96, 1e-6);
  }
}

TEST(TpolyAddCut, snapAtoB) {
  TpolyAdd pa;
  const struct {
    const char* id;
    Txyvalues a;
    double preSnap;
    double area; // A's area afterwards
  } cases[] = {
      {"snap-1 overlap given up", rect(8, 0, 20, 10), 0, 100},
      // A touches B above and below a notch x 10..11, y 2..8: the gap fills.
      {"snap-2 gap closed",
       clockwise({{10, 0}, {10, 2}, {11, 2}, {11, 8}, {10, 8}, {10, 10}, {20, 10}, {20, 0}}), 0,
       100},
      // Two corners move onto B's; the far side stays: (10 + 9.6) / 2 x 10.
      {"snap-3 pre-snapped onto B's corners", rect(10.3, 0.2, 20, 9.8), 0.5, 98},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    TgobArray g;
    addPoly(g, {c.a});
    addPoly(g, {square(0, 0, 10)});
    Tgob& A = *g.a[0];
    Tgob& B = *g.a[1];
    EXPECT_TRUE(pa.SnapAtoB(A, B, 15, 5, c.preSnap));
    EXPECT_NEAR(polyArea(A.xy), c.area, 1e-6);
    // A now runs along B's right side.
    EXPECT_TRUE(getLineman().PointOnLine(10, 5, 1e-6, A.xy));
  }
  TgobArray g;
  addPoly(g, {rect(8, 0, 20, 10)});
  addPoly(g, {square(0, 0, 10)});
  EXPECT_TRUE(pa.SnapAtoB(g, 0, 1));
  EXPECT_NEAR(polyArea(g.a[0]->xy), 100, 1e-6);
  EXPECT_FALSE(pa.SnapAtoB(g, 0, -1));
}

TEST(TpolyAddCut, snapAGrowsIntoFreeSpace) {
  // P sits in a frame of lines with free space round it; a neighbour
  // polygon fills the frame's right part.
  TgobArray g;
  addLine(g, {{0, 0}, {0, 30}, {30, 30}, {30, 0}, {0, 0}});
  addPoly(g, {rect(5, 5, 15, 25)});
  addPoly(g, {rect(20, 0, 30, 30)});
  TpolyAdd pa;
  ASSERT_TRUE(pa.SnapA(g, 1, 10, 10, 10));
  // P takes the frame's free space up to the neighbour: 20 x 30.
  EXPECT_NEAR(polyArea(g.a[1]->xy), 600, 1e-6);
  EXPECT_FALSE(pa.SnapA(g, 1, 10, 100, 100)); // a seed in nothing
}

} // namespace

namespace {

TEST(TpolyAddCut, fittingToLines) {
  TpolyAdd pa;
  {
    SCOPED_TRACE("fit-1 a stroke over a road keeps the side of the seed");
    TgobArray g;
    addLine(g, {{-10, 5}, {30, 5}});
    TpolyXyValues area = {square(0, 0, 10)};
    pa.clipToLines(area, &g, -1, 5, 8);
    EXPECT_NEAR(polyArea(area), 50, 1e-6);
    EXPECT_TRUE(getLineman().inPolygon(5, 8, area));
  }
  {
    SCOPED_TRACE("fit-2 several pieces outside an object: the largest");
    TgobArray g;
    addPoly(g, {rect(3, -5, 4, 15)}); // a strip cutting the area 3 : 6
    TpolyXyValues area = {square(0, 0, 10)};
    pa.clipToLines(area, &g, -1, 100, 100);
    EXPECT_NEAR(polyArea(area), 60, 1e-6);
  }
  {
    SCOPED_TRACE("fit-3 clipToB");
    TpolyXyValues a = {square(0, 0, 10)};
    EXPECT_TRUE(pa.clipToB(a, {rect(5, -1, 11, 11)}));
    EXPECT_NEAR(polyArea(a), 50, 1e-6);
    EXPECT_FALSE(pa.clipToB(a, {square(-5, -5, 30)}));
    EXPECT_TRUE(a.empty());
  }
  {
    SCOPED_TRACE("fit-4 cut by a background drawing");
    TgobArray g, bg;
    addPoly(g, {square(0, 0, 10)});
    g.a[0]->fcaption = "plot";
    addPoly(bg, {rect(4, -5, 6, 15)});
    EXPECT_TRUE(pa.CutPolyWithBackground(&g, 0, bg));
    ASSERT_EQ(g.getcount(), 2);
    EXPECT_EQ(g.a[1]->fcaption, "plot");
    EXPECT_NEAR(kvtopo::totalArea(g), 80, 1e-6);
    EXPECT_FALSE(pa.CutPolyWithBackground(nullptr, 0, bg));
  }
}

TEST(TpolyAddCut, modifyClippedAndOutsideOutline) {
  TpolyAdd pa;
  TgobArray g;
  addPoly(g, {square(0, 0, 10)});
  addPoly(g, {square(10, 0, 10)});
  // Grow the first by a stroke that reaches into the second: only the free
  // part above is taken.
  pa.AddModifyClipped(g, 0, {rect(5, 5, 15, 15)});
  EXPECT_NEAR(polyArea(g.a[0]->xy), 100 + 50, 1e-6);
  EXPECT_NEAR(polyArea(g.a[1]->xy), 100, 1e-6);
  TgobArray mask;
  addPoly(mask, {square(0, 0, 10)});
  TpolyPolyXYvalues pieces;
  EXPECT_TRUE(pa.OutsideOutline(mask, {rect(5, 2, 15, 8)}, pieces));
  ASSERT_EQ(pieces.size(), 1u);
  EXPECT_NEAR(polyArea(pieces[0]), 30, 1e-6);
  EXPECT_FALSE(pa.OutsideOutline(mask, {square(2, 2, 2)}, pieces));
}

} // namespace
