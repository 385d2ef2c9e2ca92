// The clipper against GEOS in the same run: a 100,000-vertex star polygon
// clipped to a box (against GEOSClipByRect, GEOS's own box clip) and to a
// 1,000-vertex star polygon (against GEOSIntersection). Checks first that the
// clipped areas and the number of pieces agree with GEOS's, then times both
// and prints the ratio (ours / GEOS; below 1 is faster).
//
//   r_Geom_clip_bench          median of 5, ours and GEOS alternating
//   r_Geom_clip_bench --full   median of 15
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <numbers>
#include <random>
#include <vector>

#include <geos_c.h>

#include "bench/geometry/bench_timing.h"
#include "foundation/r_base.h"
#include "geometry/r_Geom.h"

using namespace korvane;

using kvbench::bestMs;

namespace {

// One vertex in each of n equal sectors around (cx, cy), closed, clockwise.
Txyvalues starRing(std::mt19937_64& rng, double cx, double cy, int n, double rmin, double rmax) {
  std::uniform_real_distribution<double> jitter(0, 0.9), rad(rmin, rmax);
  Txyvalues ring;
  for (int k = 0; k < n; k++) {
    const double t = (k + jitter(rng)) * 2 * std::numbers::pi / n;
    const double r = rad(rng);
    ring.push_back({cx + r * std::cos(t), cy + r * std::sin(t)});
  }
  std::reverse(ring.begin(), ring.end());
  ring.push_back(ring.front());
  return ring;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

GEOSGeometry* polygon(GEOSContextHandle_t h, const Txyvalues& ring) {
  GEOSCoordSequence* s = GEOSCoordSeq_create_r(h, static_cast<unsigned>(ring.size()), 2);
  for (unsigned i = 0; i < ring.size(); i++) GEOSCoordSeq_setXY_r(h, s, i, ring[i].x, ring[i].y);
  return GEOSGeom_createPolygon_r(h, GEOSGeom_createLinearRing_r(h, s), nullptr, 0);
}

} // namespace

int main(int argc, char** argv) {
  korvane::createOs(); // the environment object every run of the program has, with its log
  const int runs = argc > 1 && std::strcmp(argv[1], "--full") == 0 ? 15 : 5;
  GEOSContextHandle_t h = GEOS_init_r();
  std::mt19937_64 rng(7);
  const Txyvalues subject = starRing(rng, 400000, 300000, 100000, 9900, 10000);
  const Txyvalues clipRing = starRing(rng, 406000, 302000, 1000, 3000, 6000);
  const double bx1 = 398000, by1 = 296000, bx2 = 412000, by2 = 305000;
  const Txyvalues box{{bx1, by1}, {bx1, by2}, {bx2, by2}, {bx2, by1}, {bx1, by1}};
  // Built once, as GEOS's geometries are: the timings hold the clips alone.
  const TpolyXyValues subjectPoly{subject};
  GEOSGeometry* gs = polygon(h, subject);
  GEOSGeometry* gc = polygon(h, clipRing);
  GEOSGeometry* gb = polygon(h, box);
  Tclipper c;
  TlineMan& m = getLineman();
  bool ok = true;

  struct Case {
    const char* name;
    GEOSGeometry* peer;
    bool isBox;
    bool byRect; // the peer is GEOSClipByRect, GEOS's own box clip
  };
  const Case cases[] = {{"box", gb, true, true}, {"polygon", gc, false, false}};
  auto peer = [&](const Case& k) {
    return k.byRect ? GEOSClipByRect_r(h, gs, bx1, by1, bx2, by2)
                    : GEOSIntersection_r(h, gs, k.peer);
  };
  std::printf("%-8s %8s %12s %12s %8s\n", "clip", "pieces", "ours ms", "GEOS ms", "ratio");
  for (const Case& k : cases) {
    auto ours = [&] {
      return k.isBox ? c.clipToBox(bx1, by1, bx2, by2, subjectPoly, Tclipper::ob_polyGon)
                     : c.clipToLoop(clipRing, subjectPoly, Tclipper::ob_polyGon);
    };
    const int32_t code = ours();
    double area = 0;
    for (const TpolyXyValues& p : c.results) area += m.area(p);
    GEOSGeometry* gi = peer(k);
    double garea = -1;
    int gpieces = -1;
    if (gi) GEOSArea_r(h, gi, &garea);
    if (gi) gpieces = GEOSGetNumGeometries_r(h, gi);
    if (gi) GEOSGeom_destroy_r(h, gi);
    if (code != 3 || std::fabs(area - garea) > 1e-9 * garea || gpieces != int(c.results.size())) {
      std::printf("%s: code %d, area %.6f in %zu pieces, GEOS %.6f in %d\n", k.name, code, area,
                  c.results.size(), garea, gpieces);
      ok = false;
      continue;
    }
    const size_t pieces = c.results.size();
    // Ours and GEOS's alternate, so a change in the machine's load falls on both.
    std::vector<double> os, gs_;
    for (int r = 0; r < runs; r++) {
      os.push_back(bestMs(1, ours));
      gs_.push_back(bestMs(1, [&] {
        GEOSGeometry* g = peer(k);
        if (g) GEOSGeom_destroy_r(h, g);
      }));
    }
    const double tOurs = median(os), tGeos = median(gs_);
    std::printf("%-8s %8zu %12.2f %12.2f %8.2f\n", k.name, pieces, tOurs, tGeos, tOurs / tGeos);
  }
  GEOSGeom_destroy_r(h, gs);
  GEOSGeom_destroy_r(h, gc);
  GEOSGeom_destroy_r(h, gb);
  GEOS_finish_r(h);
  return ok ? 0 : 1;
}
