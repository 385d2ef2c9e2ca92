// 3-D planes: heights, slopes and bearings of facets, unit normals, angles
// to lines, line crossings and distances, and the cached slope of TplaneLite.
#include "raster/r_planeMin.h"

#include <cmath>

#include "tests/common/kvtest.h"

using namespace korvane;

namespace {
constexpr double pmtPi = 3.14159265358979323846;
}

// Slopes and bearings of three-point planes: a level plane, planes falling
// east, north and south-west at 45 degrees, the same plane clockwise (normal
// down: the bearing turns to where it rises) and a vertical one.
TEST(PlaneMin, slopeAndBearingTable) {
  const struct {
    const char* id;
    double p[9];
    double slopeDeg, bearingDeg, zAt11;
  } cases[] = {
      {"plane-1 level", {0, 0, 7, 10, 0, 7, 0, 10, 7}, 0, 0, 7},
      {"plane-2 falls east", {0, 0, 10, 10, 0, 0, 0, 10, 10}, 45, 90, 9},
      {"plane-3 falls north", {0, 0, 10, 10, 0, 10, 0, 10, 0}, 45, 0, 9},
      {"plane-4 falls south-west",
       {0, 0, 0, 10, 0, 10, 0, 10, 10},
       std::atan(std::sqrt(2.0)) * 180 / pmtPi,
       -135,
       2},
      {"plane-5 clockwise: bearing of the rise", {0, 0, 10, 0, 10, 10, 10, 0, 0}, 45, -90, 9},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    const double* p = c.p;
    TplaneMin m;
    m.init(p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7], p[8]);
    EXPECT_NEAR(m.z(1, 1), c.zAt11, 1e-12);
    EXPECT_NEAR(m.slope() * 180 / pmtPi, c.slopeDeg, 1e-9);
    if (c.slopeDeg > 0) {
      EXPECT_NEAR(m.bearing() * 180 / pmtPi, c.bearingDeg, 1e-9);
    }
    double s, b;
    m.slopeBearing(s, b);
    EXPECT_EQ(s, m.slope());
    EXPECT_EQ(b, m.bearing());
    TplaneLite l;
    EXPECT_TRUE(l.init(p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7], p[8]));
    EXPECT_NEAR(l.getslope(), c.slopeDeg, 1e-9);
    if (c.slopeDeg > 0) {
      EXPECT_NEAR(l.bearing(), c.bearingDeg, 1e-9);
      EXPECT_NEAR(l.quickbearing(p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7], p[8]),
                  c.bearingDeg, 1e-9);
    }
  }
  TplaneMin v; // collinear in plan: vertical, no height
  v.init(0, 0, 1, 1, 1, 2, 2, 2, 5);
  EXPECT_TRUE(v.isVertical);
  EXPECT_EQ(v.z(3, 3), 0);
  EXPECT_NEAR(v.slope(), pmtPi / 2, 1e-12);
}

// The cached slope: below 1e-4 degrees exactly 0, and kept until the next
// init even when the coefficients change behind it.
TEST(PlaneMin, liteSlopeCacheAndCoefficients) {
  TplaneLite l;
  l.init(0, 0, 2, -10);
  EXPECT_TRUE(l.isFlat);
  EXPECT_EQ(l.z(123, -4), 5);
  l.init(1e-7, 0, 1, 0);
  EXPECT_EQ(l.getslope(), 0);
  l.A = 1; // not seen: the cached value stands
  EXPECT_EQ(l.getslope(), 0);
  l.init(1, 0, 1, 0);
  EXPECT_NEAR(l.getslope(), 45, 1e-12);
  EXPECT_DOUBLE_EQ(l.denom, std::sqrt(2.0));
  // A level plane first, then sloping coefficients: heights follow the slope.
  TplaneMin m;
  m.init(0, 0, 3, 1, 0, 3, 0, 1, 3);
  m.init(1, 0, 1, 0);
  EXPECT_EQ(m.z(2, 0), -2);
}

// Lines against the plane z = 10 - x (normal (1, 0, 1)): crossings, the
// parallel case, the angle to the normal and to a line in the plane, and
// signed distances with their foot points.
TEST(PlaneMin, linesAndPoints) {
  TplaneLite l;
  l.init(1, 0, 1, -10);
  double u = -7, xc, yc, zc;
  EXPECT_TRUE(l.lineintersects(0, 0, 0, 0, 0, 20, u));
  EXPECT_DOUBLE_EQ(u, 0.5);
  EXPECT_TRUE(l.lineintersects(0, 5, 0, 0, 5, 20, xc, yc, zc, u));
  EXPECT_DOUBLE_EQ(u, 0.5);
  EXPECT_DOUBLE_EQ(zc, 10);
  EXPECT_DOUBLE_EQ(yc, 5);
  u = -7;
  EXPECT_FALSE(l.lineintersects(0, 0, 10, 10, 0, 0, u)); // along the plane
  EXPECT_EQ(u, -7);
  EXPECT_NEAR(l.angleToLine(0, 0, 0, 1, 0, 1), pmtPi / 2, 1e-7); // asin near 1
  EXPECT_NEAR(l.angleToLine(0, 0, 10, 10, 0, 0), 0, 1e-12);
  EXPECT_NEAR(l.angleToLine(1, 0, 1, 0, 0, 0), -pmtPi / 2, 1e-7);
  EXPECT_EQ(l.SinOfAngleToLine(3, 3, 3, 3, 3, 3), 0); // no length
  double ua, ub, uc;
  l.UnitVector(ua, ub, uc);
  EXPECT_NEAR(ua, std::sqrt(0.5), 1e-15);
  EXPECT_EQ(ub, 0);
  EXPECT_TRUE(l.pointAbovePlane(10, 0, 10));
  EXPECT_FALSE(l.pointAbovePlane(0, 0, 0));
  double xp, yp, zp;
  const double s = l.DistanceFromPlaneEx(10, 3, 10, xp, yp, zp);
  EXPECT_NEAR(s, 10 / std::sqrt(2.0), 1e-12);
  EXPECT_NEAR(xp, 5, 1e-12);
  EXPECT_NEAR(yp, 3, 1e-12);
  EXPECT_NEAR(zp, 5, 1e-12);
  EXPECT_NEAR(l.z(xp, yp), zp, 1e-12);
  TplaneLite none; // no normal: distances 0, the foot the point itself
  none.init(0, 0, 0, 1);
  EXPECT_EQ(none.DistanceFromPlaneEx(1, 2, 3, xp, yp, zp), 0);
  EXPECT_EQ(zp, 3);
}
