#pragma once
// Shared parts of the topology benchmarks: a private home, timing and medians,
// digests of results, and Voronoi coverages made by GEOS.
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <geos_c.h>

#include "drawing/r_Data.h"
#include "geometry/r_Geom.h"

namespace kvbench {

// The middle value of v (the upper one of an even count).
inline double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// Wall-clock milliseconds of one call of f.
template <class F> double timeMs(F&& f) {
  const auto t0 = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

// Numbers and coordinates folded into one, to show that a faster path gives
// exactly what it gave before.
struct Tdigest {
  uint64_t value = 1469598103934665603ull;
  void mix(uint64_t v) { value = (value ^ v) * 1099511628211ull; }
  // The part's point count, then each point's coordinates bit for bit.
  void part(const korvane::Txyvalues& p) {
    mix(p.size());
    for (const korvane::xyrec& q : p) {
      uint64_t bx, by;
      std::memcpy(&bx, &q.x, 8);
      std::memcpy(&by, &q.y, 8);
      mix(bx);
      mix(by);
    }
  }
};

// The program's folders in a fresh temporary folder, never the user's home.
inline void privateHome() {
  std::string t = "/tmp/korvane-bench-XXXXXX";
  if (!mkdtemp(t.data())) return;
  for (const char* v : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME",
                        "XDG_CACHE_HOME", "XDG_DOCUMENTS_DIR", "XDG_RUNTIME_DIR", "TMPDIR"})
    setenv(v, t.c_str(), 1);
}

// n Voronoi cells of random points (seed `seed`) in (0, 0)-(w, ht), clipped to
// that box, as clockwise rings into g (bounds set). With `cells`, the cells'
// GEOS polygons go there (owned by the caller); else they are freed.
inline void coverage(GEOSContextHandle_t h, int n, double w, double ht, uint32_t seed,
                     korvane::TgobArray& g, std::vector<GEOSGeometry*>* cells = nullptr) {
  std::mt19937 rng(seed);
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
    korvane::Txyvalues ring(m);
    for (unsigned k = 0; k < m; k++) GEOSCoordSeq_getXY_r(h, s, k, &ring[k].x, &ring[k].y);
    if (korvane::getLineman().area(ring) < 0) std::reverse(ring.begin(), ring.end());
    g.add(korvane::o_polyGon, ring);
    if (cells)
      cells->push_back(c);
    else
      GEOSGeom_destroy_r(h, c);
  }
  g.updateBounds();
  GEOSGeom_destroy_r(h, vor);
  GEOSGeom_destroy_r(h, env);
  GEOSGeom_destroy_r(h, mp);
}

} // namespace kvbench
