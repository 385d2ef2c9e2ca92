// The two-polygon overlay against GEOS in the same run: two star polygons of
// n vertices each (spikes of alternating radius, the second turned and moved
// so that their edges cross many times; and two stars of random radii,
// seeded, whose overlay has thousands of pieces and faces outside both),
// loaded into TTwoPolys and asked for
// their intersection and their union, against GEOSIntersection and GEOSUnion
// of the same two polygons; and the two outlines as lines polygonized (vertex
// tidy, network, trace) against GEOSNode + GEOSPolygonize. Checks first that
// each pair gives the same area (to 1e-6 of GEOS's) and the intersection the
// same pieces as GEOS's, matched each in the other's, where a neck under the
// vertex snap may be pinched in two (bench/topology/topo_pieces.h); then
// times both, alternating, and prints the medians and their ratios.
//
// Beyond 20,000 vertices the stars are drawn larger by n / 20,000.
//
//   r_overlay_bench                  20,000 vertices each, 5 runs each
//   r_overlay_bench --n N --runs R
//   r_overlay_bench --random 1       the random stars' intersection only
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>
#include <vector>

#include <geos_c.h>

#include "bench/topology/topo_bench.h"
#include "bench/topology/topo_pieces.h"
#include "drawing/r_Data.h"
#include "foundation/r_base.h"
#include "geometry/r_Geom.h"
#include "topology/r_PolyClip.h"
#include "topology/r_VecTidy.h"
#include "topology/r_nodesLinks.h"
#include "geometry/r_trig.h"

using namespace korvane;
using kvbench::median;
using kvbench::privateHome;
using kvbench::timeMs;

namespace {

constexpr double kSnapOB = 0.001; // the vertex tidy's snap, world units

// A clockwise star of n vertices round (cx, cy), radii alternating r1 and r2,
// turned by `turn` radians, closed.
Txyvalues starOB(int n, double cx, double cy, double r1, double r2, double turn) {
  Txyvalues r;
  for (int k = 0; k < n; k++) {
    const double a = turn - 2 * M_PI * k / n;
    const double rad = k % 2 ? r2 : r1;
    r.push_back({cx + rad * std::cos(a), cy + rad * std::sin(a)});
  }
  r.push_back(r.front());
  if (getLineman().area(r) < 0) getUtil().reverse(r);
  return r;
}

// The area of our intersection ('i') or union ('u') of a and b; pieces, when
// given, the number of polygons of the result, and out the polygons.
double oursOB(const Txyvalues& a, const Txyvalues& b, char op, size_t* pieces = nullptr,
              TpolyPolyXYvalues* out = nullptr) {
  TTwoPolys tp;
  tp.load(TpolyXyValues{a}, TpolyXyValues{b});
  TpolyPolyXYvalues polys;
  if (op == 'i') {
    tp.intersection(polys);
  } else {
    TpolyXyValues u;
    tp.Union(u);
    polys.push_back(u);
  }
  if (pieces) *pieces = polys.size();
  double area = 0;
  for (const TpolyXyValues& p : polys)
    for (const Txyvalues& r : p) area += getLineman().area(r);
  if (out) *out = std::move(polys);
  return area;
}

double polygonizeOB(const Txyvalues& a, const Txyvalues& b) {
  const double tol = getTrig().equality;
  TgobArray g;
  g.add(o_line, a);
  g.add(o_line, b);
  g.updateBounds();
  TvertexTidy vt;
  vt.setg(&g);
  TpolyXyValues lines;
  vt.SaveAsLines(lines);
  TlinksLite net;
  net.MakeFromLines(lines);
  net.DeleteDangles();
  double area = 0;
  for (Tgob* f : net.allPolys().a) area += getLineman().area(f->xy);
  getTrig().equality = tol;
  return area;
}

GEOSGeometry* linesOB(GEOSContextHandle_t h, const Txyvalues& a, const Txyvalues& b) {
  GEOSGeometry* ls[2];
  int k = 0;
  for (const Txyvalues* r : {&a, &b}) {
    GEOSCoordSequence* s = GEOSCoordSeq_create_r(h, unsigned(r->size()), 2);
    for (unsigned i = 0; i < r->size(); i++) GEOSCoordSeq_setXY_r(h, s, i, (*r)[i].x, (*r)[i].y);
    ls[k++] = GEOSGeom_createLineString_r(h, s);
  }
  return GEOSGeom_createCollection_r(h, GEOS_MULTILINESTRING, ls, 2);
}

} // namespace

