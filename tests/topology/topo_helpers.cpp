// Small drawings and GEOS coverages for the topology tests.
#include "tests/topology/topo_helpers.h"

#include <random>

#include "geometry/r_Geom.h"

using namespace korvane;

namespace kvtopo {

Txyvalues square(double x, double y, double s) {
  return {{x, y}, {x, y + s}, {x + s, y + s}, {x + s, y}, {x, y}};
}

Txyvalues clockwise(Txyvalues ring, bool wantClockwise) {
  if (!ring.empty() && !(ring.front() == ring.back())) ring.push_back(ring.front());
  if ((getLineman().area(ring) > 0) != wantClockwise) getUtil().reverse(ring);
  return ring;
}

int32_t addPoly(TgobArray& g, const TpolyXyValues& rings) {
  const int32_t k = g.add(o_polyGon, rings);
  g.updateBounds();
  return k;
}

int32_t addLine(TgobArray& g, const Txyvalues& pts, const std::string& caption) {
  const int32_t k = g.add(o_line, pts);
  g.a[size_t(k)]->fcaption = caption;
  g.updateBounds();
  return k;
}

double totalArea(TgobArray& g) {
  double a = 0;
  for (Tgob* ob : g.a)
    if (ob && ob->fobtype == o_polyGon)
      for (const Txyvalues& r : ob->xy) a += getLineman().area(r);
  return a;
}

Txyvalues rect(double x1, double y1, double x2, double y2) {
  return clockwise({{x1, y1}, {x1, y2}, {x2, y2}, {x2, y1}});
}

double polyArea(const TpolyXyValues& p) {
  double a = 0;
  for (const Txyvalues& r : p) a += getLineman().area(r);
  return a;
}

double unionArea(Geos& geos, TgobArray& g) {
  GEOSGeometry* c = geos.collection(g);
  GEOSGeometry* u = GEOSUnaryUnion_r(geos.h, c);
  const double a = geos.area(u);
  GEOSGeom_destroy_r(geos.h, u);
  GEOSGeom_destroy_r(geos.h, c);
  return a;
}

namespace {
Txyvalues pointsOf(GEOSContextHandle_t h, const GEOSGeometry* ring) {
  const GEOSCoordSequence* s = GEOSGeom_getCoordSeq_r(h, ring);
  unsigned n = 0;
  GEOSCoordSeq_getSize_r(h, s, &n);
  Txyvalues xy(n);
  for (unsigned i = 0; i < n; i++) GEOSCoordSeq_getXY_r(h, s, i, &xy[i].x, &xy[i].y);
  return xy;
}
} // namespace

GEOSGeometry* Geos::collection(TgobArray& g) {
  std::vector<GEOSGeometry*> parts;
  for (Tgob* ob : g.a)
    if (ob && ob->fobtype == o_polyGon && !ob->xy.empty()) parts.push_back(polygon(ob->xy));
  return GEOSGeom_createCollection_r(h, GEOS_MULTIPOLYGON, parts.data(), unsigned(parts.size()));
}

GEOSGeometry* Geos::multi(const TpolyPolyXYvalues& polys) {
  std::vector<GEOSGeometry*> parts;
  for (const TpolyXyValues& p : polys)
    if (!p.empty()) parts.push_back(polygon(p));
  return GEOSGeom_createCollection_r(h, GEOS_MULTIPOLYGON, parts.data(), unsigned(parts.size()));
}

bool Geos::valid(const GEOSGeometry* g) {
  return GEOSisValid_r(h, g) == 1;
}

double Geos::areaOf(char op, const GEOSGeometry* a, const GEOSGeometry* b) {
  GEOSGeometry* r = op == 'd'   ? GEOSDifference_r(h, a, b)
                    : op == 'i' ? GEOSIntersection_r(h, a, b)
                                : GEOSUnion_r(h, a, b);
  const double v = r ? area(r) : -1;
  if (r) GEOSGeom_destroy_r(h, r);
  return v;
}

TpolyXyValues Geos::rings(const GEOSGeometry* poly) {
  TpolyXyValues out;
  out.push_back(pointsOf(h, GEOSGetExteriorRing_r(h, poly)));
  const int n = GEOSGetNumInteriorRings_r(h, poly);
  for (int i = 0; i < n; i++) out.push_back(pointsOf(h, GEOSGetInteriorRingN_r(h, poly, i)));
  return out;
}

void voronoiCoverage(Geos& geos, int32_t n, uint32_t seed, double w, double h, TgobArray& g) {
  GEOSContextHandle_t H = geos.h;
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> ux(0, w), uy(0, h);
  std::vector<GEOSGeometry*> pts;
  for (int32_t i = 0; i < n; i++) {
    // Drawn in two statements: the order in which a call's arguments are
    // evaluated is unspecified and compilers differ, which changed the
    // coverage from one build to another. y is drawn first, the order the
    // tests' coverages (and the cells they take out) were made with.
    const double y = uy(rng);
    const double x = ux(rng);
    pts.push_back(GEOSGeom_createPointFromXY_r(H, x, y));
  }
  GEOSGeometry* mp = GEOSGeom_createCollection_r(H, GEOS_MULTIPOINT, pts.data(), unsigned(n));
  GEOSGeometry* env = geos.polygon({{{0, 0}, {0, h}, {w, h}, {w, 0}, {0, 0}}});
  GEOSGeometry* cells = GEOSVoronoiDiagram_r(H, mp, env, 0, 0);
  const int count = GEOSGetNumGeometries_r(H, cells);
  for (int i = 0; i < count; i++) {
    GEOSGeometry* c = GEOSClipByRect_r(H, GEOSGetGeometryN_r(H, cells, i), 0, 0, w, h);
    if (c && GEOSGeomTypeId_r(H, c) == GEOS_POLYGON && geos.area(c) > 0) {
      TpolyXyValues r = geos.rings(c);
      r[0] = clockwise(r[0]);
      g.add(o_polyGon, r);
    }
    if (c) GEOSGeom_destroy_r(H, c);
  }
  g.updateBounds();
  GEOSGeom_destroy_r(H, cells);
  GEOSGeom_destroy_r(H, env);
  GEOSGeom_destroy_r(H, mp);
}

} // namespace kvtopo
