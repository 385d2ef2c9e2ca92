// The polygon brush against GEOS in the same run: a 60-vertex elliptic stroke
// written over a coverage of 10,000 Voronoi cells with AddOverwrite (every
// cell loses the stroke, the stroke becomes a new polygon), against GEOS
// doing the same work: an STRtree query of the stroke's box (the tree built
// once, as our drawing's bounds are), then for each cell the stroke meets the
// difference cell - stroke, and the union of the stroke with those cells.
// Checks first that both leave the same covered area and that our result
// has no overlaps, then times both, alternating, on fresh copies of the
// drawing, and prints the medians and their ratio (ours / GEOS; target <= 1).
//
//   r_PolyClip_bench            9 runs each
//   r_PolyClip_bench --runs N   N runs each
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <geos_c.h>

#include "foundation/r_base.h"
#include "drawing/r_Data.h"
#include "geometry/r_Geom.h"
#include "bench/topology/topo_bench.h"
#include "tests/topology/topo_helpers.h"
#include "topology/r_PolyClip.h"

using namespace korvane;
using kvbench::coverage;
using kvbench::median;
using kvbench::privateHome;
using kvbench::timeMs;

namespace {

GEOSGeometry* polygonOf(GEOSContextHandle_t h, const Txyvalues& ring) {
  GEOSCoordSequence* s = GEOSCoordSeq_create_r(h, unsigned(ring.size()), 2);
  for (unsigned i = 0; i < ring.size(); i++) GEOSCoordSeq_setXY_r(h, s, i, ring[i].x, ring[i].y);
  return GEOSGeom_createPolygon_r(h, GEOSGeom_createLinearRing_r(h, s), nullptr, 0);
}

void copyDrawing(TgobArray& from, TgobArray& to) {
  to.clear();
  for (Tgob* ob : from.a) to.add(o_polyGon, ob->xy);
}

struct TgeosWork {
  GEOSContextHandle_t h;
  GEOSSTRtree* tree;
  std::vector<GEOSGeometry*>* cells;
  const GEOSGeometry* stroke;
  double area = 0; // covered area after the work
  double total = 0;

  void run() {
    std::vector<int> hits;
    GEOSGeometry* box = GEOSEnvelope_r(h, stroke);
    GEOSSTRtree_query_r(
        h, tree, box,
        [](void* item, void* data) {
          static_cast<std::vector<int>*>(data)->push_back(int(reinterpret_cast<intptr_t>(item)));
        },
        &hits);
    GEOSGeom_destroy_r(h, box);
    const GEOSPreparedGeometry* ps = GEOSPrepare_r(h, stroke);
    std::vector<GEOSGeometry*> met;
    double lost = 0;
    for (int i : hits) {
      GEOSGeometry* c = (*cells)[size_t(i)];
      if (!GEOSPreparedIntersects_r(h, ps, c)) continue;
      GEOSGeometry* d = GEOSDifference_r(h, c, stroke);
      double a0 = 0, a1 = 0;
      GEOSArea_r(h, c, &a0);
      GEOSArea_r(h, d, &a1);
      lost += a0 - a1;
      GEOSGeom_destroy_r(h, d);
      met.push_back(GEOSGeom_clone_r(h, c));
    }
    GEOSPreparedGeom_destroy_r(h, ps);
    met.push_back(GEOSGeom_clone_r(h, stroke));
    GEOSGeometry* coll =
        GEOSGeom_createCollection_r(h, GEOS_GEOMETRYCOLLECTION, met.data(), unsigned(met.size()));
    GEOSGeometry* u = GEOSUnaryUnion_r(h, coll);
    double su = 0;
    GEOSArea_r(h, stroke, &su);
    area = total - lost + su;
    GEOSGeom_destroy_r(h, u);
    GEOSGeom_destroy_r(h, coll);
  }
};

} // namespace

int main(int argc, char** argv) {
  int runs = 9;
  if (argc > 2 && std::strcmp(argv[1], "--runs") == 0) runs = std::max(1, std::atoi(argv[2]));
  privateHome();
  korvane::createOs(); // the environment object every run of the program has, with its log
  GEOSContextHandle_t h = GEOS_init_r();
  TgobArray base;
  coverage(h, 10000, 100000, 100000, 51, base);
  const int n = base.getcount();
  // The stroke: 60 points on an ellipse across a few dozen cells.
  Txyvalues stroke;
  for (int k = 0; k < 60; k++) {
    const double a = -2 * M_PI * k / 60;
    stroke.push_back({50000 + 4000 * std::cos(a), 50000 + 2500 * std::sin(a)});
  }
  stroke.push_back(stroke.front());
  std::vector<GEOSGeometry*> cells;
  GEOSSTRtree* tree = GEOSSTRtree_create_r(h, 10);
  for (int i = 0; i < n; i++) {
    cells.push_back(polygonOf(h, base.a[size_t(i)]->xy[0]));
    GEOSSTRtree_insert_r(h, tree, cells.back(), reinterpret_cast<void*>(intptr_t(i)));
  }
  GEOSGeometry* gstroke = polygonOf(h, stroke);
  TgeosWork peer{h, tree, &cells, gstroke};
  peer.total = kvtopo::totalArea(base);

  // Validate: the same covered area, no polygon left overlapping the stroke's.
  TgobArray g;
  copyDrawing(base, g);
  TpolyAdd pa;
  pa.AddOverwrite(nullptr, g, TpolyXyValues{stroke});
  peer.run();
  const double got = kvtopo::totalArea(g);
  double overlap = 0;
  for (Tgob* ob : g.a) {
    if (!ob || pa.newPolys.empty() || ob == g.a[size_t(pa.newPolys[0])]) continue;
    GEOSGeometry* p = polygonOf(h, ob->xy[0]);
    GEOSGeometry* x = GEOSIntersection_r(h, p, gstroke);
    double a = 0;
    GEOSArea_r(h, x, &a);
    overlap += a;
    GEOSGeom_destroy_r(h, x);
    GEOSGeom_destroy_r(h, p);
  }
  if (!(std::fabs(got - peer.area) <= 1e-6 * peer.area) || !(overlap <= 1e-9 * peer.total) ||
      pa.newPolys.size() != 1) {
    std::printf("FAILED: area %.6f against GEOS %.6f, overlap %.9f, %zu new\n", got, peer.area,
                overlap, pa.newPolys.size());
    return 1;
  }
  std::printf("%d cells, stroke of 60 points: covered area %.3f (GEOS %.3f), %d polygons after\n",
              n, got, peer.area, g.getcount());

  std::vector<double> ours, theirs;
  for (int r = 0; r < runs; r++) {
    copyDrawing(base, g);
    ours.push_back(timeMs([&] { pa.AddOverwrite(nullptr, g, TpolyXyValues{stroke}); }));
    theirs.push_back(timeMs([&] { peer.run(); }));
  }
  const double a = median(ours), b = median(theirs);
  std::printf("AddOverwrite                        %9.3f ms (median of %d)\n", a, runs);
  std::printf("GEOS STRtree + difference + union   %9.3f ms (median of %d)\n", b, runs);
  std::printf("ratio ours / GEOS                   %9.2f (target <= 1)\n", a / b);
  GEOSSTRtree_destroy_r(h, tree);
  for (GEOSGeometry* c : cells) GEOSGeom_destroy_r(h, c);
  GEOSGeom_destroy_r(h, gstroke);
  GEOS_finish_r(h);
  return 0;
}
