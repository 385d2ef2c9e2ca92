// Triangle and four-corner mappings: TtriangleTrans (initSource, getU,
// transform, getV, pixelTri), Ttriangle (getclock, PointInTriangle,
// weightedValue, findcircumcircle, TriangleTranslate) and TfourCorners
// (corner setters, AtoB, BtoA, getZ).
#include "geometry/r_Geom_map.h"

#include <algorithm>
#include <cmath>

#include "geometry/r_Geom.h"
#include "geometry/r_Geom_internal.h"
#include "platform/gdi/region.h"

namespace korvane {

namespace {

constexpr double farWeight = 2147483647.0; // weight of a corner at distance 0

bool finite(double a, double b) {
  return std::isfinite(a) && std::isfinite(b);
}

// Crossing of the infinite lines p1-p2 and p3-p4; false when parallel.
bool lineCrossing(double x1, double y1, double x2, double y2, double x3, double y3, double x4,
                  double y4, double& x, double& y) {
  const double den = (x2 - x1) * (y4 - y3) - (y2 - y1) * (x4 - x3);
  if (den == 0) return false;
  const double t = ((x3 - x1) * (y4 - y3) - (y3 - y1) * (x4 - x3)) / den;
  x = x1 + t * (x2 - x1);
  y = y1 + t * (y2 - y1);
  return finite(x, y);
}

// Fraction along p1-p2 where the infinite line p3-p4 meets it; false when parallel.
bool crossingFraction(double x1, double y1, double x2, double y2, double x3, double y3, double x4,
                      double y4, double& u) {
  const double den = (x2 - x1) * (y4 - y3) - (y2 - y1) * (x4 - x3);
  if (den == 0) return false;
  u = ((x3 - x1) * (y4 - y3) - (y3 - y1) * (x4 - x3)) / den;
  return std::isfinite(u);
}

} // namespace

// ---------------------------------------------------------------------------
// TtriangleTrans

void TtriangleTrans::initSource(double x1, double y1, double x2, double y2, double x3, double y3) {
  sx1 = x1;
  sy1 = y1;
  sx2 = x2;
  sy2 = y2;
  sx3 = x3;
  sy3 = y3;
  dx2 = x2 - x1;
  dy2 = y2 - y1;
  dx3 = x3 - x1;
  dy3 = y3 - y1;
}

bool TtriangleTrans::getU(double inx, double iny) {
  if (!geom::usable(inx, iny, sx1, sy1, sx2, sy2, sx3, sy3)) {
    u2 = u3 = 0;
    return geom::refuse(*this);
  }
  if (dx2 * dy3 - dy2 * dx3 == 0) {
    u2 = u3 = 0;
    return false;
  }
  // P - S1 = u2 (S2 - S1) + u3 (S3 - S1), solved by Cramer's rule on
  // differences at S1: no slopes, so an edge near the vertical loses nothing.
  const double px = inx - sx1, py = iny - sy1;
  const double det = dx2 * dy3 - dy2 * dx3;
  u2 = (px * dy3 - py * dx3) / det;
  u3 = (dx2 * py - dy2 * px) / det;
  if (!finite(u2, u3)) {
    u2 = u3 = 0;
    return false;
  }
  return true;
}

bool TtriangleTrans::transform(double inx, double iny, double& x, double& y, double x1, double y1,
                               double x2, double y2, double x3, double y3) {
  const bool ok = getU(inx, iny);
  x = x1 + u2 * (x2 - x1) + u3 * (x3 - x1);
  y = y1 + u2 * (y2 - y1) + u3 * (y3 - y1);
  return ok;
}

bool TtriangleTrans::transform(double inx, double iny, double& x, double& y, double& z, double x1,
                               double y1, double z1, double x2, double y2, double z2, double x3,
                               double y3, double z3) {
  const bool ok = transform(inx, iny, x, y, x1, y1, x2, y2, x3, y3);
  z = z1 + u2 * (z2 - z1) + u3 * (z3 - z1);
  return ok;
}

double TtriangleTrans::getV(double inx, double iny, double v1, double v2, double v3) {
  getU(inx, iny);
  return getV(v1, v2, v3);
}

double TtriangleTrans::getV(double v1, double v2, double v3) const {
  return v1 + u2 * (v2 - v1) + u3 * (v3 - v1);
}

void TtriangleTrans::pixelTri(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t x3,
                              int32_t y3, const TRect& viewBox,
                              const std::function<void(TtriangleTrans&)>& onPixel) {
  if (!onPixel) return;
  initSource(x1, y1, x2, y2, x3, y3);
  const TPoint outline[4] = {{x1, y1}, {x2, y2}, {x3, y3}, {x1, y1}};
  Trgn rgn;
  if (rgn.combine(Trgn::fromPolygon(outline, 4, WINDING), Trgn(viewBox), RGN_AND) == RGN_ERROR)
    return;
  for (const TRect& r : rgn.rects()) {
    for (int32_t row = r.top; row < r.bottom; row++) {
      pendingY = row;
      for (int32_t col = r.left; col < r.right; col++) {
        pendingX = col;
        onPixel(*this);
      }
    }
  }
}

// ---------------------------------------------------------------------------
// Ttriangle

bool Ttriangle::getclock() {
  if (fclock == 0) fclock = getTrig().rightOfLine(xc, yc, xa, ya, xb, yb) ? 2 : 1;
  return fclock == 2;
}

bool Ttriangle::PointInTriangle(double x, double y) {
  const Ttrig& T = getTrig();
  const bool ab = T.rightOfLine(x, y, xa, ya, xb, yb);
  const bool bc = T.rightOfLine(x, y, xb, yb, xc, yc);
  const bool ca = T.rightOfLine(x, y, xc, yc, xa, ya);
  if (getclock()) return ab && bc && ca;
  return !ab && !bc && !ca;
}

double Ttriangle::weightedValue(double x, double y) {
  const Ttrig& T = getTrig();
  da = T.getdistance(x, y, xa, ya);
  db = T.getdistance(x, y, xb, yb);
  dc = T.getdistance(x, y, xc, yc);
  ka = da == 0 ? farWeight : 1 / (da * da);
  kb = db == 0 ? farWeight : 1 / (db * db);
  kc = dc == 0 ? farWeight : 1 / (dc * dc);
  if (da == 0) return va;
  if (db == 0) return vb;
  if (dc == 0) return vc;
  return (va * ka + vb * kb + vc * kc) / (ka + kb + kc);
}

bool Ttriangle::findcircumcircle() {
  if (!geom::usable(xa, ya, xb, yb, xc, yc)) return false;
  const double m1x = (xa + xb) / 2, m1y = (ya + yb) / 2;
  const double d1x = yb - ya, d1y = -(xb - xa);
  const double m2x = (xa + xc) / 2, m2y = (ya + yc) / 2;
  const double d2x = yc - ya, d2y = -(xc - xa);
  const double den = d2y * d1x - d2x * d1y;
  const double t = den == 0 ? NAN : (d2x * (m1y - m2y) - d2y * (m1x - m2x)) / den;
  const double cx = m1x + t * d1x, cy = m1y + t * d1y;
  if (!finite(cx, cy)) {
    Cx = (std::min({xa, xb, xc}) + std::max({xa, xb, xc})) / 2;
    Cy = (std::min({ya, yb, yc}) + std::max({ya, yb, yc})) / 2;
    Cradius = 0;
    return false;
  }
  Cx = cx;
  Cy = cy;
  Cradius = getTrig().getdistance(xa, ya, Cx, Cy);
  return true;
}

bool Ttriangle::TriangleTranslate(double& x, double& y, double inx, double iny, double x1,
                                  double y1, double x2, double y2, double x3, double y3) {
  if (!geom::usable(inx, iny, x1, y1, x2, y2, x3, y3) || !geom::usable(xa, ya, xb, yb, xc, yc))
    return false;
  if (inx == xa && iny == ya) {
    x = x1;
    y = y1;
    return true;
  }
  if (inx == xb && iny == yb) {
    x = x2;
    y = y2;
    return true;
  }
  if (inx == xc && iny == yc) {
    x = x3;
    y = y3;
    return true;
  }
  TlineMan& L = getLineman();
  double u = 0;
  if (L.PointOnLine(inx, iny, xa, ya, xb, yb, u)) {
    x = x1 + u * (x2 - x1);
    y = y1 + u * (y2 - y1);
    return true;
  }
  if (L.PointOnLine(inx, iny, xc, yc, xb, yb, u)) {
    x = x3 + u * (x2 - x3);
    y = y3 + u * (y2 - y3);
    return true;
  }
  if (L.PointOnLine(inx, iny, xc, yc, xa, ya, u)) {
    x = x3 + u * (x1 - x3);
    y = y3 + u * (y1 - y3);
    return true;
  }
  x = x1;
  y = y1;
  double f1 = 0, f2 = 0;
  if (!crossingFraction(xb, yb, xc, yc, xa, ya, inx, iny, f1)) return false;
  if (!crossingFraction(xa, ya, xc, yc, xb, yb, inx, iny, f2)) return false;
  const double ex = x2 + f1 * (x3 - x2), ey = y2 + f1 * (y3 - y2);
  const double fx = x1 + f2 * (x3 - x1), fy = y1 + f2 * (y3 - y1);
  double rx = 0, ry = 0;
  if (!lineCrossing(x1, y1, ex, ey, x2, y2, fx, fy, rx, ry)) return false;
  x = rx;
  y = ry;
  return true;
}

// ---------------------------------------------------------------------------
// TfourCorners

namespace {

constexpr int cTopLeft = 0, cTopRight = 1, cBottomRight = 2, cBottomLeft = 3;

// The image in q of the point p of s (both four-corner lists).
bool mapQuad(const Txyvalues& s, const Txyvalues& q, double px, double py, double& qx, double& qy) {
  const double wTop = s[cTopRight].x - s[cTopLeft].x;
  const double wBottom = s[cBottomRight].x - s[cBottomLeft].x;
  if (wTop == 0 || wBottom == 0) return false;
  const double tTop = (px - s[cTopLeft].x) / wTop;
  const double yTop = s[cTopLeft].y + tTop * (s[cTopRight].y - s[cTopLeft].y);
  const double tBottom = (px - s[cBottomLeft].x) / wBottom;
  const double yBottom = s[cBottomLeft].y + tBottom * (s[cBottomRight].y - s[cBottomLeft].y);
  if (yTop == yBottom) return false;
  const double v = (py - yBottom) / (yTop - yBottom);
  const double topX = q[cTopLeft].x + tTop * (q[cTopRight].x - q[cTopLeft].x);
  const double topY = q[cTopLeft].y + tTop * (q[cTopRight].y - q[cTopLeft].y);
  const double botX = q[cBottomLeft].x + tBottom * (q[cBottomRight].x - q[cBottomLeft].x);
  const double botY = q[cBottomLeft].y + tBottom * (q[cBottomRight].y - q[cBottomLeft].y);
  const double x = botX + v * (topX - botX), y = botY + v * (topY - botY);
  if (!finite(x, y)) return false;
  qx = x;
  qy = y;
  return true;
}

void setCorner(Txyvalues& a, Txyvalues& b, int corner, double ax, double ay, double bx, double by) {
  a[size_t(corner)] = {ax, ay};
  b[size_t(corner)] = {bx, by};
}

} // namespace

TfourCorners::TfourCorners() : a(4, xyrec{0, 0}), b(4, xyrec{0, 0}) {}

void TfourCorners::setTopLeft(double ax, double ay, double bx, double by) {
  setCorner(a, b, cTopLeft, ax, ay, bx, by);
}
void TfourCorners::setTopRight(double ax, double ay, double bx, double by) {
  setCorner(a, b, cTopRight, ax, ay, bx, by);
}
void TfourCorners::setBottomLeft(double ax, double ay, double bx, double by) {
  setCorner(a, b, cBottomLeft, ax, ay, bx, by);
}
void TfourCorners::setBottomRight(double ax, double ay, double bx, double by) {
  setCorner(a, b, cBottomRight, ax, ay, bx, by);
}

bool TfourCorners::AtoB(double ax, double ay, double& bx, double& by) const {
  if (!geom::usable(ax, ay) || !geom::usable(a) || !geom::usable(b)) return false;
  if (a.size() < 4 || b.size() < 4) return false;
  return mapQuad(a, b, ax, ay, bx, by);
}

bool TfourCorners::BtoA(double& ax, double& ay, double bx, double by) const {
  if (!geom::usable(bx, by) || !geom::usable(a) || !geom::usable(b)) return false;
  if (a.size() < 4 || b.size() < 4) return false;
  return mapQuad(b, a, bx, by, ax, ay);
}

double TfourCorners::getZ(double ux, double uy) const {
  const double bottom = z4 + ux * (z3 - z4);
  const double top = z1 + ux * (z2 - z1);
  return bottom + uy * (top - bottom);
}

} // namespace korvane
