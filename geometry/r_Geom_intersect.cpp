// TlinesIntersect: set, angle1, angle2, intersects, getOverlap, TeeJunction, Distance.
#include <cmath>

#include "geometry/r_Geom_internal.h"

namespace korvane {

using geom::footToLine;

namespace {
bool near(double a, double b, double snap) {
  return std::fabs(a - b) <= snap;
}
} // namespace

void TlinesIntersect::set(double x1, double y1, double x2, double y2, double x3, double y3,
                          double x4, double y4) {
  setX1(x1);
  setY1(y1);
  setX2(x2);
  setY2(y2);
  setX3(x3);
  setY3(y3);
  setX4(x4);
  setY4(y4);
}

double TlinesIntersect::angle1() {
  if (fangleA == -99) fangleA = getTrig().arcTan(fx2 - fx1, fy2 - fy1);
  return fangleA;
}

double TlinesIntersect::angle2() {
  if (fAngleB == -99) fAngleB = getTrig().arcTan(fx4 - fx3, fy4 - fy3);
  return fAngleB;
}

bool TlinesIntersect::intersects() {
  if (!geom::usable(fx1, fy1, fx2, fy2, fx3, fy3, fx4, fy4)) {
    fcongruent = fendtoend = fInSameLine = fOverLap = false;
    fx0 = fy0 = 0;
    return false;
  }
  fcongruent = fendtoend = fInSameLine = fOverLap = false;
  fx0 = fy0 = 0;
  // A zero-length segment 2 has no line to measure against: no crossing.
  if (fx3 == fx4 && fy3 == fy4) return false;
  double fx, fy;
  bool s1, s2;
  const double d1 = footToLine(fx1, fy1, fx3, fy3, fx4, fy4, ua, fx, fy, s1);
  const double d2 = footToLine(fx2, fy2, fx3, fy3, fx4, fy4, ub, fx, fy, s2);
  const bool on1 = near(d1, 0, snap), on2 = near(d2, 0, snap);
  if (s1 == s2 && !on1 && !on2) return false;
  if (on1 && on2) {
    fx0 = fx1;
    fy0 = fy1;
    fInSameLine = true;
    if (near(fx1, fx3, snap) && near(fy1, fy3, snap) && near(fx2, fx4, snap) &&
        near(fy2, fy4, snap)) {
      fcongruent = fendtoend = fOverLap = true;
      return true;
    }
    if (near(fx1, fx4, snap) && near(fy1, fy4, snap) && near(fx2, fx3, snap) &&
        near(fy2, fy3, snap)) {
      fendtoend = fOverLap = true;
      return true;
    }
    const double dx = fx2 - fx1, dy = fy2 - fy1;
    const double L = dx * dx + dy * dy;
    if (L == 0) return false;
    u3 = ((fx3 - fx1) * dx + (fy3 - fy1) * dy) / L;
    if (!(u3 > 0 && u3 < 1)) return false;
    u4 = ((fx4 - fx1) * dx + (fy4 - fy1) * dy) / L;
    if (u4 > 0 && u4 < 1) fOverLap = true;
    return false;
  }
  const double e = std::fabs(d1) / (std::fabs(d1) + std::fabs(d2));
  ub = ua + e * (ub - ua);
  ua = e;
  const bool meets = ua >= -snap && ua <= 1 + snap && ub >= -snap && ub <= 1 + snap;
  if (!meets) return false;
  if (near(ua, 0, snap)) ua = 0;
  if (near(ua, 1, snap)) ua = 1;
  if (near(ub, 0, snap)) ub = 0;
  if (near(ub, 1, snap)) ub = 1;
  end1 = ua == 0;
  end2 = ua == 1;
  end3 = ub == 0;
  end4 = ub == 1;
  fendtoend = end1 || end2 || end3 || end4;
  fx0 = fx1 + ua * (fx2 - fx1);
  fy0 = fy1 + ua * (fy2 - fy1);
  return true;
}

void TlinesIntersect::getOverlap(double& u1a, double& u1b, double& u2a, double& u2b) const {
  if (fcongruent) {
    u1a = 0, u1b = 1, u2a = 0, u2b = 1;
    return;
  }
  if (fendtoend) {
    u1a = 0, u1b = 1, u2a = 1, u2b = 0;
    return;
  }
  u1a = u3;
  u1b = u4;
  const double dx = fx4 - fx3, dy = fy4 - fy3;
  const double L = dx * dx + dy * dy;
  if (L == 0) {
    u2a = u2b = 0;
    return;
  }
  u2a = ((fx1 - fx3) * dx + (fy1 - fy3) * dy) / L;
  u2b = ((fx2 - fx3) * dx + (fy2 - fy3) * dy) / L;
}

bool TlinesIntersect::TeeJunction() const {
  constexpr double limit = 1e-7;
  double u, x, y;
  return geom::toSegment(fx1, fy1, fx3, fy3, fx4, fy4, u, x, y) < limit ||
         geom::toSegment(fx2, fy2, fx3, fy3, fx4, fy4, u, x, y) < limit ||
         geom::toSegment(fx3, fy3, fx1, fy1, fx2, fy2, u, x, y) < limit ||
         geom::toSegment(fx4, fy4, fx1, fy1, fx2, fy2, u, x, y) < limit;
}

double TlinesIntersect::Distance() {
  if (!geom::usable(fx1, fy1, fx2, fy2, fx3, fy3, fx4, fy4)) return -1;
  struct Cand {
    double px, py, sx, sy, ex, ey; // point, then the segment it is projected onto
    bool ontoFirst;                // the point belongs to segment 2, projected onto segment 1
  };
  const Cand cands[4] = {{fx3, fy3, fx1, fy1, fx2, fy2, true},
                         {fx4, fy4, fx1, fy1, fx2, fy2, true},
                         {fx1, fy1, fx3, fy3, fx4, fy4, false},
                         {fx2, fy2, fx3, fy3, fx4, fy4, false}};
  bool have = false;
  double best = 0;
  for (const Cand& c : cands) {
    const double dx = c.ex - c.sx, dy = c.ey - c.sy;
    const double L = dx * dx + dy * dy;
    if (L == 0) continue;
    const double u = ((c.px - c.sx) * dx + (c.py - c.sy) * dy) / L;
    if (u < 0 || u > 1) continue;
    const double fx = c.sx + u * dx, fy = c.sy + u * dy;
    const double d = std::hypot(fx - c.px, fy - c.py);
    if (have && !(d < best)) continue;
    have = true;
    best = d;
    if (c.ontoFirst) {
      closestXa = fx, closestYa = fy, closestXb = c.px, closestYb = c.py;
    } else {
      closestXa = c.px, closestYa = c.py, closestXb = fx, closestYb = fy;
    }
  }
  if (have) return best;
  const double pairs[4][4] = {
      {fx1, fy1, fx3, fy3}, {fx2, fy2, fx3, fy3}, {fx1, fy1, fx4, fy4}, {fx2, fy2, fx4, fy4}};
  for (int i = 0; i < 4; i++) {
    const double d = std::hypot(pairs[i][2] - pairs[i][0], pairs[i][3] - pairs[i][1]);
    if (i > 0 && !(d < best)) continue;
    best = d;
    closestXa = pairs[i][0], closestYa = pairs[i][1];
    closestXb = pairs[i][2], closestYb = pairs[i][3];
  }
  return best;
}

} // namespace korvane
