// TCutLoop and TCutPoly: cutting a ring, or a polygon with holes, along a line
// whose ends lie on its rings.
#include <cmath>

#include "geometry/r_Geom_internal.h"

namespace korvane {

namespace {

// Finds (x, y) on the ring within tol: the segment's first vertex and the
// fraction, a fraction of 1 moved to the next vertex and the closing vertex to 0.
bool endOnRing(TlineMan& lm, double x, double y, const Txyvalues& ring, int32_t& v, double& u) {
  if (ring.size() < 2 || !lm.PointOnLine(x, y, ring, v, u)) return false;
  if (u >= 1) {
    v++;
    u = 0;
  }
  if (v >= geom::len(ring) - 1) {
    v = 0;
    u = 0;
  }
  return true;
}

// Turns a closed ring so that it starts and ends at position (v, u).
void turnRing(TlineMan& lm, Txyvalues& ring, int32_t v, double u) {
  if (v <= 0 && u <= 0) return;
  Txyvalues second;
  if (!lm.splitChain(ring, second, v, u)) return;
  lm.prePend(ring, second, false);
}

} // namespace

bool TCutLoop::cut(const Txyvalues& loop, const Txyvalues& xy) {
  if (!geom::usable(loop) || !geom::usable(xy)) return geom::refuse(*this);
  if (xy.empty()) return false;
  TlineMan& lm = getLineman();
  x1 = xy.front().x;
  y1 = xy.front().y;
  x2 = xy.back().x;
  y2 = xy.back().y;
  if (!endOnRing(lm, x1, y1, loop, v1, u1)) return false;
  if (!endOnRing(lm, x2, y2, loop, v2, u2)) return false;
  apply(loop, xy);
  return true;
}

void TCutLoop::apply(const Txyvalues& loop, const Txyvalues& xy) {
  TlineMan& lm = getLineman();
  Tutil& ut = getUtil();
  a.clear();
  b.clear();
  Txyvalues ring = loop;
  if (v1 > 0 || u1 > 0) {
    turnRing(lm, ring, v1, u1);
    if (!endOnRing(lm, x2, y2, ring, v2, u2)) return;
  }
  Txyvalues r2;
  if (!lm.splitChain(ring, r2, v2, u2)) return;
  a = std::move(ring);
  ut.append(a, xy, true);
  b = xy;
  ut.append(b, r2, false);
}

TCutPoly::TCutPoly() : cl(std::make_unique<TCutLoop>()) {}

TCutPoly::~TCutPoly() = default;

bool TCutPoly::cut(const TpolyXyValues& poly, const Txyvalues& xy) {
  if (!geom::usable(poly) || !geom::usable(xy)) {
    results.clear();
    return geom::refuse(*this);
  }
  results.clear();
  if (poly.empty() || xy.empty()) return false;
  if (poly.size() == 1) {
    if (!cl->cut(poly[0], xy)) return false;
    results.push_back({cl->a});
    results.push_back({cl->b});
    return true;
  }
  TlineMan& lm = getLineman();
  Tutil& ut = getUtil();
  TCutLoop& c = *cl;
  c.x1 = xy.front().x;
  c.y1 = xy.front().y;
  c.x2 = xy.back().x;
  c.y2 = xy.back().y;
  int32_t ringA = -1, ringB = -1;
  for (size_t i = 0; i < poly.size() && ringA < 0; i++)
    if (endOnRing(lm, c.x1, c.y1, poly[i], c.v1, c.u1)) ringA = static_cast<int32_t>(i);
  for (size_t i = 0; i < poly.size() && ringB < 0; i++)
    if (endOnRing(lm, c.x2, c.y2, poly[i], c.v2, c.u2)) ringB = static_cast<int32_t>(i);
  if (ringA < 0 || ringB < 0) return false;

  TpolyXyValues rings;
  if (ringA == ringB) {
    c.apply(poly[ringA], xy);
    if (c.a.empty() || c.b.empty()) return false;
    rings.push_back(c.a);
    rings.push_back(c.b);
  } else {
    Txyvalues ra = poly[ringA], rb = poly[ringB];
    turnRing(lm, ra, c.v1, c.u1);
    turnRing(lm, rb, c.v2, c.u2);
    Txyvalues joined;
    if (std::abs(lm.area(ra)) > std::abs(lm.area(rb))) {
      joined = ra;
      ut.append(joined, xy, false);
      ut.append(joined, rb, false);
      ut.append(joined, xy, true);
    } else {
      joined = rb;
      ut.append(joined, xy, true);
      ut.append(joined, ra, false);
      ut.append(joined, xy, false);
    }
    rings.push_back(std::move(joined));
  }
  for (size_t i = 0; i < poly.size(); i++)
    if (static_cast<int32_t>(i) != ringA && static_cast<int32_t>(i) != ringB)
      rings.push_back(poly[i]);
  geom::groupByDepth(rings, results);
  return true;
}

} // namespace korvane
