// The polygon network against GEOS in the same run: a coverage of 50,000
// Voronoi cells (made by GEOS) built into a network (MakeFromPolys2) and
// traced into faces (allPolys), against GEOS's unary union of the same cells
// (the routine shapely's unary_union calls). Checks first that there is one
// face per cell and that the faces' total area is the union's, then times
// both, alternating, and prints the medians and their ratio (ours / GEOS;
// the target is 2 or below).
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

#include "drawing/r_Data.h"
#include "geometry/r_Geom.h"
#include "geometry/r_trig.h"
#include "topology/r_nodesLinks.h"

using namespace korvane;

namespace {

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

template <class F> double timeMs(F&& f) {
  const auto t0 = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

// The program's folders in a fresh temporary folder, never the user's home.
void privateHome() {
  std::string t = "/tmp/korvane-bench-XXXXXX";
  if (!mkdtemp(t.data())) return;
  for (const char* v : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME",
                        "XDG_CACHE_HOME", "XDG_DOCUMENTS_DIR", "XDG_RUNTIME_DIR", "TMPDIR"})
    setenv(v, t.c_str(), 1);
}

// n Voronoi cells of random points in (0, 0)-(w, h), clockwise rings, into g;
// their GEOS polygons into cells.
void coverage(GEOSContextHandle_t h, int n, double w, double ht, TgobArray& g,
              std::vector<GEOSGeometry*>& cells) {
  std::mt19937 rng(50);
  std::uniform_real_distribution<double> ux(0, w), uy(0, ht);
  std::vector<GEOSGeometry*> pts;
  for (int i = 0; i < n; i++) pts.push_back(GEOSGeom_createPointFromXY_r(h, ux(rng), uy(rng)));
  GEOSGeometry* mp = GEOSGeom_createCollection_r(h, GEOS_MULTIPOINT, pts.data(), unsigned(n));
  GEOSGeometry* env = GEOSGeom_createRectangle_r(h, 0, 0, w, ht);
  GEOSGeometry* vor = GEOSVoronoiDiagram_r(h, mp, env, 0, 0);
  for (int i = 0; i < GEOSGetNumGeometries_r(h, vor); i++) {
    GEOSGeometry* c = GEOSClipByRect_r(h, GEOSGetGeometryN_r(h, vor, i), 0, 0, w, ht);
    double a = 0;
    if (!c || GEOSGeomTypeId_r(h, c) != GEOS_POLYGON || !GEOSArea_r(h, c, &a) || !(a > 0)) {
      if (c) GEOSGeom_destroy_r(h, c);
      continue;
    }
    const GEOSCoordSequence* s = GEOSGeom_getCoordSeq_r(h, GEOSGetExteriorRing_r(h, c));
    unsigned m = 0;
    GEOSCoordSeq_getSize_r(h, s, &m);
    Txyvalues ring(m);
    for (unsigned k = 0; k < m; k++) GEOSCoordSeq_getXY_r(h, s, k, &ring[k].x, &ring[k].y);
    if (getLineman().area(ring) < 0) std::reverse(ring.begin(), ring.end());
    g.add(o_polyGon, ring);
    cells.push_back(c);
  }
  g.updateBounds();
  GEOSGeom_destroy_r(h, vor);
  GEOSGeom_destroy_r(h, env);
  GEOSGeom_destroy_r(h, mp);
}

} // namespace

int main(int argc, char** argv) {
  int runs = 5;
  if (argc > 2 && std::strcmp(argv[1], "--runs") == 0) runs = std::max(1, std::atoi(argv[2]));
  privateHome();
  GEOSContextHandle_t h = GEOS_init_r();
  TgobArray g;
  std::vector<GEOSGeometry*> cells;
  coverage(h, 50000, 100000, 80000, g, cells);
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
  GEOSGeometry* uni = GEOSUnaryUnion_r(h, all);
  double whole = 0;
  GEOSArea_r(h, uni, &whole);
  GEOSGeom_destroy_r(h, uni);
  getTrig().equality = saved;
  if (!ok || !(std::fabs(total - whole) <= 1e-9 * whole)) {
    std::printf("FAILED: %d faces for %d cells, area %.6f against the union's %.6f\n",
                faces.getcount(), n, total, whole);
    return 1;
  }
  std::printf("%d cells: %d faces, area %.3f (union %.3f)\n", n, faces.getcount(), total, whole);

  std::vector<double> ours, theirs;
  for (int r = 0; r < runs; r++) {
    ours.push_back(timeMs([&] {
      TlinksLite net;
      net.MakeFromPolys2(g);
      net.allPolys();
    }));
    getTrig().equality = saved;
    theirs.push_back(timeMs([&] { GEOSGeom_destroy_r(h, GEOSUnaryUnion_r(h, all)); }));
  }
  const double a = median(ours), b = median(theirs);
  std::printf("MakeFromPolys2 + allPolys  %9.1f ms (median of %d)\n", a, runs);
  std::printf("GEOSUnaryUnion             %9.1f ms (median of %d)\n", b, runs);
  std::printf("ratio ours / GEOS          %9.2f (target <= 2)\n", a / b);
  GEOSGeom_destroy_r(h, all);
  GEOS_finish_r(h);
  return 0;
}
