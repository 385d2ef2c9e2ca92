// The polygon index's inside test judged by GEOS: points all over many-spiked
// stars (one with a hole), and points just off their edges on either side,
// nearer than the index's cells' reference points may lie to an edge.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "tests/topology/topo_helpers.h"
#include "topology/r_noding.h"

using namespace korvane;

namespace {

// A closed star of n vertices round the origin, radii drawn from [r1, r2].
Txyvalues starRI(int n, double r1, double r2, uint32_t seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> rad(r1, r2);
  Txyvalues r;
  for (int k = 0; k < n; k++) {
    const double a = -2 * M_PI * k / n, d = rad(rng);
    r.push_back({d * std::cos(a), d * std::sin(a)});
  }
  r.push_back(r.front());
  return r;
}

struct RingCase {
  const char* id;
  TpolyXyValues rings;
};

} // namespace

TEST(TringIndexNO, insideAgreesWithGeosNearEdges) {
  const RingCase cases[] = {
      // Spikes from near the middle: long edges crowd the cells there.
      {"converging spikes", {starRI(3000, 1, 1000, 5)}},
      {"spikes round a spiked hole", {starRI(2000, 600, 1000, 6), starRI(1000, 100, 300, 7)}},
  };
  kvtopo::Geos geos;
  for (const RingCase& c : cases) {
    SCOPED_TRACE(c.id);
    topo::TringIndexNO index(c.rings);
    GEOSGeometry* poly = geos.polygon(c.rings);
    const GEOSPreparedGeometry* prep = GEOSPrepare_r(geos.h, poly);
    Txyvalues pts;
    std::mt19937 rng(9);
    std::uniform_real_distribution<double> u(-1000, 1000);
    for (int i = 0; i < 20000; i++) pts.push_back({u(rng), u(rng)});
    // Off the middle of edges, on both sides, from far beyond rounding to
    // well inside the distance a reference point keeps from an edge.
    const double ext = 2000;
    for (const Txyvalues& r : c.rings)
      for (size_t i = 0; i + 1 < r.size(); i += 3) {
        const xyrec &a = r[i], &b = r[i + 1];
        const double len = std::hypot(b.x - a.x, b.y - a.y);
        if (!(len > 0)) continue;
        const double nx = -(b.y - a.y) / len, ny = (b.x - a.x) / len;
        for (double d : {1e-7, 5e-7, 3e-6, 1e-4})
          for (double side : {-1.0, 1.0})
            pts.push_back(
                {(a.x + b.x) / 2 + side * d * ext * nx, (a.y + b.y) / 2 + side * d * ext * ny});
      }
    int wrong = 0;
    for (const xyrec& p : pts) {
      GEOSGeometry* g = geos.point(p.x, p.y);
      const bool want = GEOSPreparedContains_r(geos.h, prep, g) == 1;
      geos.free(g);
      if (index.inside(p.x, p.y) != want && ++wrong <= 5)
        ADD_FAILURE() << "(" << p.x << ", " << p.y << ") read " << (want ? "outside" : "inside");
    }
    EXPECT_EQ(wrong, 0) << "of " << pts.size() << " points";
    GEOSPreparedGeom_destroy_r(geos.h, prep);
    geos.free(poly);
  }
}
