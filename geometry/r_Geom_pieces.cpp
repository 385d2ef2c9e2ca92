// TlineMan line pieces: splitChain at a vertex or a position, splitchain at a
// list of positions or cut points, prePend, extract and truncate.
#include <algorithm>
#include <cmath>
#include <exception>

#include "geometry/r_Geom_internal.h"

namespace korvane {

namespace {

// The point at fraction u of segment vertex .. vertex + 1 (u 0: the vertex).
xyrec pointAt(const Txyvalues& xy, int32_t vertex, double u) {
  const xyrec& p1 = xy[vertex];
  if (u == 0) return p1;
  const xyrec& p2 = xy[vertex + 1];
  return {p1.x + u * (p2.x - p1.x), p1.y + u * (p2.y - p1.y)};
}

// A position lies on a line of n points: a segment 0..n-2 with u in 0..1, or
// the last point with u 0.
bool onLine(int32_t n, int32_t vertex, double u) {
  if (vertex < 0 || u < 0 || u >= 1 || !std::isfinite(u)) return false;
  return vertex < n - 1 || (vertex == n - 1 && u == 0);
}

} // namespace

void TlineMan::splitChain(Txyvalues& a, Txyvalues& b, int32_t vertex) {
  if (vertex < 0 || vertex >= geom::len(a)) {
    b.clear();
    return;
  }
  b.assign(a.begin() + vertex, a.end());
  a.resize(static_cast<size_t>(vertex) + 1);
}

bool TlineMan::splitChain(Txyvalues& a, Txyvalues& b, int32_t vertex, double u) {
  if (!geom::usable(a)) return geom::refuse(*this);
  const int32_t n = geom::len(a);
  if (vertex < 0 || vertex >= n - 1 || !(u >= 0 && u < 1) || vertex + u <= 0) return false;
  if (u == 0) {
    splitChain(a, b, vertex);
    return true;
  }
  try {
    const xyrec& p1 = a[vertex];
    const xyrec& p2 = a[vertex + 1];
    const xyrec p{p1.x + u * (p2.x - p1.x), p1.y + u * (p2.y - p1.y)};
    b.clear();
    b.push_back(p);
    b.insert(b.end(), a.begin() + vertex + 1, a.end());
    a.resize(static_cast<size_t>(vertex) + 1);
    a.push_back(p);
    return true;
  } catch (const std::exception&) {
    geom::report("split chain\n" + std::to_string(n) + "\n" + std::to_string(vertex) + "\n" +
                 std::to_string(b.size()) + "\n" + std::to_string(a.size()));
    return false;
  }
}

namespace {

// The walk shared by the two splitchain forms: pos[i] the positions (rescaled
// in place), cut(i, first, second) called after each split.
template <class Cut>
bool splitWalk(TlineMan& lm, const Txyvalues& a, TpolyXyValues& b, std::vector<double*>& pos,
               Cut cut) {
  const double last = geom::len(a) - 1;
  std::vector<bool> counts(pos.size(), false);
  size_t pieces = 1;
  for (size_t i = 0; i < pos.size(); i++) {
    // A position off the line (or NaN) makes no cut either.
    counts[i] = *pos[i] > 0 && *pos[i] < last && (i == 0 || *pos[i] != *pos[i - 1]);
    if (counts[i]) pieces++;
  }
  b.assign(pieces, Txyvalues{});
  b[0] = a;
  size_t slot = pieces;
  bool split = false;
  for (size_t i = pos.size(); i-- > 0;) {
    if (!counts[i]) continue;
    slot--;
    const double seg = std::floor(*pos[i]);
    const double frac = *pos[i] - seg;
    if (!lm.splitChain(b[0], b[slot], static_cast<int32_t>(seg), frac)) continue;
    split = true;
    cut(i, b[0], b[slot]);
    if (frac <= 0) continue;
    for (size_t j = i; j-- > 0;) {
      if (std::floor(*pos[j]) != seg) break;
      *pos[j] = seg + (*pos[j] - seg) / frac;
    }
  }
  for (Txyvalues& piece : b) lm.eliminateDuplicates(piece);
  return split;
}

} // namespace

bool TlineMan::splitchain(const Txyvalues& a, TpolyXyValues& b, Tdlist& u) {
  if (!geom::usable(a)) return geom::refuse(*this);
  std::vector<double*> pos;
  for (double& v : u) pos.push_back(&v);
  return splitWalk(*this, a, b, pos, [](size_t, Txyvalues&, Txyvalues&) {});
}

bool TlineMan::splitchain(const Txyvalues& a, TpolyXyValues& b, Txyzvalues& xyu) {
  if (!geom::usable(a)) return geom::refuse(*this);
  std::vector<double*> pos;
  for (xyzrec& v : xyu) pos.push_back(&v.z);
  return splitWalk(*this, a, b, pos, [&](size_t i, Txyvalues& first, Txyvalues& second) {
    const xyrec p{xyu[i].x, xyu[i].y};
    if (!first.empty()) first.back() = p;
    if (!second.empty()) second.front() = p;
  });
}

void TlineMan::prePend(Txyvalues& a, Txyvalues& b, bool reverse) {
  if (reverse) std::reverse(b.begin(), b.end());
  getUtil().allowduplicates = false;
  Txyvalues joined;
  joined.reserve(a.size() + b.size());
  for (const Txyvalues* part : {&b, &a})
    for (const xyrec& p : *part)
      if (joined.empty() || joined.back() != p) joined.push_back(p);
  a = std::move(joined);
}

bool TlineMan::extract(Txyvalues& xy, const Txyvalues& source, int32_t vertex1, double u1,
                       int32_t vertex2, double u2) {
  if (!geom::usable(source)) return geom::refuse(*this);
  if (vertex1 + u1 == vertex2 + u2) return false;
  if (vertex2 + u2 < vertex1 + u1) {
    std::swap(vertex1, vertex2);
    std::swap(u1, u2);
  }
  const int32_t n = geom::len(source);
  if (!onLine(n, vertex1, u1) || !onLine(n, vertex2, u2)) return false;
  Txyvalues out;
  out.reserve(static_cast<size_t>(vertex2 - vertex1) + 2);
  out.push_back(pointAt(source, vertex1, u1));
  for (int32_t i = vertex1 + 1; i <= vertex2; i++) out.push_back(source[i]);
  if (u2 > 0) out.push_back(pointAt(source, vertex2, u2));
  xy = std::move(out);
  return true;
}

bool TlineMan::extract(Txyvalues& xy, const Txyvalues& source, double u1, double u2) {
  const double v1 = std::floor(u1), v2 = std::floor(u2);
  // Positions off the line (NaN included) convert to no vertex index.
  const double top = static_cast<double>(source.size());
  if (!(v1 >= 0 && v1 < top) || !(v2 >= 0 && v2 < top)) return false;
  return extract(xy, source, static_cast<int32_t>(v1), u1 - v1, static_cast<int32_t>(v2), u2 - v2);
}

void TlineMan::truncate(Txyvalues& xy, int32_t vertex, double u) {
  if (!onLine(geom::len(xy), vertex, u)) return;
  const xyrec p = pointAt(xy, vertex, u);
  xy.resize(static_cast<size_t>(vertex) + 1);
  if (u != 0) xy.push_back(p);
}

void TlineMan::truncate(Txyvalues& xy, double u) {
  const double v = std::floor(u);
  if (!std::isfinite(v) || v < 0 || v >= static_cast<double>(xy.size())) return;
  truncate(xy, static_cast<int32_t>(v), u - v);
}

void TlineMan::truncate(Txyvalues& xy, int32_t vertex1, double u1, int32_t vertex2, double u2) {
  Txyvalues part;
  if (extract(part, xy, vertex1, u1, vertex2, u2)) xy = std::move(part);
}

} // namespace korvane
