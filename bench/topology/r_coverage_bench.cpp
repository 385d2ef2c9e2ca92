// Two coverages overlaid against GEOS in the same run: two sets of n Voronoi
// cells over the same square (different seeds), all their polygons loaded
// into one polygon network (vertex tidy, noding, trace) against GEOS noding
// the cells' boundaries together and polygonizing them. Checks first that
// both give the same faces (count, and total area to 1e-6), then times both,
// alternating, and prints the medians and their ratio. Then times sliver
// removal on the overlay's network (faces under a hundredth of a cell's mean
// area merged into a neighbour), which has no GEOS counterpart: its time
// per face should stay flat as n grows.
//
//   r_coverage_bench                 10,000 cells each, 3 runs each
//   r_coverage_bench --n N --runs R
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <geos_c.h>

#include "foundation/r_base.h"
#include "bench/topology/topo_bench.h"
#include "drawing/r_Data.h"
#include "geometry/r_Geom.h"
#include "geometry/r_trig.h"
#include "topology/r_nodesLinks.h"

using namespace korvane;
using kvbench::coverage;
using kvbench::median;
using kvbench::privateHome;
using kvbench::timeMs;

namespace {

struct TfacesCB {
  int count = 0;
  double area = 0;
};

TfacesCB oursCB(TgobArray& both) {
  const double tol = getTrig().equality;
  TpolyNet pn;
  pn.load(both, false);
  TfacesCB r;
  for (Tgob* f : pn.allPolygons().a) {
    const double a = getLineman().area(f->xy);
    if (a > 0) {
      r.count++;
      r.area += a;
    }
  }
  getTrig().equality = tol;
  return r;
}

TfacesCB geosCB(GEOSContextHandle_t h, const std::vector<GEOSGeometry*>& cells) {
  std::vector<GEOSGeometry*> rings;
  for (GEOSGeometry* c : cells) rings.push_back(GEOSBoundary_r(h, c));
  GEOSGeometry* all =
      GEOSGeom_createCollection_r(h, GEOS_GEOMETRYCOLLECTION, rings.data(), unsigned(rings.size()));
  GEOSGeometry* noded = GEOSUnaryUnion_r(h, all);
  const GEOSGeometry* parts[] = {noded};
  GEOSGeometry* polys = GEOSPolygonize_r(h, parts, 1);
  TfacesCB r;
  r.count = GEOSGetNumGeometries_r(h, polys);
  GEOSArea_r(h, polys, &r.area);
  for (GEOSGeometry* x : {polys, noded, all}) GEOSGeom_destroy_r(h, x);
  return r;
}

} // namespace

int main(int argc, char** argv) {
  privateHome();
  korvane::createOs(); // the environment object every run of the program has, with its log
  int n = 10000, runs = 3;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--n") == 0) n = std::max(2, std::atoi(argv[i + 1]));
    if (std::strcmp(argv[i], "--runs") == 0) runs = std::max(1, std::atoi(argv[i + 1]));
  }
  GEOSContextHandle_t h = GEOS_init_r();
  TgobArray both;
  std::vector<GEOSGeometry*> cells;
  coverage(h, n, 10000, 10000, 11, both, &cells);
  coverage(h, n, 10000, 10000, 29, both, &cells);
  const TfacesCB got = oursCB(both), want = geosCB(h, cells);
  std::printf("two coverages of %d cells: %d faces, area %.3f (GEOS %d faces, %.3f)\n", n,
              got.count, got.area, want.count, want.area);
  if (got.count != want.count || !(std::fabs(got.area - want.area) <= 1e-6 * 1e8)) {
    std::printf("FAILED: the faces differ\n");
    return 1;
  }
  std::vector<double> ours, theirs;
  for (int r = 0; r < runs; r++) {
    ours.push_back(timeMs([&] { oursCB(both); }));
    theirs.push_back(timeMs([&] { geosCB(h, cells); }));
  }
  const double x = median(ours), y = median(theirs);
  std::printf("TpolyNet load (tidy, noding, trace)  %10.1f ms (median of %d)\n", x, runs);
  std::printf("GEOS node boundaries + polygonize    %10.1f ms (median of %d)\n", y, runs);
  std::printf("ratio ours / GEOS                    %10.2f (target <= 1)\n", x / y);
  std::vector<double> sliv;
  int32_t faces = 0, left = 0;
  for (int r = 0; r < runs; r++) {
    const double tol = getTrig().equality;
    TpolyNet pn;
    pn.load(both, false);
    faces = pn.allPolygons().getcount();
    sliv.push_back(timeMs([&] { pn.EliminateSlivers(1e8 / n / 100, 0, 1e9); }));
    left = pn.allPolygons().getcount();
    getTrig().equality = tol;
  }
  const double z = median(sliv);
  std::printf(
      "EliminateSlivers: %d faces to %d     %10.1f ms (median of %d), %.3f ms per 1,000 faces\n",
      faces, left, z, runs, z * 1000 / std::max(faces, 1));
  for (GEOSGeometry* c : cells) GEOSGeom_destroy_r(h, c);
  GEOS_finish_r(h);
  return 0;
}
