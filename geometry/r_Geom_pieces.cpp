// TlineMan line pieces: splitChain at a vertex or a position, splitchain at a
// list of positions.
#include <cmath>
#include <exception>

#include "geometry/r_Geom_internal.h"

namespace korvane {

namespace {

// Removes repeated consecutive points (exact comparison).
void dropRepeats(Txyvalues& xy) {
  if (xy.size() < 2) return;
  size_t k = 1;
  for (size_t i = 1; i < xy.size(); i++)
    if (xy[i].x != xy[k - 1].x || xy[i].y != xy[k - 1].y) xy[k++] = xy[i];
  xy.resize(k);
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
  const int32_t n = geom::len(a);
  if (vertex < 0 || vertex >= n - 1 || vertex + u <= 0) return false;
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

bool TlineMan::splitchain(const Txyvalues& a, TpolyXyValues& b, Tdlist& u) {
  const double last = geom::len(a) - 1;
  std::vector<bool> counts(u.size(), false);
  size_t pieces = 1;
  for (size_t i = 0; i < u.size(); i++) {
    counts[i] = u[i] != 0 && u[i] != last && (i == 0 || u[i] != u[i - 1]);
    if (counts[i]) pieces++;
  }
  b.assign(pieces, Txyvalues{});
  b[0] = a;
  size_t slot = pieces;
  bool split = false;
  for (size_t i = u.size(); i-- > 0;) {
    if (!counts[i]) continue;
    slot--;
    const double seg = std::floor(u[i]);
    const double frac = u[i] - seg;
    if (!splitChain(b[0], b[slot], static_cast<int32_t>(seg), frac)) continue;
    split = true;
    if (frac <= 0) continue;
    for (size_t j = i; j-- > 0;) {
      if (std::floor(u[j]) != seg) break;
      u[j] = seg + (u[j] - seg) / frac;
    }
  }
  for (Txyvalues& piece : b) dropRepeats(piece);
  return split;
}

} // namespace korvane
