// GEOS as judge of the geometry tests.
#include "tests/geometry/geos_judge.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <vector>

using korvane::TpolyXyValues;
using korvane::Txyvalues;

namespace kvgeos {

namespace {
void message(const char* fmt, ...) {
  va_list a;
  va_start(a, fmt);
  vfprintf(stderr, fmt, a);
  va_end(a);
  fputc('\n', stderr);
}
} // namespace

Geos::Geos() : h(GEOS_init_r()) {
  GEOSContext_setErrorHandler_r(h, &message);
}

Geos::~Geos() {
  GEOS_finish_r(h);
}

GEOSCoordSequence* Geos::seq(const Txyvalues& xy) {
  GEOSCoordSequence* s = GEOSCoordSeq_create_r(h, static_cast<unsigned>(xy.size()), 2);
  for (unsigned i = 0; i < xy.size(); i++) GEOSCoordSeq_setXY_r(h, s, i, xy[i].x, xy[i].y);
  return s;
}

GEOSGeometry* Geos::polygon(const TpolyXyValues& rings) {
  GEOSGeometry* shell = GEOSGeom_createLinearRing_r(h, seq(rings[0]));
  std::vector<GEOSGeometry*> holes;
  for (size_t i = 1; i < rings.size(); i++)
    holes.push_back(GEOSGeom_createLinearRing_r(h, seq(rings[i])));
  return GEOSGeom_createPolygon_r(h, shell, holes.data(), static_cast<unsigned>(holes.size()));
}

GEOSGeometry* Geos::line(const Txyvalues& xy) {
  return GEOSGeom_createLineString_r(h, seq(xy));
}

GEOSGeometry* Geos::point(double x, double y) {
  return GEOSGeom_createPointFromXY_r(h, x, y);
}

void Geos::free(GEOSGeometry* g) {
  GEOSGeom_destroy_r(h, g);
}

double Geos::area(const GEOSGeometry* g) {
  double a = 0;
  GEOSArea_r(h, g, &a);
  return a;
}

double Geos::length(const GEOSGeometry* g) {
  double l = 0;
  GEOSLength_r(h, g, &l);
  return l;
}

double Geos::distance(const GEOSGeometry* a, const GEOSGeometry* b) {
  double d = 0;
  GEOSDistance_r(h, a, b, &d);
  return d;
}

bool Geos::ccw(const Txyvalues& ring) {
  GEOSCoordSequence* s = seq(ring);
  char ccw = 0;
  GEOSCoordSeq_isCCW_r(h, s, &ccw);
  GEOSCoordSeq_destroy_r(h, s);
  return ccw == 1;
}

double Geos::intersectionArea(const TpolyXyValues& a, const TpolyXyValues& b) {
  GEOSGeometry* ga = polygon(a);
  GEOSGeometry* gb = polygon(b);
  GEOSGeometry* gi = GEOSIntersection_r(h, ga, gb);
  const double r = gi ? area(gi) : -1;
  if (gi) GEOSGeom_destroy_r(h, gi);
  GEOSGeom_destroy_r(h, ga);
  GEOSGeom_destroy_r(h, gb);
  return r;
}

bool Geos::valid(const TpolyXyValues& p) {
  GEOSGeometry* g = polygon(p);
  const bool v = GEOSisValid_r(h, g) == 1;
  GEOSGeom_destroy_r(h, g);
  return v;
}

double bufferArea(Geos& geos, const GEOSGeometry* g, double d, int quadSegs) {
  GEOSGeometry* b = GEOSBuffer_r(geos.h, g, d, quadSegs);
  if (!b) return -1;
  const double a = geos.area(b);
  geos.free(b);
  return a;
}

double ringsArea(const korvane::TpolyXyValues& rings) {
  korvane::TlineMan& lm = korvane::getLineman();
  double s = 0;
  for (const korvane::Txyvalues& r : rings) {
    if (!lm.closed(r)) return std::nan("");
    s += lm.area(r);
  }
  return s;
}

} // namespace kvgeos
