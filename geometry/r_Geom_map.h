#pragma once
// Triangle and four-corner mappings: `TtriangleTrans` carries points and corner
// values from a source triangle to any target triangle and visits the pixels of
// a screen triangle; `Ttriangle` is one triangle with corner values (turning
// sense, containment, inverse-distance weighting, circumcircle, corner-by-corner
// mapping); `TfourCorners` maps points between two quadrilaterals and
// interpolates four corner values. Coordinates are world units unless named
// pixels; a degenerate shape gives false rather than NaN results.
#include <cstdint>
#include <functional>

#include "foundation/r_object.h"
#include "foundation/r_types.h"

namespace korvane {

class TtriangleTrans : public TzqObject {
public:
  const char* moduleName() const override { return "r_Geom"; }

  // Sets the source triangle S1, S2, S3 and its edge vectors.
  void initSource(double x1, double y1, double x2, double y2, double x3, double y3);
  // Affine coordinates of the point: P = S1 + u2*(S2 - S1) + u3*(S3 - S1).
  // False, with u2 = u3 = 0, when the source triangle has no area.
  bool getU(double inx, double iny);
  double U2() const { return u2; }
  double U3() const { return u3; }
  // The point at the same affine position in the target triangle; false (and
  // the first target corner) when the source triangle has no area.
  bool transform(double inx, double iny, double& x, double& y, double x1, double y1, double x2,
                 double y2, double x3, double y3);
  bool transform(double inx, double iny, double& x, double& y, double& z, double x1, double y1,
                 double z1, double x2, double y2, double z2, double x3, double y3, double z3);
  // The corner values interpolated at the point (the first value for a source
  // triangle without area); the short form uses the last point given to getU.
  double getV(double inx, double iny, double v1, double v2, double v3);
  double getV(double v1, double v2, double v3) const;
  // Visits every pixel of the integer triangle inside viewBox, row by row:
  // pendingX, pendingY are set and onPixel is called with this object. The
  // source triangle becomes the given corners. Nothing happens without onPixel.
  void pixelTri(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t x3, int32_t y3,
                const TRect& viewBox, const std::function<void(TtriangleTrans&)>& onPixel);

  int32_t pendingX = 0, pendingY = 0; // the pixel being visited by pixelTri

private:
  double sx1 = 0, sy1 = 0, sx2 = 0, sy2 = 0, sx3 = 0, sy3 = 0; // source triangle
  double u2 = 0, u3 = 0;                     // affine coordinates of the last point
  double dx3 = 0, dy3 = 0, dx2 = 0, dy2 = 0; // S3 - S1, S2 - S1
};

class Ttriangle {
public:
  // Turning sense of a, b, c, cached on first request: true when c lies
  // strictly right of a->b (clockwise with y up).
  bool clockwise() { return getclock(); }
  bool getclock();
  // Clockwise: strictly inside; anticlockwise: inside or on an edge.
  bool PointInTriangle(double x, double y);
  // Inverse-square-distance weighting of va, vb, vc; a corner gives its value.
  double weightedValue(double x, double y);
  // Sets Cx, Cy, Cradius. False for corners on one line: the centre is then
  // the middle of their box and the radius 0, so no point lies inside.
  bool findcircumcircle();
  // The point inx, iny of this triangle carried into the target triangle
  // (a to T1, b to T2, c to T3); false (x, y = T1) for a triangle without area.
  bool TriangleTranslate(double& x, double& y, double inx, double iny, double x1, double y1,
                         double x2, double y2, double x3, double y3);

  double xa = 0, ya = 0, xb = 0, yb = 0, xc = 0, yc = 0; // corners a, b, c
  double va = 0, vb = 0, vc = 0;                         // values at the corners
  double Cx = 0, Cy = 0, Cradius = 0;                    // circumcircle

private:
  int32_t fclock = 0;            // 0 unset, 1 anticlockwise, 2 clockwise
  double da = 0, db = 0, dc = 0; // distances of the last weighted point to the corners
  double ka = 0, kb = 0, kc = 0; // weights of the corners for that point
};

// Two quadrilaterals A and B, corners 0 top left, 1 top right, 2 bottom right,
// 3 bottom left, and values at the four corners.
class TfourCorners {
public:
  TfourCorners();

  void setTopLeft(double ax, double ay, double bx, double by);
  void setTopRight(double ax, double ay, double bx, double by);
  void setBottomLeft(double ax, double ay, double bx, double by);
  void setBottomRight(double ax, double ay, double bx, double by);
  void setTopLeft(double z) { z1 = z; }
  void setTopRight(double z) { z2 = z; }
  void setBottomRight(double z) { z3 = z; }
  void setBottomLeft(double z) { z4 = z; }
  // The image in B of the point ax, ay of A (BtoA the reverse). False, outputs
  // unusable, when a top or bottom edge has no width or the point's top and
  // bottom edge points share their y.
  bool AtoB(double ax, double ay, double& bx, double& by) const;
  bool BtoA(double& ax, double& ay, double bx, double by) const;
  // The value at fraction ux across (0 left) and uy up (0 bottom).
  double getZ(double ux, double uy) const;

  Txyvalues a, b;                        // the quadrilaterals, four points each
  double z1 = 0, z2 = 0, z3 = 0, z4 = 0; // top left, top right, bottom right, bottom left
};

} // namespace korvane
