// Union of many polygons, polygonizing and noding of many crossing lines,
// against GEOS in the same run:
//   - a coverage of n Voronoi cells (shared borders exact), n overlapping
//     random polygons and n separate squares each with a hole: TpolyNet's
//     cascaded UnionOf, and the outline of the network of them all (load +
//     OutsideEdge; well formed for the coverage), against GEOSUnaryUnion of
//     the same polygons; the faces of the network of the overlapping ones
//     (load) against GEOSPolygonize of their noded boundaries;
//   - a g x g grid of crossing lines: TlineNet findIntersections + network +
//     allPolys against GEOSNode + GEOSPolygonize, and findIntersections alone
//     against GEOSNode.
// Each pair is checked first: our polygons must be GEOS-valid and their
// symmetric difference with GEOS's answer at most 1e-6 of its area (noding:
// the same number of pieces and total length); then both are timed,
// alternating, and the medians and their ratio (ours / GEOS) are printed.
//
//   r_union_bench                    n 10,000, grid 100, 5 runs each
//   r_union_bench --n N --grid G --runs R --only TEXT (the jobs whose name holds TEXT)
//   r_union_bench --digest [--only TEXT]  a digest of our polygons of each union and
//                                         faces job instead of the timings, to show
//                                         that a faster path gives the same polygons
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>
#include <vector>

#include <geos_c.h>

#include "foundation/r_base.h"
#include "bench/topology/topo_bench.h"
#include "drawing/r_Data.h"
#include "geometry/r_Geom.h"
#include "geometry/r_trig.h"
#include "topology/r_PolyClip.h"
#include "topology/r_nodesLinks.h"

using namespace korvane;
using kvbench::coverage;
using kvbench::median;
using kvbench::privateHome;
using kvbench::timeMs;

namespace {

GEOSGeometry* ringUB(GEOSContextHandle_t h, const Txyvalues& r, bool linear) {
  GEOSCoordSequence* s = GEOSCoordSeq_create_r(h, unsigned(r.size()), 2);
  for (unsigned i = 0; i < r.size(); i++) GEOSCoordSeq_setXY_r(h, s, i, r[i].x, r[i].y);
  return linear ? GEOSGeom_createLinearRing_r(h, s) : GEOSGeom_createLineString_r(h, s);
}

GEOSGeometry* polygonUB(GEOSContextHandle_t h, const TpolyXyValues& p) {
  std::vector<GEOSGeometry*> holes;
  for (size_t i = 1; i < p.size(); i++) holes.push_back(ringUB(h, p[i], true));
  return GEOSGeom_createPolygon_r(h, ringUB(h, p[0], true), holes.data(), unsigned(holes.size()));
}

GEOSGeometry* collectionUB(GEOSContextHandle_t h, const TgobArray& g) {
  std::vector<GEOSGeometry*> ps;
  for (const Tgob* ob : g.a)
    if (ob && !ob->xy.empty()) ps.push_back(polygonUB(h, ob->xy));
  return GEOSGeom_createCollection_r(h, GEOS_MULTIPOLYGON, ps.data(), unsigned(ps.size()));
}

// Our union of the drawing's polygons: the outline polygons of the network
// of them all (mode 0 a coverage, 1 tidied first), or (mode 2) the cascade.
void oursUB(TgobArray& src, int mode, TgobArray* out) {
  const double tol = getTrig().equality;
  TpolyNet pn;
  TgobArray cascade;
  if (mode == 2) {
    pn.UnionOf(src, cascade);
  } else {
    pn.load(src, mode == 0);
  }
  TgobArray& edge = mode == 2 ? cascade : pn.OutsideEdge();
  if (out)
    for (Tgob* e : edge.a) out->add(o_polyGon, e->xy);
  getTrig().equality = tol;
}

// n random polygons of 5 to 12 vertices, star-shaped round random centres
// in a 10,000 m square, sized so that many overlap.
void blobsUB(int n, uint32_t seed, TgobArray& g) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> u(0, 1);
  for (int i = 0; i < n; i++) {
    const double cx = 10000 * u(rng), cy = 10000 * u(rng);
    const int m = 5 + int(u(rng) * 8);
    Txyvalues r;
    for (int k = 0; k < m; k++) {
      const double a = -2 * M_PI * (k + 0.8 * u(rng)) / m;
      const double rad = 40 + 80 * u(rng);
      r.push_back({cx + rad * std::cos(a), cy + rad * std::sin(a)});
    }
    r.push_back(r.front());
    if (getLineman().area(r) < 0) getUtil().reverse(r);
    g.add(o_polyGon, r);
  }
  g.updateBounds();
}

