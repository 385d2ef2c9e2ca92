// The 3-D planes: TplaneMin's initialisations, height, slope, bearing,
// unit normal and angle to a line; TplaneLite's cached slope and bearing in
// degrees, line crossings and point distances.
#include "raster/r_planeMin.h"

#include <algorithm>
#include <cmath>

#include "geometry/r_arcTan.h"
#include "geometry/r_trig.h"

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

namespace {
constexpr double pmDegrees = 57.29577951308232;
constexpr double pmHalfPi = 1.5707963267948966;

// The angle of the plane against the level, 0..pi/2, from the arc tangent t
// of C over the length of (A, B).
double pmSlopeOfAngle(double t) {
  return t < 0 ? pmHalfPi + t : pmHalfPi - t;
}

// The same from the plane's normal, by the library's arc tangent.
double pmSlope(double a, double b, double c) {
  return pmSlopeOfAngle(getTrig().arcTan(c, std::sqrt(a * a + b * b)));
}

// TplaneMin's slope from its arc tangent t (the classic one, which has a
// form four planes at a time), below 1e-6 given as 0.
double pmPlaneSlope(double t) {
  const double s = pmSlopeOfAngle(t);
  return std::fabs(s) < 1e-6 ? 0 : s;
}
} // namespace

double TplaneMin::slope() const {
  return slopeOf(A, B, C);
}

double TplaneMin::slopeOf(double a, double b, double c) {
  return pmPlaneSlope(arcTanClassic(c, std::sqrt(a * a + b * b)));
}

void TplaneMin::slopesAndBearings(const double* a, const double* b, const double* c, double* slope,
                                  double* bearing, int32_t n) {
  constexpr int32_t kBatch = 64;
  double h[kBatch];
  const Ttrig& t = getTrig();
  for (int32_t from = 0; from < n; from += kBatch) {
    const int32_t k = std::min(kBatch, n - from);
    for (int32_t i = 0; i < k; ++i)
      h[i] = std::sqrt(a[from + i] * a[from + i] + b[from + i] * b[from + i]);
    arcTanClassicMany(c + from, h, slope + from, k);
    arcTanClassicMany(a + from, b + from, bearing + from, k);
    for (int32_t i = 0; i < k; ++i) {
      slope[from + i] = pmPlaneSlope(slope[from + i]);
      bearing[from + i] = t.inPi(bearing[from + i]);
    }
  }
}

double TplaneMin::bearing() const {
  return getTrig().inPi(arcTanClassic(A, B));
}

void TplaneMin::slopeBearing(double& s, double& b) const {
  s = slope();
  b = bearing();
}

void TplaneMin::UnitVector(double& ua, double& ub, double& uc) {
  if (sq == 0) sq = std::sqrt(A * A + B * B + C * C);
  if (sq == 0) {
    ua = ub = uc = 0;
    return;
  }
  ua = A / sq, ub = B / sq, uc = C / sq;
}

double TplaneMin::SinOfAngleToLine(double x1, double y1, double z1, double x2, double y2,
                                   double z2) {
  if (sq == 0) sq = std::sqrt(A * A + B * B + C * C);
  const double dx = x2 - x1, dy = y2 - y1, dz = z2 - z1;
  const double len = std::sqrt(dx * dx + dy * dy + dz * dz);
  if (len == 0 || sq == 0) return 0;
  return (A * dx + B * dy + C * dz) / (len * sq);
}

double TplaneMin::angleToLine(double x1, double y1, double z1, double x2, double y2, double z2) {
  return getTrig().ArcSin(std::clamp(SinOfAngleToLine(x1, y1, z1, x2, y2, z2), -1.0, 1.0));
}

// ---- TplaneLite ----

void TplaneLite::finishInit() {
  denom = std::sqrt(A * A + B * B + C * C);
  fbear = TplaneMin::bearing() * pmDegrees;
  fslope = notComputed;
}

bool TplaneLite::init(double x1, double y1, double z1, double x2, double y2, double z2, double x3,
                      double y3, double z3) {
  TplaneMin::init(x1, y1, z1, x2, y2, z2, x3, y3, z3);
  finishInit();
  return true;
}

bool TplaneLite::init(double a, double b, double c, double d) {
  TplaneMin::init(a, b, c, d);
  finishInit();
  return true;
}

double TplaneLite::quickbearingRadians(double x1, double y1, double z1, double x2, double y2,
                                       double z2, double x3, double y3, double z3) {
  A = y1 * (z2 - z3) + y2 * (z3 - z1) + y3 * (z1 - z2);
  B = z1 * (x2 - x3) + z2 * (x3 - x1) + z3 * (x1 - x2);
  fslope = notComputed;
  return TplaneMin::bearing();
}

double TplaneLite::quickbearing(double x1, double y1, double z1, double x2, double y2, double z2,
                                double x3, double y3, double z3) {
  return quickbearingRadians(x1, y1, z1, x2, y2, z2, x3, y3, z3) * pmDegrees;
}

double TplaneLite::getslope() {
  if (fslope != notComputed) return fslope;
  double s = pmSlope(A, B, C) * pmDegrees;
  if (std::fabs(s) < 1e-4) s = 0;
  fslope = s;
  return s;
}

bool TplaneLite::lineintersects(double x1, double y1, double z1, double x2, double y2, double z2,
                                double& u) {
  const double v = A * (x1 - x2) + B * (y1 - y2) + C * (z1 - z2);
  if (std::fabs(v) < 1e-6) return false;
  u = (A * x1 + B * y1 + C * z1 + D) / v;
  return true;
}

bool TplaneLite::lineintersects(double x1, double y1, double z1, double x2, double y2, double z2,
                                double& xc, double& yc, double& zc, double& u) {
  const double dx = x2 - x1, dy = y2 - y1, dz = z2 - z1;
  const double v = A * dx + B * dy + C * dz;
  if (std::fabs(v) < 1e-6) return false;
  u = -(A * x1 + B * y1 + C * z1 + D) / v;
  xc = x1 + u * dx, yc = y1 + u * dy, zc = z1 + u * dz;
  return true;
}

bool TplaneLite::pointAbovePlane(double x, double y, double z) const {
  return A * x + B * y + C * z + D > 0;
}

double TplaneLite::distanceFromPlane(double x, double y, double z) const {
  return denom == 0 ? 0 : (A * x + B * y + C * z + D) / denom;
}

double TplaneLite::DistanceFromPlaneEx(double x, double y, double z, double& xp, double& yp,
                                       double& zp) const {
  const double s = distanceFromPlane(x, y, z);
  const double k = denom == 0 ? 0 : s / denom;
  xp = x - A * k, yp = y - B * k, zp = z - C * k;
  return s;
}

} // namespace korvane
