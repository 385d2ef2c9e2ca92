// Tclipper: the cut finder, clipping to boxes, rings and polygons with holes,
// and cutting polygons and lines with a line.
#include <algorithm>
#include <exception>

#include "geometry/r_Geom_internal.h"

namespace korvane {

namespace {

// Tolerance of the clipper's segment-pair test, world units: fine enough that a
// cut point is not moved onto a vertex it merely lies near.
constexpr double clipSnap = 1e-9;

void insertSorted(Tdlist& list, double v) {
  const auto it = std::lower_bound(list.begin(), list.end(), v);
  if (it != list.end() && *it == v) return;
  list.insert(it, v);
}

// Bounds of an object, (0, 0, -1, 0) when it has no points. The same as the
// line manager's bounds, in a loop without branches: large rings are clipped
// often while drawing.
void boundsOf(const TpolyXyValues& xy, double& x1, double& y1, double& x2, double& y2) {
  x1 = 0, y1 = 0, x2 = -1, y2 = 0;
  bool first = true;
  for (const Txyvalues& part : xy) {
    if (part.empty()) continue;
    double a = part[0].x, b = part[0].y, c = a, d = b;
    for (const xyrec& p : part) {
      a = std::min(a, p.x);
      b = std::min(b, p.y);
      c = std::max(c, p.x);
      d = std::max(d, p.y);
    }
    if (first || a < x1) x1 = a;
    if (first || b < y1) y1 = b;
    if (first || c > x2) x2 = c;
    if (first || d > y2) y2 = d;
    first = false;
  }
}

xyrec midFirst(const Txyvalues& xy) {
  if (xy.size() < 2) return xy.empty() ? xyrec{} : xy[0];
  return {(xy[0].x + xy[1].x) / 2, (xy[0].y + xy[1].y) / 2};
}

// A closed copy of the ring running clockwise (outer) or anticlockwise (hole).
Txyvalues oriented(const Txyvalues& ring, bool clockwise) {
  Txyvalues r = ring;
  if (r.size() >= 2 && (r.front().x != r.back().x || r.front().y != r.back().y))
    r.push_back(r.front());
  if ((geom::signedArea(r) > 0) != clockwise) std::reverse(r.begin(), r.end());
  return r;
}

TpolyXyValues orientedPolygon(const TpolyXyValues& poly) {
  TpolyXyValues out;
  out.reserve(poly.size());
  for (size_t i = 0; i < poly.size(); i++) out.push_back(oriented(poly[i], i == 0));
  return out;
}

// Where ring a lies against ring b when they do not cross: 1 inside, -1
// outside, decided at the first vertex of a off b's outline; 0 when every
// vertex lies on it.
int sideOfRing(const Txyvalues& a, const Txyvalues& b) {
  for (size_t i = 0; i + 1 < a.size(); i++) {
    const int s = geom::ringSide(a[i].x, a[i].y, b, clipSnap);
    if (s != 0) return s;
  }
  return 0;
}

// The same against a polygon with holes: 1 inside it (off every ring).
int sideOfPolygon(const Txyvalues& a, const TpolyXyValues& poly) {
  for (size_t i = 0; i + 1 < a.size(); i++) {
    int side = geom::ringSide(a[i].x, a[i].y, poly[0], clipSnap);
    for (size_t k = 1; k < poly.size() && side > 0; k++) {
      const int h = geom::ringSide(a[i].x, a[i].y, poly[k], clipSnap);
      side = h == 0 ? 0 : -h;
    }
    if (side != 0) return side;
  }
  return 0;
}

// The rings with every run of vertices lying wholly beyond one side of the
// box (x < x1, x > x2, y < y1 or y > y2) cut down to the run's two ends: the
// straight segment between them stays beyond that side, so what lies in the
// box is unchanged, and the overlay has far fewer points to join.
TpolyXyValues outsideRunsDropped(const TpolyXyValues& xy, double x1, double y1, double x2,
                                 double y2) {
  auto code = [&](const xyrec& p) {
    return (p.x < x1 ? 1 : 0) | (p.x > x2 ? 2 : 0) | (p.y < y1 ? 4 : 0) | (p.y > y2 ? 8 : 0);
  };
  TpolyXyValues out;
  out.reserve(xy.size());
  for (const Txyvalues& ring : xy) {
    Txyvalues r;
    if (ring.size() < 4) {
      out.push_back(ring);
      continue;
    }
    r.push_back(ring[0]);
    int run = code(ring[0]);
    for (size_t i = 1; i + 1 < ring.size(); i++) {
      const int c = code(ring[i]);
      if ((run & c & code(ring[i + 1])) != 0) {
        run &= c;
        continue;
      }
      r.push_back(ring[i]);
      run = c;
    }
    r.push_back(ring.back());
    out.push_back(std::move(r));
  }
  return out;
}

// The clip box and the object's box leave something to clip: an area shared
// for polygons and points; for lines touching is enough, as a line along the
// clip boundary lies on it, so in the clip area.
bool boxesMeet(int32_t obType, double x1, double y1, double x2, double y2, double x3, double y3,
               double x4, double y4) {
  Ttrig& t = getTrig();
  if (obType == Tclipper::ob_line) return t.BoxesIntersect(x1, y1, x2, y2, x3, y3, x4, y4);
  return t.BoxesOverlap(x1, y1, x2, y2, x3, y3, x4, y4);
}

// A piece of a line (cut where it crosses the clip boundary) lies in the clip
// polygon: the middle of its first segment is inside it or on its boundary,
// and not strictly inside a hole.
bool pieceIn(const Txyvalues& piece, const TpolyXyValues& poly) {
  if (poly.empty() || piece.empty()) return false;
  const xyrec m = midFirst(piece);
  if (geom::ringSide(m.x, m.y, poly[0], clipSnap) < 0) return false;
  for (size_t k = 1; k < poly.size(); k++)
    if (geom::ringSide(m.x, m.y, poly[k], clipSnap) > 0) return false;
  return true;
}

// Joins the last piece of a split ring to its first when both are kept: the
// ring's start is no cut.
void joinWrap(TpolyXyValues& kept, bool firstKept, bool lastKept, size_t firstIndex) {
  if (!firstKept || !lastKept || kept.size() - firstIndex < 2) return;
  Txyvalues& last = kept.back();
  Txyvalues& first = kept[firstIndex];
  last.insert(last.end(), first.begin() + 1, first.end());
  first = std::move(last);
  kept.pop_back();
}

} // namespace

// ---- cut finder ----

bool Tclipper::findCuts(double cx1, double cy1, double cx2, double cy2, double ox1, double oy1,
                        double ox2, double oy2, const TpolyXyValues& xy,
                        const TpolyXyValues& cutter, TpolyDlist& u) {
  if (!geom::usable(cx1, cy1, cx2, cy2, ox1, oy1, ox2, oy2) || !geom::usable(xy) ||
      !geom::usable(cutter)) {
    u.clear();
    outside = true;
    return false;
  }
  u.clear();
  bool found = false;
  li->snap = clipSnap;
  try {
    Ttrig& t = getTrig();
    if (!t.BoxesIntersect(cx1, cy1, cx2, cy2, ox1, oy1, ox2, oy2)) {
      outside = true;
      return false;
    }
    outside = false;
    u.assign(xy.size(), Tdlist{});
    TlinesIntersect& p = *li;
    for (size_t k = 0; k < xy.size(); k++) {
      const Txyvalues& part = xy[k];
      if (k > 0) {
        double px1 = 0, py1 = 0, px2 = -1, py2 = 0;
        getLineman().bounds(px1, py1, px2, py2, part);
        if (px1 > px2 || !t.BoxesIntersect(cx1, cy1, cx2, cy2, px1, py1, px2, py2)) continue;
      }
      for (size_t i = 1; i < part.size(); i++) {
        const xyrec& a = part[i - 1];
        const xyrec& b = part[i];
        if (!t.ExtentsIntersect(a.x, a.y, b.x, b.y, cx1, cy1, cx2, cy2)) continue;
        for (const Txyvalues& c : cutter)
          for (size_t j = 1; j < c.size(); j++) {
            const xyrec& d = c[j - 1];
            const xyrec& e = c[j];
            if (std::max(d.x, e.x) < std::min(a.x, b.x) - clipSnap ||
                std::min(d.x, e.x) > std::max(a.x, b.x) + clipSnap ||
                std::max(d.y, e.y) < std::min(a.y, b.y) - clipSnap ||
                std::min(d.y, e.y) > std::max(a.y, b.y) + clipSnap)
              continue;
            p.set(a.x, a.y, b.x, b.y, d.x, d.y, e.x, e.y);
            if (p.intersects() && !p.inSameLine()) {
              insertSorted(u[k], static_cast<double>(i - 1) + p.ua);
              found = true;
            }
          }
      }
    }
    if (!found) u.clear();
  } catch (const std::exception&) {
    geom::report("find cuts");
  }
  return found;
}

bool Tclipper::findCuts(double cx1, double cy1, double cx2, double cy2, const TpolyXyValues& xy,
                        const TpolyXyValues& cutter, TpolyDlist& u) {
  double x1, y1, x2, y2;
  boundsOf(xy, x1, y1, x2, y2);
  return findCuts(cx1, cy1, cx2, cy2, x1, y1, x2, y2, xy, cutter, u);
}

bool Tclipper::findCuts(const TpolyXyValues& xy, const TpolyXyValues& cutter, TpolyDlist& u) {
  double x1, y1, x2, y2;
  boundsOf(cutter, x1, y1, x2, y2);
  return findCuts(x1, y1, x2, y2, xy, cutter, u);
}

bool Tclipper::findCuts(double cx1, double cy1, double cx2, double cy2, double ox1, double oy1,
                        double ox2, double oy2, const TpolyXyValues& xy, const Txyvalues& cutter,
                        TpolyDlist& u) {
  return findCuts(cx1, cy1, cx2, cy2, ox1, oy1, ox2, oy2, xy, TpolyXyValues{cutter}, u);
}

bool Tclipper::findCuts(double cx1, double cy1, double cx2, double cy2, const TpolyXyValues& xy,
                        const Txyvalues& cutter, TpolyDlist& u) {
  return findCuts(cx1, cy1, cx2, cy2, xy, TpolyXyValues{cutter}, u);
}

bool Tclipper::findCuts(const TpolyXyValues& xy, const Txyvalues& cutter, TpolyDlist& u) {
  return findCuts(xy, TpolyXyValues{cutter}, u);
}

bool Tclipper::findCuts(double cx1, double cy1, double cx2, double cy2, double ox1, double oy1,
                        double ox2, double oy2, const Txyvalues& xy, const TpolyXyValues& cutter,
                        Tdlist& u) {
  TpolyDlist all;
  if (!findCuts(cx1, cy1, cx2, cy2, ox1, oy1, ox2, oy2, TpolyXyValues{xy}, cutter, all))
    return false;
  u = std::move(all[0]);
  return true;
}

bool Tclipper::findCuts(double cx1, double cy1, double cx2, double cy2, const Txyvalues& xy,
                        const TpolyXyValues& cutter, Tdlist& u) {
  double x1 = 0, y1 = 0, x2 = -1, y2 = 0;
  getLineman().bounds(x1, y1, x2, y2, xy);
  return findCuts(cx1, cy1, cx2, cy2, x1, y1, x2, y2, xy, cutter, u);
}

bool Tclipper::findCuts(const Txyvalues& xy, const TpolyXyValues& cutter, Tdlist& u) {
  double x1, y1, x2, y2;
  boundsOf(cutter, x1, y1, x2, y2);
  return findCuts(x1, y1, x2, y2, xy, cutter, u);
}

bool Tclipper::findCuts(double cx1, double cy1, double cx2, double cy2, double ox1, double oy1,
                        double ox2, double oy2, const Txyvalues& xy, const Txyvalues& cutter,
                        Tdlist& u) {
  return findCuts(cx1, cy1, cx2, cy2, ox1, oy1, ox2, oy2, xy, TpolyXyValues{cutter}, u);
}

bool Tclipper::findCuts(double cx1, double cy1, double cx2, double cy2, const Txyvalues& xy,
                        const Txyvalues& cutter, Tdlist& u) {
  return findCuts(cx1, cy1, cx2, cy2, xy, TpolyXyValues{cutter}, u);
}

bool Tclipper::findCuts(const Txyvalues& xy, const Txyvalues& cutter, Tdlist& u) {
  return findCuts(xy, TpolyXyValues{cutter}, u);
}

// ---- clipping ----

int32_t Tclipper::clipToBox(double x1, double y1, double x2, double y2, const TpolyXyValues& xy,
                            int32_t obType) {
  double ox1, oy1, ox2, oy2;
  boundsOf(xy, ox1, oy1, ox2, oy2);
  return clipToBox(x1, y1, x2, y2, xy, ox1, oy1, ox2, oy2, obType);
}

int32_t Tclipper::clipToBox(double x1, double y1, double x2, double y2, const TpolyXyValues& xy,
                            double minx, double miny, double maxx, double maxy, int32_t obType) {
  if (!geom::usable(x1, y1, x2, y2, minx, miny, maxx, maxy) || !geom::usable(xy)) {
    results.clear();
    return 2;
  }
  results.clear();
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  if (!boxesMeet(obType, x1, y1, x2, y2, minx, miny, maxx, maxy)) return 2;
  return doclipToBox(x1, y1, x2, y2, minx, miny, maxx, maxy, xy, obType);
}

int32_t Tclipper::doclipToBox(double x1, double y1, double x2, double y2, double x3, double y3,
                              double x4, double y4, const TpolyXyValues& xy, int32_t obType) {
  if (obType == ob_polyGon) {
    // The box walker decides crossings in general position; the overlay takes
    // the rest (vertices on the boundary, crossings at corners).
    results.clear();
    chains.clear();
    islands.clear();
    try {
      const int32_t r = geom::clipPolygonToBox(x1, y1, x2, y2, xy, clipSnap, results);
      if (r >= 0) return r;
    } catch (const std::exception&) {
      // Out of memory in the walk: the general path below reports its own failure.
    }
    results.clear();
  }
  const Txyvalues loop{{x1, y1}, {x1, y2}, {x2, y2}, {x2, y1}, {x1, y1}};
  fboxClip = true;
  const int32_t r = doclipToLoop(loop, x1, y1, x2, y2, x3, y3, x4, y4, xy, obType);
  fboxClip = false;
  return r;
}

int32_t Tclipper::clipToLoop(const Txyvalues& loop, const TpolyXyValues& xy, int32_t obType) {
  if (!geom::usable(loop) || !geom::usable(xy)) {
    results.clear();
    return 2;
  }
  results.clear();
  double x1, y1, x2, y2, x3, y3, x4, y4;
  boundsOf(TpolyXyValues{loop}, x1, y1, x2, y2);
  boundsOf(xy, x3, y3, x4, y4);
  if (x1 > x2 || x3 > x4 || !boxesMeet(obType, x1, y1, x2, y2, x3, y3, x4, y4)) return 2;
  return doclipToLoop(loop, x1, y1, x2, y2, x3, y3, x4, y4, xy, obType);
}

int32_t Tclipper::doclipToLoop(const Txyvalues& loop, double x1, double y1, double x2, double y2,
                               double x3, double y3, double x4, double y4, const TpolyXyValues& xy,
                               int32_t obType) {
  results.clear();
  chains.clear();
  islands.clear();
  TlineMan& lm = getLineman();
  if (xy.empty() || xy[0].empty() || loop.size() < 4) return 2;
  const TpolyXyValues cutter{loop};
  if (obType == ob_point || obType == ob_text)
    return lm.inLoop(xy[0][0].x, xy[0][0].y, loop) ? 4 : 2;
  if (obType == ob_line) {
    // A piece lying along the clip ring is on it, so in the clip area, as GEOS
    // has it: pieces are kept when inside or on the ring.
    const TpolyXyValues area{loop};
    TpolyDlist u;
    if (!findCuts(x1, y1, x2, y2, x3, y3, x4, y4, xy, cutter, u))
      return pieceIn(xy[0], area) ? 4 : 2;
    // Every part is clipped; an uncut part is kept whole when it lies inside.
    for (size_t k = 0; k < xy.size(); k++) {
      if (xy[k].empty()) continue;
      if (u[k].empty()) {
        if (pieceIn(xy[k], area)) results.push_back({xy[k]});
        continue;
      }
      TpolyXyValues pieces;
      lm.splitchain(xy[k], pieces, u[k]);
      for (Txyvalues& piece : pieces)
        if (piece.size() >= 2 && pieceIn(piece, area)) results.push_back({std::move(piece)});
    }
    return 3;
  }
  if (obType != ob_polyGon) return 2;
  std::string step = "a";
  try {
    // Oriented first: cut down, a ring may no longer tell its own turning.
    const TpolyXyValues obj =
        fboxClip ? outsideRunsDropped(orientedPolygon(xy), x1, y1, x2, y2) : orientedPolygon(xy);
    const TpolyXyValues clip{oriented(loop, true)};
    TpolyDlist u;
    if (!findCuts(x1, y1, x2, y2, x3, y3, x4, y4, obj, cutter, u)) {
      step = "e";
      // Nothing crosses: decided at a vertex off the other's outline.
      const int objSide = sideOfRing(obj[0], clip[0]);
      if (objSide > 0) return 4;
      const int clipSide = sideOfRing(clip[0], obj[0]);
      if (objSide < 0 && clipSide < 0) return 2;
      step = "b";
      if (objSide < 0 && clipSide > 0) {
        // The clip ring lies inside the outer ring; inside a hole it sees nothing.
        for (size_t k = 1; k < obj.size(); k++)
          if (sideOfRing(clip[0], obj[k]) > 0) return 2;
        results.push_back({loop});
        for (size_t k = 1; k < xy.size(); k++)
          if (sideOfRing(xy[k], clip[0]) > 0) results[0].push_back(xy[k]);
        return 1;
      }
      geom::intersectPolygons(lm, obj, clip, clipSnap, results);
      return results.empty() ? 2 : 3;
    }
    step = "c " + std::to_string(obj.size());
    geom::intersectPolygons(lm, obj, clip, clipSnap, results);
    step = "d";
    return results.empty() ? 2 : 3;
  } catch (const std::exception&) {
    geom::report("clipToLoop: " + step);
    chains.clear();
    return 3;
  }
}

int32_t Tclipper::gather(const TpolyXyValues& poly, const TpolyXyValues& xy, bool polygon,
                         TpolyXyValues& pieces) {
  TlineMan& lm = getLineman();
  TpolyDlist u;
  std::vector<bool> inside(xy.size(), false);
  int32_t result;
  if (findCuts(xy, poly, u)) {
    for (size_t k = 0; k < xy.size(); k++) {
      const Txyvalues& part = xy[k];
      if (part.empty()) continue;
      if (u[k].empty()) {
        inside[k] = pieceIn(part, poly);
        continue;
      }
      TpolyXyValues split;
      lm.splitchain(part, split, u[k]);
      const size_t firstIndex = pieces.size();
      bool firstKept = false, lastKept = false;
      for (size_t i = 0; i < split.size(); i++) {
        const bool in = split[i].size() >= 2 && pieceIn(split[i], poly);
        if (i == 0) firstKept = in;
        if (i + 1 == split.size()) lastKept = in;
        if (in) pieces.push_back(std::move(split[i]));
      }
      if (polygon) joinWrap(pieces, firstKept, lastKept, firstIndex);
    }
    result = 3;
  } else {
    if (outside) return 2;
    for (size_t k = 0; k < xy.size(); k++) inside[k] = !xy[k].empty() && pieceIn(xy[k], poly);
    if (xy.size() == 1) {
      if (inside[0]) return 4;
      return !poly[0].empty() && lm.inLoop(poly[0][0].x, poly[0][0].y, xy[0]) ? 1 : 2;
    }
    result = 0;
  }
  for (size_t k = 0; k < xy.size(); k++)
    if (inside[k]) pieces.push_back(xy[k]);
  return result;
}

int32_t Tclipper::clipToPolygon(const TpolyXyValues& poly, const TpolyXyValues& xy,
                                int32_t obType) {
  if (!geom::usable(poly) || !geom::usable(xy)) {
    results.clear();
    return 2;
  }
  if (poly.empty()) {
    results.clear();
    return 2;
  }
  if (poly.size() == 1) return clipToLoop(poly[0], xy, obType);
  results.clear();
  TlineMan& lm = getLineman();
  if (xy.empty() || xy[0].empty()) return 2;
  if (obType == ob_point || obType == ob_text)
    return lm.inPolygon(xy[0][0].x, xy[0][0].y, poly) ? 4 : 2;
  if (obType == ob_line) {
    TpolyXyValues pieces;
    const int32_t r = gather(poly, xy, false, pieces);
    if (r == 3)
      for (Txyvalues& piece : pieces) results.push_back({std::move(piece)});
    return r;
  }
  if (obType != ob_polyGon) return 2;
  const TpolyXyValues obj = orientedPolygon(xy);
  const TpolyXyValues clip = orientedPolygon(poly);
  TpolyDlist u;
  if (!findCuts(obj, clip, u)) {
    if (outside) return 2;
    // Nothing crosses: a single ring is decided at a vertex off the clip's rings.
    if (obj.size() == 1) {
      const int objSide = sideOfPolygon(obj[0], clip);
      if (objSide > 0) return 4;
      if (objSide < 0 && sideOfRing(clip[0], obj[0]) > 0) {
        bool inHole = false;
        for (size_t k = 1; k < clip.size(); k++) inHole = inHole || sideOfRing(obj[0], clip[k]) > 0;
        if (!inHole) return 1;
      }
    }
  }
  geom::intersectPolygons(lm, obj, clip, clipSnap, results);
  return results.empty() ? 2 : 3;
}

// ---- cutting ----

int32_t Tclipper::cutPolygon(const TpolyXyValues& poly, const Txyvalues& cutter) {
  if (!geom::usable(poly) || !geom::usable(cutter)) return 2;
  const int32_t r = clipToPolygon(poly, TpolyXyValues{cutter}, ob_line);
  TlineMan& lm = getLineman();
  if (r == 3) {
    TpolyXyValues lines;
    for (TpolyXyValues& piece : results)
      if (!piece.empty()) lines.push_back(std::move(piece[0]));
    lm.MakeManifold(poly, lines, results);
    for (size_t i = results.size(); i-- > 0;) {
      double x = 0, y = 0;
      if (!lm.seedPoint(x, y, results[i]) || !lm.inPolygon(x, y, poly))
        results.erase(results.begin() + static_cast<std::ptrdiff_t>(i));
    }
    return 3;
  }
  if (r != 4) return r;
  if (!lm.closed(cutter)) return 5;
  lm.area(cutter);
  Txyvalues reversed(cutter.rbegin(), cutter.rend());
  results.clear();
  results.push_back(poly);
  results.push_back({});
  if (lm.clockwise()) {
    results[0].push_back(reversed);
    results[1].push_back(cutter);
  } else {
    results[0].push_back(cutter);
    results[1].push_back(reversed);
  }
  return 4;
}

int32_t Tclipper::cutLine(const Txyvalues& line, const Txyvalues& cutter) {
  double x1 = 0, y1 = 0, x2 = -1, y2 = 0;
  getLineman().bounds(x1, y1, x2, y2, line);
  return cutLine(x1, y1, x2, y2, line, cutter);
}

int32_t Tclipper::cutLine(double x1, double y1, double x2, double y2, const Txyvalues& line,
                          const Txyvalues& cutter) {
  if (!geom::usable(x1, y1, x2, y2) || !geom::usable(line) || !geom::usable(cutter)) return 2;
  double cx1 = 0, cy1 = 0, cx2 = -1, cy2 = 0;
  getLineman().bounds(cx1, cy1, cx2, cy2, cutter);
  Tdlist u;
  if (!findCuts(cx1, cy1, cx2, cy2, x1, y1, x2, y2, line, TpolyXyValues{cutter}, u)) return 2;
  TpolyXyValues pieces;
  getLineman().splitchain(line, pieces, u);
  results.clear();
  for (Txyvalues& piece : pieces) results.push_back({std::move(piece)});
  return 3;
}

} // namespace korvane

