// The overlay of two drawings and the cleaning of overlaps against GEOS doing
// the same work in the same run. A is a coverage of n Voronoi cells, B one of
// n cells of another seed shifted by (37.5, 52.5), so that each cell of B
// overlaps several of A and both stick out of the other.
//   (a) TtwoFiles::intersect(A, B);
//   (b) TpolyTidy::eliminateOverlaps of A and B joined (2n polygons, gaps
//       dropped);
// against GEOS: every boundary noded together (GEOSUnaryUnion), the faces
// made (GEOSPolygonize), and each face labelled as the operation labels it,
// by the lowest-index polygon holding its interior point (GEOSPointOnSurface),
// found through an STRtree of prepared polygons: of A and of B in (a), of the
// joined drawing in (b); faces in none dropped. First the labels, the face
// counts and the area of each label pair are compared (1e-9 of the whole
// area; GEOS's faces of less than 1e-12 of it, narrower than the network's
// grid, may be missing), then both are timed alternately and the medians
// printed with their ratio.
//
//   r_twoFiles_bench                    10,000 cells each, 7 runs each
//   r_twoFiles_bench --n N --runs R
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <utility>
#include <vector>

#include <geos_c.h>

#include "foundation/r_base.h"
#include "bench/topology/topo_bench.h"
#include "drawing/r_Data.h"
#include "geometry/r_Geom.h"
#include "geometry/r_trig.h"
#include "topology/r_polyTidy.h"
#include "topology/r_twoFiles.h"

using namespace korvane;
using kvbench::coverage;
using kvbench::median;
using kvbench::privateHome;
using kvbench::timeMs;

