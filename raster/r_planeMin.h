#pragma once
// A plane in space, A x + B y + C z + D = 0, re-initialised for every facet:
// the height of a triangle or grid cell at a map position. (A, B, C) is the
// normal, not normalised; three points counter-clockwise in plan give C > 0.
#include "foundation/r_base.h"

namespace korvane {

class TplaneMin : public TzqObject {
public:
  const char* moduleName() const override { return "r_planeMin"; }
  // Through three points; level when the three heights are equal exactly.
  void init(double x1, double y1, double z1, double x2, double y2, double z2, double x3, double y3,
            double z3);
  // Through a point with a given normal.
  void init(double x, double y, double z, double a, double b, double c);
  // From the coefficients.
  void init(double a, double b, double c, double d);
  // The height at (x, y): the level height, or 0 for a vertical plane.
  double z(double x, double y) const;

  double flatZ = 0;
  bool isFlat = false;
  bool isVertical = false;
  double A = 0, B = 0, C = 0, D = 0;
  double sq = 0; // cached length of the normal; 0 until computed
};

} // namespace korvane
