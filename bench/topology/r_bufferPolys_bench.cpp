// Buffer zones against GEOS in the same run, at width w (20 units):
//   LineBuffers of n random lines (2 to 5 vertices, about 200 units long),
//   ExternalBuffers of a coverage of n Voronoi cells,
// against GEOSBuffer of each object (6 segments per quarter circle, the
// buffer builder's count, round ends and joins) and GEOSUnaryUnion of the
// results. The zones' areas are compared first (0.5%; the outer zone leaves
// the polygons out, so their area is taken from GEOS's), then both are timed
// alternately and the medians printed with their ratio.
//
//   r_bufferPolys_bench                 10,000 objects each, 7 runs each
//   r_bufferPolys_bench --n N --runs R
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include <geos_c.h>

#include "foundation/r_base.h"
#include "bench/topology/topo_bench.h"
#include "drawing/r_Data.h"
#include "geometry/r_Geom.h"
#include "topology/r_bufferPolys.h"

using namespace korvane;
using kvbench::coverage;
using kvbench::median;
using kvbench::privateHome;
using kvbench::timeMs;

namespace {

constexpr double kWidthBB = 20;
constexpr int kQuadSegsBB = 6;

double areaBB(TgobArray& g) {
  double s = 0;
  for (int32_t i = 0; i < g.count(); i++) s += getLineman().area(g.getItem(i)->xy);
  return std::fabs(s);
}

double oursBB(TgobArray& src, bool lines) {
  TbufferPolys bp;
  TgobArray res;
  if (lines)
    bp.LineBuffers(src, col_none, kWidthBB, res);
  else
    bp.ExternalBuffers(src, col_none, kWidthBB, res);
  return areaBB(res);
}

double geosBB(GEOSContextHandle_t h, const std::vector<GEOSGeometry*>& objs) {
  std::vector<GEOSGeometry*> bufs;
  for (GEOSGeometry* g : objs) bufs.push_back(GEOSBuffer_r(h, g, kWidthBB, kQuadSegsBB));
  GEOSGeometry* coll =
      GEOSGeom_createCollection_r(h, GEOS_GEOMETRYCOLLECTION, bufs.data(), unsigned(bufs.size()));
  GEOSGeometry* u = GEOSUnaryUnion_r(h, coll);
  double a = 0;
  GEOSArea_r(h, u, &a);
  GEOSGeom_destroy_r(h, u);
  GEOSGeom_destroy_r(h, coll);
  return a;
}

bool runBB(const char* what, GEOSContextHandle_t h, TgobArray& src,
           const std::vector<GEOSGeometry*>& objs, bool lines, double addBack, int runs) {
  // The outer zone leaves the polygons out: GEOS's union less their area.
  const double ours = oursBB(src, lines), theirs = geosBB(h, objs) - addBack;
  std::printf("%s: area %.1f (GEOS %.1f, %.3f%%)\n", what, ours, theirs,
              100 * std::fabs(ours - theirs) / theirs);
  if (!(std::fabs(ours - theirs) <= 0.005 * theirs)) {
    std::printf("FAILED: %s differs from GEOS\n", what);
    return false;
  }
  std::vector<double> x, y;
  for (int r = 0; r < runs; r++) {
    x.push_back(timeMs([&] { oursBB(src, lines); }));
    y.push_back(timeMs([&] { geosBB(h, objs); }));
  }
  const double mx = median(x), my = median(y);
  std::printf("  ours %10.1f ms, GEOS buffer each + unary union %10.1f ms (medians of %d)\n", mx,
              my, runs);
  std::printf("  ratio ours / GEOS %10.2f (target <= 1.5)\n", mx / my);
  return true;
}

} // namespace

int main(int argc, char** argv) {
  privateHome();
  korvane::createOs(); // the environment object every run of the program has, with its log
  int n = 10000, runs = 7;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--n") == 0) n = std::max(2, std::atoi(argv[i + 1]));
    if (std::strcmp(argv[i], "--runs") == 0) runs = std::max(1, std::atoi(argv[i + 1]));
  }
  GEOSContextHandle_t h = GEOS_init_r();
  const double side = 10000;
  // Lines: random walks of 2 to 5 vertices.
  TgobArray lines;
  std::vector<GEOSGeometry*> gl;
  std::mt19937 rng(17);
  std::uniform_real_distribution<double> pos(0, side), step(-100, 100);
  for (int k = 0; k < n; k++) {
    Txyvalues l{{pos(rng), pos(rng)}};
    for (int j = 1; j < 2 + k % 4; j++)
      l.push_back({l.back().x + step(rng), l.back().y + step(rng)});
    lines.add(o_line, l);
    GEOSCoordSequence* s = GEOSCoordSeq_create_r(h, unsigned(l.size()), 2);
    for (size_t j = 0; j < l.size(); j++) GEOSCoordSeq_setXY_r(h, s, unsigned(j), l[j].x, l[j].y);
    gl.push_back(GEOSGeom_createLineString_r(h, s));
  }
  lines.updateBounds();
  // Polygons: a coverage.
  TgobArray cells;
  std::vector<GEOSGeometry*> gc;
  coverage(h, n, side, side, 23, cells, &gc);
  std::printf("%d lines, %d cells over %.0f x %.0f, width %.0f\n", lines.count(), cells.count(),
              side, side, kWidthBB);
  if (!runBB("LineBuffers", h, lines, gl, true, 0, runs)) return 1;
  if (!runBB("ExternalBuffers", h, cells, gc, false, areaBB(cells), runs)) return 1;
  for (GEOSGeometry* g : gl) GEOSGeom_destroy_r(h, g);
  for (GEOSGeometry* g : gc) GEOSGeom_destroy_r(h, g);
  GEOS_finish_r(h);
  return 0;
}
