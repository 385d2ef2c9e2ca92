// The box walker: a polygon clipped to an axis-aligned box in one pass over
// its rings (clipPolygonToBox).
//
// Each ring is walked with the polygon inside on its right (outer rings
// clockwise, holes anticlockwise). Where it crosses the box boundary an entry
// or exit point is recorded; the stretches between an entry and the next exit
// lie inside the box. The box boundary, walked clockwise from an exit, lies
// inside the polygon up to the next crossing, which is an entry, so the output
// rings are the stretches joined by the box corners between each exit and the
// following entry. Rings that never cross are wholly inside or wholly outside
// the box and are placed by a containment test.
//
// The walker only handles crossings in general position: a vertex on or near
// the box boundary, a crossing at or near a box corner or two crossings at
// one point hand the clip back to the general overlay, which owns the
// boundary rules and snaps points within its tolerance together.
#include <algorithm>
#include <vector>

#include "geometry/r_Geom_internal.h"

namespace korvane::geom {

namespace {

// A place where a ring crosses the box boundary.
struct BoxCrossing {
  xyrec p;        // the crossing point, exactly on its edge
  int32_t edge;   // 0 left (x1), 1 top (y2), 2 right (x2), 3 bottom (y1)
  double key;     // position along the edge, increasing clockwise
  bool entry;     // the ring enters the box here
  int32_t ring;   // index into the walked rings
  size_t seg;     // the segment crossing: from vertex seg to seg + 1
  int32_t nextAt; // for an entry: index of the exit ending its stretch
};

struct BoxClipbox {
  double x1, y1, x2, y2;
  double tol; // points within it of the boundary are left to the overlay
  // Bits: 1 left of x1, 2 right of x2, 4 below y1, 8 above y2.
  int code(const xyrec& p) const {
    return (p.x < x1 ? 1 : 0) | (p.x > x2 ? 2 : 0) | (p.y < y1 ? 4 : 0) | (p.y > y2 ? 8 : 0);
  }
  // Within tol of the boundary (on it when tol is 0).
  bool nearBoundary(const xyrec& p) const {
    return p.x >= x1 - tol && p.x <= x2 + tol && p.y >= y1 - tol && p.y <= y2 + tol &&
           (p.x <= x1 + tol || p.x >= x2 - tol || p.y <= y1 + tol || p.y >= y2 - tol);
  }
  // Clockwise position key of a point on edge e.
  static double keyOf(int32_t e, const xyrec& p) {
    switch (e) {
    case 0:
      return p.y;
    case 1:
      return p.x;
    case 2:
      return -p.y;
    default:
      return -p.x;
    }
  }
  xyrec corner(int32_t i) const { // the corner ending edge i, clockwise
    switch (i & 3) {
    case 0:
      return {x1, y2};
    case 1:
      return {x2, y2};
    case 2:
      return {x2, y1};
    default:
      return {x1, y1};
    }
  }
};

// Where segment a-b meets the box line of edge e: the point, false when the
// point falls within tol of a corner or beyond it by rounding.
bool edgePoint(const BoxClipbox& b, int32_t e, const xyrec& a, const xyrec& c, xyrec& p) {
  if (e == 0 || e == 2) {
    const double x = e == 0 ? b.x1 : b.x2;
    const long double t =
        (static_cast<long double>(x) - a.x) / (static_cast<long double>(c.x) - a.x);
    p = {x, static_cast<double>(a.y + t * (static_cast<long double>(c.y) - a.y))};
    return p.y > b.y1 + b.tol && p.y < b.y2 - b.tol;
  }
  const double y = e == 1 ? b.y2 : b.y1;
  const long double t = (static_cast<long double>(y) - a.y) / (static_cast<long double>(c.y) - a.y);
  p = {static_cast<double>(a.x + t * (static_cast<long double>(c.x) - a.x)), y};
  return p.x > b.x1 + b.tol && p.x < b.x2 - b.tol;
}

// Parameters along a-c where the segment enters (tin, edge ein) and leaves
// (tout, edge eout) the box's slab pair; the segment meets the box's interior
// when tin < tout. Ties at a corner are reported through `tie`.
void slabs(const BoxClipbox& b, const xyrec& a, const xyrec& c, double& tin, int32_t& ein,
           double& tout, int32_t& eout, bool& tie) {
  tin = 0, tout = 1, ein = -1, eout = -1, tie = false;
  const double dx = c.x - a.x, dy = c.y - a.y;
  auto clip = [&](double d, double lo, double hi, double from, int32_t eLo, int32_t eHi) {
    if (d == 0) return;
    double t1 = (lo - from) / d, t2 = (hi - from) / d;
    int32_t e1 = eLo, e2 = eHi;
    if (d < 0) std::swap(t1, t2), std::swap(e1, e2);
    if (t1 > tin) {
      tin = t1, ein = e1;
    } else if (t1 == tin && t1 > 0) {
      tie = true;
    }
    if (t2 < tout) {
      tout = t2, eout = e2;
    } else if (t2 == tout && t2 < 1) {
      tie = true;
    }
  };
  clip(dx, b.x1, b.x2, a.x, 0, 2);
  clip(dy, b.y1, b.y2, a.y, 3, 1);
}

// Twice the ring's signed area with the program's sign (positive clockwise),
// over its first n vertices, from differences at the first; two sums halve
// the chain of dependent additions. Only its sign is used.
double turning(const Txyvalues& r, size_t n) {
  const double ox = r[0].x, oy = r[0].y;
  double s0 = 0, s1 = 0;
  size_t i = 2;
  for (; i + 1 < n; i += 2) {
    const double ax = r[i - 1].x - ox, ay = r[i - 1].y - oy;
    const double bx = r[i].x - ox, by = r[i].y - oy;
    const double cx = r[i + 1].x - ox, cy = r[i + 1].y - oy;
    s0 += ax * by - bx * ay;
    s1 += bx * cy - cx * by;
  }
  for (; i < n; i++) {
    const double ax = r[i - 1].x - ox, ay = r[i - 1].y - oy;
    const double bx = r[i].x - ox, by = r[i].y - oy;
    s0 += ax * by - bx * ay;
  }
  return -(s0 + s1);
}

} // namespace

int32_t clipPolygonToBox(double x1, double y1, double x2, double y2, const TpolyXyValues& xy,
                         double tol, TpolyPolyXYvalues& results) {
  constexpr int32_t undecided = -1;
  const BoxClipbox box{x1, y1, x2, y2, tol};
  if (xy.empty() || !(x1 + 2 * tol < x2) || !(y1 + 2 * tol < y2)) return undecided;

  // The rings oriented and closed; a ring already so is used in place. The
  // first counts[k] points of ring k are its vertices, walked cyclically.
  std::vector<Txyvalues> turned;
  std::vector<const Txyvalues*> rings;
  std::vector<size_t> counts;
  turned.reserve(xy.size());
  for (size_t k = 0; k < xy.size(); k++) {
    const Txyvalues& r = xy[k];
    size_t n = r.size();
    const bool closed = n >= 2 && r.front().x == r.back().x && r.front().y == r.back().y;
    if (closed) n--;
    if (n < 3) return undecided;
    const double a = turning(r, n);
    if (a == 0) return undecided;
    const bool reverse = (a > 0) != (k == 0);
    if (reverse || !closed) {
      Txyvalues t(r.begin(), r.begin() + static_cast<std::ptrdiff_t>(n));
      if (reverse) std::reverse(t.begin(), t.end());
      t.push_back(t.front());
      turned.push_back(std::move(t));
      rings.push_back(&turned.back());
    } else {
      rings.push_back(&r);
    }
    counts.push_back(n);
  }

  // One pass over every segment: crossings, and each ring's side when it
  // crosses nothing (1 inside, -1 outside).
  std::vector<BoxCrossing> cr;
  std::vector<int> ringSideOf(rings.size(), 0);
  std::vector<size_t> firstCrossing(rings.size() + 1, 0);
  for (size_t k = 0; k < rings.size(); k++) {
    firstCrossing[k] = cr.size();
    const Txyvalues& r = *rings[k];
    const size_t n = counts[k];
    bool anyIn = false, anyOut = false;
    int ca = box.code(r[0]);
    for (size_t i = 0; i < n; i++) {
      const xyrec& a = r[i];
      const xyrec& c = r[i + 1 < n ? i + 1 : 0];
      const int cc = box.code(c);
      if (box.nearBoundary(a)) return undecided;
      if (ca == 0) {
        anyIn = true;
      } else {
        anyOut = true;
      }
      if ((ca & cc) == 0 && (ca | cc) != 0) {
        // Leaves, enters or passes the box.
        double tin, tout;
        int32_t ein, eout;
        bool tie;
        slabs(box, a, c, tin, ein, tout, eout, tie);
        if (tie) return undecided;
        if (ca != 0 && cc != 0) {
          if (!(tin < tout)) {
            // Misses the box; a segment touching it at one point is not ours.
            if (tin == tout) return undecided;
            ca = cc;
            continue;
          }
        }
        if (ca != 0) {
          BoxCrossing e{};
          if (ein < 0 || !edgePoint(box, ein, a, c, e.p)) return undecided;
          e.edge = ein, e.key = BoxClipbox::keyOf(ein, e.p), e.entry = true;
          e.ring = static_cast<int32_t>(k), e.seg = i;
          cr.push_back(e);
        }
        if (cc != 0) {
          BoxCrossing x{};
          if (eout < 0 || !edgePoint(box, eout, a, c, x.p)) return undecided;
          x.edge = eout, x.key = BoxClipbox::keyOf(eout, x.p), x.entry = false;
          x.ring = static_cast<int32_t>(k), x.seg = i;
          cr.push_back(x);
        }
      }
      ca = cc;
    }
    if (cr.size() == firstCrossing[k]) {
      if (anyIn && anyOut) return undecided;
      ringSideOf[k] = anyIn ? 1 : -1;
    }
  }
  firstCrossing[rings.size()] = cr.size();

  // Nothing crosses: the polygon inside the box, the box inside the polygon
  // (less holes inside the box), or apart.
  if (cr.empty()) {
    if (ringSideOf[0] > 0) return 4;
    const int boxSide = ringSide(x1, y1, *rings[0], 0);
    if (boxSide == 0) return undecided;
    if (boxSide < 0) return 2;
    for (size_t k = 1; k < rings.size(); k++) {
      if (ringSideOf[k] > 0) continue;
      const int s = ringSide(x1, y1, *rings[k], 0);
      if (s == 0) return undecided;
      if (s > 0) return 2; // the box lies in a hole
    }
    results.push_back({Txyvalues{{x1, y1}, {x1, y2}, {x2, y2}, {x2, y1}, {x1, y1}}});
    for (size_t k = 1; k < xy.size(); k++)
      if (ringSideOf[k] > 0) results[0].push_back(xy[k]);
    return 1;
  }

  // Along each ring crossings alternate: an entry's stretch ends at the next
  // crossing of its ring, which must be an exit.
  for (size_t k = 0; k < rings.size(); k++) {
    const size_t b = firstCrossing[k], e = firstCrossing[k + 1];
    for (size_t i = b; i < e; i++) {
      const size_t j = i + 1 < e ? i + 1 : b;
      if (cr[i].entry == cr[j].entry) return undecided;
      if (cr[i].entry) cr[i].nextAt = static_cast<int32_t>(j);
    }
  }

  // Crossings in clockwise order around the box; each exit is followed by
  // an entry, where the box boundary leaves the polygon again.
  std::vector<int32_t> order(cr.size());
  for (size_t i = 0; i < order.size(); i++) order[i] = static_cast<int32_t>(i);
  std::sort(order.begin(), order.end(), [&](int32_t a, int32_t b) {
    if (cr[a].edge != cr[b].edge) return cr[a].edge < cr[b].edge;
    return cr[a].key < cr[b].key;
  });
  std::vector<int32_t> entryAfter(cr.size(), -1);
  for (size_t i = 0; i < order.size(); i++) {
    const BoxCrossing& a = cr[order[i]];
    const BoxCrossing& b = cr[order[i + 1 < order.size() ? i + 1 : 0]];
    if (order.size() > 1 && a.edge == b.edge && std::fabs(a.key - b.key) <= box.tol)
      return undecided;
    if (a.entry) continue;
    if (!b.entry) return undecided;
    entryAfter[order[i]] = order[i + 1 < order.size() ? i + 1 : 0];
  }

  // Join stretches and box corners into the output's outer rings.
  TpolyPolyXYvalues shells;
  std::vector<bool> used(cr.size(), false);
  for (size_t s = 0; s < cr.size(); s++) {
    if (!cr[s].entry || used[s]) continue;
    // The ring's size first: its stretches' vertices, their ends and corners.
    size_t size = 1;
    int32_t at = static_cast<int32_t>(s);
    for (size_t guard = 0; guard <= cr.size(); guard++) {
      const BoxCrossing& en = cr[at];
      const BoxCrossing& ex = cr[en.nextAt];
      const size_t n = counts[en.ring];
      size += (ex.seg + n - en.seg) % n + 6;
      at = entryAfter[en.nextAt];
      if (at == static_cast<int32_t>(s)) break;
    }
    if (at != static_cast<int32_t>(s)) return undecided; // a loop not back at its start
    Txyvalues out;
    out.reserve(size);
    do {
      if (used[at]) return undecided;
      used[at] = true;
      const BoxCrossing& en = cr[at];
      const BoxCrossing& ex = cr[en.nextAt];
      const Txyvalues& r = *rings[en.ring];
      const size_t n = counts[en.ring];
      out.push_back(en.p);
      // Vertices after the entry segment up to the exit segment's start.
      if (ex.seg != en.seg) {
        const size_t from = en.seg + 1 < n ? en.seg + 1 : 0;
        const auto begin = r.begin();
        if (from <= ex.seg) {
          out.insert(out.end(), begin + static_cast<std::ptrdiff_t>(from),
                     begin + static_cast<std::ptrdiff_t>(ex.seg + 1));
        } else {
          out.insert(out.end(), begin + static_cast<std::ptrdiff_t>(from),
                     begin + static_cast<std::ptrdiff_t>(n));
          out.insert(out.end(), begin, begin + static_cast<std::ptrdiff_t>(ex.seg + 1));
        }
      }
      out.push_back(ex.p);
      // Box corners passed clockwise from the exit to the next entry.
      const int32_t nx = entryAfter[en.nextAt];
      const BoxCrossing& ne = cr[nx];
      int32_t e = ex.edge;
      if (ne.edge != e || ne.key < ex.key) {
        do {
          out.push_back(box.corner(e));
          e = (e + 1) & 3;
        } while (e != ne.edge);
      }
      at = nx;
    } while (at != static_cast<int32_t>(s));
    out.push_back(out.front());
    shells.push_back({std::move(out)});
  }

  // Holes wholly inside the box go to the output ring around them.
  for (size_t k = 1; k < rings.size(); k++) {
    if (ringSideOf[k] <= 0) continue;
    size_t into = shells.size();
    if (shells.size() == 1) {
      into = 0;
    } else {
      // Decided at the first vertex off every output ring's outline.
      const Txyvalues& h = *rings[k];
      for (size_t i = 0; i < counts[k] && into == shells.size(); i++) {
        bool onOne = false;
        for (size_t j = 0; j < shells.size() && into == shells.size(); j++) {
          const int side = ringSide(h[i].x, h[i].y, shells[j][0], 0);
          if (side > 0) into = j;
          onOne = onOne || side == 0;
        }
        if (!onOne) break;
      }
    }
    if (into == shells.size()) return undecided;
    Txyvalues hole(rings[k]->begin(), rings[k]->begin() + static_cast<std::ptrdiff_t>(counts[k]));
    hole.push_back(hole.front());
    shells[into].push_back(std::move(hole));
  }
  for (TpolyXyValues& p : shells) results.push_back(std::move(p));
  return 3;
}

} // namespace korvane::geom
