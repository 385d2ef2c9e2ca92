#pragma once
// Small drawings for the topology tests: clockwise squares, lines and
// polygons added to a drawing, and GEOS-made coverages of Voronoi cells.
#include <geos_c.h>

#include <cstdint>
#include <string>
#include <vector>

#include "drawing/r_Data.h"
#include "geometry/r_trig.h"
#include "tests/geometry/geos_judge.h"

namespace kvtopo {

using korvane::TgobArray;
using korvane::TpolyXyValues;
using korvane::Txyvalues;

// The square with lower-left corner (x, y) and side s, clockwise (y up), closed.
Txyvalues square(double x, double y, double s);
// The ring closed and turned to run clockwise (holes: anticlockwise).
Txyvalues clockwise(Txyvalues ring, bool wantClockwise = true);
int32_t addPoly(TgobArray& g, const TpolyXyValues& rings);
int32_t addLine(TgobArray& g, const Txyvalues& pts, const std::string& caption = "");
// Sum of the signed areas of every polygon's parts.
double totalArea(TgobArray& g);
// The rectangle with corners (x1, y1) and (x2, y2), clockwise, closed.
Txyvalues rect(double x1, double y1, double x2, double y2);
// Sum of the signed areas of one polygon's rings (holes count negative).
double polyArea(const TpolyXyValues& p);

// Restores the shared tolerance after a test that lets an operation change it.
struct KeepTol {
  double saved = korvane::getTrig().equality;
  ~KeepTol() { korvane::getTrig().equality = saved; }
};

// The geometry tests' GEOS judge (one context per test, errors to stderr) with
// what the topology tests compare: drawings, result lists and overlays.
class Geos : public kvgeos::Geos {
public:
  // Every polygon object of g as one GEOS collection (owned by the caller).
  GEOSGeometry* collection(TgobArray& g);
  // Polygons of a result list as one GEOS multipolygon (owned by the caller).
  GEOSGeometry* multi(const korvane::TpolyPolyXYvalues& polys);
  bool valid(const GEOSGeometry* g);
  // Area of op(a, b); op 'd' difference, 'i' intersection, 'u' union. Frees nothing given.
  double areaOf(char op, const GEOSGeometry* a, const GEOSGeometry* b);
  // Rings of a GEOS polygon (exterior first), as our point lists.
  TpolyXyValues rings(const GEOSGeometry* poly);
};

// n random Voronoi cells (seed `seed`) clipped to the box (0, 0)-(w, h), each a
// clockwise ring, in a drawing whose bounds are set.
void voronoiCoverage(Geos& geos, int32_t n, uint32_t seed, double w, double h, TgobArray& g);

// Area of the GEOS union of the drawing's polygons.
double unionArea(Geos& geos, TgobArray& g);

} // namespace kvtopo
