// GEOS as judge of polygon assembly: random nested rings in random order and
// orientation, grouped by CheckPolygon and ParentPolys, give polygons that
// GEOS finds valid (holes inside their outer rings) with the expected area.
#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>

#include <geos_c.h>
#include <gtest/gtest.h>

#include "geometry/r_Geom.h"

using namespace korvane;

namespace {

constexpr int roundsGeos = 2000;

struct RingGeos {
  RingGeos() : h(GEOS_init_r()) {}
  ~RingGeos() { GEOS_finish_r(h); }
  RingGeos(const RingGeos&) = delete;
  RingGeos& operator=(const RingGeos&) = delete;
  GEOSContextHandle_t h;

  GEOSGeometry* ring(const Txyvalues& xy) {
    GEOSCoordSequence* s = GEOSCoordSeq_create_r(h, static_cast<unsigned>(xy.size()), 2);
    for (unsigned i = 0; i < xy.size(); i++) GEOSCoordSeq_setXY_r(h, s, i, xy[i].x, xy[i].y);
    return GEOSGeom_createLinearRing_r(h, s);
  }
  // Valid polygon with its area; -1 when GEOS finds it invalid.
  double validArea(const TpolyXyValues& p) {
    std::vector<GEOSGeometry*> holes;
    for (size_t i = 1; i < p.size(); i++) holes.push_back(ring(p[i]));
    GEOSGeometry* g =
        GEOSGeom_createPolygon_r(h, ring(p[0]), holes.data(), static_cast<unsigned>(holes.size()));
    double a = -1;
    if (GEOSisValid_r(h, g) == 1) GEOSArea_r(h, g, &a);
    GEOSGeom_destroy_r(h, g);
    return a;
  }
};

// A star-shaped ring round (cx, cy) with radii in rmin..rmax, closed, in
// either direction.
Txyvalues star(std::mt19937_64& rng, double cx, double cy, double rmin, double rmax) {
  std::uniform_real_distribution<double> jitter(0, 0.9), rad(rmin, rmax);
  const int n = 16 + static_cast<int>(rng() % 20); // chords stay within the band
  Txyvalues r;
  for (int k = 0; k < n; k++) {
    const double t = (k + jitter(rng)) * 2 * std::numbers::pi / n;
    const double d = rad(rng);
    r.push_back({cx + d * std::cos(t), cy + d * std::sin(t)});
  }
  if (rng() & 1) std::reverse(r.begin(), r.end());
  r.push_back(r.front());
  return r;
}

// Rings nested up to three deep in cells of a 3 by 3 grid, shuffled; want is
// the area they enclose (outer rings less holes plus islands).
TpolyXyValues nestedRings(std::mt19937_64& rng, double& want, int& deepest) {
  static constexpr double bands[3][2] = {{85, 100}, {50, 70}, {15, 35}};
  TlineMan& lm = getLineman();
  TpolyXyValues rings;
  want = 0;
  deepest = 0;
  for (int cell = 0; cell < 9; cell++) {
    if (rng() % 3 == 0) continue;
    const double cx = (cell % 3) * 250.0, cy = (cell / 3) * 250.0;
    const int depth = 1 + static_cast<int>(rng() % 3);
    deepest = std::max(deepest, depth);
    for (int d = 0; d < depth; d++) {
      rings.push_back(star(rng, cx, cy, bands[d][0], bands[d][1]));
      want += (d % 2 == 0 ? 1 : -1) * std::abs(lm.area(rings.back()));
    }
  }
  std::shuffle(rings.begin(), rings.end(), rng);
  return rings;
}

TEST(RingsGeos, AssembledPolygonsAreValid) {
  RingGeos g;
  TlineMan& lm = getLineman();
  std::mt19937_64 rng(21);
  for (int i = 0; i < roundsGeos; i++) {
    double want = 0;
    int deepest = 0;
    TpolyXyValues rings = nestedRings(rng, want, deepest);
    if (rings.empty()) continue;

    // CheckPolygon: one object; each clockwise ring starts a polygon.
    TpolyXyValues obj = rings;
    lm.CheckPolygon(obj);
    ASSERT_EQ(obj.size(), rings.size()) << "round " << i;
    TpolyPolyXYvalues polys;
    for (const Txyvalues& r : obj) {
      if (lm.area(r) > 0)
        polys.push_back({r});
      else
        polys.back().push_back(r);
    }
    double got = 0;
    for (const TpolyXyValues& p : polys) {
      const double a = g.validArea(p);
      ASSERT_GE(a, 0) << "round " << i;
      got += a;
    }
    EXPECT_NEAR(got, want, 1e-9 * want) << "round " << i;

    // ParentPolys without inner islands: every polygon valid, each hole in its ring.
    TpolyXyValues copy = rings;
    lm.ParentPolys(copy, polys, false);
    for (const TpolyXyValues& p : polys) {
      ASSERT_GE(g.validArea(p), 0) << "round " << i;
      EXPECT_GT(lm.area(p[0]), 0);
      for (size_t h = 1; h < p.size(); h++) EXPECT_LT(lm.area(p[h]), 0);
    }
  }
}

} // namespace
