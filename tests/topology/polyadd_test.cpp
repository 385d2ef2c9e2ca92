// Polygon editing: strokes added over, erased from, merged with and grown
// into random Voronoi coverages, judged by GEOS; clipping to a mask; and the
// small cases of each operation.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "geometry/r_Geom.h"
#include "tests/topology/topo_helpers.h"
#include "topology/r_PolyClip.h"

using namespace korvane;
using kvtopo::addLine;
using kvtopo::addPoly;
using kvtopo::clockwise;
using kvtopo::square;
using kvtopo::unionArea;

namespace {

// A clockwise ring of n points on the ellipse round (cx, cy), closed.
Txyvalues ellipse(double cx, double cy, double rx, double ry, int n = 60) {
  Txyvalues r;
  for (int k = 0; k < n; k++) {
    const double a = -2 * M_PI * k / n;
    r.push_back({cx + rx * std::cos(a), cy + ry * std::sin(a)});
  }
  return clockwise(r);
}

// The sum of GEOS's pairwise intersection areas of the drawing's polygons.
double overlapArea(kvtopo::Geos& geos, TgobArray& g) {
  std::vector<GEOSGeometry*> p;
  for (Tgob* ob : g.a)
    if (ob && ob->fobtype == o_polyGon) p.push_back(geos.polygon(ob->xy));
  double sum = 0;
  for (size_t i = 0; i < p.size(); i++) {
    const GEOSPreparedGeometry* pp = GEOSPrepare_r(geos.h, p[i]);
    for (size_t j = i + 1; j < p.size(); j++)
      if (GEOSPreparedIntersects_r(geos.h, pp, p[j])) sum += geos.areaOf('i', p[i], p[j]);
    GEOSPreparedGeom_destroy_r(geos.h, pp);
  }
  for (GEOSGeometry* x : p) GEOSGeom_destroy_r(geos.h, x);
  return sum;
}

bool allValid(kvtopo::Geos& geos, TgobArray& g) {
  bool ok = true;
  for (Tgob* ob : g.a)
    if (ob && ob->fobtype == o_polyGon) {
      GEOSGeometry* x = geos.polygon(ob->xy);
      ok = ok && geos.valid(x);
      GEOSGeom_destroy_r(geos.h, x);
    }
  return ok;
}

TEST(TpolyAdd, overwriteOnRandomCoverages) {
  kvtopo::Geos geos;
  const double W = 1000, H = 1000;
  // The mask: the left 600 units of the coverage.
  TgobArray mask;
  addPoly(mask, {clockwise({{0, 0}, {0, H}, {600, H}, {600, 0}})});
  GEOSGeometry* gmask = geos.polygon(mask.a[0]->xy);
  for (uint32_t seed : {1u, 2u, 3u}) {
    for (bool withMask : {false, true}) {
      SCOPED_TRACE(std::to_string(seed) + (withMask ? " masked" : " unmasked"));
      TgobArray g;
      kvtopo::voronoiCoverage(geos, 60, seed, W, H, g);
      std::mt19937 rng(seed);
      std::uniform_real_distribution<double> c(200, 800), r(60, 180);
      const TpolyXyValues stroke = {ellipse(c(rng), c(rng), r(rng), r(rng))};
      // GEOS: the old coverage's union with the stroke (inside the mask).
      GEOSGeometry* old = geos.collection(g);
      GEOSGeometry* gs = geos.polygon(stroke);
      GEOSGeometry* added =
          withMask ? GEOSIntersection_r(geos.h, gs, gmask) : GEOSGeom_clone_r(geos.h, gs);
      GEOSGeometry* oldU = GEOSUnaryUnion_r(geos.h, old);
      const double want = geos.areaOf('u', oldU, added);
      TpolyAdd pa;
      pa.AddOverwrite(withMask ? &mask : nullptr, g, stroke);
      EXPECT_EQ(pa.newPolys.empty(), !(geos.area(added) > 0));
      EXPECT_LT(overlapArea(geos, g), 1e-9 * W * H);
      EXPECT_NEAR(kvtopo::totalArea(g), want, 1e-6 * want);
      EXPECT_NEAR(unionArea(geos, g), want, 1e-6 * want);
      EXPECT_TRUE(allValid(geos, g));
      for (GEOSGeometry* x : {old, gs, added, oldU}) GEOSGeom_destroy_r(geos.h, x);
    }
  }
  GEOSGeom_destroy_r(geos.h, gmask);
}

TEST(TpolyAdd, eraseOnRandomCoverages) {
  kvtopo::Geos geos;
  for (uint32_t seed : {4u, 5u}) {
    SCOPED_TRACE(seed);
    TgobArray g;
    kvtopo::voronoiCoverage(geos, 60, seed, 1000, 1000, g);
    const TpolyXyValues stroke = {ellipse(480, 520, 150, 90)};
    GEOSGeometry* old = geos.collection(g);
    GEOSGeometry* gs = geos.polygon(stroke);
    const double want = geos.areaOf('d', old, gs);
    TpolyAdd pa;
    EXPECT_TRUE(pa.Erase(g, stroke));
    EXPECT_NEAR(kvtopo::totalArea(g), want, 1e-6 * want);
    GEOSGeometry* now = geos.collection(g);
    EXPECT_LT(geos.areaOf('i', now, gs), 1e-9 * 1e6);
    EXPECT_TRUE(allValid(geos, g));
    for (GEOSGeometry* x : {old, gs, now}) GEOSGeom_destroy_r(geos.h, x);
  }
}

TEST(TpolyAdd, strokeOutsideTheMaskChangesNothing) {
  // Fixed fault: the whole stroke used to be erased from the polygons even
  // where it lay outside the mask, and only the part inside was added back.
  TgobArray mask;
  addPoly(mask, {square(0, 0, 10)});
  TgobArray g;
  addPoly(g, {square(20, 0, 10)});
  addPoly(g, {clockwise({{5, 0}, {5, 10}, {15, 10}, {15, 0}})}); // half inside the mask
  const double before = kvtopo::totalArea(g);
  TpolyAdd pa;
  {
    SCOPED_TRACE("pa-1.1 wholly outside");
    pa.AddOverwrite(&mask, g, TpolyXyValues{square(22, 2, 4)});
    EXPECT_TRUE(pa.newPolys.empty());
    EXPECT_EQ(g.getcount(), 2);
    EXPECT_NEAR(kvtopo::totalArea(g), before, 1e-9);
  }
  {
    SCOPED_TRACE("pa-1.2 straddling the mask edge: only the inside is overwritten");
    pa.AddOverwrite(&mask, g, TpolyXyValues{square(8, 2, 4)}); // x 8..12, inside up to 10
    ASSERT_EQ(pa.newPolys.size(), 1u);
    EXPECT_NEAR(getLineman().area(g.a[size_t(pa.newPolys[0])]->xy[0]), 8, 1e-6);
    // The 2 x 4 inside the mask changed hands; the rest of the stroke stays covered.
    EXPECT_NEAR(kvtopo::totalArea(g), before, 1e-6);
  }
}

TEST(TpolyAdd, smallCases) {
  TpolyAdd pa;
  {
    SCOPED_TRACE("pa-2.1 erase inside a polygon makes a hole");
    TgobArray g;
    addPoly(g, {square(0, 0, 10)});
    g.a[0]->seedx = 1;
    EXPECT_TRUE(pa.Erase(g, TpolyXyValues{square(2, 2, 2)}));
    ASSERT_EQ(g.a[0]->xy.size(), 2u);
    EXPECT_LT(getLineman().area(g.a[0]->xy[1]), 0);
    EXPECT_EQ(g.a[0]->seedx, seed_unset);
  }
  {
    SCOPED_TRACE("pa-2.2 erase covering a polygon deletes it; halving keeps attributes");
    TgobArray g;
    addPoly(g, {square(0, 0, 10)});
    addPoly(g, {square(20, 0, 10)});
    g.a[1]->fcaption = "field";
    EXPECT_TRUE(pa.Erase(g, TpolyXyValues{square(-1, -1, 12)}));
    ASSERT_EQ(g.getcount(), 1);
    EXPECT_TRUE(pa.Erase(g, TpolyXyValues{clockwise({{24, -1}, {24, 11}, {26, 11}, {26, -1}})}));
    ASSERT_EQ(g.getcount(), 2);
    EXPECT_EQ(g.a[1]->fcaption, "field");
    EXPECT_NEAR(kvtopo::totalArea(g), 80, 1e-6);
    EXPECT_FALSE(pa.Erase(g, TpolyXyValues{square(100, 100, 1)}));
  }
  {
    SCOPED_TRACE("pa-2.3 local overwrite");
    TgobArray g;
    addPoly(g, {square(0, 0, 10)});
    g.a[0]->fcaption = "L";
    pa.AddOverwrite(nullptr, g, 0, TpolyXyValues{square(-1, -1, 12)});
    EXPECT_EQ(g.getcount(), 1);
    pa.AddOverwrite(nullptr, g, 0, TpolyXyValues{square(2, 2, 2)});
    ASSERT_EQ(g.getcount(), 2);
    EXPECT_EQ(g.a[0]->xy.size(), 2u);
    EXPECT_EQ(g.a[1]->fcaption, "L");
    EXPECT_NEAR(kvtopo::totalArea(g), 100, 1e-6);
    pa.AddOverwrite(nullptr, g, 0,
                    TpolyXyValues{clockwise({{5, -1}, {5, 11}, {11, 11}, {11, -1}})});
    EXPECT_NEAR(kvtopo::totalArea(g), 100, 1e-6);
    EXPECT_EQ(g.getcount(), 3);
  }
  {
    SCOPED_TRACE("pa-2.4 uncovered only, split by a line");
    TgobArray g;
    addPoly(g, {square(0, 0, 10)});
    addLine(g, {{15, -5}, {15, 15}});
    pa.AddOverwrite(nullptr, g, -1, TpolyXyValues{square(5, 0, 15)});
    ASSERT_EQ(pa.newPolys.size(), 2u);
    EXPECT_NEAR(kvtopo::totalArea(g), 100 + 225 - 50, 1e-6);
  }
  {
    SCOPED_TRACE("pa-2.5 modify without new islands");
    TgobArray g;
    addPoly(g, {square(0, 0, 10)});
    addPoly(g, {square(10, 0, 10)});
    // A U-shaped stroke right of P: with P it encloses the 2 x 2 gap at x 11..13.
    const Txyvalues u = clockwise(
        {{10, 3}, {10, 5}, {13, 5}, {13, 3}, {11, 3}, {11, 1}, {15, 1}, {15, 7}, {9, 7}, {9, 3}});
    pa.AddModify(nullptr, g, 0, TpolyXyValues{u}, false);
    EXPECT_EQ(g.a[0]->xy.size(), 1u);
    EXPECT_NEAR(kvtopo::totalArea(g), 200, 1e-6);
  }
  {
    SCOPED_TRACE("pa-2.6 merge");
    TgobArray g;
    addPoly(g, {square(0, 0, 10)});
    addPoly(g, {square(10, 0, 10)});
    pa.AddMerge(g, square(5, 2, 10));
    ASSERT_EQ(g.getcount(), 1);
    EXPECT_NEAR(kvtopo::totalArea(g), 220, 1e-6);
    pa.AddMerge(g, square(2, 2, 2));
    EXPECT_EQ(g.getcount(), 1);
  }
}

TEST(TpolyAdd, clipToOutline) {
  TgobArray mask;
  addPoly(mask, {square(0, 0, 100), clockwise(square(40, 40, 20), false)});
  TpolyAdd pa;
  const struct {
    const char* id;
    Txyvalues area;
    int32_t code;
    double area_;
  } cases[] = {
      {"clip-1 inside", square(10, 10, 10), 1, 100},
      {"clip-2 outside", square(200, 0, 10), 0, 0},
      {"clip-3 across the edge", square(90, 10, 20), 3, 200},
      {"clip-4 over the hole", square(35, 45, 30), 3, 900 - 300},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    TpolyPolyXYvalues pieces;
    EXPECT_EQ(pa.clipToOutline(mask, c.area, pieces), c.code);
    double a = 0;
    for (const TpolyXyValues& p : pieces)
      for (const Txyvalues& r : p) a += getLineman().area(r);
    EXPECT_NEAR(a, c.area_, 1e-6);
  }
}

TEST(TpolyAdd, clipLineToOutlineMatchesGeos) {
  kvtopo::Geos geos;
  const TpolyXyValues mask = {clockwise({{0, 0}, {0, 50}, {30, 80}, {100, 60}, {90, 0}}),
                              clockwise(square(40, 20, 15), false)};
  GEOSGeometry* gm = geos.polygon(mask);
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> u(-20, 120);
  TpolyAdd pa;
  for (int k = 0; k < 30; k++) {
    SCOPED_TRACE(k);
    Txyvalues line;
    for (int v = 0; v < 5; v++) line.push_back({u(rng), u(rng)});
    TpolyXyValues lines;
    pa.clipLineToOutline(mask, line, lines);
    double got = 0;
    for (const Txyvalues& l : lines) got += getLineman().linelength(l);
    GEOSGeometry* gl = geos.line(line);
    GEOSGeometry* x = GEOSIntersection_r(geos.h, gl, gm);
    EXPECT_NEAR(got, geos.length(x), 1e-6 * std::max(1.0, got));
    GEOSGeom_destroy_r(geos.h, x);
    GEOSGeom_destroy_r(geos.h, gl);
  }
  // A line that never crosses an edge: the midpoint of its first segment decides.
  TpolyXyValues lines;
  pa.clipLineToOutline(mask, {{10, 10}, {20, 10}}, lines);
  EXPECT_EQ(lines.size(), 1u);
  pa.clipLineToOutline(mask, {{45, 25}, {50, 25}}, lines);
  EXPECT_TRUE(lines.empty());
  GEOSGeom_destroy_r(geos.h, gm);
}

} // namespace

