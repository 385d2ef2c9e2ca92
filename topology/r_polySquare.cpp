// TpolySquare: load.
#include "topology/r_polySquare.h"

#include <cmath>
#include <vector>

#include "drawing/r_Data.h"
#include "topology/r_topology_internal.h"

namespace korvane {

namespace {

constexpr double kHalfPiPS = 1.57079632679489661923;
constexpr double kQuarterPiPS = 0.78539816339744830962;

// Bearing from the y axis towards the x axis, in (-pi, pi].
double bearingPS(double dx, double dy) {
  return std::atan2(dx, dy);
}

bool closedPS(const Txyvalues& r) {
  return r.size() >= 4 && r.front().x == r.back().x && r.front().y == r.back().y;
}

// The number of quarter turns from main of the bearing, rounded (halves to even).
int64_t quarterPS(double bearing, double main) {
  return int64_t(std::nearbyint((bearing - main) / kHalfPiPS));
}

// The main direction of the polygon; false when its edges have no length.
bool mainDirectionPS(const TpolyXyValues& parts, double& main) {
  bool haveFirst = false;
  double first = 0, total = 0, totalLength = 0;
  for (const Txyvalues& r : parts)
    for (size_t i = 0; i + 1 < r.size(); i++) {
      const double dx = r[i + 1].x - r[i].x, dy = r[i + 1].y - r[i].y;
      const double len = std::hypot(dx, dy);
      if (!(len > 0)) continue;
      double b = bearingPS(dx, dy);
      if (!haveFirst) {
        first = b;
        haveFirst = true;
      }
      while (b < first - kQuarterPiPS) b += kHalfPiPS;
      while (b >= first + kQuarterPiPS) b -= kHalfPiPS;
      total += len * b;
      totalLength += len;
    }
  if (!(totalLength > 0) || !std::isfinite(total)) return false;
  main = total / totalLength;
  return std::isfinite(main);
}

// One ring squared to main: points inside straight runs dropped, every
// corner moved to the crossing of its two turned edges.
void squareRingPS(Txyvalues& r, double main) {
  if (!closedPS(r)) return;
  // Edges of no length first: their points repeat their neighbours.
  Txyvalues pts;
  for (const xyrec& p : r)
    if (pts.empty() || p.x != pts.back().x || p.y != pts.back().y) pts.push_back(p);
  if (pts.size() < 4) return;
  auto kOf = [&](const xyrec& a, const xyrec& b) {
    return quarterPS(bearingPS(b.x - a.x, b.y - a.y), main);
  };
  // Points between two edges of the same turned direction go (not the first
  // point, which closes the ring).
  Txyvalues kept{pts[0]};
  for (size_t i = 1; i + 1 < pts.size(); i++)
    if (kOf(kept.back(), pts[i]) != kOf(pts[i], pts[i + 1])) kept.push_back(pts[i]);
  kept.push_back(pts.back());
  if (kept.size() < 4) return;
  const size_t m = kept.size() - 1; // edges
  struct TlinePS {
    double mx, my; // the edge's midpoint
    double dx, dy; // its turned direction
    int64_t k;
  };
  std::vector<TlinePS> lines(m);
  for (size_t i = 0; i < m; i++) {
    const xyrec& a = kept[i];
    const xyrec& b = kept[i + 1];
    const int64_t k = kOf(a, b);
    const double t = main + double(k) * kHalfPiPS;
    lines[i] = {(a.x + b.x) / 2, (a.y + b.y) / 2, std::sin(t), std::cos(t), k};
  }
  Txyvalues out(kept.size());
  for (size_t j = 0; j < m; j++) {
    // The corner at point j lies between edge j - 1 and edge j.
    const TlinePS& e1 = lines[(j + m - 1) % m];
    const TlinePS& e2 = lines[j];
    xyrec q = kept[j];
    const double cross = e1.dx * e2.dy - e1.dy * e2.dx;
    const bool square = ((e1.k - e2.k) % 2) != 0; // a quarter turn apart
    if (square && std::abs(cross) > 1e-12) {
      // e1.m + t * e1.d == e2.m + s * e2.d
      const double wx = e2.mx - e1.mx, wy = e2.my - e1.my;
      const double t = (wx * e2.dy - wy * e2.dx) / cross;
      const xyrec c{e1.mx + t * e1.dx, e1.my + t * e1.dy};
      if (std::isfinite(c.x) && std::isfinite(c.y)) q = c;
    }
    out[j] = q;
  }
  out[m] = out[0];
  // A corner already exact stays exactly where it was.
  for (size_t j = 0; j <= m; j++)
    if (std::abs(out[j].x - kept[j].x) <= 1e-12 * (1 + std::abs(kept[j].x)) &&
        std::abs(out[j].y - kept[j].y) <= 1e-12 * (1 + std::abs(kept[j].y)))
      out[j] = kept[j];
  r = std::move(out);
}

} // namespace

TpolySquare::TpolySquare() = default;
TpolySquare::~TpolySquare() = default;

void TpolySquare::load(TgobArray& g) {
  topo::guarded(*this, "load", [&] {
    for (int32_t i = 0; i < g.count(); i++) {
      Tgob* ob = g.getItem(i);
      if (!ob || ob->obType() != o_polyGon || ob->xy.empty()) continue;
      bool finite = true;
      for (const Txyvalues& r : ob->xy)
        for (const xyrec& p : r) finite = finite && std::isfinite(p.x) && std::isfinite(p.y);
      double main = 0;
      if (!finite || !mainDirectionPS(ob->xy, main)) continue;
      for (Txyvalues& r : ob->xy) squareRingPS(r, main);
      ob->updateBounds();
    }
    g.updateBounds();
  });
}

} // namespace korvane
