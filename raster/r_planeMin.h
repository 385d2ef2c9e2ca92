#pragma once
// A plane in space, A x + B y + C z + D = 0, re-initialised for every facet:
// the height of a triangle or grid cell at a map position. (A, B, C) is the
// normal, not normalised; three points counter-clockwise in plan give C > 0.
// Angles are radians unless named degrees; bearings run from +y clockwise.
// TplaneLite adds the slope and bearing in degrees (cached) and the line and
// point tests.
#include "foundation/r_object.h"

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
  // Slope 0..pi/2 (below 1e-6 given as 0) and the bearing -pi..pi of the
  // normal's horizontal part (A, B).
  double slope() const;
  // The same of the normal (a, b, c).
  static double slopeOf(double a, double b, double c);
  // slopeOf and the bearing of n planes (a, b, c)[i] at once, each the same
  // to the bit as alone.
  static void slopesAndBearings(const double* a, const double* b, const double* c, double* slope,
                                double* bearing, int32_t n);
  double bearing() const;
  void slopeBearing(double& slope, double& bearing) const;
  // The normal of length 1 (caching sq); all 0 for a plane without a normal.
  void UnitVector(double& ua, double& ub, double& uc);
  // Sine of the angle between the line from point 1 to point 2 and the
  // plane, positive towards the side the normal points to; 0 for a line of
  // no length or a plane without a normal.
  double SinOfAngleToLine(double x1, double y1, double z1, double x2, double y2, double z2);
  double angleToLine(double x1, double y1, double z1, double x2, double y2, double z2);

  double flatZ = 0;
  bool isFlat = false;
  bool isVertical = false;
  double A = 0, B = 0, C = 0, D = 0;
  double sq = 0; // cached length of the normal; 0 until computed
};

class TplaneLite : public TplaneMin {
public:
  static constexpr double notComputed = 2147483647; // fslope before it is computed

  // Each form as TplaneMin's, then the normal's length, the bearing in
  // degrees and a cleared slope cache; true.
  bool init(double x1, double y1, double z1, double x2, double y2, double z2, double x3, double y3,
            double z3);
  bool init(double a, double b, double c, double d);
  // The bearing of the three-point plane's (A, B) only (C and D kept); the
  // slope cache is cleared and fbear keeps its value.
  double quickbearingRadians(double x1, double y1, double z1, double x2, double y2, double z2,
                             double x3, double y3, double z3);
  double quickbearing(double x1, double y1, double z1, double x2, double y2, double z2, double x3,
                      double y3, double z3);
  // Slope in degrees, below 1e-4 given as 0; cached.
  double getslope();
  double slope() { return getslope(); }
  double bearing() const { return fbear; }
  // Where the line from point 1 (u 0) to point 2 (u 1) meets the plane; false,
  // u unchanged, when it runs parallel (|v| < 1e-6). The first form's u is
  // measured as (A x1 + B y1 + C z1 + D) / (n . (p1 - p2)), the second also
  // gives the crossing point.
  bool lineintersects(double x1, double y1, double z1, double x2, double y2, double z2, double& u);
  bool lineintersects(double x1, double y1, double z1, double x2, double y2, double z2, double& xc,
                      double& yc, double& zc, double& u);
  bool pointAbovePlane(double x, double y, double z) const;
  // Signed distance; 0 for a plane without a normal.
  double distanceFromPlane(double x, double y, double z) const;
  // Signed distance and the foot of the perpendicular (the point itself for
  // a plane without a normal).
  double DistanceFromPlaneEx(double x, double y, double z, double& xp, double& yp,
                             double& zp) const;

  double fbear = 0;            // bearing of (A, B), degrees -180..180
  double fslope = notComputed; // cached slope, degrees
  double denom = 0;            // length of the normal

private:
  void finishInit();
};

} // namespace korvane
