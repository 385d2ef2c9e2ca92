// TlineMan object hit tests: whether a point, circle, box, polygon or line
// probe touches one drawing object, with the details in the engine's hit record.
#include <cmath>

#include "geometry/r_Geom_internal.h"

namespace korvane {

namespace {

constexpr int32_t o_point = 1;
constexpr int32_t o_line = 2;
constexpr int32_t o_polyGon = 6;
constexpr int32_t o_text = 20;
constexpr int32_t o_vectorheader = 101;

bool isLineType(int32_t t) {
  return t == o_line || t == o_text;
}
bool isAreaType(int32_t t) {
  return t == o_polyGon || t == o_vectorheader;
}

void startRecord(Thitrec& h) {
  h.clear();
  h.hittype = hittest_none;
}

void pointRecord(Thitrec& h, const xyrec& p) {
  h.hittype = hittest_point + hittest_vertex;
  h.x = p.x;
  h.y = p.y;
  h.loop = 0;
  h.vertex = 0;
}

// The inside test on the shared engine; on success the record takes the shared
// record's fields and the point (x, y).
bool insideHit(TlineMan& self, double px, double py, const TpolyXyValues& xy, double x, double y) {
  TlineMan& shared = getLineman();
  if (!shared.inPolygon(px, py, xy)) return false;
  Thitrec& h = self.hit();
  if (&shared != &self) h.assign(shared.hit());
  h.x = x;
  h.y = y;
  return true;
}

void finish(Thitrec& h, int32_t obtype, const TpolyXyValues& xy) {
  h.obType = obtype;
  h.xy = xy;
}

bool hasPoint(const TpolyXyValues& xy) {
  return !xy.empty() && !xy[0].empty();
}

// An object met by a region (a box or a polygon): a point object whose point
// pointIn accepts, a line whose first part partHit accepts, an area any of
// whose parts it accepts or that holds the region's point (px, py), the hit
// then placed at (cx, cy). Records the point or part that was met.
template <class PointIn, class PartHit>
bool regionHit(TlineMan& self, Thitrec& h, const TpolyXyValues& xy, int32_t obtype, PointIn pointIn,
               PartHit partHit, double px, double py, double cx, double cy) {
  bool found = false;
  if (obtype == o_point) {
    if (hasPoint(xy) && pointIn(xy[0][0])) {
      pointRecord(h, xy[0][0]);
      found = true;
    }
  } else if (isLineType(obtype)) {
    if (!xy.empty() && partHit(xy[0])) {
      h.loop = 0;
      found = true;
    }
  } else if (isAreaType(obtype) && !xy.empty()) {
    for (size_t i = 0; i < xy.size() && !found; i++)
      if (partHit(xy[i])) {
        h.loop = static_cast<int32_t>(i);
        found = true;
      }
    if (!found) found = insideHit(self, px, py, xy, cx, cy);
  }
  if (!found) return false;
  finish(h, obtype, xy);
  return true;
}

// The point and circle tests after their bounds tests: point objects within d
// (strictly), lines and rings by the line hit within d, then the inside.
bool nearHit(TlineMan& lm, const TpolyXyValues& xy, int32_t obtype, double x, double y, double d) {
  Thitrec& h = lm.hit();
  if (obtype == o_point) {
    if (!hasPoint(xy)) return false;
    double dd = d;
    if (!getTrig().DistanceLessThan(x, y, xy[0][0].x, xy[0][0].y, dd)) return false;
    pointRecord(h, xy[0][0]);
    return true;
  }
  if (isLineType(obtype)) {
    if (xy.empty() || !lm.PointHit(xy[0], x, y, d)) return false;
    h.loop = 0;
    return true;
  }
  if (!isAreaType(obtype) || xy.empty()) return false;
  for (size_t i = 0; i < xy.size(); i++)
    if (lm.PointHit(xy[i], x, y, d)) {
      h.loop = static_cast<int32_t>(i);
      return true;
    }
  return insideHit(lm, x, y, xy, x, y);
}

} // namespace

bool TlineMan::PointHit(const Txyvalues& xy, double x, double y, double snap) {
  if (!geom::usable(xy) || !geom::usable(x, y, snap)) {
    hit().clear();
    return geom::refuse(*this);
  }
  TlineMan& shared = getLineman();
  shared.snaptocorners = true;
  Thitrec& h = hit();
  if (!shared.PointOnLine(x, y, snap, xy, h.allhits, h.closest) || h.allhits.empty()) return false;
  const xyzrec& c = h.allhits[static_cast<size_t>(h.closest)];
  h.hittype = hittest_line;
  h.x = shared.xc();
  h.y = shared.yc();
  h.u = c.y;
  h.vertex = static_cast<int32_t>(std::nearbyint(c.x));
  if (h.u == 0 && h.vertex >= 0 && h.vertex < geom::len(xy)) {
    h.x = xy[h.vertex].x;
    h.y = xy[h.vertex].y;
    h.hittype += hittest_vertex;
    if (h.vertex == 0) h.hittype += hittest_start;
    if (h.vertex == geom::len(xy) - 1) h.hittype += hittest_finish;
  }
  return true;
}

bool TlineMan::PointHit(const TpolyXyValues& xy, int32_t obtype, double minx, double miny,
                        double maxx, double maxy, double x, double y, double snap) {
  if (!geom::usable(xy) || !geom::usable(minx, miny, maxx, maxy, x, y, snap)) {
    hit().clear();
    return geom::refuse(*this);
  }
  Thitrec& h = hit();
  startRecord(h);
  if (!getTrig().BoxesIntersect(x - snap, y - snap, x + snap, y + snap, minx - snap, miny - snap,
                                maxx + snap, maxy + snap))
    return false;
  if (!nearHit(*this, xy, obtype, x, y, snap)) return false;
  finish(h, obtype, xy);
  return true;
}

bool TlineMan::CircleHit(const TpolyXyValues& xy, int32_t obtype, double minx, double miny,
                         double maxx, double maxy, double x, double y, double radius) {
  if (!geom::usable(xy) || !geom::usable(minx, miny, maxx, maxy, x, y, radius)) {
    hit().clear();
    return geom::refuse(*this);
  }
  Thitrec& h = hit();
  startRecord(h);
  if (minx != maxx && !getTrig().BoxesIntersect(x - radius, y - radius, x + radius, y + radius,
                                                minx, miny, maxx, maxy))
    return false;
  if (!nearHit(*this, xy, obtype, x, y, radius)) return false;
  finish(h, obtype, xy);
  return true;
}

bool TlineMan::BoxHit(const TpolyXyValues& xy, int32_t obtype, double minx, double miny,
                      double maxx, double maxy, double x1, double y1, double x2, double y2) {
  if (!geom::usable(xy) || !geom::usable(minx, miny, maxx, maxy, x1, y1, x2, y2)) {
    hit().clear();
    return geom::refuse(*this);
  }
  Thitrec& h = hit();
  startRecord(h);
  const Ttrig& t = getTrig();
  if (minx != maxx && !t.BoxesIntersect(x1, y1, x2, y2, minx, miny, maxx, maxy)) return false;
  Tbox box;
  box.minx = x1;
  box.miny = y1;
  box.maxx = x2;
  box.maxy = y2;
  auto partHit = [&](const Txyvalues& part) {
    return !part.empty() &&
           (t.inBox(part[0].x, part[0].y, x1, y1, x2, y2) || box.lineintersects(part));
  };
  auto pointIn = [&](const xyrec& p) { return t.inBox(p.x, p.y, x1, y1, x2, y2); };
  return regionHit(*this, h, xy, obtype, pointIn, partHit, x1, y1, (x1 + x2) / 2, (y1 + y2) / 2);
}

bool TlineMan::PolyHit(const TpolyXyValues& xy, int32_t obtype, double minx, double miny,
                       double maxx, double maxy, const TpolyXyValues& poly) {
  if (!geom::usable(xy) || !geom::usable(poly) || !geom::usable(minx, miny, maxx, maxy)) {
    hit().clear();
    return geom::refuse(*this);
  }
  Thitrec& h = hit();
  startRecord(h);
  if (!hasPoint(poly)) return false;
  double px1 = 0, py1 = 0, px2 = 0, py2 = 0;
  bounds(px1, py1, px2, py2, poly);
  if (minx != maxx && !getTrig().BoxesIntersect(px1, py1, px2, py2, minx, miny, maxx, maxy))
    return false;
  TlineMan& shared = getLineman();
  auto partHit = [&](const Txyvalues& part) {
    return !part.empty() && (shared.inPolygon(part[0].x, part[0].y, poly) ||
                             shared.polyIntersect->intersects(part, poly));
  };
  auto pointIn = [&](const xyrec& p) { return shared.inPolygon(p.x, p.y, poly); };
  return regionHit(*this, h, xy, obtype, pointIn, partHit, poly[0][0].x, poly[0][0].y,
                   (px1 + px2) / 2, (py1 + py2) / 2);
}

bool TlineMan::LineHit(const TpolyXyValues& xy, int32_t obtype, double minx, double miny,
                       double maxx, double maxy, const Txyvalues& linexy, double snap) {
  if (!geom::usable(xy) || !geom::usable(linexy) || !geom::usable(minx, miny, maxx, maxy, snap)) {
    hit().clear();
    return geom::refuse(*this);
  }
  Thitrec& h = hit();
  startRecord(h);
  if (linexy.size() < 2) return false;
  double lx1 = 0, ly1 = 0, lx2 = 0, ly2 = 0;
  bounds(lx1, ly1, lx2, ly2, linexy);
  if (minx != maxx && !getTrig().BoxesIntersect(lx1, ly1, lx2, ly2, minx, miny, maxx, maxy))
    return false;
  TlineMan& shared = getLineman();
  bool found = false;
  if (obtype == o_point) {
    found = hasPoint(xy) && shared.PointOnLine(xy[0][0].x, xy[0][0].y, snap, linexy);
  } else if (isLineType(obtype)) {
    found = !xy.empty() && (shared.linescross(linexy, xy[0]) ||
                            (snap > 0 && shared.DistanceLessThan(linexy, xy[0], snap)));
  } else if (obtype == o_polyGon && !xy.empty()) {
    found = shared.inPolygon(linexy[0].x, linexy[0].y, xy);
    for (size_t i = 0; i < xy.size() && !found; i++) found = shared.linescross(linexy, xy[i]);
    if (!found && snap == 0) {
      found =
          shared.inPolygon((linexy[0].x + linexy[1].x) / 2, (linexy[0].y + linexy[1].y) / 2, xy);
    } else if (!found) {
      for (size_t i = 0; i < xy.size() && !found; i++)
        found = shared.DistanceLessThan(xy[i], linexy, snap);
    }
    if (found && &shared != this) h.assign(shared.hit());
  }
  if (!found) return false;
  finish(h, obtype, xy);
  return true;
}

} // namespace korvane