// n separate squares of 60 m on an 80 m lattice, each with a 20 m hole.
void holedUB(int n, TgobArray& g) {
  const int side = int(std::ceil(std::sqrt(double(n))));
  for (int i = 0; i < n; i++) {
    const double x = 80.0 * (i % side), y = 80.0 * (i / side);
    TpolyXyValues p = {
        {{x, y}, {x, y + 60}, {x + 60, y + 60}, {x + 60, y}, {x, y}},
        {{x + 20, y + 20}, {x + 40, y + 20}, {x + 40, y + 40}, {x + 20, y + 40}, {x + 20, y + 20}}};
    g.add(o_polyGon, p);
  }
  g.updateBounds();
}

// g horizontal and g vertical lines, each slightly slanted so that no two
// are parallel to the axes, crossing in a g x g lattice.
TpolyXyValues gridUB(int g) {
  TpolyXyValues lines;
  const double len = 10.0 * (g + 1);
  for (int i = 0; i < g; i++) {
    const double c = 10.0 * (i + 1) + 0.37;
    lines.push_back({{-1, c}, {len, c + 0.71}});
    lines.push_back({{c, -1}, {c + 0.53, len}});
  }
  return lines;
}

GEOSGeometry* linesUB(GEOSContextHandle_t h, const TpolyXyValues& lines) {
  std::vector<GEOSGeometry*> ls;
  for (const Txyvalues& l : lines) ls.push_back(ringUB(h, l, false));
  return GEOSGeom_createCollection_r(h, GEOS_MULTILINESTRING, ls.data(), unsigned(ls.size()));
}

void polygonizeUB(const TpolyXyValues& lines, TgobArray* out) {
  const double tol = getTrig().equality;
  TlineNet ln;
  ln.xy = lines;
  ln.findIntersections();
  TlinksLite net;
  net.MakeFromLines(ln.xy);
  net.DeleteDangles();
  TgobArray& faces = net.allPolys();
  if (out)
    for (Tgob* f : faces.a) out->add(o_polyGon, f->xy);
  getTrig().equality = tol;
}

GEOSGeometry* geosPolygonizeUB(GEOSContextHandle_t h, GEOSGeometry* lines) {
  GEOSGeometry* noded = GEOSNode_r(h, lines);
  const GEOSGeometry* parts[] = {noded};
  GEOSGeometry* x = GEOSPolygonize_r(h, parts, 1);
  GEOSGeom_destroy_r(h, noded);
  return x;
}

// The faces of the network of the drawing's polygons, tidied first: every
// piece their overlapping outlines enclose.
void facesUB(TgobArray& src, TgobArray* out) {
  const double tol = getTrig().equality;
  TpolyNet pn;
  pn.load(src, false);
  if (out)
    for (Tgob* f : pn.allPolygons().a) out->add(o_polyGon, f->xy);
  getTrig().equality = tol;
}

// The faces GEOS makes of the same outlines: their boundaries noded, then
// polygonized.
GEOSGeometry* geosFacesUB(GEOSContextHandle_t h, GEOSGeometry* polys) {
  GEOSGeometry* edges = GEOSBoundary_r(h, polys);
  GEOSGeometry* noded = GEOSNode_r(h, edges);
  GEOSGeom_destroy_r(h, edges);
  const GEOSGeometry* parts[] = {noded};
  GEOSGeometry* x = GEOSPolygonize_r(h, parts, 1);
  GEOSGeom_destroy_r(h, noded);
  return x;
}

