// Label points judged by GEOS: on seeded shapes whose mid-height often falls
// on a vertex or a horizontal edge (histograms, L shapes, holes), near the
// origin and at national-grid coordinates, every label point lies strictly
// inside its polygon by GEOS's contains.
#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "geometry/r_Geom.h"
#include "tests/geometry/geos_judge.h"

using namespace korvane;

namespace {

Txyvalues boxSG(double x1, double y1, double x2, double y2) {
  return {{x1, y1}, {x1, y2}, {x2, y2}, {x2, y1}, {x1, y1}};
}

// Columns of whole-number heights standing on y = 0 (upside down when flip),
// with a square hole in the tallest column when it is wide enough.
TpolyXyValues histogramSG(std::mt19937& rng, bool flip) {
  std::uniform_int_distribution<int> h(1, 6), w(1, 3);
  const int n = 2 + int(rng() % 5);
  Txyvalues ring{{0, 0}};
  double x = 0;
  double tallest = 0, tx = 0, tw = 0;
  for (int i = 0; i < n; ++i) {
    const double hi = h(rng), wi = w(rng);
    ring.push_back({x, hi});
    ring.push_back({x + wi, hi});
    if (hi > tallest) {
      tallest = hi;
      tx = x;
      tw = wi;
    }
    x += wi;
  }
  ring.push_back({x, 0});
  ring.push_back({0, 0});
  TpolyXyValues poly{ring};
  if (tw >= 2 && tallest >= 4 && rng() % 2) {
    Txyvalues hole = boxSG(tx + 0.5, 1, tx + tw - 0.5, tallest / 2);
    std::reverse(hole.begin(), hole.end());
    poly.push_back(hole);
  }
  if (flip)
    for (Txyvalues& r : poly)
      for (xyrec& p : r) p.y = -p.y;
  return poly;
}

} // namespace

TEST(SeedPointGeos, LabelPointsLieStrictlyInside) {
  kvgeos::Geos geos;
  TlineMan m;
  std::mt19937 rng(20270101);
  std::vector<std::pair<std::string, TpolyXyValues>> shapes;
  for (int i = 0; i < 300; ++i)
    shapes.push_back({"histogram-" + std::to_string(i), histogramSG(rng, i % 2 == 1)});
  std::uniform_real_distribution<double> u(1, 9);
  for (int i = 0; i < 100; ++i) {
    // An L whose inner corner lies at mid-height, and a square whose hole's
    // top or bottom edge does.
    const double a = u(rng), b = 2 * u(rng);
    shapes.push_back({"l-" + std::to_string(i),
                      {{{0, 0}, {0, b}, {20, b}, {20, b / 2}, {a, b / 2}, {a, 0}, {0, 0}}}});
    Txyvalues hole = i % 2 ? boxSG(a / 2, 1, a, 10) : boxSG(a / 2, 10, a, 19);
    std::reverse(hole.begin(), hole.end());
    shapes.push_back({"hole-" + std::to_string(i), {boxSG(0, 0, 20, 20), hole}});
  }
  for (const double ox : {0.0, 700000.0}) {
    const double oy = ox == 0 ? 0 : 1200000;
    int outside = 0;
    for (const auto& [id, shape] : shapes) {
      TpolyXyValues poly = shape;
      for (Txyvalues& r : poly)
        for (xyrec& p : r) p = {p.x + ox, p.y + oy};
      double x = 0, y = 0;
      ASSERT_TRUE(m.seedPoint(x, y, poly)) << id;
      GEOSGeometry* g = geos.polygon(poly);
      GEOSGeometry* pt = geos.point(x, y);
      ASSERT_EQ(GEOSisValid_r(geos.h, g), 1) << id;
      if (GEOSContains_r(geos.h, g, pt) != 1) {
        ++outside;
        ADD_FAILURE() << id << " at " << ox << ": (" << x << ", " << y << ") not strictly inside";
      }
      geos.free(pt);
      geos.free(g);
      if (outside > 5) return;
    }
  }
}
