// Line network: runs near a box, lengthening at both ends, and splitting at
// crossings so that no two lines cross except at their ends (GEOS judges).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "geometry/r_Geom.h"
#include "tests/topology/topo_helpers.h"
#include "topology/r_PolyClip.h"

using namespace korvane;

namespace {

bool endsAt(const Txyvalues& l, double x, double y) {
  auto at = [&](const xyrec& p) { return std::fabs(p.x - x) < 1e-6 && std::fabs(p.y - y) < 1e-6; };
  return at(l.front()) || at(l.back());
}

TEST(TlineNet, splitsAtCrossings) {
  const struct {
    const char* id;
    TpolyXyValues lines;
    size_t count;            // lines afterwards
    std::vector<xyrec> ends; // points every line touching them ends at
  } cases[] = {
      {"ln-1.1 X", {{{0, 0}, {10, 10}}, {{0, 10}, {10, 0}}}, 4, {{5, 5}}},
      {"ln-1.2 T", {{{0, 0}, {10, 0}}, {{5, 0}, {5, 10}}}, 3, {{5, 0}}},
      {"ln-1.3 end to end", {{{0, 0}, {10, 0}}, {{10, 0}, {20, 5}}}, 2, {}},
      {"ln-1.4 one across three",
       {{{0, 5}, {40, 5}}, {{10, 0}, {10, 10}}, {{20, 0}, {20, 10}}, {{30, 0}, {30, 10}}},
       10,
       {{10, 5}, {20, 5}, {30, 5}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    TlineNet ln;
    ln.xy = c.lines;
    ln.findIntersections();
    EXPECT_EQ(ln.xy.size(), c.count);
    EXPECT_TRUE(ln.intersect.empty());
    for (const xyrec& p : c.ends)
      for (const Txyvalues& l : ln.xy)
        if (getLineman().PointOnLine(p.x, p.y, 1e-6, l)) {
          EXPECT_TRUE(endsAt(l, p.x, p.y));
        }
  }
}

TEST(TlineNet, randomLinesMeetOnlyAtEnds) {
  kvtopo::Geos geos;
  std::mt19937 rng(51);
  std::uniform_real_distribution<double> u(0, 1000);
  TlineNet ln;
  // Lines of three points running left to right (x ascending) cannot cross
  // themselves: every crossing is between two lines.
  for (int i = 0; i < 25; i++) {
    double xs[3] = {u(rng), u(rng), u(rng)};
    std::sort(xs, xs + 3);
    ln.xy.push_back({{xs[0], u(rng)}, {xs[1], u(rng)}, {xs[2], u(rng)}});
  }
  double before = 0;
  for (const Txyvalues& l : ln.xy) before += getLineman().linelength(l);
  ln.findIntersections();
  ASSERT_GT(ln.xy.size(), 25u);
  double after = 0;
  for (const Txyvalues& l : ln.xy) after += getLineman().linelength(l);
  EXPECT_NEAR(after, before, 1e-6 * before);
  std::vector<GEOSGeometry*> g;
  for (const Txyvalues& l : ln.xy) g.push_back(geos.line(l));
  int bad = 0;
  for (size_t i = 0; i < g.size(); i++)
    for (size_t j = i + 1; j < g.size(); j++) {
      GEOSGeometry* x = GEOSIntersection_r(geos.h, g[i], g[j]);
      // Whatever two lines share must be ends of both: a point within 1e-6
      // of an end of each.
      const int n = GEOSGetNumGeometries_r(geos.h, x);
      for (int k = 0; k < n && !GEOSisEmpty_r(geos.h, x); k++) {
        const GEOSGeometry* p = GEOSGetGeometryN_r(geos.h, x, k);
        double px = 0, py = 0;
        if (GEOSGeomTypeId_r(geos.h, p) != GEOS_POINT) {
          bad++;
          continue;
        }
        GEOSGeomGetX_r(geos.h, p, &px);
        GEOSGeomGetY_r(geos.h, p, &py);
        if (!endsAt(ln.xy[i], px, py) || !endsAt(ln.xy[j], px, py)) bad++;
      }
      GEOSGeom_destroy_r(geos.h, x);
    }
  EXPECT_EQ(bad, 0);
  for (GEOSGeometry* x : g) GEOSGeom_destroy_r(geos.h, x);
}

TEST(TlineNet, extendLines) {
  const struct {
    const char* id;
    Txyvalues in;
    double v;
    Txyvalues out;
  } cases[] = {
      {"ln-2.1 two points", {{0, 0}, {6, 8}}, 2, {{-1.2, -1.6}, {7.2, 9.6}}},
      {"ln-2.2 shortened", {{0, 0}, {10, 0}, {10, 10}}, -1, {{1, 0}, {10, 0}, {10, 9}}},
      {"ln-2.3 zero-length end segment",
       {{0, 0}, {10, 0}, {10, 0}},
       1,
       {{-1, 0}, {10, 0}, {11, 0}}},
      {"ln-2.4 one point", {{3, 3}}, 1, {{3, 3}}},
      {"ln-2.5 all points equal", {{3, 3}, {3, 3}}, 1, {{3, 3}, {3, 3}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    TlineNet ln;
    ln.xy = {c.in};
    ln.extendLines(c.v);
    ASSERT_EQ(ln.xy[0].size(), c.out.size());
    for (size_t k = 0; k < c.out.size(); k++) {
      EXPECT_TRUE(std::isfinite(ln.xy[0][k].x) && std::isfinite(ln.xy[0][k].y));
      EXPECT_NEAR(ln.xy[0][k].x, c.out[k].x, 1e-9);
      EXPECT_NEAR(ln.xy[0][k].y, c.out[k].y, 1e-9);
    }
  }
}

TEST(TlineNet, relevantRunsNearABox) {
  // A line along y = 5 passing through the box (40, 0)-(60, 10) in the middle
  // of its segments, and one that leaves the box and comes back.
  const TpolyXyValues lines = {
      {{0, 5}, {20, 5}, {45, 5}, {55, 5}, {80, 5}, {100, 5}},
      {{50, 2}, {50, 50}, {52, 50}, {52, 2}},
      {{0, 100}, {100, 100}},
  };
  TlineNet ln;
  ln.loadRelevantLines(lines, 40, 0, 60, 10);
  ASSERT_EQ(ln.xy.size(), 3u);
  EXPECT_EQ(ln.xy[0], (Txyvalues{{20, 5}, {45, 5}, {55, 5}, {80, 5}}));
  EXPECT_EQ(ln.xy[1], (Txyvalues{{50, 2}, {50, 50}}));
  EXPECT_EQ(ln.xy[2], (Txyvalues{{52, 50}, {52, 2}}));
  // load takes every part of lines and polygons.
  TgobArray g;
  kvtopo::addPoly(g, {kvtopo::square(0, 0, 10)});
  kvtopo::addLine(g, {{0, 0}, {1, 1}});
  g.addPoint(3, 3);
  ln.load(g);
  EXPECT_EQ(ln.xy.size(), 2u);
}

} // namespace