namespace korvane {

int32_t Tclipper::clip(const TclipView& view, const TpolyXyValues& xy, int32_t obType) {
  return clip(view, xy, obType, 0);
}

int32_t Tclipper::clip(const TclipView& view, const TpolyXyValues& xy, int32_t obType,
                       int32_t marginPx) {
  return clip(view, xy, 0, 0, -1, 0, obType, marginPx);
}

int32_t Tclipper::clip(const TclipView& view, const TpolyXyValues& xy, double minx, double miny,
                       double maxx, double maxy, int32_t obType, int32_t marginPx) {
  if (!geom::usable(xy)) {
    results.clear();
    return 2;
  }
  results.clear();
  const double d = marginPx * view.worldPerPixel();
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  view.worldBounds(x1, y1, x2, y2);
  x1 -= d;
  y1 -= d;
  x2 += d;
  y2 += d;
  if (minx > maxx) {
    boundsOf(xy, minx, miny, maxx, maxy);
    if (minx > maxx) return 2;
  }
  if (!boxesMeet(obType, x1, y1, x2, y2, minx, miny, maxx, maxy)) return 2;
  if (view.rotation() == 0) return doclipToBox(x1, y1, x2, y2, minx, miny, maxx, maxy, xy, obType);

  TpolyXyValues screen = xy;
  for (Txyvalues& part : screen)
    for (xyrec& p : part) view.screenXYd(p.x, p.y, p.x, p.y);
  double px1 = 0, py1 = 0, px2 = 0, py2 = 0;
  view.pixelBox(px1, py1, px2, py2);
  if (px1 > px2) std::swap(px1, px2);
  if (py1 > py2) std::swap(py1, py2);
  double sx1 = 0, sy1 = 0, sx2 = 0, sy2 = 0;
  boundsOf(screen, sx1, sy1, sx2, sy2);
  const int32_t r = clipToBox(px1 - marginPx, py1 - marginPx, px2 + marginPx, py2 + marginPx,
                              screen, sx1, sy1, sx2, sy2, obType);
  if (r != 1 && r != 3) return r;
  TlineMan& lm = getLineman();
  for (TpolyXyValues& ob : results) {
    for (Txyvalues& part : ob)
      for (xyrec& p : part) view.worldXY(p.x, p.y, p.x, p.y);
    // Pixel rows run downwards, so rings come back mirrored: restore the orientation.
    if (obType == ob_polyGon) lm.CheckClockwise(ob);
  }
  return r;
}

} // namespace korvane
