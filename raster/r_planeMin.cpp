// The lean 3-D plane: the three initialisations and the height at a point.
#include "raster/r_planeMin.h"

namespace korvane {

void TplaneMin::init(double x1, double y1, double z1, double x2, double y2, double z2, double x3,
                     double y3, double z3) {
  A = y1 * (z2 - z3) + y2 * (z3 - z1) + y3 * (z1 - z2);
  B = z1 * (x2 - x3) + z2 * (x3 - x1) + z3 * (x1 - x2);
  C = x1 * (y2 - y3) + x2 * (y3 - y1) + x3 * (y1 - y2);
  D = -(x1 * (y2 * z3 - y3 * z2) + x2 * (y3 * z1 - y1 * z3) + x3 * (y1 * z2 - y2 * z1));
  isFlat = z1 == z2 && z2 == z3;
  flatZ = isFlat ? z1 : 0;
  isVertical = C == 0;
  sq = 0;
}

void TplaneMin::init(double x, double y, double z, double a, double b, double c) {
  A = a, B = b, C = c;
  D = -(a * x + b * y + c * z);
  isFlat = a == 0 && b == 0;
  flatZ = isFlat ? z : 0;
  isVertical = c == 0;
  sq = 0;
}

void TplaneMin::init(double a, double b, double c, double d) {
  A = a, B = b, C = c, D = d;
  isFlat = a == 0 && b == 0;
  flatZ = isFlat && c != 0 ? -d / c : 0;
  isVertical = c == 0;
  sq = 0;
}

double TplaneMin::z(double x, double y) const {
  if (isFlat) return flatZ;
  if (C != 0) return -(A * x + B * y + D) / C;
  return 0;
}

} // namespace korvane
