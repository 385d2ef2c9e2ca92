// Tgrid's contours: the node window forms, the map window form, every level
// in one pass (GetContours), the triangle cut doTri, and the indexed joining
// of the pieces.
#include <algorithm>
#include <cmath>
#include <deque>
#include <numeric>

#include "geometry/r_trig.h"
#include "terrain/r_3d.h"
#include "terrain/r_3d_internal.h"
#include "terrain/r_terContour.h"

namespace korvane {

namespace terrain {

namespace {

struct StitchKey {
  int64_t a, b;
  bool operator==(const StitchKey& o) const { return a == o.a && b == o.b; }
};
struct StitchHash {
  size_t operator()(const StitchKey& k) const {
    return size_t(k.a) * 0x9E3779B97F4A7C15ull ^ (size_t(k.b) + 0x7F4A7C15ull + (size_t(k.a) << 6));
  }
};

int64_t stitchCell(double v, double snap) {
  const double c = std::floor(v / snap);
  if (!(c > -4e18)) return INT64_MIN / 2;
  if (!(c < 4e18)) return INT64_MAX / 2;
  return static_cast<int64_t>(c);
}

// A multimap from end cells to line ids: open addressing with linear
// probing; a removed entry is marked and skipped, and a search ends at the
// first slot never used.
class TendIndex {
public:
  explicit TendIndex(size_t entries) {
    size_t cap = 16;
    while (cap < entries * 2) cap *= 2;
    slots.resize(cap);
    mask = cap - 1;
  }
  void add(const StitchKey& k, uint32_t id) {
    for (size_t i = slotOf(k);; i = (i + 1) & mask)
      if (slots[i].state != 1) {
        slots[i] = {k, id, 1};
        return;
      }
  }
  void drop(const StitchKey& k, uint32_t id) {
    for (size_t i = slotOf(k); slots[i].state != 0; i = (i + 1) & mask)
      if (slots[i].state == 1 && slots[i].id == id && slots[i].key == k) {
        slots[i].state = 2;
        return;
      }
  }
  // Calls f(id) for every entry of key k.
  template <class F> void each(const StitchKey& k, F&& f) const {
    for (size_t i = slotOf(k); slots[i].state != 0; i = (i + 1) & mask)
      if (slots[i].state == 1 && slots[i].key == k) f(slots[i].id);
  }

private:
  struct Slot {
    StitchKey key{0, 0};
    uint32_t id = 0;
    uint8_t state = 0; // 0 never used, 1 used, 2 removed
  };
  size_t slotOf(const StitchKey& k) const { return StitchHash()(k) & mask; }
  std::vector<Slot> slots;
  size_t mask = 0;
};

class Tstitcher {
public:
  Tstitcher(TpolyXyValues& l, double s) : lines(l), snap(s), index(l.size() * 2) {}

  void run() {
    if (lines.size() < 2) return;
    for (size_t j = 0; j < lines.size(); j++) addEnds(j);
    for (size_t n = 0; n + 1 < lines.size(); n++)
      if (!lines[n].empty()) grow(n);
    lines.erase(
        std::remove_if(lines.begin(), lines.end(), [](const Txyvalues& l) { return l.empty(); }),
        lines.end());
  }

private:
  TpolyXyValues& lines;
  double snap;
  TendIndex index; // line ids by the cells of their ends

