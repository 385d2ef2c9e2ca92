// TlineMan measures: linelength, area, bounds, seedPoint, seedPointForY,
// Centroid, psuedoWidth, aspectRatio, boundingCircle, plumpness,
// LinePercentPoint, lineFromEnd, LineMidPoint.
#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>

#include "geometry/r_Geom_internal.h"

namespace korvane {

using geom::dist;
using geom::len;

namespace {
constexpr double irregularFraction = 0.4321;
constexpr double oneDegree = 0.017453292519943295;
constexpr double piValue = 3.141592653589793;

Txyvalues toWorld(const Tpoints& pts) {
  Txyvalues xy;
  xy.reserve(pts.size());
  for (const TPoint& p : pts) xy.push_back({double(p.x), double(p.y)});
  return xy;
}

int32_t roundEven(double v) {
  if (!(v > -2147483648.0 && v < 2147483647.0)) return v > 0 ? INT32_MAX : INT32_MIN;
  return static_cast<int32_t>(std::nearbyint(v));
}

} // namespace

// ---- lengths ----
double TlineMan::linelength(const Txyvalues& xy) {
  double s = 0;
  for (int32_t i = 0; i + 1 < len(xy); i++) s += dist(xy[i], xy[i + 1]);
  return s;
}

double TlineMan::linelength(const TpolyXyValues& xy) {
  double s = 0;
  for (const Txyvalues& part : xy) s += linelength(part);
  return s;
}

double TlineMan::linelength(const Tpoints& xy) {
  double s = 0;
  for (size_t i = 0; i + 1 < xy.size(); i++)
    s += getTrig().getdistance(double(xy[i].x), double(xy[i].y), double(xy[i + 1].x),
                               double(xy[i + 1].y));
  return s;
}

double TlineMan::linelength(const Txyvalues& xy, double vertex) {
  if (!(vertex > 0) || xy.size() < 2) return 0;
  const int32_t segs = len(xy) - 1;
  const int32_t n = vertex >= segs ? segs : static_cast<int32_t>(vertex);
  double s = 0;
  for (int32_t i = 0; i < n; i++) s += dist(xy[i], xy[i + 1]);
  const double f = vertex - n;
  if (f > 0 && n < segs) s += f * dist(xy[n], xy[n + 1]);
  return s;
}

double TlineMan::linelength(const Txyvalues& xy, double startU, double endU) {
  if (xy.size() < 2) return 0;
  if (startU > endU) std::swap(startU, endU);
  const double top = len(xy) - 1;
  startU = std::clamp(startU, 0.0, top);
  endU = std::clamp(endU, 0.0, top);
  xyrec p1, p2;
  getCut(xy, startU, p1.x, p1.y);
  getCut(xy, endU, p2.x, p2.y);
  const int32_t a = static_cast<int32_t>(startU), b = static_cast<int32_t>(endU);
  if (a == b) return dist(p1, p2);
  double s = dist(p1, xy[a + 1]);
  for (int32_t i = a + 1; i < b; i++) s += dist(xy[i], xy[i + 1]);
  return s + dist(xy[b], p2);
}

// ---- areas ----
// Terms are measured from the first point's y, which leaves the sum unchanged
// (the shift adds y0 times the net x travel, put back below) and keeps
// precision for rings far from the origin.
double TlineMan::area(const Txyvalues& xy) {
  double s = 0;
  if (xy.size() >= 2) {
    const double y0 = xy[0].y;
    const size_t n = xy.size();
    for (size_t i = 0; i + 1 < n; i++)
      s += (xy[i + 1].x - xy[i].x) * ((xy[i + 1].y - y0) + (xy[i].y - y0));
    s = s / 2 + y0 * (xy[n - 1].x - xy[0].x);
  }
  fclockwise = s >= 0;
  return s;
}

double TlineMan::area(const TpolyXyValues& xy) {
  double s = 0;
  for (const Txyvalues& part : xy) s += area(part);
  return s;
}

double TlineMan::area(const Tpoints& xy) {
  double s = 0;
  for (size_t i = 0; i + 1 < xy.size(); i++)
    s += (double(xy[i + 1].x) - xy[i].x) * (double(xy[i + 1].y) + xy[i].y) / 2;
  fclockwise = s >= 0;
  return s;
}

double TlineMan::area(const Txyvalues& xy, double lastx, double lasty) {
  double s = area(xy);
  if (!xy.empty()) s += (lastx - xy.back().x) * (lasty + xy.back().y) / 2;
  fclockwise = s >= 0;
  return s;
}

// ---- bounds ----
void TlineMan::bounds(double& x1, double& y1, double& x2, double& y2, const Txyvalues& xy) {
  if (xy.empty()) return;
  x1 = x2 = xy[0].x;
  y1 = y2 = xy[0].y;
  for (const xyrec& p : xy) {
    if (p.x < x1) x1 = p.x;
    if (p.x > x2) x2 = p.x;
    if (p.y < y1) y1 = p.y;
    if (p.y > y2) y2 = p.y;
  }
}

void TlineMan::bounds(double& x1, double& y1, double& x2, double& y2, const TpolyXyValues& xy) {
  bool first = true;
  for (const Txyvalues& part : xy) {
    if (part.empty()) continue;
    double a, b, c, d;
    bounds(a, b, c, d, part);
    if (first || a < x1) x1 = a;
    if (first || b < y1) y1 = b;
    if (first || c > x2) x2 = c;
    if (first || d > y2) y2 = d;
    first = false;
  }
}

void TlineMan::bounds(double& x1, double& y1, double& x2, double& y2, const TpolyPolyXYvalues& xy) {
  bool first = true;
  for (const TpolyXyValues& ob : xy) {
    for (const Txyvalues& part : ob) {
      if (part.empty()) continue;
      double a, b, c, d;
      bounds(a, b, c, d, part);
      if (first || a < x1) x1 = a;
      if (first || b < y1) y1 = b;
      if (first || c > x2) x2 = c;
      if (first || d > y2) y2 = d;
      first = false;
    }
  }
}

void TlineMan::bounds(int32_t& x1, int32_t& y1, int32_t& x2, int32_t& y2, const Tpoints& xy) {
  if (xy.empty()) return;
  x1 = x2 = xy[0].x;
  y1 = y2 = xy[0].y;
  for (const TPoint& p : xy) {
    x1 = std::min(x1, p.x);
    x2 = std::max(x2, p.x);
    y1 = std::min(y1, p.y);
    y2 = std::max(y2, p.y);
  }
}

// ---- label points ----
bool TlineMan::seedPoint(double& x, double& y, const Txyvalues& xy) {
  if (!geom::usable(xy)) return geom::refuse(*this);
  if (xy.empty()) return false;
  if (xy.size() == 1) {
    x = xy[0].x;
    y = xy[0].y;
    return true;
  }
  return seedPoint(x, y, TpolyXyValues{xy}, false);
}

bool TlineMan::seedPoint(double& x, double& y, const TpolyXyValues& xy) {
  return seedPoint(x, y, xy, false);
}

bool TlineMan::seedPoint(double& x, double& y, const TpolyXyValues& xy, bool irregular) {
  if (!geom::usable(xy)) return geom::refuse(*this);
  if (xy.empty() || xy[0].empty()) return false;
  if (xy.size() == 1 && xy[0].size() == 1) {
    x = xy[0][0].x;
    y = xy[0][0].y;
    return true;
  }
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  bounds(x1, y1, x2, y2, xy[0]);
  y = (y1 + y2) / 2;
  if (y1 == y2) {
    x = irregular ? x1 + (x2 - x1) * irregularFraction : (x1 + x2) / 2;
    return true;
  }
  if (!seedPointForY(x, y, x1, x2, xy, irregular)) return false;
  // The crossings count an edge from its lower end, so the stretches are
  // those just above y: at (or within rounding of) a vertex height the point
  // can lie on the outline, on a horizontal edge or a vertex there, or a few
  // nanometres outside a reflex corner whose vertex a drawing's grid moved.
  // A point within a thousandth of the box's height of the outline then
  // moves up: the line goes halfway from the highest vertex height within
  // that of y to the next vertex height, where no vertex lies and the
  // stretches are the same ones, strictly inside. (A grid of 2^32 steps
  // across Great Britain moves a vertex by a tenth of a millimetre at most.)
  const double near = (y2 - y1) * 1e-3;
  if (!DistanceLessThan(x, y, xy, near)) return true;
  double top = y;
  for (const Txyvalues& part : xy) {
    if (part.size() <= 3) continue;
    for (const xyrec& p : part)
      if (std::fabs(p.y - y) <= near) top = std::max(top, p.y);
  }
  double up = y2;
  for (const Txyvalues& part : xy) {
    if (part.size() <= 3) continue;
    for (const xyrec& p : part)
      if (p.y > top && p.y < up) up = p.y;
  }
  const double y0 = y, x0 = x;
  y = top + (up - top) / 2;
  if (y > top && y < up && seedPointForY(x, y, x1, x2, xy, irregular) &&
      DistanceTo(x, y, xy) > DistanceTo(x0, y0, xy))
    return true;
  x = x0;
  y = y0;
  return true;
}

bool TlineMan::seedPointForY(double& x, double y, double x1, double x2, const TpolyXyValues& xy,
                             bool irregular) {
  try {
    Tdlist cross;
    for (const Txyvalues& part : xy) {
      if (part.size() <= 3) continue;
      for (size_t i = 0; i + 1 < part.size(); i++) {
        const xyrec& p = part[i];
        const xyrec& q = part[i + 1];
        if (!((p.y <= y && y < q.y) || (q.y <= y && y < p.y))) continue;
        try {
          getUtil().addSorted(cross, p.x + (y - p.y) / (q.y - p.y) * (q.x - p.x), true, true);
        } catch (const std::exception&) {
          geom::report("seed aa");
        }
      }
    }
    if (cross.empty()) return false;
    auto place = [&](double left, double w) {
      return irregular ? left + w * irregularFraction : left + w / 2;
    };
    if (cross.size() == 2) {
      x = place(cross[0], cross[1] - cross[0]);
      return true;
    }
    double W = 0;
    Tdlist cands;
    for (size_t i = 0; i + 1 < cross.size(); i += 2) {
      const double w = cross[i + 1] - cross[i];
      if (w > W) {
        cands.clear();
        W = w;
      }
      if (w >= W) cands.push_back(place(cross[i], W));
    }
    if (cands.empty()) return false;
    if (cands.size() == 1) {
      x = cands[0];
      return true;
    }
    const double mid = (x1 + x2) / 2;
    size_t best = 0;
    for (size_t i = 1; i < cands.size(); i++)
      if (std::fabs(cands[i] - mid) < std::fabs(cands[best] - mid)) best = i;
    x = cands[best];
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

// ---- centroid and shape measures ----
double TlineMan::Centroid(const Txyvalues& xy, double& x, double& y) {
  const double a = area(xy);
  if (xy.size() < 2) return 0;
  // A closed ring's centroid does not depend on the origin: measure from its
  // first point for precision. An open line keeps the plain formula.
  const bool ring = xy.front() == xy.back();
  const double ox = ring ? xy[0].x : 0, oy = ring ? xy[0].y : 0;
  double sx = 0, sy = 0, sa = 0;
  for (size_t i = 0; i + 1 < xy.size(); i++) {
    const double xi = xy[i].x - ox, yi = xy[i].y - oy;
    const double xj = xy[i + 1].x - ox, yj = xy[i + 1].y - oy;
    const double v = xi * yj - xj * yi;
    sa += v;
    sx += (xi + xj) * v;
    sy += (yi + yj) * v;
  }
  if (sa == 0) return std::fabs(a);
  x = ox + sx / (3 * sa);
  y = oy + sy / (3 * sa);
  return std::fabs(a);
}

void TlineMan::Centroid(const TpolyXyValues& xy, double& x, double& y) {
  if (xy.empty()) return;
  if (xy.size() == 1) {
    Centroid(xy[0], x, y);
    return;
  }
  double cx = 0, cy = 0;
  const double a0 = Centroid(xy[0], cx, cy);
  double nx = cx * a0, ny = cy * a0, den = a0;
  for (size_t i = 1; i < xy.size(); i++) {
    double hx = 0, hy = 0;
    const double ai = Centroid(xy[i], hx, hy);
    nx -= hx * ai;
    ny -= hy * ai;
    den -= ai;
  }
  if (den == 0) return;
  x = nx / den;
  y = ny / den;
}

double TlineMan::psuedoWidth(double x1, double y1, double x2, double y2, const Txyvalues& loop) {
  const double d = getTrig().getdistance(x1, y1, x2, y2);
  if (d == 0) return 0;
  return area(loop) / d;
}

double TlineMan::psuedoWidth(const Txyvalues& loop) {
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  bounds(x1, y1, x2, y2, loop);
  return psuedoWidth(x1, y1, x2, y2, loop);
}

double TlineMan::aspectRatio(const Txyvalues& xy) {
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  bounds(x1, y1, x2, y2, xy);
  auto ratio = [](double w, double h) {
    const double hi = std::max(w, h);
    return hi == 0 ? 0.0 : std::min(w, h) / hi;
  };
  double result = ratio(x2 - x1, y2 - y1);
  if (x2 - x1 == 0 && y2 - y1 == 0) return result;
  Ttrig& T = getTrig();
  Txyvalues c = xy;
  for (int step = 0; step < 90; step++) {
    for (xyrec& p : c) {
      const double dx = p.x - x1, dy = p.y - y1;
      const double r = T.getdistance(dx, dy);
      const double b = T.arcTan(dx, dy) + oneDegree;
      p.x = x1 + std::sin(b) * r;
      p.y = y1 + std::cos(b) * r;
    }
    double a = 0, b = 0, cc = 0, d = 0;
    bounds(a, b, cc, d, c);
    result = std::min(result, ratio(cc - a, d - b));
  }
  return result;
}

void TlineMan::boundingCircle(const Txyvalues& xy, double& xc, double& yc, double& r) {
  if (xy.empty()) {
    xc = yc = r = 0;
    return;
  }
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  bounds(x1, y1, x2, y2, xy);
  double best = std::numeric_limits<double>::infinity(), bx = x1, by = y1;
  for (int pass = 0; pass < 3; pass++) {
    for (int i = 0; i <= 8; i++) {
      const double cy = y1 + i * (y2 - y1) / 8;
      for (int j = 0; j <= 8; j++) {
        const double cx = x1 + j * (x2 - x1) / 8;
        double m = 0;
        for (const xyrec& p : xy) {
          const double d = (p.x - cx) * (p.x - cx) + (p.y - cy) * (p.y - cy);
          if (d > m) m = d;
          if (m >= best) break;
        }
        if (m < best) {
          best = m;
          bx = cx;
          by = cy;
        }
      }
    }
    const double w = x2 - x1, h = y2 - y1;
    x1 = bx - w / 16;
    x2 = bx + w / 16;
    y1 = by - h / 16;
    y2 = by + h / 16;
  }
  xc = bx;
  yc = by;
  r = std::sqrt(best);
}

double TlineMan::plumpness(const Txyvalues& xy) {
  double xc = 0, yc = 0, r = 0;
  boundingCircle(xy, xc, yc, r);
  if (r == 0) return 0;
  return area(xy) / (r * r * piValue);
}

// ---- points along lines ----
void TlineMan::LinePercentPoint(double& x, double& y, double& dx, double& dy, const Txyvalues& xy,
                                double percent) {
  x = y = 0;
  if (xy.empty()) return;
  if (xy.size() == 1) {
    x = xy[0].x;
    y = xy[0].y;
    return;
  }
  const double L = linelength(xy);
  const double v = L * percent / 100;
  const int32_t segs = len(xy) - 1;
  int32_t n = 0;
  double u = 0, p = dist(xy[0], xy[1]);
  if (v <= 0) {
    u = p == 0 ? 0 : v / p;
  } else if (percent >= 100) {
    n = segs - 1;
    p = dist(xy[n], xy[n + 1]);
    u = p == 0 ? 1 : (p + v - L) / p;
  } else {
    double s = 0;
    bool placed = false;
    for (n = 0; v > s && n < segs; n++) {
      p = dist(xy[n], xy[n + 1]);
      if (s + p >= v) {
        u = (v - s) / p;
        placed = true;
        break;
      }
      s += p;
    }
    if (!placed) { // rounding left v just beyond the summed length
      n = segs - 1;
      p = dist(xy[n], xy[n + 1]);
      u = 1;
    }
  }
  const xyrec& A = xy[n];
  const xyrec& B = xy[n + 1];
  x = A.x + u * (B.x - A.x);
  y = A.y + u * (B.y - A.y);
  if (p == 0) {
    dx = dy = 0;
  } else {
    dx = (B.x - A.x) / p;
    dy = (B.y - A.y) / p;
  }
  fvc = n;
  u1 = u;
}

void TlineMan::LinePercentPoint(double& x, double& y, const Txyvalues& xy, double percent) {
  double dx = 0, dy = 0;
  LinePercentPoint(x, y, dx, dy, xy, percent);
}

void TlineMan::LinePercentPoint(double& u, const Txyvalues& xy, double percent) {
  double x = 0, y = 0;
  LinePercentPoint(x, y, xy, percent);
  u = xy.size() >= 2 ? fvc + u1 : 0;
}

void TlineMan::LinePercentPoint(int32_t& x, int32_t& y, double& dx, double& dy, const Tpoints& xy,
                                double percent) {
  double fx = 0, fy = 0;
  LinePercentPoint(fx, fy, dx, dy, toWorld(xy), percent);
  x = roundEven(fx);
  y = roundEven(fy);
}

void TlineMan::LinePercentPoint(int32_t& x, int32_t& y, const Tpoints& xy, double percent) {
  double dx = 0, dy = 0;
  LinePercentPoint(x, y, dx, dy, xy, percent);
}

void TlineMan::lineFromEnd(int32_t& x, int32_t& y, double& dx, double& dy, const Tpoints& xy,
                           double distance, bool fromStart) {
  const double L = linelength(xy);
  double percent = 50;
  if (L > 0)
    percent =
        fromStart ? std::min(distance / L * 100, 50.0) : std::max((L - distance) / L * 100, 50.0);
  LinePercentPoint(x, y, dx, dy, xy, percent);
}

void TlineMan::LineMidPoint(double& x, double& y, const Txyvalues& xy) {
  LinePercentPoint(x, y, xy, 50);
}

void TlineMan::LineMidPoint(int32_t& x, int32_t& y, const Tpoints& xy) {
  LinePercentPoint(x, y, xy, 50);
}

} // namespace korvane
