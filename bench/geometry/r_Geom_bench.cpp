// Line engine against GEOS in the same run: signed area, length and point in
// ring on star-shaped rings of 10 to 10,000 vertices. Checks that both agree
// first, then times each and prints the ratio (ours / GEOS; below 1 is faster).
//
//   r_Geom_bench          short run (a few seconds)
//   r_Geom_bench --full   1,000,000 calls per operation and ring size
//
// Point in ring is timed twice over the same 1,024 points against one ring,
// each time against GEOS in its best mode for many points, the prepared
// geometry (GEOSPreparedContains_r, its index built once): once with our
// one-shot inLoop, which walks the ring each call, and once with our prepared
// ring (TringIndex, its edge bands built once).
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <numbers>
#include <random>
#include <vector>

#include <geos_c.h>

#include "foundation/r_base.h"
#include "geometry/r_Geom.h"

using namespace korvane;

namespace {

using Clock = std::chrono::steady_clock;
volatile double sink = 0;

Txyvalues starRing(std::mt19937_64& rng, int n) {
  std::uniform_real_distribution<double> ang(0, 2 * std::numbers::pi), rad(500, 1000);
  std::vector<double> a(n);
  for (double& v : a) v = ang(rng);
  std::sort(a.begin(), a.end());
  Txyvalues ring;
  for (double t : a) {
    const double r = rad(rng);
    ring.push_back({400000 + r * std::cos(t), 300000 + r * std::sin(t)});
  }
  std::reverse(ring.begin(), ring.end()); // clockwise
  ring.push_back(ring.front());
  return ring;
}

// Nanoseconds per call of f(i): the median of five runs of a fifth of the
// calls each, so that a busy machine disturbs the comparison less.
template <class F> double nsPerCall(long calls, F&& f) {
  const long part = std::max(1L, calls / 5);
  std::vector<double> ns;
  for (int run = 0; run < 5; run++) {
    const auto t0 = Clock::now();
    for (long i = 0; i < part; i++) f(i);
    ns.push_back(std::chrono::duration<double, std::nano>(Clock::now() - t0).count());
  }
  std::sort(ns.begin(), ns.end());
  return ns[2] / double(part);
}

} // namespace

int main(int argc, char** argv) {
  korvane::createOs(); // the environment object every run of the program has, with its log
  const bool full = argc > 1 && std::strcmp(argv[1], "--full") == 0;
  GEOSContextHandle_t h = GEOS_init_r();
  TlineMan m;
  std::mt19937_64 rng(42);
  bool ok = true;
  std::printf("%-7s %-14s %12s %12s %8s\n", "ring", "operation", "ours ns", "GEOS ns", "ratio");
  for (int size : {10, 100, 1000, 10000}) {
    const Txyvalues ring = starRing(rng, size);
    GEOSCoordSequence* seq = GEOSCoordSeq_create_r(h, static_cast<unsigned>(ring.size()), 2);
    for (unsigned i = 0; i < ring.size(); i++)
      GEOSCoordSeq_setXY_r(h, seq, i, ring[i].x, ring[i].y);
    GEOSGeometry* poly =
        GEOSGeom_createPolygon_r(h, GEOSGeom_createLinearRing_r(h, seq), nullptr, 0);
    const GEOSPreparedGeometry* prep = GEOSPrepare_r(h, poly);

    constexpr int npts = 1024;
    std::uniform_real_distribution<double> px(400000 - 1000, 400000 + 1000),
        py(300000 - 1000, 300000 + 1000);
    std::vector<xyrec> pts(npts);
    std::vector<GEOSGeometry*> gpts(npts);
    for (int i = 0; i < npts; i++) {
      pts[i] = {px(rng), py(rng)};
      gpts[i] = GEOSGeom_createPointFromXY_r(h, pts[i].x, pts[i].y);
    }

    // Validate: the same answers before any timing.
    double garea = 0, glen = 0;
    GEOSArea_r(h, poly, &garea);
    GEOSLength_r(h, poly, &glen);
    if (std::fabs(m.area(ring) - garea) > 1e-9 * garea ||
        std::fabs(m.linelength(ring) - glen) > 1e-9 * glen) {
      std::printf("size %d: area or length differs from GEOS\n", size);
      ok = false;
    }
    TringIndex index;
    index.assign(ring, getTrig().equality);
    for (int i = 0; i < npts; i++) {
      // The prepared test answers the same predicate, and fast enough to check every point.
      const bool g = GEOSPreparedContains_r(h, prep, gpts[i]) == 1;
      if (m.inLoop(pts[i].x, pts[i].y, ring) != g || index.inside(pts[i].x, pts[i].y) != g) {
        std::printf("size %d: point %d differs from GEOS\n", size, i);
        ok = false;
      }
    }

    const long calls = full ? 1000000 : std::max(50L, 2000000L / size);
    struct Row {
      const char* op;
      double ours, geos;
    } rows[] = {
        {"area", nsPerCall(calls, [&](long) { sink = sink + m.area(ring); }),
         nsPerCall(calls,
                   [&](long) {
                     double a = 0;
                     GEOSArea_r(h, poly, &a);
                     sink = sink + a;
                   })},
        {"length", nsPerCall(calls, [&](long) { sink = sink + m.linelength(ring); }),
         nsPerCall(calls,
                   [&](long) {
                     double l = 0;
                     GEOSLength_r(h, poly, &l);
                     sink = sink + l;
                   })},
        {"point-in-ring",
         nsPerCall(calls,
                   [&](long i) { sink = sink + m.inLoop(pts[i % npts].x, pts[i % npts].y, ring); }),
         nsPerCall(calls,
                   [&](long i) { sink = sink + GEOSPreparedContains_r(h, prep, gpts[i % npts]); })},
    };
    for (const Row& r : rows)
      std::printf("%-7d %-14s %12.1f %12.1f %8.3f\n", size, r.op, r.ours, r.geos, r.ours / r.geos);
    // Prepared: ours and GEOS alternate, the median of five rounds each, so
    // that load on the machine falls on both alike.
    const long pcalls = full ? 1000000 : 300000;
    std::vector<double> oursRuns, prepRuns;
    for (int round = 0; round < 5; round++) {
      oursRuns.push_back(nsPerCall(
          pcalls, [&](long i) { sink = sink + index.side(pts[i % npts].x, pts[i % npts].y); }));
      prepRuns.push_back(nsPerCall(
          pcalls, [&](long i) { sink = sink + GEOSPreparedContains_r(h, prep, gpts[i % npts]); }));
    }
    std::sort(oursRuns.begin(), oursRuns.end());
    std::sort(prepRuns.begin(), prepRuns.end());
    const double oursNs = oursRuns[2], prepNs = prepRuns[2];
    std::printf("%-7d %-14s %12.1f %12.1f %8.3f\n", size, "prepared-ring", oursNs, prepNs,
                oursNs / prepNs);
    std::fflush(stdout); // rows show as they finish in a long --full run

    for (GEOSGeometry* g : gpts) GEOSGeom_destroy_r(h, g);
    GEOSPreparedGeom_destroy_r(h, prep);
    GEOSGeom_destroy_r(h, poly);
  }
  GEOS_finish_r(h);
  if (!ok) {
    std::printf("validation failed\n");
    return 1;
  }
  return 0;
}
