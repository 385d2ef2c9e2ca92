// The two-polygon intersection against GEOS at several sizes, on the case
// with many crossings: two stars of random radii (seeded), the second moved,
// whose intersection has hundreds to thousands of pieces. Ours, the two rings
// loaded into TTwoPolys and asked for their intersection, against
// GEOSIntersection of the same two polygons made beforehand, as a GEOS user
// calls it (GEOS has no prepared form of an overlay: prepared geometries
// answer predicates only). Beyond 20,000 vertices the stars grow with their
// vertex count, so that their crossings stay as far apart as at 20,000.
// Checks first at each size that both give the same area (to 1e-6 of an
// input's) and the same pieces, matched each in the other's where a neck
// under the vertex snap may be pinched in two (bench/topology/topo_pieces.h),
// and prints both piece counts; then times both, alternating, and prints the
// medians and their ratio for each size, with both results' vertex counts.
// The environment object is made as the program makes it, so that what it
// logs and keeps is timed too.
//
// The crossings of these stars grow with the square of the vertex count, and
// so does the memory of both results (some 5 GB for both at 80,000). With
// --steady 1 the second star is moved by the same (37, 29) at every size, so
// that the crossings, and the pieces, grow with the vertex count alone: some
// 3 GB at 160,000 vertices.
//
//   r_overlaySizes_bench                      2,500 to 40,000 vertices, 7 runs each
//   r_overlaySizes_bench --runs R --max N     sizes doubling from 2,500 up to N
//   r_overlaySizes_bench --from M             sizes doubling from M (e.g. 40000 --max 80000)
//   r_overlaySizes_bench --steady 1 --max 320000
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include <geos_c.h>

#include "bench/topology/topo_bench.h"
#include "bench/topology/topo_pieces.h"
#include "drawing/r_Data.h"
#include "foundation/r_base.h"
#include "geometry/r_Geom.h"
#include "topology/r_PolyClip.h"

using namespace korvane;
using kvbench::median;
using kvbench::privateHome;
using kvbench::timeMs;

namespace {

constexpr double kSnapOS = 0.001; // the vertex tidy's snap, world units

// The area of our intersection of a and b, and its number of pieces; out,
// when given, the pieces.
double oursOS(const Txyvalues& a, const Txyvalues& b, size_t& pieces,
              TpolyPolyXYvalues* out = nullptr) {
  TTwoPolys tp;
  tp.load(TpolyXyValues{a}, TpolyXyValues{b});
  TpolyPolyXYvalues polys;
  tp.intersection(polys);
  pieces = polys.size();
  double area = 0;
  for (const TpolyXyValues& p : polys)
    for (const Txyvalues& r : p) area += getLineman().area(r);
  if (out) *out = std::move(polys);
  return area;
}

// The area of GEOS's intersection, and its number of pieces.
double geosOS(GEOSContextHandle_t h, const GEOSGeometry* a, const GEOSGeometry* b, int& pieces) {
  GEOSGeometry* x = GEOSIntersection_r(h, a, b);
  double v = 0;
  GEOSArea_r(h, x, &v);
  pieces = GEOSGetNumGeometries_r(h, x);
  GEOSGeom_destroy_r(h, x);
  return v;
}

} // namespace

int main(int argc, char** argv) {
  privateHome();
  korvane::createOs(); // the environment object every run of the program has, with its log
  int runs = 7, maxN = 40000, minN = 2500;
  bool steady = false;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--runs") == 0) runs = std::max(1, std::atoi(argv[i + 1]));
    if (std::strcmp(argv[i], "--max") == 0) maxN = std::max(2500, std::atoi(argv[i + 1]));
    if (std::strcmp(argv[i], "--from") == 0) minN = std::max(100, std::atoi(argv[i + 1]));
    if (std::strcmp(argv[i], "--steady") == 0) steady = std::atoi(argv[i + 1]) != 0;
  }
  std::setvbuf(stdout, nullptr, _IOLBF, 0); // each size's line as it is done
  GEOSContextHandle_t h = GEOS_init_r();
  std::printf("intersection of two random stars%s, %d runs each (medians)\n",
              steady ? ", the second moved by the same at every size" : "", runs);
  // pinched: pieces of GEOS's that ours gives as two or more, pinched at a
  // neck under the snap.
  std::printf("%9s %10s %12s %8s %12s %12s %12s %12s %8s\n", "vertices", "pieces", "GEOS pieces",
              "pinched", "points", "GEOS points", "ours ms", "GEOS ms", "ratio");
  int failed = 0;
  for (int n = minN; n <= maxN; n *= 2) {
    const double k = std::max(1.0, n / 20000.0);
    const Txyvalues a = kvbench::randomStar(n, 0, 0, 500 * k, 1000 * k, 11);
    const double shift = steady ? 1 : k;
    const Txyvalues b = kvbench::randomStar(n, 37 * shift, 29 * shift, 500 * k, 1000 * k, 12);
    GEOSGeometry* ga = kvbench::geosPolygon(h, a);
    GEOSGeometry* gb = kvbench::geosPolygon(h, b);
    double size = 0;
    GEOSArea_r(h, ga, &size);
    size_t ourPieces = 0;
    TpolyPolyXYvalues ourPolys;
    const double got = oursOS(a, b, ourPieces, &ourPolys);
    GEOSGeometry* x = GEOSIntersection_r(h, ga, gb);
    double want = 0;
    GEOSArea_r(h, x, &want);
    const int theirPieces = GEOSGetNumGeometries_r(h, x);
    const int theirPoints = GEOSGetNumCoordinates_r(h, x);
    size_t ourPoints = 0;
    for (const TpolyXyValues& p : ourPolys)
      for (const Txyvalues& r : p) ourPoints += r.size();
    const kvbench::TpieceMatch match = kvbench::matchPieces(h, ourPolys, x, kSnapOS);
    GEOSGeom_destroy_r(h, x);
    if (!(std::fabs(got - want) <= 1e-6 * size)) {
      std::printf("FAILED at %d vertices: area %.6f against GEOS %.6f\n", n, got, want);
      failed++;
    } else if (!match.agree()) {
      std::printf("FAILED at %d vertices: %d breaches of the match of the pieces\n", n,
                  match.wrong);
      failed++;
    } else {
      std::vector<double> ours, theirs;
      for (int r = 0; r < runs; r++) {
        size_t p = 0;
        int q = 0;
        ours.push_back(timeMs([&] { oursOS(a, b, p); }));
        theirs.push_back(timeMs([&] { geosOS(h, ga, gb, q); }));
      }
      const double x = median(ours), y = median(theirs);
      std::printf("%9d %10zu %12d %8d %12zu %12d %12.1f %12.1f %8.2f\n", n, ourPieces, theirPieces,
                  match.split, ourPoints, theirPoints, x, y, x / y);
    }
    GEOSGeom_destroy_r(h, ga);
    GEOSGeom_destroy_r(h, gb);
  }
  GEOS_finish_r(h);
  return failed ? 1 : 0;
}