// Empty when our polygons agree with GEOS's; else what differs.
std::string compareUB(GEOSContextHandle_t h, const TgobArray& ours, GEOSGeometry* theirs) {
  GEOSGeometry* mine = collectionUB(h, ours);
  std::string why;
  double size = 0, diff = 0;
  GEOSArea_r(h, theirs, &size);
  for (const Tgob* ob : ours.a) {
    GEOSGeometry* p = polygonUB(h, ob->xy);
    if (!GEOSisValid_r(h, p)) {
      char* reason = GEOSisValidReason_r(h, p);
      why = std::string("an invalid polygon: ") + (reason ? reason : "");
      GEOSFree_r(h, reason);
    }
    GEOSGeom_destroy_r(h, p);
    if (!why.empty()) break;
  }
  if (why.empty()) {
    GEOSGeometry* sd = GEOSSymDifference_r(h, mine, theirs);
    GEOSArea_r(h, sd, &diff);
    GEOSGeom_destroy_r(h, sd);
    if (!(diff <= 1e-6 * size))
      why = "symmetric difference " + std::to_string(diff) + " of " + std::to_string(size);
  }
  GEOSGeom_destroy_r(h, mine);
  return why;
}

// Every coordinate of the polygons, in order, folded into one number.
uint64_t digestUB(const TgobArray& g) {
  kvbench::Tdigest d;
  for (const Tgob* ob : g.a) {
    d.mix(ob->xy.size());
    for (const Txyvalues& r : ob->xy) d.part(r);
  }
  return d.value;
}

struct TjobUB {
  const char* name;
  const char* peer;
  std::function<std::string()> check;
  std::function<void()> mine;
  std::function<void()> theirs;
  std::function<uint64_t()> digest = {}; // of our polygons; none for the noding
};

} // namespace

