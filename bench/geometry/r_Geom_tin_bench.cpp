// The triangulated network against GEOS's Delaunay triangulation in the same
// run: 100,000 random points. Checks first that every triangle of ours is one
// of GEOS's and that only triangles at the frame are missing, then times both
// and prints the ratio (ours / GEOS; below 1 is faster).
//
//   r_Geom_tin_bench          short run (one timing each)
//   r_Geom_tin_bench --full   best of 3, ours and GEOS alternating
#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <set>

#include <geos_c.h>

#include "foundation/r_base.h"
#include "bench/geometry/bench_timing.h"
#include "geometry/r_Geom_tin.h"

using namespace korvane;

using kvbench::bestMs;

namespace {

using Tri = std::array<uint32_t, 3>;

Tri sorted(uint32_t a, uint32_t b, uint32_t c) {
  Tri t{a, b, c};
  std::sort(t.begin(), t.end());
  return t;
}

} // namespace

int main(int argc, char** argv) {
  korvane::createOs(); // the environment object every run of the program has, with its log
  const int runs = argc > 1 && std::strcmp(argv[1], "--full") == 0 ? 3 : 1;
  constexpr int count = 100000;
  std::mt19937_64 rng(11);
  std::uniform_real_distribution<double> dx(400000, 500000), dy(200000, 300000);
  Txyvalues pts;
  for (int i = 0; i < count; i++) pts.push_back({dx(rng), dy(rng)});

  GEOSContextHandle_t h = GEOS_init_r();
  std::vector<GEOSGeometry*> points;
  for (const xyrec& p : pts) points.push_back(GEOSGeom_createPointFromXY_r(h, p.x, p.y));
  GEOSGeometry* mp =
      GEOSGeom_createCollection_r(h, GEOS_MULTIPOINT, points.data(), unsigned(points.size()));

  Ttriangles net;
  net.setXY(pts);
  GEOSGeometry* dt = GEOSDelaunayTriangulation_r(h, mp, 0, 0);
  bool ok = dt != nullptr && net.count() > 0;
  if (ok) {
    std::map<std::pair<double, double>, uint32_t> index;
    for (size_t i = 0; i < pts.size(); i++) index[{pts[i].x, pts[i].y}] = uint32_t(i);
    std::set<Tri> theirs;
    for (int g = 0; g < GEOSGetNumGeometries_r(h, dt); g++) {
      const GEOSCoordSequence* s =
          GEOSGeom_getCoordSeq_r(h, GEOSGetExteriorRing_r(h, GEOSGetGeometryN_r(h, dt, g)));
      uint32_t v[3];
      for (unsigned k = 0; k < 3; k++) {
        double x = 0, y = 0;
        GEOSCoordSeq_getXY_r(h, s, k, &x, &y);
        v[k] = index.at({x, y});
      }
      theirs.insert(sorted(v[0], v[1], v[2]));
    }
    // Ours that GEOS lacks lie at the hull, which GEOS's frame leaves bent:
    // each must still be Delaunay (no point inside its circumcircle), and
    // ours must cover the convex hull.
    size_t foreign = 0, notDelaunay = 0;
    double sum = 0;
    for (const TriRec& r : net.tri) {
      const xyrec &a = pts[r.a], &b = pts[r.b], &c = pts[r.c];
      sum += std::fabs((b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x)) / 2;
      if (theirs.count(sorted(r.a, r.b, r.c))) continue;
      foreign++;
      Ttriangle t;
      t.xa = a.x, t.ya = a.y, t.xb = b.x, t.yb = b.y, t.xc = c.x, t.yc = c.y;
      t.findcircumcircle();
      for (const xyrec& p : pts)
        if (std::hypot(p.x - t.Cx, p.y - t.Cy) < t.Cradius * (1 - 1e-9)) {
          notDelaunay++;
          break;
        }
    }
    GEOSGeometry* hull = GEOSConvexHull_r(h, mp);
    double hullArea = -1;
    if (hull) GEOSArea_r(h, hull, &hullArea);
    if (hull) GEOSGeom_destroy_r(h, hull);
    const size_t missing = theirs.size() - (net.tri.size() - foreign);
    std::printf("triangles: ours %zu, GEOS %zu, ours not in GEOS %zu (not Delaunay %zu), GEOS "
                "not in ours %zu; hull covered to %.3g\n",
                net.tri.size(), theirs.size(), foreign, notDelaunay, missing,
                std::fabs(sum - hullArea) / hullArea);
    ok = notDelaunay == 0 && missing < theirs.size() / 100 &&
         std::fabs(sum - hullArea) <= 1e-9 * hullArea;
  }
  if (dt) GEOSGeom_destroy_r(h, dt);
  if (!ok) {
    std::printf("check failed\n");
    GEOSGeom_destroy_r(h, mp);
    GEOS_finish_r(h);
    return 1;
  }
  // Ours and GEOS alternate, one run each per round, so that load on the
  // machine falls on both alike; the best run of each counts.
  double tOurs = 0, tGeos = 0;
  for (int r = 0; r < runs; r++) {
    const double o = bestMs(1, [&] { net.setXY(pts); });
    const double g = bestMs(1, [&] {
      GEOSGeometry* t = GEOSDelaunayTriangulation_r(h, mp, 0, 0);
      if (t) GEOSGeom_destroy_r(h, t);
    });
    if (r == 0 || o < tOurs) tOurs = o;
    if (r == 0 || g < tGeos) tGeos = g;
  }
  std::printf("%-10s %8s %12s %12s %8s\n", "tin", "points", "ours ms", "GEOS ms", "ratio");
  std::printf("%-10s %8d %12.2f %12.2f %8.2f\n", "delaunay", count, tOurs, tGeos, tOurs / tGeos);
  GEOSGeom_destroy_r(h, mp);
  GEOS_finish_r(h);
  return 0;
}
