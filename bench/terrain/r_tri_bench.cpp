// The incremental triangulation against GEOS in the same process: building a
// Ttri of n random points (setXYZ) against GEOSDelaunayTriangulation_r of the
// same points (the multipoint made before timing). It checks first that both
// give the same number of triangles, then times them in alternating runs and
// prints the medians and their ratio (ours / GEOS).
//
//   r_tri_bench [runs, default 5] [points, default 100000]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

#include <geos_c.h>

#include "terrain/r_tri.h"

using namespace korvane;

namespace {

using Clock = std::chrono::steady_clock;

double triBenchMs(Clock::time_point t0) {
  return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

double triBenchMedian(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  const size_t n = argc > 2 ? size_t(std::max(10, std::atoi(argv[2]))) : 100000;
  std::mt19937_64 rng(100000);
  std::uniform_real_distribution<double> u(0, 10000);
  Txyzvalues pts(n);
  for (xyzrec& p : pts) p = {400000 + u(rng), 100000 + u(rng), u(rng) / 20};

  GEOSContextHandle_t h = GEOS_init_r();
  std::vector<GEOSGeometry*> geoms(n);
  for (size_t i = 0; i < n; i++) geoms[i] = GEOSGeom_createPointFromXY_r(h, pts[i].x, pts[i].y);
  GEOSGeometry* mp = GEOSGeom_createCollection_r(h, GEOS_MULTIPOINT, geoms.data(), unsigned(n));

  // Agreement: the same number of triangles (n points in general position).
  size_t ours = 0;
  {
    Ttri t;
    t.setXYZ(pts);
    if (t.abort) {
      std::fprintf(stderr, "the build stopped: %s\n", t.err().c_str());
      return 1;
    }
    ours = t.realTriangles().size();
  }
  GEOSGeometry* g = GEOSDelaunayTriangulation_r(h, mp, 0, 0);
  const size_t theirs = size_t(GEOSGetNumGeometries_r(h, g));
  GEOSGeom_destroy_r(h, g);
  // A triangulation of n points whose hull has k corners has 2n - 2 - k triangles.
  GEOSGeometry* hull = GEOSConvexHull_r(h, mp);
  const size_t k = size_t(GEOSGetNumCoordinates_r(h, hull)) - 1;
  GEOSGeom_destroy_r(h, hull);
  if (ours != 2 * n - 2 - k) {
    std::fprintf(stderr, "ours %zu triangles, the hull's count %zu\n", ours, 2 * n - 2 - k);
    return 1;
  }
  // GEOS's frame stands near the points, so a few slivers along the hull can
  // be missing from its result: it may give fewer, never more.
  if (theirs > ours || theirs + 100 < ours) {
    std::fprintf(stderr, "triangles differ: ours %zu, GEOS %zu\n", ours, theirs);
    return 1;
  }

  std::vector<double> a, b;
  for (int r = 0; r < runs; r++) {
    auto t0 = Clock::now();
    {
      Ttri t;
      t.setXYZ(pts);
    }
    a.push_back(triBenchMs(t0));
    t0 = Clock::now();
    GEOSGeometry* d = GEOSDelaunayTriangulation_r(h, mp, 0, 0);
    GEOSGeom_destroy_r(h, d);
    b.push_back(triBenchMs(t0));
  }
  const double ma = triBenchMedian(a), mb = triBenchMedian(b);
  std::printf("Ttri of %zu points: %zu triangles, %.1f ms; GEOSDelaunayTriangulation_r (%zu "
              "triangles) %.1f ms; ratio %.3f (medians of %d)\n",
              n, ours, ma, theirs, mb, ma / mb, runs);
  GEOSGeom_destroy_r(h, mp);
  GEOS_finish_r(h);
  return 0;
}
