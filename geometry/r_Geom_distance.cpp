// TlineMan distances and points on lines: DistanceToInfiniteLine, DistanceTo,
// DistanceLessThan (point, line, object, line to line, object to object),
// PointOnLine (segment, line, object, all hits), PointOnInfiniteLine,
// PointOnVertex, insertVertex.
#include <cmath>
#include <exception>

#include "foundation/r_messages.h"
#include "geometry/r_Geom_internal.h"

namespace korvane {

using geom::dist;
using geom::len;

double TlineMan::DistanceToInfiniteLine(double x, double y, double x1, double y1, double x2,
                                        double y2, double& u, double& xc, double& yc,
                                        bool& rightofline) {
  return geom::footToLine(x, y, x1, y1, x2, y2, u, xc, yc, rightofline);
}

double TlineMan::DistanceToInfiniteLine(double x, double y, double x1, double y1, double x2,
                                        double y2, double& u, double& xc, double& yc) {
  bool r;
  return geom::footToLine(x, y, x1, y1, x2, y2, u, xc, yc, r);
}

double TlineMan::DistanceToInfiniteLine(double x, double y, double z, double x1, double y1,
                                        double z1, double x2, double y2, double z2, double& u,
                                        double& xc, double& yc, double& zc) {
  const double dx = x2 - x1, dy = y2 - y1, dz = z2 - z1;
  const double den = dx * dx + dy * dy + dz * dz;
  u = den == 0 ? 0 : ((x - x1) * dx + (y - y1) * dy + (z - z1) * dz) / den;
  xc = x1 + u * dx;
  yc = y1 + u * dy;
  zc = z1 + u * dz;
  return getTrig().getdistance(xc, yc, zc, x, y, z);
}

double TlineMan::DistanceTo(double x, double y, double x1, double y1, double x2, double y2,
                            double& u, double& xc, double& yc) {
  return geom::toSegment(x, y, x1, y1, x2, y2, u, xc, yc);
}

bool TlineMan::DistanceLessThan(double x, double y, const Txyvalues& xy, double& u, double& xc,
                                double& yc, double& d) {
  Ttrig& T = getTrig();
  bool found = false;
  const int32_t n1 = len(xy) - 1;
  for (int32_t n = 0; d > 0 && n < n1; n++) {
    const xyrec& a = xy[n];
    const xyrec& b = xy[n + 1];
    if (n > 0 && !T.ExtentsIntersect(x - d, y - d, x + d, y + d, a.x, a.y, b.x, b.y)) continue;
    double f, cx, cy;
    const double dd = geom::toSegment(x, y, a.x, a.y, b.x, b.y, f, cx, cy);
    if (dd < d) {
      d = dd;
      u = n + f;
      xc = cx;
      yc = cy;
      found = true;
    }
  }
  if (n1 >= 0) u = std::clamp(u, 0.0, double(n1));
  return found;
}

double TlineMan::DistanceTo(double x, double y, const Txyvalues& xy, double& u, double& xc,
                            double& yc) {
  double d = lineman_far;
  DistanceLessThan(x, y, xy, u, xc, yc, d);
  return d;
}

double TlineMan::DistanceTo(double x, double y, const Txyvalues& xy) {
  double u = 0, xc = 0, yc = 0;
  return DistanceTo(x, y, xy, u, xc, yc);
}

bool TlineMan::DistanceLessThan(double x, double y, const TpolyXyValues& xy, int32_t& loop,
                                double& u, double& xc, double& yc, double& d) {
  for (int32_t i = 0; i < static_cast<int32_t>(xy.size()); i++) {
    if (DistanceLessThan(x, y, xy[i], u, xc, yc, d)) {
      loop = i;
      return true;
    }
  }
  return false;
}

double TlineMan::DistanceTo(double x, double y, const TpolyXyValues& xy, int32_t& loopIndex,
                            double& u, double& xc, double& yc) {
  double best = lineman_far;
  for (int32_t i = 0; best > 0 && i < static_cast<int32_t>(xy.size()); i++) {
    double d = lineman_far, uu = 0, cx = 0, cy = 0;
    if (DistanceLessThan(x, y, xy[i], uu, cx, cy, d) && d < best) {
      best = d;
      loopIndex = i;
      u = uu;
      xc = cx;
      yc = cy;
    }
  }
  return best;
}

double TlineMan::DistanceTo(double x, double y, const TpolyXyValues& xy) {
  int32_t loop = 0;
  double u = 0, xc = 0, yc = 0;
  return DistanceTo(x, y, xy, loop, u, xc, yc);
}

bool TlineMan::DistanceLessThan(double x, double y, const Txyvalues& xy, double d) {
  if (xy.size() == 1) return getTrig().getdistance(x, y, xy[0].x, xy[0].y) < d;
  Ttrig& T = getTrig();
  for (int32_t n = 0; n + 1 < len(xy); n++)
    if (T.DistanceLessThan(x, y, xy[n].x, xy[n].y, xy[n + 1].x, xy[n + 1].y, d)) return true;
  return false;
}

bool TlineMan::DistanceLessThan(double x, double y, const TpolyXyValues& xy, double d) {
  for (const Txyvalues& part : xy)
    if (DistanceLessThan(x, y, part, d)) return true;
  return false;
}

bool TlineMan::DistanceLessThan(const Txyvalues& a, const Txyvalues& b, double& ua, double& xa,
                                double& ya, double& ub, double& xb, double& yb, double& d) {
  bool found = false;
  for (int32_t n = 0; d > 0 && n < len(a); n++) {
    double u = 0, cx = 0, cy = 0;
    if (DistanceLessThan(a[n].x, a[n].y, b, u, cx, cy, d)) {
      ua = n;
      xa = a[n].x;
      ya = a[n].y;
      ub = u;
      xb = cx;
      yb = cy;
      found = true;
    }
  }
  for (int32_t n = 0; d > 0 && n < len(b); n++) {
    double u = 0, cx = 0, cy = 0;
    if (DistanceLessThan(b[n].x, b[n].y, a, u, cx, cy, d)) {
      ub = n;
      xb = b[n].x;
      yb = b[n].y;
      ua = u;
      xa = cx;
      ya = cy;
      found = true;
    }
  }
  return found;
}

double TlineMan::DistanceTo(const Txyvalues& a, const Txyvalues& b, double& ua, double& xa,
                            double& ya, double& ub, double& xb, double& yb) {
  double d = lineman_far;
  DistanceLessThan(a, b, ua, xa, ya, ub, xb, yb, d);
  return d;
}

bool TlineMan::DistanceLessThan(const Txyvalues& a, const Txyvalues& b, double d) {
  double ua, xa, ya, ub, xb, yb;
  return DistanceLessThan(a, b, ua, xa, ya, ub, xb, yb, d);
}

bool TlineMan::DistanceLessThan(const Txyvalues& a, const TpolyXyValues& b, double d) {
  for (const Txyvalues& part : b)
    if (DistanceLessThan(a, part, d)) return true;
  return false;
}

bool TlineMan::DistanceLessThan(const TpolyXyValues& a, const TpolyXyValues& b, int32_t& loopa,
                                double& ua, double& xa, double& ya, int32_t& loopb, double& ub,
                                double& xb, double& yb, double& d) {
  for (int32_t i = 0; i < static_cast<int32_t>(a.size()); i++) {
    for (int32_t j = 0; j < static_cast<int32_t>(b.size()); j++) {
      if (DistanceLessThan(a[i], b[j], ua, xa, ya, ub, xb, yb, d)) {
        loopa = i;
        loopb = j;
        return true;
      }
    }
  }
  return false;
}

// The nearest pair of parts over all pairs (each pair search starts from the best so far).
double TlineMan::DistanceTo(const TpolyXyValues& a, const TpolyXyValues& b, int32_t& loopa,
                            double& ua, double& xa, double& ya, int32_t& loopb, double& ub,
                            double& xb, double& yb) {
  double d = lineman_far;
  for (int32_t i = 0; d > 0 && i < static_cast<int32_t>(a.size()); i++) {
    for (int32_t j = 0; d > 0 && j < static_cast<int32_t>(b.size()); j++) {
      if (DistanceLessThan(a[i], b[j], ua, xa, ya, ub, xb, yb, d)) {
        loopa = i;
        loopb = j;
      }
    }
  }
  return d;
}

bool TlineMan::PointOnLine(double x, double y, double x1, double y1, double x2, double y2,
                           double snap, double& u) {
  Ttrig& T = getTrig();
  if (!T.inBox(x, y, std::min(x1, x2) - snap, std::min(y1, y2) - snap, std::max(x1, x2) + snap,
               std::max(y1, y2) + snap))
    return false;
  const double dx = x2 - x1, dy = y2 - y1;
  const double den = dx * dx + dy * dy;
  if (den == 0) {
    u = 0;
    return false;
  }
  u = ((x - x1) * dx + (y - y1) * dy) / den;
  if (u < 0 || u > 1) {
    if (!snaptocorners) return false;
    u = u < 0 ? 0 : 1;
  }
  fxc = x1 + u * dx;
  fyc = y1 + u * dy;
  fvc = T.getdistance(x, y, fxc, fyc);
  return fvc <= snap;
}

bool TlineMan::PointOnLine(double x, double y, double x1, double y1, double x2, double y2,
                           double& u) {
  return PointOnLine(x, y, x1, y1, x2, y2, getTrig().equality, u);
}

bool TlineMan::PointOnInfiniteLine(double x, double y, double x1, double y1, double x2, double y2,
                                   double snap, double& u) {
  const double dx = x2 - x1, dy = y2 - y1;
  const double den = dx * dx + dy * dy;
  if (den == 0) {
    u = 0;
    return false;
  }
  u = ((x - x1) * dx + (y - y1) * dy) / den;
  fxc = x1 + u * dx;
  fyc = y1 + u * dy;
  fvc = getTrig().getdistance(x, y, fxc, fyc);
  return fvc <= snap;
}

namespace {
bool inSquare(double x, double y, const xyrec& p, double snap) {
  return std::fabs(p.x - x) <= snap && std::fabs(p.y - y) <= snap;
}
} // namespace

bool TlineMan::PointOnLine(double x, double y, double snap, const Txyvalues& xy, int32_t& vertex,
                           double& u, bool findfirst) {
  if (!geom::usable(x, y, snap) || !geom::usable(xy)) return geom::refuse(*this);
  const xyrec P{x, y};
  double d = snap;
  bool found = false;
  xyrec rp{fxc, fyc};
  const int32_t last = len(xy) - 1;
  for (int32_t n = 0; n < last && !(findfirst && found); n++) {
    if (snaptocorners && dist(P, xy[n]) <= d) {
      found = true;
      d = dist(P, xy[n]);
      vertex = n;
      u = 0;
      rp = xy[n];
    } else if (n == last - 1 && snaptocorners && dist(P, xy[n + 1]) <= d) {
      found = true;
      d = dist(P, xy[n + 1]);
      vertex = n + 1;
      u = 0;
      rp = xy[n + 1];
    }
    if (found || !(d > 0)) continue;
    double f = 0;
    if (!PointOnLine(x, y, xy[n].x, xy[n].y, xy[n + 1].x, xy[n + 1].y, d, f)) continue;
    found = true;
    vertex = n;
    if (snaptocorners) {
      if (f > 0 && f < 0.5 && inSquare(x, y, xy[n], snap))
        f = 0;
      else if (f > 0.5 && f < 1 && inSquare(x, y, xy[n + 1], snap))
        f = 1;
    }
    u = f;
    if (u == 1) {
      vertex++;
      u = 0;
    }
    if (vertex == last && xy.front() == xy.back()) vertex = 0;
    d = fvc;
    rp = {fxc, fyc};
  }
  fxc = rp.x;
  fyc = rp.y;
  fvc = d;
  return found;
}

bool TlineMan::PointOnLine(double x, double y, double snap, const Txyvalues& xy, int32_t& vertex,
                           double& u) {
  return PointOnLine(x, y, snap, xy, vertex, u, true);
}

bool TlineMan::PointOnLine(double x, double y, double snap, const Txyvalues& xy) {
  int32_t vertex = 0;
  double u = 0;
  return PointOnLine(x, y, snap, xy, vertex, u, true);
}

bool TlineMan::PointOnLine(double x, double y, const Txyvalues& xy, int32_t& vertex, double& u) {
  return PointOnLine(x, y, getTrig().equality, xy, vertex, u, true);
}

bool TlineMan::PointOnLine(double x, double y, double snap, const TpolyXyValues& xy, int32_t& loop,
                           int32_t& vertex, double& u) {
  for (loop = 0; loop < static_cast<int32_t>(xy.size()); loop++)
    if (PointOnLine(x, y, snap, xy[loop], vertex, u, true)) return true;
  return false;
}

bool TlineMan::PointOnLine(double x, double y, double snap, const TpolyXyValues& xy) {
  int32_t loop = 0, vertex = 0;
  double u = 0;
  return PointOnLine(x, y, snap, xy, loop, vertex, u);
}

bool TlineMan::PointOnLine(double x, double y, double snap, const Txyvalues& xy, Txyzvalues& vud,
                           int32_t& closest) {
  if (!geom::usable(x, y, snap) || !geom::usable(xy)) {
    vud.clear();
    return geom::refuse(*this);
  }
  vud.clear();
  try {
    const xyrec P{x, y};
    for (int32_t n = 0; n < len(xy); n++) {
      if (snaptocorners && dist(P, xy[n]) <= snap) {
        vud.push_back({double(n), 0, dist(P, xy[n])});
        continue;
      }
      double f = 0;
      if (n + 1 >= len(xy) ||
          !PointOnLine(x, y, xy[n].x, xy[n].y, xy[n + 1].x, xy[n + 1].y, snap, f))
        continue;
      if (snaptocorners) {
        if (f > 0 && f < 0.5 && inSquare(x, y, xy[n], snap))
          f = 0;
        else if (f > 0.5 && f < 1 && inSquare(x, y, xy[n + 1], snap))
          f = 1;
      }
      if (f < 1) vud.push_back({double(n), f, fvc});
    }
  } catch (const std::exception&) {
    errmsg(this, "The nearest point on the line could not be found");
    return false;
  }
  if (vud.empty()) return false;
  closest = 0;
  for (int32_t i = 1; i < static_cast<int32_t>(vud.size()); i++)
    if (vud[i].z < vud[closest].z) closest = i;
  const int32_t v = static_cast<int32_t>(vud[closest].x);
  const double f = vud[closest].y;
  if (f == 0) {
    fxc = xy[v].x;
    fyc = xy[v].y;
  } else {
    fxc = xy[v].x + f * (xy[v + 1].x - xy[v].x);
    fyc = xy[v].y + f * (xy[v + 1].y - xy[v].y);
  }
  fvc = vud[closest].z;
  return true;
}

bool TlineMan::PointOnVertex(double x, double y, double& snap, const Txyvalues& xy,
                             int32_t& vertex) {
  vertex = -1;
  bool found = false;
  const xyrec P{x, y};
  for (int32_t n = 0; n < len(xy); n++) {
    if (!inSquare(x, y, xy[n], snap)) continue;
    const double d = dist(P, xy[n]);
    if (d <= snap) {
      vertex = n;
      snap = d;
      found = true;
    }
  }
  return found;
}

bool TlineMan::insertVertex(double x, double y, double snap, TpolyXyValues& xy) {
  if (!geom::usable(x, y, snap) || !geom::usable(xy)) return geom::refuse(*this);
  int32_t loop = 0, vertex = 0;
  double u = 0;
  if (!PointOnLine(x, y, snap, xy, loop, vertex, u) || !(u > 0)) return false;
  getUtil().insert(xy[loop], vertex, x, y);
  return true;
}

} // namespace korvane