int main(int argc, char** argv) {
  privateHome();
  // The environment object every run of the program has, with its log.
  createOs();
  int n = 20000, runs = 5;
  bool randomOnly = false;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--n") == 0) n = std::max(8, std::atoi(argv[i + 1]));
    if (std::strcmp(argv[i], "--runs") == 0) runs = std::max(1, std::atoi(argv[i + 1]));
    if (std::strcmp(argv[i], "--random") == 0) randomOnly = std::atoi(argv[i + 1]) != 0;
  }
  GEOSContextHandle_t h = GEOS_init_r();
  struct Tpair {
    const char* name;
    Txyvalues a, b;
  };
  // Beyond 20,000 vertices the stars grow with n, so that their vertices lie
  // as far apart as at 20,000: denser stars put their crossings within the
  // topology's millimetre vertex snap of each other, where the answer is the
  // snap's and no longer GEOS's.
  const double k = std::max(1.0, n / 20000.0);
  const Tpair pairs[] = {
      {"regular stars", starOB(n, 0, 0, 1000 * k, 900 * k, 0),
       starOB(n, 3.7 * k, 2.9 * k, 1000 * k, 900 * k, 0.5 * 2 * M_PI / n)},
      {"random stars", kvbench::randomStar(n, 0, 0, 500 * k, 1000 * k, 11),
       kvbench::randomStar(n, 37 * k, 29 * k, 500 * k, 1000 * k, 12)},
  };
  int failed = 0;
  for (const Tpair& pr : pairs) {
    if (randomOnly && &pr == &pairs[0]) continue;
    const Txyvalues& a = pr.a;
    const Txyvalues& b = pr.b;
    GEOSGeometry* ga = kvbench::geosPolygon(h, a);
    GEOSGeometry* gb = kvbench::geosPolygon(h, b);
    GEOSGeometry* gl = linesOB(h, a, b);
    double size = 0;
    GEOSArea_r(h, ga, &size);
    struct Tjob {
      const char* ours;
      const char* theirs;
      std::function<double()> mine;
      std::function<double()> peer;
    };
    const Tjob jobs[] = {
        {"TTwoPolys load + intersection", "GEOSIntersection", [&] { return oursOB(a, b, 'i'); },
         [&] {
           GEOSGeometry* x = GEOSIntersection_r(h, ga, gb);
           double v = 0;
           GEOSArea_r(h, x, &v);
           GEOSGeom_destroy_r(h, x);
           return v;
         }},
        {"TTwoPolys load + Union", "GEOSUnion", [&] { return oursOB(a, b, 'u'); },
         [&] {
           GEOSGeometry* x = GEOSUnion_r(h, ga, gb);
           double v = 0;
           GEOSArea_r(h, x, &v);
           GEOSGeom_destroy_r(h, x);
           return v;
         }},
        {"tidy + network + allPolys", "GEOSNode + GEOSPolygonize",
         [&] { return polygonizeOB(a, b); },
         [&] {
           GEOSGeometry* noded = GEOSNode_r(h, gl);
           const GEOSGeometry* parts[] = {noded};
           GEOSGeometry* x = GEOSPolygonize_r(h, parts, 1);
           double v = 0;
           GEOSArea_r(h, x, &v);
           GEOSGeom_destroy_r(h, x);
           GEOSGeom_destroy_r(h, noded);
           return v;
         }},
    };
    std::printf("two %s of %d vertices%s, %d runs each (medians)\n", pr.name, n,
                &pr == &pairs[0] ? " (one piece each way: the simple case)" : "", runs);
    for (const Tjob& j : jobs) {
      // The random stars are the overlay's case; their outlines polygonized
      // are timed on the regular stars only.
      if (&pr != &pairs[0] && &j == &jobs[2]) continue;
      if (randomOnly && &j != &jobs[0]) continue;
      const bool pieces = &j == &jobs[0];
      // The intersection's pieces are matched with GEOS's (kvbench::matchPieces:
      // each lies in one of the other's, and the pieces of ours in one of
      // GEOS's touch, pinched at necks under the vertex snap), and the area
      // may lack at most that of GEOS's slivers under the snap (4 area /
      // perimeter below it).
      TpolyPolyXYvalues ourPolys;
      double got = 0, want = 0, sliverArea = 0;
      kvbench::TpieceMatch match;
      if (pieces) {
        got = oursOB(a, b, 'i', nullptr, &ourPolys);
        GEOSGeometry* x = GEOSIntersection_r(h, ga, gb);
        GEOSArea_r(h, x, &want);
        for (int k = 0; k < GEOSGetNumGeometries_r(h, x); k++) {
          const GEOSGeometry* piece = GEOSGetGeometryN_r(h, x, k);
          double pa = 0, pl = 0;
          GEOSArea_r(h, piece, &pa);
          GEOSLength_r(h, piece, &pl);
          if (4 * pa < kSnapOB * pl) sliverArea += pa;
        }
        match = kvbench::matchPieces(h, ourPolys, x, kSnapOB);
        GEOSGeom_destroy_r(h, x);
      } else {
        got = j.mine();
        want = j.peer();
      }
      if (!(std::fabs(got - want) <= 1e-6 * std::max(want, 1e-9 * size) + sliverArea)) {
        std::printf("FAILED %s: area %.6f against GEOS %.6f (slivers %.6f)\n", j.ours, got, want,
                    sliverArea);
        failed++;
        continue;
      }
      if (pieces) {
        std::printf("%s: %d pieces, GEOS %d; %d of GEOS's pinched in two or more at necks under "
                    "the snap, %d of ours holding two or more of GEOS's, slivers under the snap "
                    "unmatched %d of ours and %d of GEOS's; area %.6f, GEOS %.6f\n",
                    j.ours, match.ours, match.theirs, match.split, match.joined, match.ourSlivers,
                    match.theirSlivers, got, want);
        if (!match.agree()) {
          std::printf("FAILED %s: %d breaches of the one-to-one match of the groups\n", j.ours,
                      match.wrong);
          failed++;
          continue;
        }
      }
      std::vector<double> ours, theirs;
      for (int r = 0; r < runs; r++) {
        ours.push_back(timeMs([&] { j.mine(); }));
        theirs.push_back(timeMs([&] { j.peer(); }));
      }
      const double x = median(ours), y = median(theirs);
      std::printf("%-30s %10.1f ms   %-26s %10.1f ms   ratio %.2f (area %.3f)\n", j.ours, x,
                  j.theirs, y, x / y, got);
    }
    GEOSGeom_destroy_r(h, gl);
    GEOSGeom_destroy_r(h, ga);
    GEOSGeom_destroy_r(h, gb);
  }
  GEOS_finish_r(h);
  return failed ? 1 : 0;
}
