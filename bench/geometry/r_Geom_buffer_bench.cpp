// TbufferLite against GEOS in the same run: the round-ended buffer of a
// 10,000-vertex wandering line (crossing itself many times) and the buffer of
// a 10,000-vertex star ring grown outwards. Checks that the areas agree with
// GEOSBuffer (6 segments per quarter circle) within 0.5 % first, then times
// both and prints the ratio (ours / GEOS; below 1 is faster).
//
//   r_Geom_buffer_bench          short run (one timing each)
//   r_Geom_buffer_bench --full   best of 5
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <numbers>
#include <random>

#include <geos_c.h>

#include "foundation/r_base.h"
#include "bench/geometry/bench_timing.h"
#include "geometry/r_Geom.h"
#include "geometry/r_Geom_buffer.h"

using namespace korvane;

using kvbench::bestMs;

namespace {

using std::numbers::pi;

constexpr int vertices = 10000;
constexpr int quadSegs = 6;

// A random walk turning by at most 0.5 radians at each vertex.
Txyvalues wanderingLine(std::mt19937_64& rng, int n) {
  std::uniform_real_distribution<double> turn(-0.5, 0.5), step(1, 5);
  Txyvalues line{{400000, 300000}};
  double g = 0;
  for (int i = 1; i < n; i++) {
    g += turn(rng);
    const double s = step(rng);
    line.push_back({line.back().x + s * std::sin(g), line.back().y + s * std::cos(g)});
  }
  return line;
}

// One vertex in each of n sectors, clockwise, closed.
Txyvalues starRing(std::mt19937_64& rng, int n) {
  std::uniform_real_distribution<double> jitter(0, 0.9), rad(900, 1000);
  Txyvalues ring;
  for (int k = n; k-- > 0;) {
    const double t = (k + jitter(rng)) * 2 * pi / n;
    const double r = rad(rng);
    ring.push_back({400000 + r * std::cos(t), 300000 + r * std::sin(t)});
  }
  ring.push_back(ring.front());
  return ring;
}

GEOSCoordSequence* sequence(GEOSContextHandle_t h, const Txyvalues& xy) {
  GEOSCoordSequence* s = GEOSCoordSeq_create_r(h, static_cast<unsigned>(xy.size()), 2);
  for (unsigned i = 0; i < xy.size(); i++) GEOSCoordSeq_setXY_r(h, s, i, xy[i].x, xy[i].y);
  return s;
}

double ringsArea(const TpolyXyValues& rings) {
  TlineMan& lm = getLineman();
  double s = 0;
  for (const Txyvalues& r : rings) {
    if (!lm.closed(r)) return std::nan("");
    s += lm.area(r);
  }
  return s;
}

} // namespace

int main(int argc, char** argv) {
  korvane::createOs(); // the environment object every run of the program has, with its log
  const int runs = argc > 1 && std::strcmp(argv[1], "--full") == 0 ? 5 : 1;
  GEOSContextHandle_t h = GEOS_init_r();
  std::mt19937_64 rng(10000);
  const Txyvalues line = wanderingLine(rng, vertices);
  const Txyvalues ring = starRing(rng, vertices);
  const double distance = 8;
  GEOSGeometry* gl = GEOSGeom_createLineString_r(h, sequence(h, line));
  GEOSGeometry* gr =
      GEOSGeom_createPolygon_r(h, GEOSGeom_createLinearRing_r(h, sequence(h, ring)), nullptr, 0);
  TbufferLite b;
  bool ok = true;

  struct Case {
    const char* name;
    GEOSGeometry* peer;
    bool isLine;
  };
  const Case cases[] = {{"line", gl, true}, {"ring", gr, false}};
  std::printf("%-6s %8s %8s %12s %12s %8s\n", "buffer", "rings", "points", "ours ms", "GEOS ms",
              "ratio");
  for (const Case& k : cases) {
    auto ours = [&] {
      if (k.isLine)
        b.ExecuteRoundEnded(line, distance);
      else
        b.executeClosed(ring, -distance); // the left of a clockwise ring is its outside
    };
    ours();
    const double area = ringsArea(b.results);
    GEOSGeometry* g = GEOSBuffer_r(h, k.peer, distance, quadSegs);
    double garea = -1;
    if (g) GEOSArea_r(h, g, &garea);
    if (g) GEOSGeom_destroy_r(h, g);
    if (!(std::fabs(area - garea) <= 0.005 * garea)) {
      std::printf("%s: area %.3f, GEOS %.3f\n", k.name, area, garea);
      ok = false;
      continue;
    }
    size_t points = 0;
    for (const Txyvalues& r : b.results) points += r.size();
    const size_t rings = b.results.size();
    const double tOurs = bestMs(runs, ours);
    const double tGeos = bestMs(runs, [&] {
      GEOSGeometry* gb = GEOSBuffer_r(h, k.peer, distance, quadSegs);
      if (gb) GEOSGeom_destroy_r(h, gb);
    });
    std::printf("%-6s %8zu %8zu %12.2f %12.2f %8.2f\n", k.name, rings, points, tOurs, tGeos,
                tOurs / tGeos);
  }
  GEOSGeom_destroy_r(h, gl);
  GEOSGeom_destroy_r(h, gr);
  GEOS_finish_r(h);
  return ok ? 0 : 1;
}