int main(int argc, char** argv) {
  privateHome();
  korvane::createOs(); // the environment object every run of the program has, with its log
  int n = 10000, grid = 100, runs = 5;
  const char* only = nullptr; // the jobs whose name holds this text
  bool digest = false;
  for (int i = 1; i < argc; i++) {
    if (std::strcmp(argv[i], "--digest") == 0) {
      digest = true;
      continue;
    }
    if (i + 1 >= argc) break;
    if (std::strcmp(argv[i], "--n") == 0) n = std::max(4, std::atoi(argv[i + 1]));
    if (std::strcmp(argv[i], "--grid") == 0) grid = std::max(2, std::atoi(argv[i + 1]));
    if (std::strcmp(argv[i], "--runs") == 0) runs = std::max(1, std::atoi(argv[i + 1]));
    if (std::strcmp(argv[i], "--only") == 0) only = argv[i + 1];
    i++;
  }
  GEOSContextHandle_t h = GEOS_init_r();
  TgobArray cells, blobs, holed;
  coverage(h, n, 10000, 10000, 11, cells);
  blobsUB(n, 5, blobs);
  holedUB(n, holed);
  GEOSGeometry* gcells = collectionUB(h, cells);
  GEOSGeometry* gblobs = collectionUB(h, blobs);
  GEOSGeometry* gholed = collectionUB(h, holed);
  const TpolyXyValues lines = gridUB(grid);
  GEOSGeometry* glines = linesUB(h, lines);

  auto unionJob = [&](const char* name, TgobArray& src, int mode, GEOSGeometry* peer) {
    return TjobUB{name,
                  "GEOSUnaryUnion",
                  [&src, mode, peer, h] {
                    TgobArray out;
                    oursUB(src, mode, &out);
                    GEOSGeometry* u = GEOSUnaryUnion_r(h, peer);
                    std::string why = compareUB(h, out, u);
                    GEOSGeom_destroy_r(h, u);
                    return why;
                  },
                  [&src, mode] { oursUB(src, mode, nullptr); },
                  [peer, h] { GEOSGeom_destroy_r(h, GEOSUnaryUnion_r(h, peer)); },
                  [&src, mode] {
                    TgobArray out;
                    oursUB(src, mode, &out);
                    return digestUB(out);
                  }};
  };
  const TjobUB jobs[] = {
      unionJob("coverage union (load + OutsideEdge)", cells, 0, gcells),
      unionJob("coverage union (UnionOf)", cells, 2, gcells),
      unionJob("overlapping union (UnionOf)", blobs, 2, gblobs),
      unionJob("overlapping union (load + OutsideEdge)", blobs, 1, gblobs),
      {"overlapping polygons' faces (load)", "GEOSNode + GEOSPolygonize",
       [&] {
         TgobArray out;
         facesUB(blobs, &out);
         GEOSGeometry* x = geosFacesUB(h, gblobs);
         std::string why = compareUB(h, out, x);
         // Crossings closer than the noding tolerance are one node here,
         // so GEOS may make a few more slivers of no measurable area.
         const int theirs = GEOSGetNumGeometries_r(h, x);
         std::printf("  faces: ours %d, GEOS %d\n", out.getcount(), theirs);
         if (why.empty() && std::abs(out.getcount() - theirs) > 1 + theirs / 10000)
           why = std::to_string(out.getcount()) + " faces against " + std::to_string(theirs);
         GEOSGeom_destroy_r(h, x);
         return why;
       },
       [&] { facesUB(blobs, nullptr); }, [&] { GEOSGeom_destroy_r(h, geosFacesUB(h, gblobs)); },
       [&] {
         TgobArray out;
         facesUB(blobs, &out);
         return digestUB(out);
       }},
      unionJob("holed squares union (UnionOf)", holed, 2, gholed),
      unionJob("holed squares union (load + OutsideEdge)", holed, 1, gholed),
      {"grid polygonize (allPolys)", "GEOSNode + GEOSPolygonize",
       [&] {
         TgobArray out;
         polygonizeUB(lines, &out);
         GEOSGeometry* x = geosPolygonizeUB(h, glines);
         std::string why = compareUB(h, out, x);
         if (why.empty() && out.getcount() != GEOSGetNumGeometries_r(h, x))
           why = std::to_string(out.getcount()) + " faces against " +
                 std::to_string(GEOSGetNumGeometries_r(h, x));
         GEOSGeom_destroy_r(h, x);
         return why;
       },
       [&] { polygonizeUB(lines, nullptr); },
       [&] { GEOSGeom_destroy_r(h, geosPolygonizeUB(h, glines)); }},
      {"grid findIntersections", "GEOSNode",
       [&] {
         TlineNet ln;
         ln.xy = lines;
         ln.findIntersections();
         double len = 0;
         for (const Txyvalues& l : ln.xy) len += getLineman().linelength(l);
         GEOSGeometry* x = GEOSNode_r(h, glines);
         double theirs = 0;
         GEOSLength_r(h, x, &theirs);
         const int count = GEOSGetNumGeometries_r(h, x);
         GEOSGeom_destroy_r(h, x);
         if (int(ln.xy.size()) != count)
           return std::to_string(ln.xy.size()) + " pieces against " + std::to_string(count);
         if (!(std::fabs(len - theirs) <= 1e-6 * theirs)) return std::string("length differs");
         return std::string();
       },
       [&] {
         TlineNet ln;
         ln.xy = lines;
         ln.findIntersections();
       },
       [&] { GEOSGeom_destroy_r(h, GEOSNode_r(h, glines)); }},
  };
  std::printf("n %d polygons, grid %d x %d lines, %d runs each (medians)\n", n, grid, grid, runs);
  int failed = 0;
  for (const TjobUB& j : jobs) {
    if (only && !std::strstr(j.name, only)) continue;
    if (digest) {
      if (j.digest)
        std::printf("%-42s digest %016llx\n", j.name, static_cast<unsigned long long>(j.digest()));
      continue;
    }
    const std::string why = j.check();
    if (!why.empty()) {
      std::printf("FAILED %s: %s\n", j.name, why.c_str());
      failed++;
      continue;
    }
    std::vector<double> ours, theirs;
    for (int r = 0; r < runs; r++) {
      ours.push_back(timeMs(j.mine));
      theirs.push_back(timeMs(j.theirs));
    }
    const double x = median(ours), y = median(theirs);
    std::printf("%-42s %9.1f ms   %-26s %9.1f ms   ratio %.2f\n", j.name, x, j.peer, y, x / y);
  }
  for (GEOSGeometry* x : {gcells, gblobs, gholed, glines}) GEOSGeom_destroy_r(h, x);
  GEOS_finish_r(h);
  return failed ? 1 : 0;
}