  bool meet(const xyrec& p, const xyrec& q) const {
    return std::abs(p.x - q.x) < snap && std::abs(p.y - q.y) < snap;
  }
  StitchKey key(const xyrec& p) const { return {stitchCell(p.x, snap), stitchCell(p.y, snap)}; }
  void addEnd(const xyrec& p, uint32_t j) { index.add(key(p), j); }
  void dropEnd(const xyrec& p, uint32_t j) { index.drop(key(p), j); }
  void addEnds(size_t j) {
    if (lines[j].size() < 2) return;
    addEnd(lines[j].front(), uint32_t(j));
    addEnd(lines[j].back(), uint32_t(j));
  }
  void dropEnds(const xyrec& a, const xyrec& b, size_t j) {
    dropEnd(a, uint32_t(j));
    dropEnd(b, uint32_t(j));
  }
  // Up to two distinct other lines with an end meeting p.
  int32_t meeting(const xyrec& p, size_t n, size_t& first) const {
    const StitchKey k = key(p);
    int32_t count = 0;
    for (int64_t dx = -1; dx <= 1 && count < 2; dx++)
      for (int64_t dy = -1; dy <= 1 && count < 2; dy++)
        index.each({k.a + dx, k.b + dy}, [&](uint32_t j) {
          if (count >= 2 || j == n || (count == 1 && j == first)) return;
          const Txyvalues& o = lines[j];
          if (meet(p, o.front()) || meet(p, o.back())) {
            if (count == 0) first = j;
            count++;
          }
        });
    return count;
  }
  static bool hasRepeats(const Txyvalues& s) {
    for (size_t i = 1; i < s.size(); i++)
      if (s[i] == s[i - 1]) return true;
    return false;
  }

