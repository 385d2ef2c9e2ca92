// Segment pair intersection: Tintersect2024::intersects with its tolerant
// equality, zero-length segments, the range test and end flags;
// addNewIntersections.
#include "topology/r_intersect.h"

#include <algorithm>
#include <cmath>

#include "geometry/r_trig.h"

namespace korvane {

namespace {
double clampUnitIX(double t) {
  if (!(t >= 0)) return t != t ? t : 0.0;
  return t > 1 ? 1.0 : t;
}
} // namespace

bool Tintersect2024::eq(double& a, double& b) const {
  if (!(std::fabs(a - b) <= usnap)) return false;
  const double m = (a + b) / 2;
  a = m;
  b = m;
  return true;
}

// Position of the point along the segment when it lies on it within usnap
// (perpendicular distance and position range); the segment has length.
bool Tintersect2024::pointOnSegment(double px, double py, double xa, double ya, double xb,
                                    double yb, double& u) const {
  const double dx = xb - xa, dy = yb - ya;
  const double len2 = dx * dx + dy * dy;
  if (!(len2 > 0)) return false;
  u = ((px - xa) * dx + (py - ya) * dy) / len2;
  const double cx = xa + std::clamp(u, 0.0, 1.0) * dx, cy = ya + std::clamp(u, 0.0, 1.0) * dy;
  return std::hypot(px - cx, py - cy) <= usnap;
}

// Steps 7 and 8: positions just outside 0..1 pulled onto the ends, then the
// end flags. "Just" and "at the end" mean within usnap along the segment, in
// world units: the tolerance in positions is usnap over the segment's length,
// so a long segment is not given a wider band at its ends than a short one.
bool Tintersect2024::rangeAndFlags(double& u1, double& u2, double len1, double len2) {
  auto band = [&](double len) { return len > usnap ? usnap / len : usnap; };
  const double b1 = band(len1), b2 = band(len2);
  auto inRange = [&](double& u, double b) {
    if (!(u >= -b) || !(u <= 1 + b)) return false;
    if (u < 0) u = 0;
    if (u > 1) u = 1;
    return true;
  };
  if (!inRange(u1, b1) || !inRange(u2, b2)) return false;
  fonEnd1 = u1 < b1 ? 0 : (u1 > 1 - b1 ? 1 : -1);
  fonEnd2 = u2 < b2 ? 0 : (u2 > 1 - b2 ? 1 : -1);
  return true;
}

bool Tintersect2024::intersects(double x1, double y1, double x2, double y2, double x3, double y3,
                                double x4, double y4, double& u1, double& u2) {
  const Ttrig& t = getTrig();
  {
    double ax1 = x1, ax2 = x2, ay1 = y1, ay2 = y2, bx1 = x3, bx2 = x4, by1 = y3, by2 = y4;
    t.order(ax1, ax2);
    t.order(ay1, ay2);
    t.order(bx1, bx2);
    t.order(by1, by2);
    if (!t.BoxesIntersect(ax1, ay1, ax2, ay2, bx1, by1, bx2, by2)) return false;
  }
  fonEnd1 = fonEnd2 = -1;
  u1 = u2 = noPosition;
  foverlap = false;

  // Zero-length segments: a point meets a segment only by lying on it.
  const bool point1 = std::fabs(x2 - x1) <= usnap && std::fabs(y2 - y1) <= usnap;
  const bool point2 = std::fabs(x4 - x3) <= usnap && std::fabs(y4 - y3) <= usnap;
  if (point1 || point2) {
    double a = 0, b = 0;
    if (point1 && point2) {
      if (!(std::fabs(x3 - x1) <= usnap && std::fabs(y3 - y1) <= usnap)) return false;
    } else if (point1) {
      if (!pointOnSegment(x1, y1, x3, y3, x4, y4, b)) return false;
    } else if (!pointOnSegment(x3, y3, x1, y1, x2, y2, a)) {
      return false;
    }
    if (!rangeAndFlags(a, b, std::hypot(x2 - x1, y2 - y1), std::hypot(x4 - x3, y4 - y3)))
      return false;
    u1 = a;
    u2 = b;
    return true;
  }

  double x = 0, y = 0;
  bool collinear = false;
  bool alongY = false;
  if (eq(x2, x1)) {
    if (eq(x3, x4)) {
      if (!eq(x3, x1)) return false;
      collinear = true;
      alongY = true;
    } else {
      u2 = (x1 - x3) / (x4 - x3);
      y = y3 + u2 * (y4 - y3);
      u1 = (y - y1) / (y2 - y1);
    }
  } else if (eq(x3, x4)) {
    u1 = (x3 - x1) / (x2 - x1);
    y = y1 + u1 * (y2 - y1);
    u2 = (y - y3) / (y4 - y3);
  } else {
    double m1 = (y2 - y1) / (x2 - x1);
    double m2 = (y4 - y3) / (x4 - x3);
    if (eq(m1, m2)) {
      double yl = y1 + m1 * (x3 - x1);
      if (!eq(yl, y3)) return false;
      collinear = true;
    } else {
      x = (m1 * x1 - m2 * x3 - y1 + y3) / (m1 - m2);
      if (m1 == 0)
        y = y1;
      else if (m2 == 0)
        y = y3;
      else
        y = (y1 / m1 - y3 / m2 - x1 + x3) / (1 / m1 - 1 / m2);
      u1 = std::fabs(x2 - x1) > std::fabs(y2 - y1) ? (x - x1) / (x2 - x1) : (y - y1) / (y2 - y1);
      u2 = std::fabs(x4 - x3) > std::fabs(y4 - y3) ? (x - x3) / (x4 - x3) : (y - y3) / (y4 - y3);
    }
  }

  if (collinear) {
    const double c1 = alongY ? y1 : x1, c2 = alongY ? y2 : x2;
    const double c3 = alongY ? y3 : x3, c4 = alongY ? y4 : x4;
    fou1a = clampUnitIX((c3 - c1) / (c2 - c1));
    fou1b = clampUnitIX((c4 - c1) / (c2 - c1));
    fou2a = clampUnitIX((c1 - c3) / (c4 - c3));
    fou2b = clampUnitIX((c2 - c3) / (c4 - c3));
    u1 = fou1a;
    u2 = fou2a;
    double ax1 = x1, ax2 = x2, ay1 = y1, ay2 = y2, bx1 = x3, bx2 = x4, by1 = y3, by2 = y4;
    t.order(ax1, ax2);
    t.order(ay1, ay2);
    t.order(bx1, bx2);
    t.order(by1, by2);
    foverlap = t.BoxesIntersect(ax1, ay1, ax2, ay2, bx1, by1, bx2, by2);
    if (foverlap) {
      fox1 = x1 + fou1a * (x2 - x1);
      foy1 = y1 + fou1a * (y2 - y1);
      fox2 = x1 + fou1b * (x2 - x1);
      foy2 = y1 + fou1b * (y2 - y1);
    }
    return true;
  }
  return rangeAndFlags(u1, u2, std::hypot(x2 - x1, y2 - y1), std::hypot(x4 - x3, y4 - y3));
}

bool Tintersect2024::addNewIntersections(TgobArray&, Tgob&) {
  return false;
}

} // namespace korvane