namespace {

using TlabelsTB = std::map<std::pair<int, int>, std::pair<int, double>>; // (a, b): faces, area

// Prepared polygons in an STRtree: the lowest index holding a point.
class TlabellerTB {
public:
  TlabellerTB(GEOSContextHandle_t h, const std::vector<GEOSGeometry*>& polys) : fh(h) {
    ftree = GEOSSTRtree_create_r(h, 10);
    for (size_t i = 0; i < polys.size(); i++) {
      fprep.push_back(GEOSPrepare_r(h, polys[i]));
      GEOSSTRtree_insert_r(h, ftree, polys[i], reinterpret_cast<void*>(i));
    }
  }
  ~TlabellerTB() {
    GEOSSTRtree_destroy_r(fh, ftree);
    for (const GEOSPreparedGeometry* p : fprep) GEOSPreparedGeom_destroy_r(fh, p);
  }
  int first(const GEOSGeometry* pt) {
    fhits.clear();
    GEOSSTRtree_query_r(
        fh, ftree, pt,
        [](void* item, void* self) {
          static_cast<TlabellerTB*>(self)->fhits.push_back(int(reinterpret_cast<size_t>(item)));
        },
        this);
    int best = -1;
    for (int i : fhits)
      if ((best < 0 || i < best) && GEOSPreparedContains_r(fh, fprep[size_t(i)], pt) == 1) best = i;
    return best;
  }

private:
  GEOSContextHandle_t fh;
  GEOSSTRtree* ftree;
  std::vector<const GEOSPreparedGeometry*> fprep;
  std::vector<int> fhits;
};

// GEOS's faces of all the polygons' boundaries, each labelled by la (and
// lb when given); faces in none dropped.
TlabelsTB geosTB(GEOSContextHandle_t h, const std::vector<GEOSGeometry*>& all,
                 const std::vector<GEOSGeometry*>& pa, const std::vector<GEOSGeometry*>* pb,
                 double tinyArea = 0, int* tinyFaces = nullptr) {
  std::vector<GEOSGeometry*> rings;
  for (GEOSGeometry* c : all) rings.push_back(GEOSBoundary_r(h, c));
  GEOSGeometry* coll =
      GEOSGeom_createCollection_r(h, GEOS_GEOMETRYCOLLECTION, rings.data(), unsigned(rings.size()));
  GEOSGeometry* noded = GEOSUnaryUnion_r(h, coll);
  const GEOSGeometry* parts[] = {noded};
  GEOSGeometry* faces = GEOSPolygonize_r(h, parts, 1);
  TlabellerTB la(h, pa);
  TlabellerTB* lb = pb ? new TlabellerTB(h, *pb) : nullptr;
  TlabelsTB r;
  for (int i = 0; i < GEOSGetNumGeometries_r(h, faces); i++) {
    const GEOSGeometry* f = GEOSGetGeometryN_r(h, faces, i);
    GEOSGeometry* pt = GEOSPointOnSurface_r(h, f);
    const int a = la.first(pt), b = lb ? lb->first(pt) : -1;
    GEOSGeom_destroy_r(h, pt);
    if (a < 0 && b < 0) continue;
    double ar = 0;
    GEOSArea_r(h, f, &ar);
    if (tinyFaces && ar <= tinyArea) ++*tinyFaces;
    auto& e = r[{a, b}];
    e.first++;
    e.second += ar;
  }
  delete lb;
  for (GEOSGeometry* x : {faces, noded, coll}) GEOSGeom_destroy_r(h, x);
  return r;
}

TlabelsTB intersectTB(TgobArray& a, TgobArray& b) {
  TtwoFiles tf;
  tf.intersect(a, b);
  TlabelsTB r;
  TgobArray& all = tf.allPolys();
  for (int32_t i = 0; i < all.count(); i++) {
    Tgob* f = all.getItem(i);
    auto& e = r[{std::atoi(f->getcol(0).c_str()), std::atoi(f->getcol(1).c_str())}];
    e.first++;
    e.second += std::fabs(getLineman().area(f->xy));
  }
  return r;
}

// The joined drawing cleaned; pieces labelled by the column "i" they carry.
TlabelsTB cleanTB(TgobArray& joined) {
  TgobArray g;
  g.inheritColumns(joined);
  for (int32_t i = 0; i < joined.count(); i++) g.getItem(g.add())->assign(*joined.getItem(i));
  TpolyTidy().eliminateOverlaps(g, 0);
  TlabelsTB r;
  for (int32_t i = 0; i < g.count(); i++) {
    Tgob* f = g.getItem(i);
    auto& e = r[{std::atoi(f->getcol(0).c_str()), -1}];
    e.first++;
    e.second += std::fabs(getLineman().area(f->xy));
  }
  return r;
}

// The label pairs agree: the same pairs with the same areas, and the same
// faces but for GEOS's faces below `tiny` of the whole (narrower than the
// network's coordinate grid, which merges their nodes), which may be missing,
// with the pairs they alone make; those are counted and printed.
bool sameTB(const char* what, const TlabelsTB& ours, const TlabelsTB& theirs, double total,
            double tiny, int tinyFaces) {
  int fo = 0, ft = 0, onlyOurs = 0, onlyTheirs = 0;
  double worst = 0, worstTiny = 0;
  bool ok = true;
  for (const auto& [k, v] : ours) {
    fo += v.first;
    if (theirs.count(k)) continue;
    onlyOurs++;
    worstTiny = std::max(worstTiny, v.second / total);
    ok = ok && v.second <= tiny * total;
  }
  for (const auto& [k, v] : theirs) {
    ft += v.first;
    auto it = ours.find(k);
    if (it == ours.end()) {
      onlyTheirs++;
      worstTiny = std::max(worstTiny, v.second / total);
      ok = ok && v.second <= tiny * total;
      continue;
    }
    worst = std::max(worst, std::fabs(it->second.second - v.second) / total);
  }
  std::printf("%s: %d faces in %zu label pairs (GEOS %d faces in %zu); worst pair area %.2e of "
              "the whole\n",
              what, fo, ours.size(), ft, theirs.size(), worst);
  if (onlyOurs || onlyTheirs || tinyFaces)
    std::printf("  GEOS faces below %.0e of the whole: %d; pairs only in ours %d, only in GEOS %d, "
                "the largest %.2e of the whole\n",
                tiny, tinyFaces, onlyOurs, onlyTheirs, worstTiny);
  ok = ok && fo <= ft && fo >= ft - tinyFaces;
  if (!ok || !(worst <= 1e-9)) {
    std::printf("FAILED: %s differs from GEOS\n", what);
    return false;
  }
  return true;
}

void reportTB(const char* ours, const char* theirs, const std::vector<double>& x,
              const std::vector<double>& y) {
  const double mx = median(x), my = median(y);
  std::printf("  %-44s %10.1f ms (median of %zu)\n", ours, mx, x.size());
  std::printf("  %-44s %10.1f ms\n", theirs, my);
  std::printf("  ratio ours / GEOS %37.2f (target <= 1)\n", mx / my);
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
  TgobArray a, b;
  std::vector<GEOSGeometry*> ca, cb;
  coverage(h, n, side, side, 11, a, &ca);
  coverage(h, n, side, side, 29, b, &cb);
  const double dx = 37.5, dy = 52.5;
  for (int32_t i = 0; i < b.count(); i++) {
    for (Txyvalues& r : b.getItem(i)->xy)
      for (xyrec& p : r) p = {p.x + dx, p.y + dy};
    b.getItem(i)->updateBounds();
  }
  b.updateBounds();
  for (GEOSGeometry*& c : cb) {
    GEOSGeometry* moved = GEOSGeom_transformXY_r(
        h, c,
        [](double* x, double* y, void*) {
          *x += 37.5;
          *y += 52.5;
          return 1;
        },
        nullptr);
    GEOSGeom_destroy_r(h, c);
    c = moved;
  }
  // The joined drawing, each polygon carrying its index.
  TgobArray joined;
  joined.addColumn("i", "", 3);
  for (TgobArray* g : {&a, &b})
    for (int32_t i = 0; i < g->count(); i++) {
      Tgob* ob = joined.getItem(joined.add());
      ob->assign(*g->getItem(i));
      ob->setcol(0, std::to_string(joined.count() - 1));
    }
  joined.updateBounds();
  std::vector<GEOSGeometry*> all = ca;
  all.insert(all.end(), cb.begin(), cb.end());
  const double total = side * side;
  std::printf("A and B: %d and %d cells over %.0f x %.0f, B shifted by (%.1f, %.1f)\n", a.count(),
              b.count(), side, side, dx, dy);
  const double tiny = 1e-12;
  int tinyA = 0, tinyB = 0;
  const TlabelsTB wantA = geosTB(h, all, ca, &cb, tiny * total, &tinyA);
  if (!sameTB("(a) intersect", intersectTB(a, b), wantA, total, tiny, tinyA)) return 1;
  const TlabelsTB wantB = geosTB(h, all, all, nullptr, tiny * total, &tinyB);
  if (!sameTB("(b) eliminateOverlaps", cleanTB(joined), wantB, total, tiny, tinyB)) return 1;
  std::vector<double> x, y;
  for (int r = 0; r < runs; r++) {
    x.push_back(timeMs([&] { intersectTB(a, b); }));
    y.push_back(timeMs([&] { geosTB(h, all, ca, &cb); }));
  }
  std::printf("(a) overlay of A and B\n");
  reportTB("TtwoFiles::intersect", "GEOS node, polygonize, label by A and B", x, y);
  x.clear();
  y.clear();
  for (int r = 0; r < runs; r++) {
    x.push_back(timeMs([&] { cleanTB(joined); }));
    y.push_back(timeMs([&] { geosTB(h, all, all, nullptr); }));
  }
  std::printf("(b) cleaning A and B joined (%d polygons, gaps dropped)\n", joined.count());
  reportTB("TpolyTidy::eliminateOverlaps (with a copy)", "GEOS node, polygonize, label", x, y);
  for (GEOSGeometry* c : all) GEOSGeom_destroy_r(h, c);
  GEOS_finish_r(h);
  return 0;
}
