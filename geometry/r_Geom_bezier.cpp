// Tsinuous, Bezier smoothing: setXY, setXYi, getXY (by fraction and by
// segment), getDirection, GetXY, GetBezier, getBezierLength.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "geometry/r_Geom.h"
#include "geometry/r_Geom_internal.h"

namespace korvane {

namespace {

constexpr double controlReach = 0.35; // control point distance, fraction of the segment
constexpr int32_t lengthChords = 20;
constexpr double directionHalfStep = 0.005;

} // namespace

void Tsinuous::GetBezier(double& x, double& y, double t, double x0, double y0, double x1, double y1,
                         double x2, double y2, double x3, double y3) {
  const double cx = 3 * (x1 - x0), bx = 3 * (x2 - x1) - cx, ax = x3 - x0 - cx - bx;
  const double cy = 3 * (y1 - y0), by = 3 * (y2 - y1) - cy, ay = y3 - y0 - cy - by;
  x = ((ax * t + bx) * t + cx) * t + x0;
  y = ((ay * t + by) * t + cy) * t + y0;
}

double Tsinuous::getBezierLength(double x0, double y0, double x1, double y1, double x2, double y2,
                                 double x3, double y3) {
  double length = 0, px = x0, py = y0;
  for (int32_t k = 1; k <= lengthChords; k++) {
    double x = 0, y = 0;
    GetBezier(x, y, double(k) / lengthChords, x0, y0, x1, y1, x2, y2, x3, y3);
    length += std::hypot(x - px, y - py);
    px = x;
    py = y;
  }
  return length;
}

void Tsinuous::setXYi(const Tpoints& xy) {
  Txyvalues w;
  w.reserve(xy.size());
  for (const TPoint& p : xy) w.push_back({double(p.x), double(p.y)});
  setXY(w);
}

void Tsinuous::setXY(const Txyvalues& xy) {
  if (!geom::usable(xy)) {
    fxy.clear();
    a.clear();
    lengths.clear();
    control.clear();
    total = 0;
    geom::refuse(*this);
    return;
  }
  fxy = xy;
  const int32_t n = int32_t(fxy.size());
  if (n < 2) return;
  a.assign(size_t(3 * n - 2), xyrec{0, 0});
  for (int32_t i = 0; i < n; i++) a[size_t(3 * i)] = fxy[size_t(i)];
  lengths.clear();
  control.clear();
  const Ttrig& T = getTrig();
  if (n == 2) {
    const xyrec p0 = fxy[0], p1 = fxy[1];
    a[1] = {p0.x + (p1.x - p0.x) / 3, p0.y + (p1.y - p0.y) / 3};
    a[2] = {p0.x + 2 * (p1.x - p0.x) / 3, p0.y + 2 * (p1.y - p0.y) / 3};
    total = T.getdistance(p0.x, p0.y, p1.x, p1.y);
    isClosed = false;
    return;
  }
  isClosed = fxy.front().x == fxy.back().x && fxy.front().y == fxy.back().y;
  Tdlist turn(size_t(n), 0);
  for (int32_t i = 1; i <= n - 2; i++) {
    const xyrec &p = fxy[size_t(i - 1)], &q = fxy[size_t(i)], &r = fxy[size_t(i + 1)];
    turn[size_t(i)] = T.changeOfDirection(p.x, p.y, q.x, q.y, r.x, r.y);
  }
  if (isClosed) {
    const xyrec &p = fxy[size_t(n - 2)], &q = fxy[0], &r = fxy[1];
    turn[0] = T.changeOfDirection(p.x, p.y, q.x, q.y, r.x, r.y);
    turn[size_t(n - 1)] = turn[0];
  } else {
    turn[0] = turn[1];
    turn[size_t(n - 1)] = endchange != -1 ? endchange : turn[size_t(n - 2)];
  }
  total = 0;
  for (int32_t j = 0; j + 1 < n; j++) {
    const xyrec &p = fxy[size_t(j)], &q = fxy[size_t(j + 1)];
    const double L = T.getdistance(p.x, p.y, q.x, q.y);
    const double theta = T.arcTan(q.x - p.x, q.y - p.y);
    const double b1 = theta - turn[size_t(j)] / 2;
    const double b2 = theta + std::numbers::pi + turn[size_t(j + 1)] / 2;
    a[size_t(3 * j + 1)] = {p.x + controlReach * L * std::sin(b1),
                            p.y + controlReach * L * std::cos(b1)};
    a[size_t(3 * j + 2)] = {q.x + controlReach * L * std::sin(b2),
                            q.y + controlReach * L * std::cos(b2)};
    const xyrec &c0 = a[size_t(3 * j)], &c1 = a[size_t(3 * j + 1)], &c2 = a[size_t(3 * j + 2)],
                &c3 = a[size_t(3 * j + 3)];
    lengths.push_back(getBezierLength(c0.x, c0.y, c1.x, c1.y, c2.x, c2.y, c3.x, c3.y));
    total += lengths.back();
  }
  control.push_back(0);
  double run = 0;
  for (double l : lengths) {
    run += l;
    control.push_back(total > 0 ? run / total : 1);
  }
}

void Tsinuous::getXY(double& x, double& y, double localU_, int32_t controlIndex_) const {
  const int32_t segments = (int32_t(a.size()) - 1) / 3;
  if (segments < 1) return;
  const size_t j = size_t(std::clamp(controlIndex_, 0, segments - 1)) * 3;
  GetBezier(x, y, localU_, a[j].x, a[j].y, a[j + 1].x, a[j + 1].y, a[j + 2].x, a[j + 2].y,
            a[j + 3].x, a[j + 3].y);
}

void Tsinuous::getXY(double& x, double& y, double u) {
  if (fxy.size() < 2) return;
  u = std::clamp(std::isnan(u) ? 0.0 : u, 0.0, 1.0);
  localU = u;
  controlIndex = 0;
  if (u == 1) {
    x = fxy.back().x;
    y = fxy.back().y;
    localU = 0;
    controlIndex = control.empty() ? 0 : int32_t(control.size()) - 1;
    return;
  }
  if (fxy.size() == 2) {
    x = fxy[0].x + u * (fxy[1].x - fxy[0].x);
    y = fxy[0].y + u * (fxy[1].y - fxy[0].y);
    return;
  }
  int32_t i = int32_t(control.size()) - 2;
  while (i > 0 && control[size_t(i)] > u) i--;
  const double span = control[size_t(i + 1)] - control[size_t(i)];
  localU = span > 0 ? (u - control[size_t(i)]) / span : 0;
  controlIndex = i;
  getXY(x, y, localU, controlIndex);
}

double Tsinuous::getDirection(double u) {
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  getXY(x1, y1, u - directionHalfStep);
  getXY(x2, y2, u + directionHalfStep);
  return getTrig().arcTan(y1 - y2, x2 - x1);
}

void Tsinuous::GetXY(Txyvalues& curve, double maxstep) {
  if (std::isnan(maxstep)) {
    curve.clear();
    geom::refuse(*this);
    return;
  }
  curve.clear();
  if (fxy.size() < 2) return;
  const double q = maxstep > 0 ? total / maxstep : 0;
  const int32_t m = int32_t(std::min(std::trunc(q), 1e7)) + 1;
  curve.reserve(size_t(m) + 1);
  for (int32_t b = 0; b <= m; b++) {
    double x = 0, y = 0;
    getXY(x, y, double(b) / m);
    curve.push_back({x, y});
  }
}

} // namespace korvane
