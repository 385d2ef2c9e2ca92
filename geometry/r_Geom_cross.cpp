// TlineMan segment crossings: linesCross (points, coordinates, with status,
// all fractions along a segment), linescross (segment against a line, nearest
// crossing, line against line, all positions of two lines), getCut.
#include <cmath>

#include "geometry/r_Geom_internal.h"

namespace korvane {

using geom::len;

bool TlineMan::linesCross(const xyrec& p1, const xyrec& p2, const xyrec& p3, const xyrec& p4) {
  return linesCross(p1.x, p1.y, p2.x, p2.y, p3.x, p3.y, p4.x, p4.y, crossstatus);
}

bool TlineMan::linesCross(double x1, double y1, double x2, double y2, double x3, double y3,
                          double x4, double y4) {
  return linesCross(x1, y1, x2, y2, x3, y3, x4, y4, crossstatus);
}

bool TlineMan::linesCross(double x1, double y1, double x2, double y2, double x3, double y3,
                          double x4, double y4, int32_t& status) {
  if (!geom::usable(x1, y1, x2, y2, x3, y3, x4, y4)) {
    status = 0;
    return geom::refuse(*this);
  }
  Ttrig& T = getTrig();
  status = 0;
  if (!assumeBounds && !T.ExtentsIntersect(x1, y1, x2, y2, x3, y3, x4, y4)) return false;
  u1 = 0;
  u2 = 0;
  bool shared = false;
  auto share =
      (+[](TlineMan& m, int32_t& st, int32_t code, double a, double b, double x, double y) {
        st = code;
        m.u1 = a;
        m.u2 = b;
        m.fxc = x;
        m.fyc = y;
      });
  if (x1 == x3 && y1 == y3) share(*this, status, 256, 0, 0, x1, y1), shared = true;
  if (x1 == x4 && y1 == y4) share(*this, status, 512, 0, 1, x1, y1), shared = true;
  if (x2 == x3 && y2 == y3) share(*this, status, 1024, 1, 0, x2, y2), shared = true;
  if (x2 == x4 && y2 == y4) share(*this, status, 2048, 1, 1, x2, y2), shared = true;
  if (shared) return false;

  const double tol = T.equality;
  const double dx1 = x2 - x1, dy1 = y2 - y1, dx2 = x4 - x3, dy2 = y4 - y3;
  const double det = dy2 * dx1 - dx2 * dy1;
  // Nearly parallel when the sine of the angle between the segments is below
  // tol: the determinant taken over unit directions, so that neither the
  // segments' size nor their place decides.
  const double lengths = std::hypot(dx1, dy1) * std::hypot(dx2, dy2);
  if (det == 0 || !(std::fabs(det) >= tol * lengths)) {
    const double d = T.getdistance(x1, y1, x2, y2);
    if (d < tol) return false;
    bool right;
    const double e = geom::footToLine(x3, y3, x1, y1, x2, y2, u1, fxc, fyc, right);
    if (!(std::fabs(e / d) < 0.001)) {
      status |= 1;
      return false;
    }
    status |= 2;
    if (x1 == x2) {
      u1 = (y3 - y1) / dy1;
      u2 = (y4 - y1) / dy1;
    } else {
      u1 = (x3 - x1) / dx1;
      u2 = (x4 - x1) / dx1;
    }
    if (u1 > 0 && u1 < 1) status += 4;
    if (u2 > 0 && u2 < 1) status += 8;
    double ef, ff;
    if (x3 == x4) {
      if (dy2 == 0) return false; // zero-length segment 2: no fractions along it
      ef = (y1 - y3) / dy2;
      ff = (y2 - y3) / dy2;
    } else {
      ef = (x1 - x3) / dx2;
      ff = (x2 - x3) / dx2;
    }
    if (ef > 0 && ef < 1) status += 16;
    if (ff > 0 && ff < 1) status += 32;
    if (status > 16) {
      u1 = ef;
      u2 = ff;
    }
    return status > 2;
  }
  u1 = (dx2 * (y1 - y3) - dy2 * (x1 - x3)) / det;
  u2 = (dx1 * (y1 - y3) - dy1 * (x1 - x3)) / det;
  if (u1 >= -tol && u1 <= 1 + tol && u2 >= -tol && u2 <= 1 + tol) {
    if (u1 > 0 && u1 < 1) status += 64;
    if (u2 > 0 && u2 < 1) status += 128;
    fxc = x1 + u1 * dx1;
    fyc = y1 + u1 * dy1;
    return true;
  }
  return false;
}

bool TlineMan::linescross(double x1, double y1, double x2, double y2, const Txyvalues& xy) {
  return linescross(x1, y1, x2, y2, xy, 0, len(xy) - 1);
}

bool TlineMan::linescross(double x1, double y1, double x2, double y2, const Txyvalues& xy,
                          int32_t first, int32_t last) {
  if (first < 0) first = 0;
  if (last > len(xy) - 1) last = len(xy) - 1;
  for (int32_t n = first; n < last; n++) {
    if (linesCross(x1, y1, x2, y2, xy[n].x, xy[n].y, xy[n + 1].x, xy[n + 1].y)) {
      fxc = x1 + u1 * (x2 - x1);
      fyc = y1 + u1 * (y2 - y1);
      return true;
    }
  }
  return false;
}

bool TlineMan::linescross(double x1, double y1, double x2, double y2, const Txyvalues& xy,
                          int32_t first, int32_t last, bool) {
  if (first < 0) first = 0;
  if (last > len(xy) - 1) last = len(xy) - 1;
  bool found = false;
  double bestU = 0, bestU2 = 0, bestD = 0;
  for (int32_t n = first; n < last; n++) {
    if (!linesCross(x1, y1, x2, y2, xy[n].x, xy[n].y, xy[n + 1].x, xy[n + 1].y)) continue;
    const double px = x1 + u1 * (x2 - x1), py = y1 + u1 * (y2 - y1);
    const double d = getTrig().getdistance(x1, y1, px, py);
    if (!found || d < bestD) {
      found = true;
      bestD = d;
      bestU = u1;
      bestU2 = u2;
    }
  }
  if (found) {
    u1 = bestU;
    u2 = bestU2;
    fxc = x1 + bestU * (x2 - x1);
    fyc = y1 + bestU * (y2 - y1);
  }
  return found;
}

bool TlineMan::linescross(const Txyvalues& a, const Txyvalues& b) {
  if (!geom::usable(a) || !geom::usable(b)) return geom::refuse(*this);
  if (a.size() < 2 || b.size() < 2) return false;
  double ax1 = 0, ay1 = 0, ax2 = 0, ay2 = 0, bx1 = 0, by1 = 0, bx2 = 0, by2 = 0;
  bounds(ax1, ay1, ax2, ay2, a);
  bounds(bx1, by1, bx2, by2, b);
  if (!getTrig().BoxesIntersect(ax1, ay1, ax2, ay2, bx1, by1, bx2, by2)) return false;
  for (int32_t n = 0; n + 1 < len(a); n++)
    if (linescross(a[n].x, a[n].y, a[n + 1].x, a[n + 1].y, b)) return true;
  return false;
}

bool TlineMan::linescross(const Txyvalues& a, const Txyvalues& b, Tdlist& ca, Tdlist& cb) {
  if (!geom::usable(a) || !geom::usable(b)) {
    ca.clear();
    cb.clear();
    return geom::refuse(*this);
  }
  ca.clear();
  cb.clear();
  if (a.size() < 2 || b.size() < 2) return false;
  Ttrig& T = getTrig();
  Tutil& U = getUtil();
  double ax1 = 0, ay1 = 0, ax2 = 0, ay2 = 0, bx1 = 0, by1 = 0, bx2 = 0, by2 = 0;
  bounds(ax1, ay1, ax2, ay2, a);
  bounds(bx1, by1, bx2, by2, b);
  if (!T.BoxesIntersect(ax1, ay1, ax2, ay2, bx1, by1, bx2, by2)) return false;
  // Fraction of p's projection along s-e, limited to the segment.
  auto along = [](const xyrec& s, const xyrec& e, const xyrec& p) {
    const double dx = e.x - s.x, dy = e.y - s.y;
    const double L = dx * dx + dy * dy;
    return L == 0 ? 0.0 : std::clamp(((p.x - s.x) * dx + (p.y - s.y) * dy) / L, 0.0, 1.0);
  };
  for (int32_t n = 0; n + 1 < len(a); n++) {
    for (int32_t i = 0; i + 1 < len(b); i++) {
      int32_t status = 0;
      if (!linesCross(a[n].x, a[n].y, a[n + 1].x, a[n + 1].y, b[i].x, b[i].y, b[i + 1].x,
                      b[i + 1].y, status))
        continue;
      if ((status & 2) == 0) {
        U.addSorted(ca, n + u1, true, false);
        U.addSorted(cb, i + u2, true, false);
      } else {
        // Collinear overlap: the ends of the other segment, measured along this one.
        U.addSorted(ca, n + along(a[n], a[n + 1], b[i]), true, false);
        U.addSorted(ca, n + along(a[n], a[n + 1], b[i + 1]), true, false);
        U.addSorted(cb, i + along(b[i], b[i + 1], a[n]), true, false);
        U.addSorted(cb, i + along(b[i], b[i + 1], a[n + 1]), true, false);
      }
    }
  }
  return !ca.empty();
}

bool TlineMan::linesCross(double x1, double y1, double x2, double y2, const Txyvalues& xy,
                          Tdlist& u) {
  if (!geom::usable(x1, y1, x2, y2) || !geom::usable(xy)) {
    u.clear();
    return geom::refuse(*this);
  }
  u.clear();
  double prev = -1;
  for (int32_t n = 0; n + 1 < len(xy); n++) {
    if (!linesCross(x1, y1, x2, y2, xy[n].x, xy[n].y, xy[n + 1].x, xy[n + 1].y)) continue;
    if (u1 != prev) getUtil().addSorted(u, u1, true, true);
    prev = u1;
  }
  return !u.empty();
}

bool TlineMan::linesCross(double x1, double y1, double x2, double y2, const TpolyXyValues& xy,
                          Tdlist& u) {
  if (!geom::usable(x1, y1, x2, y2) || !geom::usable(xy)) {
    u.clear();
    return geom::refuse(*this);
  }
  u.clear();
  double prev = -1;
  for (const Txyvalues& part : xy) {
    for (int32_t n = 0; n + 1 < len(part); n++) {
      if (!linesCross(x1, y1, x2, y2, part[n].x, part[n].y, part[n + 1].x, part[n + 1].y)) continue;
      if (u1 != prev) getUtil().addSorted(u, u1, true, true);
      prev = u1;
    }
  }
  return !u.empty();
}

void TlineMan::getCut(const Txyvalues& xy, double u, double& x, double& y) {
  if (xy.empty() || !(u >= 0)) {
    x = xy.empty() ? 0 : xy[0].x;
    y = xy.empty() ? 0 : xy[0].y;
    return;
  }
  if (u > len(xy) - 1) u = len(xy) - 1;
  const int32_t i = static_cast<int32_t>(u);
  const double f = u - i;
  if (f != 0 && i + 1 < len(xy)) {
    getTrig().getCut(xy[i].x, xy[i].y, xy[i + 1].x, xy[i + 1].y, f, x, y);
  } else {
    x = xy[i].x;
    y = xy[i].y;
  }
}

} // namespace korvane
