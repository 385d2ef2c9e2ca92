// The two-polygon overlay against GEOS in the same run: two star polygons of
// n vertices each (spikes of alternating radius, the second turned and moved
// so that their edges cross many times), loaded into TTwoPolys and asked for
// their intersection, against GEOSIntersection of the same two polygons.
// Checks first that both give the same area (to 1e-6 of the larger input),
// then times both, alternating, and prints the medians and their ratio.
//
//   r_overlay_bench                  20,000 vertices each, 5 runs each
//   r_overlay_bench --n N --runs R
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <geos_c.h>

#include "bench/topology/topo_bench.h"
#include "drawing/r_Data.h"
#include "geometry/r_Geom.h"
#include "topology/r_PolyClip.h"

using namespace korvane;
using kvbench::median;
using kvbench::privateHome;
using kvbench::timeMs;

namespace {

// A clockwise star of n vertices round (cx, cy), radii alternating r1 and r2,
// turned by `turn` radians, closed.
Txyvalues starOB(int n, double cx, double cy, double r1, double r2, double turn) {
  Txyvalues r;
  for (int k = 0; k < n; k++) {
    const double a = turn - 2 * M_PI * k / n;
    const double rad = k % 2 ? r2 : r1;
    r.push_back({cx + rad * std::cos(a), cy + rad * std::sin(a)});
  }
  r.push_back(r.front());
  if (getLineman().area(r) < 0) getUtil().reverse(r);
  return r;
}

GEOSGeometry* polygonOB(GEOSContextHandle_t h, const Txyvalues& ring) {
  GEOSCoordSequence* s = GEOSCoordSeq_create_r(h, unsigned(ring.size()), 2);
  for (unsigned i = 0; i < ring.size(); i++) GEOSCoordSeq_setXY_r(h, s, i, ring[i].x, ring[i].y);
  return GEOSGeom_createPolygon_r(h, GEOSGeom_createLinearRing_r(h, s), nullptr, 0);
}

double oursOB(const Txyvalues& a, const Txyvalues& b) {
  TTwoPolys tp;
  tp.load(TpolyXyValues{a}, TpolyXyValues{b});
  TpolyPolyXYvalues polys;
  tp.intersection(polys);
  double area = 0;
  for (const TpolyXyValues& p : polys)
    for (const Txyvalues& r : p) area += getLineman().area(r);
  return area;
}

} // namespace

int main(int argc, char** argv) {
  privateHome();
  int n = 20000, runs = 5;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--n") == 0) n = std::max(8, std::atoi(argv[i + 1]));
    if (std::strcmp(argv[i], "--runs") == 0) runs = std::max(1, std::atoi(argv[i + 1]));
  }
  GEOSContextHandle_t h = GEOS_init_r();
  const Txyvalues a = starOB(n, 0, 0, 1000, 900, 0);
  const Txyvalues b = starOB(n, 3.7, 2.9, 1000, 900, 0.5 * 2 * M_PI / n);
  GEOSGeometry* ga = polygonOB(h, a);
  GEOSGeometry* gb = polygonOB(h, b);
  double peer = 0, size = 0;
  auto geosWork = [&] {
    GEOSGeometry* x = GEOSIntersection_r(h, ga, gb);
    GEOSArea_r(h, x, &peer);
    GEOSGeom_destroy_r(h, x);
  };
  geosWork();
  GEOSArea_r(h, ga, &size);
  const double got = oursOB(a, b);
  if (!(std::fabs(got - peer) <= 1e-6 * size)) {
    std::printf("FAILED: intersection area %.6f against GEOS %.6f\n", got, peer);
    return 1;
  }
  std::printf("two stars of %d vertices: intersection area %.3f (GEOS %.3f)\n", n, got, peer);
  std::vector<double> ours, theirs;
  for (int r = 0; r < runs; r++) {
    ours.push_back(timeMs([&] { oursOB(a, b); }));
    theirs.push_back(timeMs(geosWork));
  }
  const double x = median(ours), y = median(theirs);
  std::printf("TTwoPolys load + intersection   %10.1f ms (median of %d)\n", x, runs);
  std::printf("GEOSIntersection                %10.1f ms (median of %d)\n", y, runs);
  std::printf("ratio ours / GEOS               %10.2f (target <= 1)\n", x / y);
  GEOSGeom_destroy_r(h, ga);
  GEOSGeom_destroy_r(h, gb);
  GEOS_finish_r(h);
  return 0;
}
