#pragma once
// GEOS as judge of the geometry tests: one context, conversions from the line
// engine's point lists, and the measures the tests compare against.
#include <geos_c.h>

#include "geometry/r_Geom.h"

namespace kvgeos {

// One GEOS context for a test; GEOS errors are printed to stderr.
class Geos {
public:
  Geos();
  ~Geos();
  Geos(const Geos&) = delete;
  Geos& operator=(const Geos&) = delete;
  GEOSContextHandle_t h;

  GEOSCoordSequence* seq(const korvane::Txyvalues& xy);
  // First ring the shell, the others holes.
  GEOSGeometry* polygon(const korvane::TpolyXyValues& rings);
  GEOSGeometry* line(const korvane::Txyvalues& xy);
  GEOSGeometry* point(double x, double y);
  void free(GEOSGeometry* g);
  double area(const GEOSGeometry* g);
  double length(const GEOSGeometry* g);
  double distance(const GEOSGeometry* a, const GEOSGeometry* b);
  bool ccw(const korvane::Txyvalues& ring);
  // Area of the intersection of two polygons; -1 when GEOS fails.
  double intersectionArea(const korvane::TpolyXyValues& a, const korvane::TpolyXyValues& b);
  bool valid(const korvane::TpolyXyValues& p);
};

// Area of GEOS's buffer of g at distance d (negative shrinks a polygon) with
// quadSegs segments per quarter circle, round ends and joins; -1 on failure.
double bufferArea(Geos& geos, const GEOSGeometry* g, double d, int quadSegs);

// Sum of the signed areas of closed rings by the engine (positive clockwise,
// y up); NaN when a ring is open.
double ringsArea(const korvane::TpolyXyValues& rings);

} // namespace kvgeos