namespace {

TEST(TpolyAdd, degenerateAreasLeaveTheDrawingWhole) {
  const struct {
    const char* id;
    TpolyXyValues area;
  } cases[] = {
      {"pdeg-1 an empty ring", {{}}},
      {"pdeg-2 one point", {{{5, 5}}}},
      {"pdeg-3 a ring without area", {{{0, 0}, {5, 5}, {10, 10}, {0, 0}}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    TgobArray g;
    addPoly(g, {square(0, 0, 10)});
    addPoly(g, {square(10, 0, 10)});
    TpolyAdd pa;
    pa.Erase(g, c.area);
    pa.AddModify(nullptr, g, 0, c.area, false);
    pa.AddMerge(g, c.area);
    pa.AddOverwrite(nullptr, g, 0, c.area);
    pa.AddOverwrite(nullptr, g, -1, c.area);
    pa.Cutter(g, c.area.empty() ? Txyvalues{} : c.area[0]);
    pa.BufferCutter(g, c.area, buffer_merge);
    // The two squares are still there, whole and without empty rings.
    double a = 0;
    for (Tgob* ob : g.a)
      if (ob->fobtype == o_polyGon)
        for (const Txyvalues& r : ob->xy) {
          EXPECT_GE(r.size(), 4u);
          a += getLineman().area(r);
        }
    EXPECT_NEAR(a, 200, 1e-6);
  }
}

} // namespace