  void grow(size_t n) {
    std::deque<xyrec> line(lines[n].begin(), lines[n].end());
    bool clean = !hasRepeats(lines[n]); // no point repeats its predecessor
    const xyrec oldFront = lines[n].front(), oldBack = lines[n].back();
    const bool indexed = lines[n].size() >= 2;
    for (;;) {
      if (meet(line.front(), line.back())) {
        const double dx = line.back().x - line.front().x, dy = line.back().y - line.front().y;
        if (std::sqrt(dx * dx + dy * dy) <= getTrig().equality)
          line.back() = line.front();
        else
          line.push_back(line.front());
        break;
      }
      size_t i = 0, iLast = 0;
      const int32_t atFirst = meeting(line.front(), n, i);
      const int32_t atLast = atFirst == 1 ? 0 : meeting(line.back(), n, iLast);
      if (atFirst == 1) {
        Txyvalues& o = lines[i];
        const bool reverse = !meet(line.front(), o.back());
        if (!clean) {
          std::deque<xyrec> d;
          for (const xyrec& p : line)
            if (d.empty() || d.back() != p) d.push_back(p);
          line.swap(d);
          clean = true;
        }
        // o (reversed when its front met) then the line, repeats dropped.
        if (reverse)
          for (size_t k = 0; k < o.size(); k++) {
            if (line.front() != o[k]) line.push_front(o[k]);
          }
        else
          for (size_t k = o.size(); k-- > 0;) {
            if (line.front() != o[k]) line.push_front(o[k]);
          }
        // A repeat inside o next to another of its points was dropped too,
        // as the engine's joining drops it.
        dropEnds(o.front(), o.back(), i);
        o.clear();
      } else if (atLast == 1) {
        Txyvalues& o = lines[iLast];
        const bool rev = meet(line.back(), o.back()) && o.size() > 1;
        const xyrec first = rev ? o.back() : o.front();
        const size_t skip = line.back() == first ? 1 : 0;
        if (rev)
          for (size_t k = o.size() - skip; k-- > 0;) line.push_back(o[k]);
        else
          for (size_t k = skip; k < o.size(); k++) line.push_back(o[k]);
        if (hasRepeats(o)) clean = false;
        dropEnds(o.front(), o.back(), iLast);
        o.clear();
      } else {
        break;
      }
    }
    if (indexed) dropEnds(oldFront, oldBack, n);
    lines[n].assign(line.begin(), line.end());
    addEnds(n);
  }
};

} // namespace

void stitchPieces(TpolyXyValues& lines, double snap) {
  Tstitcher(lines, snap).run();
}

} // namespace terrain

namespace {

constexpr double contourSame = 1e-8; // points of one piece closer than this in x and y are one
// The cells' pieces join where their ends meet: the cells sharing a side
// give the same crossing, and lines that pass a nudge apart stay apart.
constexpr double contourJoin = 1e-9;

// The points of one triangle's piece: at most three distinct ones.
struct Tpiece {
  xyrec p[6];
  int n = 0;
};

void contourAdd(Tpiece& piece, double x, double y) {
  for (int i = 0; i < piece.n; i++)
    if (std::abs(piece.p[i].x - x) < contourSame && std::abs(piece.p[i].y - y) < contourSame)
      return;
  piece.p[piece.n++] = {x, y};
}

// The point of edge (A, B) at height z, computed from the edge's lower end
// in (x, y) order so that the two triangles sharing an edge give the same
// point to the last bit.
void contourEdge(Tpiece& piece, double z, double ax, double ay, double az, double bx, double by,
                 double bz) {
  if (az == z && bz == z) {
    contourAdd(piece, ax, ay);
    contourAdd(piece, bx, by);
    return;
  }
  if (az == bz) return;
  if (bx < ax || (bx == ax && by < ay)) {
    std::swap(ax, bx);
    std::swap(ay, by);
    std::swap(az, bz);
  }
  const double u = (z - az) / (bz - az);
  if (!(u >= 0 && u <= 1)) return;
  if (u == 0)
    contourAdd(piece, ax, ay);
  else if (u == 1)
    contourAdd(piece, bx, by);
  else
    contourAdd(piece, ax + u * (bx - ax), ay + u * (by - ay));
}

// A triangle's piece at level z: a corner on the level counts as above it
// (as gdal_contour takes it), so the level crosses the edges whose ends lie
// on either side; an edge lying on the level belongs to the triangle below
// it alone, and a level at the lowest corner crosses nothing.
void contourTri(double z, double x1, double y1, double z1, double x2, double y2, double z2,
                double x3, double y3, double z3, TpolyXyValues& xy) {
  if (z1 == z2 && z2 == z3) return;
  if (!std::isfinite(z1) || !std::isfinite(z2) || !std::isfinite(z3)) return;
  const bool u1 = z1 >= z, u2 = z2 >= z, u3 = z3 >= z;
  if (u1 == u2 && u2 == u3) return;
  Tpiece piece;
  if (u1 != u2) contourEdge(piece, z, x1, y1, z1, x2, y2, z2);
  if (u1 != u3) contourEdge(piece, z, x1, y1, z1, x3, y3, z3);
  if (u3 != u2) contourEdge(piece, z, x3, y3, z3, x2, y2, z2);
  if (piece.n >= 2) xy.emplace_back(piece.p, piece.p + piece.n);
}

// A cell's piece at level z, cut as every contour of the terrain is
// (terSquareLevel): corners a (south-west), b (north-west), c (north-east)
// and d (south-east).
void contourSquare(double z, double x0, double y0, double x1, double y1, double a, double b,
                   double c, double d, TpolyXyValues& xy) {
  if (!std::isfinite(a) || !std::isfinite(b) || !std::isfinite(c) || !std::isfinite(d)) return;
  const double x[4] = {x0, x0, x1, x1}, y[4] = {y0, y1, y1, y0}, h[4] = {a, b, c, d};
  terSquareLevel(x, y, h, z, [&](double ax, double ay, double bx, double by) {
    xy.push_back(Txyvalues{xyrec{ax, ay}, xyrec{bx, by}});
  });
}

} // namespace

void Tgrid::doTri(double z, double x1, double y1, double z1, double x2, double y2, double z2,
                  double x3, double y3, double z3, TpolyXyValues& xy) {
  contourTri(z, x1, y1, z1, x2, y2, z2, x3, y3, z3, xy);
}

bool Tgrid::GetContour(double z, TpolyXyValues& xy) {
  return GetContour(z, 0, 0, int32_t(fcols) - 1, int32_t(frows) - 1, 1, xy);
}

bool Tgrid::GetContour(double z, int32_t col1, int32_t row1, int32_t col2, int32_t row2,
                       TpolyXyValues& xy) {
  return GetContour(z, col1, row1, col2, row2, 1, xy);
}

void Tgrid::cutCells(double z, int32_t col1, int32_t row1, int32_t col2, int32_t row2,
                     TpolyXyValues& xy) {
  for (int32_t r = row1; r < row2; r++) {
    const double y0 = fminy + r * fstep, y1 = fminy + (r + 1) * fstep;
    for (int32_t c = col1; c < col2; c++) {
      const double x0 = fminx + c * fstep, x1 = fminx + (c + 1) * fstep;
      const double a = gridZ(c, r), b = gridZ(c, r + 1), cc = gridZ(c + 1, r + 1),
                   d = gridZ(c + 1, r);
      contourSquare(z, x0, y0, x1, y1, a, b, cc, d, xy);
    }
  }
}

bool Tgrid::GetContour(double z, int32_t col1, int32_t row1, int32_t col2, int32_t row2,
                       int32_t resolution, TpolyXyValues& xy) {
  if (col1 < 0) col1 = 0;
  if (row1 < 0) row1 = 0;
  if (col2 >= int64_t(fcols)) col2 = int32_t(fcols) - 1;
  if (row2 >= int64_t(frows)) row2 = int32_t(frows) - 1;
  if (col1 >= col2 || row1 >= row2 || !(z >= fminz && z <= fmaxz)) return false;
  // At most 100 million curved sub-cells.
  if (resolution > 1 &&
      double(col2 - col1) * double(row2 - row1) * double(resolution) * double(resolution) > 1e8)
    return false;
  xy.clear();
  if (resolution <= 1) {
    cutCells(z, col1, row1, col2, row2, xy);
  } else {
    const int64_t n = resolution;
    const double s = fstep / double(n);
    for (int64_t j = int64_t(row1) * n; j < int64_t(row2) * n; j++)
      for (int64_t i = int64_t(col1) * n; i < int64_t(col2) * n; i++) {
        const double x0 = fminx + double(i) * s, x1 = fminx + double(i + 1) * s;
        const double y0 = fminy + double(j) * s, y1 = fminy + double(j + 1) * s;
        const double a = CurvedZ(double(i) / n, double(j) / n);
        const double b = CurvedZ(double(i) / n, double(j + 1) / n);
        const double cc = CurvedZ(double(i + 1) / n, double(j + 1) / n);
        const double d = CurvedZ(double(i + 1) / n, double(j) / n);
        contourSquare(z, x0, y0, x1, y1, a, b, cc, d, xy);
      }
  }
  if (!xy.empty()) terrain::stitchPieces(xy, contourJoin);
  return !xy.empty();
}

bool Tgrid::GetContour(double x1, double y1, double x2, double y2, double z, double resolution,
                       TpolyXyValues& xy) {
  if (fcols == 0 || frows == 0 || !(fstep > 0)) return false;
  x1 = std::max(x1, fminx);
  y1 = std::max(y1, fminy);
  x2 = std::min(x2, fmaxx);
  y2 = std::min(y2, fmaxy);
  if (!(x1 < x2) || !(y1 < y2) || !(resolution > 0)) return false;
  const size_t before = xy.size();
  // At most about 16 million samples: a finer step over a large window is refused.
  if ((x2 - x1) / resolution * ((y2 - y1) / resolution) > 1.6e7) return false;
  auto curved = [&](double x, double y) {
    return CurvedZ((x - fminx) / fstep, (y - fminy) / fstep);
  };
  // Steps counted, not added: far from the origin a small step may not
  // change the coordinate it is added to.
  const int64_t ny = int64_t(std::ceil((y2 - y1) / resolution));
  const int64_t nx = int64_t(std::ceil((x2 - x1) / resolution));
  for (int64_t j = 0; j < ny; j++) {
    const double y = y1 + double(j) * resolution;
    const double yn = std::min(y1 + double(j + 1) * resolution, y2);
    if (!(y < y2)) break;
    for (int64_t i = 0; i < nx; i++) {
      const double x = x1 + double(i) * resolution;
      const double xn = std::min(x1 + double(i + 1) * resolution, x2);
      if (!(x < x2)) break;
      const double a = curved(x, y), b = curved(x, yn), c = curved(xn, yn), d = curved(xn, y);
      contourSquare(z, x, y, xn, yn, a, b, c, d, xy);
    }
  }
  // True when this window added pieces; the earlier lines join them too.
  if (xy.size() == before) return false;
  terrain::stitchPieces(xy, contourJoin);
  return true;
}

bool Tgrid::GetContours(const std::vector<double>& levels, std::vector<TpolyXyValues>& lines) {
  lines.assign(levels.size(), TpolyXyValues());
  if (fcols < 2 || frows < 2 || levels.empty()) return false;
  // The levels within the grid's extremes, in ascending order.
  std::vector<size_t> order;
  for (size_t i = 0; i < levels.size(); i++)
    if (levels[i] >= fminz && levels[i] <= fmaxz) order.push_back(i);
  std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return levels[a] < levels[b]; });
  std::vector<double> sorted;
  for (size_t i : order) sorted.push_back(levels[i]);
  if (sorted.empty()) return false;

  // Each node's band: how many levels lie below it as it is traced (a level
  // within the nudge below it too), twice, plus one when it is not finite. A
  // cell whose four corners share a band that no level separates is crossed
  // by none.
  auto cell = [&](double x0, double y0, double x1, double y1, double a, double b, double c,
                  double d) {
    const double lo = std::min({a, b, c, d}), hi = std::max({a, b, c, d});
    if (!(lo < hi)) return; // level, or not finite
    auto it = std::lower_bound(sorted.begin(), sorted.end(), lo - kTerLevelNudge);
    for (; it != sorted.end() && *it < hi + kTerLevelNudge; ++it)
      contourSquare(*it, x0, y0, x1, y1, a, b, c, d, lines[order[size_t(it - sorted.begin())]]);
  };
  const int32_t C = int32_t(fcols), R = int32_t(frows);
  std::vector<double> z0(fcols), z1(fcols);
  std::vector<uint32_t> b0(fcols), b1(fcols);
  auto fill = [&](int32_t r, std::vector<double>& z, std::vector<uint32_t>& b) {
    for (int32_t c = 0; c < C; c++) {
      const double v = onNeedNgrid ? gridZ(c, r) : gmem[size_t(r) * fcols + size_t(c)];
      z[size_t(c)] = v;
      const size_t u = size_t(std::lower_bound(sorted.begin(), sorted.end(), v + kTerLevelNudge) -
                              sorted.begin());
      b[size_t(c)] = uint32_t(2 * u + (std::isfinite(v) ? 0 : 1));
    }
  };
  fill(0, z0, b0);
  for (int32_t r = 0; r + 1 < R; r++) {
    fill(r + 1, z1, b1);
    const double y0 = fminy + r * fstep, y1 = fminy + (r + 1) * fstep;
    for (int32_t c = 0; c + 1 < C; c++) {
      const uint32_t k = b0[size_t(c)];
      if ((k & 1) == 0 && b0[size_t(c) + 1] == k && b1[size_t(c)] == k && b1[size_t(c) + 1] == k)
        continue;
      const double a = z0[size_t(c)], b = z1[size_t(c)], cc = z1[size_t(c) + 1],
                   d = z0[size_t(c) + 1];
      const double x0 = fminx + c * fstep, x1 = fminx + (c + 1) * fstep;
      cell(x0, y0, x1, y1, a, b, cc, d);
    }
    z0.swap(z1);
    b0.swap(b1);
  }
  bool any = false;
  for (TpolyXyValues& l : lines) {
    if (!l.empty()) terrain::stitchPieces(l, contourJoin);
    any = any || !l.empty();
  }
  return any;
}

} // namespace korvane
