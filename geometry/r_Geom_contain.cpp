// TlineMan containment and closure: inLoop, inOrOnLoop, inWhichLoop,
// inOrOnWhichLoop, inHole, closestToWhichLoop, inLoops, inPolygon,
// inOrOnPolygon, equal, closed, acute, closeLoop, shorten; TringIndex (the
// same ring test over edges banded by x, for many points against one ring).
#include <algorithm>
#include <cmath>
#include <new>

#include "geometry/r_Geom_internal.h"

namespace korvane {

using geom::len;

namespace {

// The edge's part of the ring test for P: 0 when P lies within tol of it, else
// 1 when the upward ray from P crosses it, else -1. Everything from differences
// at A: the answer does not change when the ring and the point move together.
// The edge passes above P when P lies right of it running towards +x.
inline int edgeSide(double x, double y, double ax, double ay, double bx, double by, double tol) {
  const double dx = bx - ax, dy = by - ay, px = x - ax, py = y - ay;
  if (y >= std::min(ay, by) - tol && y <= std::max(ay, by) + tol) {
    const double l2 = dx * dx + dy * dy;
    const double t = l2 > 0 ? std::clamp((px * dx + py * dy) / l2, 0.0, 1.0) : 0.0;
    const double ex = px - t * dx, ey = py - t * dy;
    if (ex * ex + ey * ey <= tol * tol) return 0;
  }
  if (dx == 0) return -1;
  if (!(dx > 0 ? (ax <= x && x < bx) : (bx <= x && x < ax))) return -1;
  const double c = dx * py - dy * px;
  return (dx > 0 ? c < 0 : c > 0) ? 1 : -1;
}

} // namespace

namespace geom {

int ringSide(double x, double y, const Txyvalues& xy, double tol) {
  if (!geom::usable(x, y)) return -1;
  bool inside = false;
  const size_t n = xy.size();
  const xyrec* v = xy.data();
  for (size_t i = 0; i + 1 < n; i++) {
    const xyrec& A = v[i];
    const xyrec& B = v[i + 1];
    // Most edges lie wholly left or right of P (a NaN end never does).
    if ((x < A.x - tol && x < B.x - tol) || (x > A.x + tol && x > B.x + tol)) continue;
    if (!geom::usable(A) || !geom::usable(B)) return -1; // a bad vertex: nothing inside
    const int s = edgeSide(x, y, A.x, A.y, B.x, B.y, tol);
    if (s == 0) return 0; // within tol of the edge: the boundary, which is not inside
    if (s > 0) inside = !inside;
  }
  return inside ? 1 : -1;
}

} // namespace geom

// Each edge goes into every band that its x extent widened by tol reaches, so
// a band holds every edge the plain test would not skip for a point in it.
// Bands are about as many as edges; fewer when long edges would make the copy
// more than sixteen times the ring's edges.
bool TringIndex::assign(const Txyvalues& xy, double tol) {
  fedges.clear();
  fstart.clear();
  fraw.clear();
  fx0 = 0;
  fx1 = -1;
  fscale = 0;
  ftol = tol;
  try {
    if (!geom::usable(xy) || !geom::usable(tol)) {
      fraw = xy; // ringSide refuses what it must, as inLoop does
      return true;
    }
    const size_t n = xy.size() < 2 ? 0 : xy.size() - 1;
    if (n == 0) return true;
    double lo = xy[0].x - tol, hi = xy[0].x + tol;
    for (const xyrec& p : xy) {
      lo = std::min(lo, p.x - tol);
      hi = std::max(hi, p.x + tol);
    }
    fx0 = lo;
    fx1 = hi;
    size_t bands = std::max<size_t>(1, std::min<size_t>(n, 1u << 20));
    std::vector<uint32_t> count;
    for (;;) {
      fscale = hi > lo ? double(bands) / (hi - lo) : 0;
      count.assign(bands + 1, 0);
      size_t total = 0;
      for (size_t i = 0; i < n; i++) {
        const double a = std::min(xy[i].x, xy[i + 1].x), b = std::max(xy[i].x, xy[i + 1].x);
        const size_t b0 = band(a - tol, bands), b1 = band(b + tol, bands);
        total += b1 - b0 + 1;
        count[b0]++;
        count[b1 + 1]--;
      }
      if (total <= 16 * n + 64 || bands == 1) break;
      bands = std::max<size_t>(1, bands / 4);
    }
    // count holds differences: running sums give each band's edge count.
    fstart.assign(bands + 1, 0);
    uint32_t run = 0, at = 0;
    for (size_t b = 0; b < bands; b++) {
      run += count[b];
      fstart[b] = at;
      at += run;
    }
    fstart[bands] = at;
    fedges.resize(at);
    std::vector<uint32_t> fill(fstart.begin(), fstart.end() - 1);
    for (size_t i = 0; i < n; i++) {
      const xyrec& A = xy[i];
      const xyrec& B = xy[i + 1];
      const size_t b0 = band(std::min(A.x, B.x) - tol, bands),
                   b1 = band(std::max(A.x, B.x) + tol, bands);
      for (size_t b = b0; b <= b1; b++) fedges[fill[b]++] = {A.x, A.y, B.x, B.y};
    }
    return true;
  } catch (const std::bad_alloc&) {
    fedges.clear();
    fstart.clear();
    fraw.clear();
    fx1 = fx0 - 1;
    return false;
  }
}

// Monotone in x, so an edge's x extent maps onto a run of bands.
size_t TringIndex::band(double x, size_t bands) const {
  const double f = (x - fx0) * fscale;
  if (!(f > 0)) return 0;
  return f >= double(bands) ? bands - 1 : size_t(f);
}

int TringIndex::side(double x, double y) const {
  if (!fraw.empty()) return geom::ringSide(x, y, fraw, ftol);
  if (!geom::usable(x, y)) return -1;
  // Beyond the x range every edge lies wholly left or right of P.
  if (fstart.empty() || x < fx0 || x > fx1) return -1;
  const size_t b = band(x, fstart.size() - 1);
  bool inside = false;
  for (uint32_t k = fstart[b], e = fstart[b + 1]; k < e; k++) {
    const Edge& E = fedges[k];
    if ((x < E.ax - ftol && x < E.bx - ftol) || (x > E.ax + ftol && x > E.bx + ftol)) continue;
    const int s = edgeSide(x, y, E.ax, E.ay, E.bx, E.by, ftol);
    if (s == 0) return 0;
    if (s > 0) inside = !inside;
  }
  return inside ? 1 : -1;
}

bool TlineMan::inLoop(double x, double y, const Txyvalues& xy) {
  return geom::ringSide(x, y, xy, getTrig().equality) > 0;
}

bool TlineMan::inLoop(int32_t x, int32_t y, const Tpoints& xy) {
  bool inside = false;
  for (size_t i = 0; i + 1 < xy.size(); i++) {
    const TPoint& A = xy[i];
    const TPoint& B = xy[i + 1];
    if (A.x == B.x) continue;
    const bool inRange = A.x < B.x ? (A.x <= x && x < B.x) : (B.x <= x && x < A.x);
    if (!inRange) continue;
    const double e = double(x - int64_t(A.x)) / double(int64_t(B.x) - A.x);
    if (A.y + e * (double(B.y) - A.y) > y) inside = !inside;
  }
  return inside;
}

bool TlineMan::inOrOnLoop(double x, double y, double snap, const Txyvalues& xy) {
  if (!geom::usable(x, y, snap) || !geom::usable(xy)) {
    hit().hittype = 0;
    return geom::refuse(*this);
  }
  Thitrec& H = hit();
  H.hittype = 0;
  H.vertex = 0;
  if (xy.empty()) return false;
  if (xy.size() == 1) {
    if (getTrig().getdistance(x, y, xy[0].x, xy[0].y) <= snap) {
      H.hittype = hittest_point;
      return true;
    }
    return false;
  }
  geom::EqualityGuard guard(snap);
  Ttrig& T = getTrig();
  const bool isClosed = xy.front() == xy.back();
  const int32_t last = len(xy) - 1;
  int32_t count = 0;
  int32_t ht = 0;
  double ar = 0;
  double px = x, py = y;
  for (int32_t n = 0; n < last && (isClosed || ht == 0); n++) {
    const xyrec& A = xy[n];
    const xyrec& B = xy[n + 1];
    ar += (B.x - A.x) * (A.y + B.y) / 2;
    if (ht != 0) continue;
    double u = 0;
    if (A.x != B.x) {
      const bool inRange = A.x < B.x ? (A.x <= px && px < B.x) : (B.x <= px && px < A.x);
      if (inRange) {
        u = (px - A.x) / (B.x - A.x);
        const double y0 = A.y + u * (B.y - A.y);
        if (py > y0) count++;
        if (T.equal(A.y, py) && T.equal(B.y, py)) ht = hittest_line;
      }
    }
    const bool yRange = A.y < B.y ? (A.y <= py && py < B.y) : (B.y <= py && py < A.y);
    if (yRange) {
      const double dx = B.x - A.x, dy = B.y - A.y;
      const double den = dx * dx + dy * dy;
      if (den > 0) {
        const double f = ((px - A.x) * dx + (py - A.y) * dy) / den;
        const double fx = A.x + f * dx, fy = A.y + f * dy;
        if (std::fabs(fx - px) <= snap && std::fabs(fy - py) <= snap) {
          ht = hittest_line;
          u = f;
          px = fx;
          py = fy;
        }
      }
    }
    if (ht == 0) continue;
    H.x = px;
    H.y = py;
    H.vertex = n;
    H.u = u;
    if (T.equal(A.x, px) && T.equal(A.y, py)) {
      H.x = A.x;
      H.y = A.y;
      H.u = 0;
      ht += hittest_vertex;
      if (n == 0) ht += hittest_start;
    } else if (T.equal(B.x, px) && T.equal(B.y, py)) {
      const int32_t i = (isClosed && n + 1 == last) ? 0 : n + 1;
      H.vertex = i;
      H.x = xy[i].x;
      H.y = xy[i].y;
      H.u = 0;
      ht += hittest_vertex;
      if (i == last) ht += hittest_finish;
      if (i == 0) ht += hittest_start;
    }
  }
  if (isClosed && (count % 2) == 1) ht += hittest_inside;
  H.hittype = ht;
  fclockwise = ar >= 0;
  farea = ar;
  return ht != 0;
}

int32_t TlineMan::inWhichLoop(double x, double y, const TpolyXyValues& xy) {
  int32_t best = -1;
  double bestArea = 0;
  for (int32_t i = 0; i < static_cast<int32_t>(xy.size()); i++) {
    const double a = area(xy[i]);
    if (!(a > 0) || (best >= 0 && !(a < bestArea))) continue;
    if (!inLoop(x, y, xy[i])) continue;
    best = i;
    bestArea = a;
  }
  return best;
}

int32_t TlineMan::inOrOnWhichLoop(double x, double y, double snap, const TpolyXyValues& xy) {
  int32_t best = -1;
  double bestArea = 0;
  for (int32_t i = 0; i < static_cast<int32_t>(xy.size()); i++) {
    const double a = area(xy[i]);
    if (!(a > 0) || (best >= 0 && !(a < bestArea))) continue;
    if (!inOrOnLoop(x, y, snap, xy[i])) continue;
    best = i;
    bestArea = a;
  }
  return best;
}

int32_t TlineMan::inHole(double x, double y, const TpolyXyValues& xy) {
  for (int32_t i = 1; i < static_cast<int32_t>(xy.size()); i++)
    if (inLoop(x, y, xy[i])) return i;
  return -1;
}

int32_t TlineMan::closestToWhichLoop(double x, double y, const TpolyXyValues& xy) {
  if (xy.size() < 2) return 0;
  int32_t best = 0;
  double bestD = DistanceTo(x, y, xy[0]);
  for (int32_t i = 1; i < static_cast<int32_t>(xy.size()); i++) {
    const double d = DistanceTo(x, y, xy[i]);
    if (d < bestD) {
      bestD = d;
      best = i;
    }
  }
  return best;
}

bool TlineMan::inLoops(double x, double y, const TpolyXyValues& xy) {
  int32_t count = 0;
  for (const Txyvalues& ring : xy)
    if (inLoop(x, y, ring)) count++;
  if (count % 2 == 0) return false;
  hit().hittype = hittest_inside;
  return true;
}

bool TlineMan::inPolygon(double x, double y, const TpolyXyValues& xy) {
  // A hole's boundary is the polygon's boundary: not inside, as the outer ring's.
  const double tol = getTrig().equality;
  if (xy.empty() || geom::ringSide(x, y, xy[0], tol) <= 0) return false;
  for (size_t i = 1; i < xy.size(); i++)
    if (geom::ringSide(x, y, xy[i], tol) >= 0) return false;
  hit().hittype = hittest_inside;
  return true;
}

bool TlineMan::inPolygon(double x, double y, const TpolyXyValues& xy, double minx, double miny,
                         double maxx, double maxy) {
  if (!getTrig().inBox(x, y, minx, miny, maxx, maxy)) return false;
  return inPolygon(x, y, xy);
}

int32_t TlineMan::inPolygon(double x, double y, const TpolyPolyXYvalues& xy) {
  for (int32_t i = 0; i < static_cast<int32_t>(xy.size()); i++)
    if (inPolygon(x, y, xy[i])) return i;
  return -1;
}

bool TlineMan::inOrOnPolygon(double x, double y, double snap, const TpolyXyValues& xy) {
  if (!geom::usable(x, y, snap) || !geom::usable(xy)) {
    hit().hittype = 0;
    return geom::refuse(*this);
  }
  Thitrec& H = hit();
  H.loop = 0;
  H.hittype = 0;
  H.x = x;
  H.y = y;
  if (xy.empty()) return false;
  bool boundary = false;
  bool held = false;
  double heldArea = 0;
  for (int32_t i = 0; i < static_cast<int32_t>(xy.size()) && !boundary; i++) {
    if (!inOrOnLoop(x, y, snap, xy[i])) continue;
    boundary = (H.hittype & (hittest_line | hittest_point)) != 0;
    H.loop = i;
    if ((H.hittype & hittest_inside) != 0 && (!held || std::fabs(farea) < std::fabs(heldArea))) {
      heldArea = farea;
      held = true;
    }
  }
  if (boundary) return true;
  H.hittype = hittest_inside;
  return held && heldArea > 0;
}

bool TlineMan::equal(const xyrec& a, const xyrec& b, double snap) {
  return std::fabs(a.x - b.x) <= snap && std::fabs(a.y - b.y) <= snap;
}

bool TlineMan::equal(const xyrec& a, const xyrec& b) {
  return equal(a, b, getTrig().equality);
}

bool TlineMan::closed(const Txyvalues& xy, double snap) {
  return xy.size() >= 4 && equal(xy.front(), xy.back(), snap);
}

bool TlineMan::closed(const Txyvalues& xy) {
  return xy.size() >= 2 && equal(xy.front(), xy.back());
}

bool TlineMan::acute(const Txyvalues& xy) {
  Ttrig& T = getTrig();
  constexpr double rightAngle = 1.5707963267948966;
  for (size_t i = 0; i + 2 < xy.size(); i++) {
    const double c =
        T.changeOfDirection(xy[i].x, xy[i].y, xy[i + 1].x, xy[i + 1].y, xy[i + 2].x, xy[i + 2].y);
    if (std::fabs(c) > rightAngle) return true;
  }
  return false;
}

void TlineMan::closeLoop(Txyvalues& xy) {
  if (xy.size() < 3) return;
  if (equal(xy.front(), xy.back()))
    xy.back() = xy.front();
  else
    xy.push_back(xy.front());
}

void TlineMan::shorten(Txyvalues& xy, int32_t shortenby) {
  if (shortenby <= 0 || shortenby >= len(xy)) return;
  xy.erase(xy.begin(), xy.begin() + shortenby);
}

void TlineMan::shorten(Txyvalues& xy, int32_t vertex, double u) {
  if (vertex < 0 || vertex >= len(xy)) return;
  xy.erase(xy.begin(), xy.begin() + vertex);
  if (xy.size() >= 2) {
    xy[0].x += u * (xy[1].x - xy[0].x);
    xy[0].y += u * (xy[1].y - xy[0].y);
  }
}

} // namespace korvane
