// Tbox: segment and line crossings with an axis-parallel box, crossing
// positions along a line, polygon-touches-box tests and the ring-keeping clip.
#include <cmath>

#include "geometry/r_Geom_internal.h"

namespace korvane {

namespace {

constexpr double degToRad = 0.017453292519943295;

// The four edges in the order they are tried: left, right, bottom, top.
struct Edge {
  double x3, y3, x4, y4;
};

void boxEdges(const Tbox& b, Edge (&e)[4]) {
  e[0] = {b.minx, b.miny, b.minx, b.maxy};
  e[1] = {b.maxx, b.miny, b.maxx, b.maxy};
  e[2] = {b.minx, b.miny, b.maxx, b.miny};
  e[3] = {b.minx, b.maxy, b.maxx, b.maxy};
}

bool crossing(double x1, double y1, double x2, double y2, double x3, double y3, double x4,
              double y4, double& u1, double& u2) {
  const double denom = (y4 - y3) * (x2 - x1) - (x4 - x3) * (y2 - y1);
  if (denom == 0) return false;
  u1 = ((x4 - x3) * (y1 - y3) - (y4 - y3) * (x1 - x3)) / denom;
  u2 = ((x2 - x1) * (y1 - y3) - (y2 - y1) * (x1 - x3)) / denom;
  return u1 >= 0 && u1 <= 1 && u2 >= 0 && u2 <= 1;
}

} // namespace

bool Tbox::linesCross(double x1, double y1, double x2, double y2, double x3, double y3, double x4,
                      double y4, double& u1, double& u2) {
  setproc("linesCross");
  ProcGuard g(*this);
  return crossing(x1, y1, x2, y2, x3, y3, x4, y4, u1, u2);
}

bool Tbox::pullToOutline(double x1, double y1, double& cutX, double& cutY) {
  if (getTrig().inBox(x1, y1, minx, miny, maxx, maxy)) return false;
  const double xc = (minx + maxx) / 2, yc = (miny + maxy) / 2;
  Edge e[4];
  boxEdges(*this, e);
  for (const Edge& d : e) {
    double u1 = 0, u2 = 0;
    if (!crossing(x1, y1, xc, yc, d.x3, d.y3, d.x4, d.y4, u1, u2)) continue;
    const double x = x1 + u1 * (xc - x1), y = y1 + u1 * (yc - y1);
    cutX = x;
    cutY = y;
    break;
  }
  return true;
}

bool Tbox::radialIntersects(double x1, double y1, double& cutX, double& cutY) {
  if (!geom::usable(x1, y1, minx, miny, maxx, maxy)) return geom::refuse(*this);
  setproc("RadialIntersects");
  ProcGuard g(*this);
  return pullToOutline(x1, y1, cutX, cutY);
}

bool Tbox::crossSegment(double x1, double y1, double x2, double y2) {
  isOutside = true;
  const double sx1 = std::min(x1, x2), sx2 = std::max(x1, x2);
  const double sy1 = std::min(y1, y2), sy2 = std::max(y1, y2);
  if (!getTrig().BoxesOverlap(sx1, sy1, sx2, sy2, minx + snap, miny + snap, maxx - snap,
                              maxy - snap))
    return false;
  minu = 1;
  maxu = 0;
  isOutside = minfound = maxfound = false;
  bool any = false;
  Edge e[4];
  boxEdges(*this, e);
  for (const Edge& d : e) {
    double u1 = 0, u2 = 0;
    if (!crossing(x1, y1, x2, y2, d.x3, d.y3, d.x4, d.y4, u1, u2)) continue;
    any = true;
    if (minu >= u1) {
      minu = u1;
      minfound = true;
    }
    if (u1 >= maxu) {
      maxu = u1;
      maxfound = true;
    }
  }
  if (!any) isOutside = !getTrig().inBox(x1, y1, minx, miny, maxx, maxy);
  return any;
}

bool Tbox::lineintersects(double x1, double y1, double x2, double y2) {
  if (!geom::usable(x1, y1, x2, y2, minx, miny, maxx, maxy)) {
    isOutside = true;
    return geom::refuse(*this);
  }
  setproc("LineIntersects");
  ProcGuard g(*this);
  return crossSegment(x1, y1, x2, y2);
}

bool Tbox::crossLine(const Txyvalues& xy) {
  bool outside = true;
  for (size_t i = 1; i < xy.size(); i++) {
    const bool hit = crossSegment(xy[i - 1].x, xy[i - 1].y, xy[i].x, xy[i].y);
    outside = outside && isOutside;
    if (hit) {
      isOutside = outside;
      return true;
    }
  }
  isOutside = outside;
  return false;
}

bool Tbox::lineintersects(const Txyvalues& xy) {
  if (!geom::usable(xy) || !geom::usable(minx, miny, maxx, maxy)) {
    isOutside = true;
    return geom::refuse(*this);
  }
  return crossLine(xy);
}

bool Tbox::lineintersects(const Txyvalues& xy, Tdlist& u) {
  return lineintersects(xy, u, 0);
}

bool Tbox::lineintersects(const Txyvalues& xy, Tdlist& u, int32_t ellipseSteps) {
  if (!geom::usable(xy) || !geom::usable(minx, miny, maxx, maxy)) {
    u.clear();
    cutXY.clear();
    isOutside = true;
    return geom::refuse(*this);
  }
  u.clear();
  cutXY.clear();
  Txyvalues outline;
  if (ellipseSteps > 0) {
    const double cx = (minx + maxx) / 2, cy = (miny + maxy) / 2;
    const double rx = (maxx - minx) / 2, ry = (maxy - miny) / 2;
    for (int32_t i = 0; i <= ellipseSteps; i++) {
      const double a = i * (360.0 / ellipseSteps) * degToRad;
      outline.push_back({cx + rx * std::sin(a), cy + ry * std::cos(a)});
    }
  }
  Edge e[4];
  boxEdges(*this, e);
  Tutil& ut = getUtil();
  auto tryEdge = [&](size_t n, double x3, double y3, double x4, double y4) {
    double u1 = 0, u2 = 0;
    if (!crossing(xy[n].x, xy[n].y, xy[n + 1].x, xy[n + 1].y, x3, y3, x4, y4, u1, u2) || u1 <= 0)
      return;
    ut.addSorted(u, static_cast<double>(n) + u1, true, false);
    cutXY.push_back({x3 + u2 * (x4 - x3), y3 + u2 * (y4 - y3)});
  };
  for (size_t n = 0; n + 1 < xy.size(); n++) {
    if (ellipseSteps <= 0) {
      for (const Edge& d : e) tryEdge(n, d.x3, d.y3, d.x4, d.y4);
    } else {
      for (size_t k = 1; k < outline.size(); k++)
        tryEdge(n, outline[k - 1].x, outline[k - 1].y, outline[k].x, outline[k].y);
    }
  }
  if (!u.empty()) {
    isOutside = false;
    return true;
  }
  if (xy.size() < 2) {
    isOutside = true;
    return false;
  }
  const double mx = (xy[0].x + xy[1].x) / 2, my = (xy[0].y + xy[1].y) / 2;
  isOutside = !getTrig().inBox(mx, my, minx, miny, maxx, maxy);
  return false;
}

bool Tbox::PolygonIntersects(double x1, double y1, double x2, double y2, const Txyvalues& xy,
                             bool isLine) {
  if (!geom::usable(xy) || !geom::usable(x1, y1, x2, y2, minx, miny, maxx, maxy)) {
    cutfound = false;
    return geom::refuse(*this);
  }
  cutfound = false;
  if (x1 >= minx && y1 >= miny && x2 <= maxx && y2 <= maxy) return true;
  TlineMan& lm = getLineman();
  if (!isLine && lm.inLoop((minx + maxx) / 2, (miny + maxy) / 2, xy)) return true;
  cutfound = lineintersects(xy, cutU);
  return cutfound;
}

bool Tbox::PolygonIntersects(double x1, double y1, double x2, double y2, const TpolyXyValues& xy,
                             bool isLine) {
  if (!geom::usable(xy) || !geom::usable(x1, y1, x2, y2, minx, miny, maxx, maxy))
    return geom::refuse(*this);
  if (x1 >= minx && y1 >= miny && x2 <= maxx && y2 <= maxy) return true;
  TlineMan& lm = getLineman();
  if (!isLine && !xy.empty() && lm.inPolygon((minx + maxx) / 2, (miny + maxy) / 2, xy)) return true;
  for (const Txyvalues& part : xy)
    if (crossLine(part)) return true;
  return false;
}

bool Tbox::PolygonIntersects(const TpolyXyValues& xy, bool isLine) {
  if (!geom::usable(xy)) return geom::refuse(*this);
  bool any = false;
  for (const Txyvalues& part : xy) any = any || !part.empty();
  if (!any) return false;
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  getLineman().bounds(x1, y1, x2, y2, xy);
  return PolygonIntersects(x1, y1, x2, y2, xy, isLine);
}

bool Tbox::clipPolygon(TpolyXyValues& xy, double x1, double y1, double x2, double y2) {
  if (!geom::usable(xy) || !geom::usable(x1, y1, x2, y2, minx, miny, maxx, maxy))
    return geom::refuse(*this);
  setproc("clipPolygon");
  ProcGuard g(*this);
  if (!(x1 < minx || y1 < miny || x2 > maxx || y2 > maxy)) return false;
  const Ttrig& t = getTrig();
  for (size_t r = xy.size(); r-- > 0;) {
    Txyvalues& ring = xy[r];
    bool inside = false, crossed = false;
    for (size_t m = ring.size(); m-- > 1;) {
      if (!inside) inside = t.inBox(ring[m].x, ring[m].y, minx, miny, maxx, maxy);
      const xyrec a = ring[m - 1], b = ring[m];
      if (!crossSegment(a.x, a.y, b.x, b.y)) continue;
      crossed = true;
      auto at = [&](double u) { return xyrec{a.x + u * (b.x - a.x), a.y + u * (b.y - a.y)}; };
      if (maxu > minu) ring.insert(ring.begin() + static_cast<std::ptrdiff_t>(m), at(maxu));
      ring.insert(ring.begin() + static_cast<std::ptrdiff_t>(m), at(minu));
    }
    if (!inside) {
      if (r == 0) {
        xy.clear();
        break;
      }
      xy.erase(xy.begin() + static_cast<std::ptrdiff_t>(r));
      continue;
    }
    if (!crossed) continue;
    for (size_t i = ring.size(); i-- > 0;)
      pullToOutline(ring[i].x, ring[i].y, ring[i].x, ring[i].y);
  }
  return true;
}

} // namespace korvane
