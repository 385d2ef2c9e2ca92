// The polygon network against GEOS in the same run: a coverage of 50,000
// Voronoi cells (made by GEOS) built into a network (MakeFromPolys2) and
// traced into faces (allPolys), against GEOS making the same faces its own
// way: the cells' boundaries noded into one linework (GEOSNode, which also
// merges the shared edges; faster here than a unary union of the lines, and
// needed: polygonizing the boundaries as they are loses faces) and
// polygonized (GEOSPolygonize). Checks first that both give
// one face per cell with the cells' total area, then times both,
// alternating, and prints the medians and their ratio (ours / GEOS).
//
//   r_nodesLinks_bench            5 runs each
//   r_nodesLinks_bench --runs N   N runs each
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
#include "geometry/r_trig.h"
#include "bench/topology/topo_bench.h"
#include "topology/r_nodesLinks.h"

using namespace korvane;
using kvbench::coverage;
using kvbench::median;
using kvbench::privateHome;
using kvbench::timeMs;

int main(int argc, char** argv) {
  int runs = 5;
  if (argc > 2 && std::strcmp(argv[1], "--runs") == 0) runs = std::max(1, std::atoi(argv[2]));
  privateHome();
  korvane::createOs(); // the environment object every run of the program has, with its log
  GEOSContextHandle_t h = GEOS_init_r();
  TgobArray g;
  std::vector<GEOSGeometry*> cells;
  coverage(h, 50000, 100000, 80000, 50, g, &cells);
  const int n = g.getcount();
  GEOSGeometry* all =
      GEOSGeom_createCollection_r(h, GEOS_GEOMETRYCOLLECTION, cells.data(), unsigned(cells.size()));
  const double saved = getTrig().equality;

  // Validate: one face per cell, total area that of the union.
  TlinksLite check;
  check.MakeFromPolys2(g);
  TgobArray& faces = check.allPolys();
  std::vector<char> seen(size_t(n), 0);
  double total = 0;
  int ok = faces.getcount() == n;
  for (Tgob* f : faces.a) {
    const int32_t id = int32_t(f->dataid);
    if (id < 0 || id >= n || seen[size_t(id)])
      ok = 0;
    else
      seen[size_t(id)] = 1;
    total += getLineman().area(f->xy);
  }
  // GEOS's faces: the boundaries of every cell, noded, polygonized.
  std::vector<GEOSGeometry*> rings;
  for (GEOSGeometry* c : cells) rings.push_back(GEOSBoundary_r(h, c));
  GEOSGeometry* lines =
      GEOSGeom_createCollection_r(h, GEOS_MULTILINESTRING, rings.data(), unsigned(rings.size()));
  auto peerFaces = [&] {
    GEOSGeometry* noded = GEOSNode_r(h, lines);
    const GEOSGeometry* in[1] = {noded};
    GEOSGeometry* f = GEOSPolygonize_r(h, in, 1);
    GEOSGeom_destroy_r(h, noded);
    return f;
  };
  GEOSGeometry* peer = peerFaces();
  double whole = 0, peerArea = 0;
  GEOSArea_r(h, all, &whole);
  GEOSArea_r(h, peer, &peerArea);
  const int peerCount = GEOSGetNumGeometries_r(h, peer);
  GEOSGeom_destroy_r(h, peer);
  getTrig().equality = saved;
  if (!ok || peerCount != n || !(std::fabs(total - whole) <= 1e-9 * whole) ||
      !(std::fabs(peerArea - whole) <= 1e-9 * whole)) {
    std::printf("FAILED: %d faces for %d cells, area %.6f; GEOS %d faces, area %.6f; cells "
                "%.6f\n",
                faces.getcount(), n, total, peerCount, peerArea, whole);
    return 1;
  }
  std::printf("%d cells: ours %d faces, GEOS %d, area %.3f (GEOS %.3f, cells %.3f)\n", n,
              faces.getcount(), peerCount, total, peerArea, whole);

  std::vector<double> ours, theirs;
  for (int r = 0; r < runs; r++) {
    ours.push_back(timeMs([&] {
      TlinksLite net;
      net.MakeFromPolys2(g);
      net.allPolys();
    }));
    getTrig().equality = saved;
    theirs.push_back(timeMs([&] { GEOSGeom_destroy_r(h, peerFaces()); }));
  }
  const double a = median(ours), b = median(theirs);
  std::printf("MakeFromPolys2 + allPolys  %9.1f ms (median of %d)\n", a, runs);
  std::printf("GEOS node and polygonize  %9.1f ms (median of %d)\n", b, runs);
  std::printf("ratio ours / GEOS          %9.2f\n", a / b);
  GEOSGeom_destroy_r(h, lines);
  GEOSGeom_destroy_r(h, all);
  GEOS_finish_r(h);
  return 0;
}
