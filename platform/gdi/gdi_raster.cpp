// The aliased active-edge-table scan converter, the binary raster operations
// and the pixel writer shared by the device context and the regions.
#include "platform/gdi/gdi_raster.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace korvane {

namespace {

// An edge before it becomes active: ends ordered top to bottom.
struct Tedge {
  double xa = 0, ya = 0; // upper end, device units
  double xb = 0, yb = 0; // lower end, yb > ya
  int32_t row0 = 0;      // first row whose centre the edge crosses
  int32_t row1 = 0;      // row after the last
  int32_t dir = 0;       // +1 downwards, -1 upwards (winding)
};

// An active edge with whole-number ends, stepped exactly from row to row. Its
// crossing with the centre line of row y is x = xa + (y + 0.5 - ya) dx / dy,
// and the first pixel column whose centre lies at or right of it is
//   ceil(x - 0.5) = xa + ceil(M / D),  M = (2 (y - ya) + 1) dx - dy,  D = 2 dy.
// `col` holds that column and `rem` = col D - M - xa D, 0 <= rem < D; one row
// down M grows by 2 dx = stepCol D + stepRem with 0 <= stepRem < D.
template <class Int> struct TexactEdge {
  Int col = 0;      // first column at or right of the crossing, this row
  Int rem = 0;      // remainder, 0 <= rem < den
  Int den = 0;      // D = 2 dy
  Int stepCol = 0;  // floor(2 dx / D)
  Int stepRem = 0;  // 2 dx - stepCol D
  int32_t row1 = 0; // row after the last
  int32_t wind = 0; // what the edge adds to the count: 1 (alternate) or dir
};

// An active edge with fractional ends: its crossing is computed afresh on
// each row, multiplying before dividing so that for exact binary fractions a
// crossing on a pixel centre comes out exact and ties follow the
// left-edge-in rule instead of rounding noise.
struct TfloatEdge {
  double xa = 0, ya = 0, dx = 0, dy = 0;
  int32_t row1 = 0;
  int32_t wind = 0;
};

// One crossing of a row's centre line: the first column at or right of it,
// clamped to the clip's [left, right], and what it adds to the count.
struct Tcrossing {
  int32_t col;
  int32_t wind;
};

// Whole-number ends up to 2^52 keep every stepping term inside int64 (the
// column moves by at most the edge's x extent within its rows) and the
// starting product inside 128 bits; ends up to 2^28 keep them inside int32,
// which halves the memory the edges take while they are stepped.
constexpr double kExactLimit = 4503599627370496.0; // 2^52
constexpr double kNarrowLimit = 268435456.0;       // 2^28

enum class Tstepping { floating, narrow, wide };

Tstepping steppingOf(const Tedge& e) {
  const double m = std::max(std::max(std::fabs(e.xa), std::fabs(e.ya)),
                            std::max(std::fabs(e.xb), std::fabs(e.yb)));
  if (!(m <= kExactLimit) || e.xa != std::floor(e.xa) || e.ya != std::floor(e.ya) ||
      e.xb != std::floor(e.xb) || e.yb != std::floor(e.yb))
    return Tstepping::floating;
  return m <= kNarrowLimit ? Tstepping::narrow : Tstepping::wide;
}

// Floor of n / d for d > 0.
__int128 floorDiv(__int128 n, __int128 d) {
  __int128 q = n / d;
  if (q * d > n) --q;
  return q;
}

// The stepping state of an edge with whole-number ends on its first row.
template <class Int> TexactEdge<Int> startExact(const Tedge& e, int32_t row, int32_t wind) {
  const int64_t xa = int64_t(e.xa), ya = int64_t(e.ya);
  const int64_t dx = int64_t(e.xb) - xa, dy = int64_t(e.yb) - ya;
  const int64_t den = 2 * dy;
  const __int128 m = __int128(2 * (int64_t(row) - ya) + 1) * dx - dy;
  // ceil(m / den) = -floor(-m / den)
  const __int128 c = -floorDiv(-m, den);
  const int64_t stepCol = int64_t(floorDiv(2 * __int128(dx), den));
  TexactEdge<Int> s;
  s.den = Int(den);
  s.col = Int(xa + int64_t(c));
  s.rem = Int(c * den - m);
  s.stepCol = Int(stepCol);
  s.stepRem = Int(2 * dx - stepCol * den);
  s.row1 = e.row1;
  s.wind = wind;
  return s;
}

int32_t clampColumn(int64_t c, int32_t lo, int32_t hi) {
  return int32_t(c < lo ? lo : c > hi ? hi : c);
}

// Pixel columns whose centres lie in [x, ...): the first is ceil(x - 0.5),
// clamped into [lo, hi] before the conversion so huge values cannot overflow;
// a crossing that is not a number (an edge of overflowing extent) counts at lo.
int32_t firstColumn(double x, int32_t lo, int32_t hi) {
  const double c = std::ceil(x - 0.5);
  if (!(c > lo)) return lo;
  if (c >= hi) return hi;
  return int32_t(c);
}

} // namespace

void rasterizeAliased(const TPointF* pts, const int32_t* counts, int32_t polyCount,
                      int32_t fillMode, const TRect& clip, TspanSink& sink) {
  if (!pts || !counts || polyCount <= 0 || clip.isEmpty()) return;
  thread_local std::vector<Tedge> tlsEdges, tlsByRow;
  thread_local std::vector<size_t> tlsFirst;
  thread_local std::vector<TexactEdge<int32_t>> tlsNarrow;
  thread_local std::vector<TexactEdge<int64_t>> tlsWide;
  thread_local std::vector<TfloatEdge> tlsFloat;
  thread_local std::vector<Tcrossing> tlsCross;
  thread_local std::vector<int32_t> tlsCells;
  std::vector<Tedge>& edges = tlsEdges;
  std::vector<TexactEdge<int32_t>>& narrow = tlsNarrow;
  std::vector<TexactEdge<int64_t>>& wide = tlsWide;
  std::vector<TfloatEdge>& floating = tlsFloat;
  std::vector<Tcrossing>& cross = tlsCross;
  std::vector<int32_t>& cells = tlsCells; // all zero between rows
  edges.clear();
  narrow.clear();
  wide.clear();
  floating.clear();
  const double top = clip.top, bottom = clip.bottom;
  const TPointF* poly = pts;
  for (int32_t p = 0; p < polyCount; ++p) {
    const int32_t n = counts[p];
    if (n <= 0) continue;
    // Points that are not finite are left out: each polygon is closed over
    // the finite ones, so every row crosses its outline an even number of
    // times and with a winding sum of zero.
    int32_t first = -1, prev = -1;
    for (int32_t i = 0; i <= n; ++i) {
      int32_t k = i;
      if (i == n) {
        if (first < 0 || first == prev) break;
        k = first;
      } else if (!std::isfinite(poly[i].x) || !std::isfinite(poly[i].y)) {
        continue;
      }
      if (first < 0) {
        first = prev = k;
        continue;
      }
      TPointF a = poly[prev], b = poly[k];
      prev = k;
      if (a.y == b.y) continue;
      int32_t dir = 1;
      if (a.y > b.y) {
        std::swap(a, b);
        dir = -1;
      }
      if (b.y - 0.5 <= top || a.y - 0.5 >= bottom) continue;
      const double r0 = std::ceil(a.y - 0.5), r1 = std::ceil(b.y - 0.5);
      const int32_t row0 = r0 < top ? clip.top : int32_t(r0);
      const int32_t row1 = r1 > bottom ? clip.bottom : int32_t(r1);
      if (row0 >= row1) continue;
      edges.push_back({a.x, a.y, b.x, b.y, row0, row1, dir});
    }
    poly += n;
  }
  if (edges.empty()) return;
  // The edges in order of their first row: counted out row by row when the
  // clip has few rows for the edges, else sorted.
  const int64_t rows = int64_t(clip.bottom) - clip.top;
  if (rows <= 4 * int64_t(edges.size()) + 1024) {
    std::vector<size_t>& first = tlsFirst;
    first.assign(size_t(rows) + 1, 0);
    for (const Tedge& e : edges) ++first[size_t(e.row0 - clip.top) + 1];
    for (size_t r = 1; r < first.size(); ++r) first[r] += first[r - 1];
    std::vector<Tedge>& byRow = tlsByRow;
    byRow.resize(edges.size());
    for (const Tedge& e : edges) byRow[first[size_t(e.row0 - clip.top)]++] = e;
    edges.swap(byRow);
  } else {
    std::sort(edges.begin(), edges.end(),
              [](const Tedge& l, const Tedge& r) { return l.row0 < r.row0; });
  }
  const bool evenOdd = fillMode != WINDING;
  const int32_t lo = clip.left, hi = clip.right;
  size_t next = 0;
  int32_t y = edges[0].row0;
  while (y < clip.bottom) {
    if (narrow.empty() && wide.empty() && floating.empty()) {
      if (next >= edges.size()) break;
      y = std::max(y, edges[next].row0);
    }
    for (; next < edges.size() && edges[next].row0 == y; ++next) {
      const Tedge& e = edges[next];
      const int32_t wind = evenOdd ? 1 : e.dir;
      switch (steppingOf(e)) {
      case Tstepping::narrow:
        narrow.push_back(startExact<int32_t>(e, y, wind));
        break;
      case Tstepping::wide:
        wide.push_back(startExact<int64_t>(e, y, wind));
        break;
      default:
        floating.push_back({e.xa, e.ya, e.xb - e.xa, e.yb - e.ya, e.row1, wind});
        break;
      }
    }
    // Pixel k of the row is inside when the crossings at or left of its
    // centre (column <= k) give an odd count or a non-zero winding. When the
    // row has many crossings for its width they are added into one cell per
    // column and the cells swept; otherwise they are listed and sorted by
    // column. Either way the maximal runs of inside pixels are reported.
    // The edges are stepped to the next row on the way and those ending on
    // this row dropped.
    const size_t active = narrow.size() + wide.size() + floating.size();
    const int64_t width = int64_t(hi) - lo + 1;
    const bool dense = width <= 8 * int64_t(active) + 64;
    int32_t minCol = hi, maxCol = lo;
    int32_t* cell = nullptr;
    Tcrossing* out = nullptr;
    if (dense) {
      if (cells.size() < size_t(width)) cells.resize(size_t(width), 0);
      cell = cells.data() - lo;
    } else {
      if (cross.size() < active) cross.resize(active);
      out = cross.data();
    }
    auto stepExact = [&](auto& exact, auto&& add) {
      for (size_t i = 0; i < exact.size();) {
        auto& e = exact[i];
        add(clampColumn(e.col, lo, hi), e.wind);
        if (e.row1 <= y + 1) {
          e = exact.back();
          exact.pop_back();
          continue;
        }
        e.rem -= e.stepRem;
        const auto borrow = e.rem >> (sizeof(e.rem) * 8 - 1); // -1 when negative
        e.col += e.stepCol - borrow;
        e.rem += e.den & borrow;
        ++i;
      }
    };
    auto visit = [&](auto&& add) {
      stepExact(narrow, add);
      stepExact(wide, add);
      const double yc = y + 0.5;
      for (size_t i = 0; i < floating.size();) {
        TfloatEdge& e = floating[i];
        add(firstColumn(e.xa + (yc - e.ya) * e.dx / e.dy, lo, hi), e.wind);
        if (e.row1 <= y + 1) {
          e = floating.back();
          floating.pop_back();
          continue;
        }
        ++i;
      }
    };
    bool in = false;
    int32_t wind = 0, start = 0;
    auto step = [&](int32_t col, int32_t add) {
      wind += add;
      const bool now = evenOdd ? (wind & 1) != 0 : wind != 0;
      if (now == in) return;
      in = now;
      if (in)
        start = col;
      else if (start < col)
        sink.span(y, start, col);
    };
    if (dense) {
      visit([&](int32_t c, int32_t w) {
        cell[c] += w;
        minCol = std::min(minCol, c);
        maxCol = std::max(maxCol, c);
      });
      for (int32_t col = minCol; col <= maxCol; ++col) {
        const int32_t add = cell[col];
        if (add == 0) continue;
        cell[col] = 0;
        step(col, add);
      }
    } else {
      visit([&](int32_t c, int32_t w) { *out++ = {c, w}; });
      std::sort(cross.data(), out,
                [](const Tcrossing& l, const Tcrossing& r) { return l.col < r.col; });
      for (const Tcrossing* c = cross.data(); c < out;) {
        const int32_t col = c->col;
        int32_t add = 0;
        for (; c < out && c->col == col; ++c) add += c->wind;
        step(col, add);
      }
    }
    ++y;
  }
}

TColorRef applyRop2(int32_t rop2, TColorRef p, TColorRef d) {
  constexpr TColorRef m = 0xFFFFFF;
  p &= m;
  d &= m;
  switch (rop2) {
  case R2_BLACK:
    return 0;
  case R2_NOTMERGEPEN:
    return ~(d | p) & m;
  case R2_MASKNOTPEN:
    return d & ~p & m;
  case R2_NOTCOPYPEN:
    return ~p & m;
  case R2_MASKPENNOT:
    return p & ~d & m;
  case R2_NOT:
    return ~d & m;
  case R2_XORPEN:
    return d ^ p;
  case R2_NOTMASKPEN:
    return ~(d & p) & m;
  case R2_MASKPEN:
    return d & p;
  case R2_NOTXORPEN:
    return ~(d ^ p) & m;
  case R2_NOP:
    return d;
  case R2_MERGENOTPEN:
    return (d | ~p) & m;
  case R2_MERGEPENNOT:
    return (p | ~d) & m;
  case R2_MERGEPEN:
    return d | p;
  case R2_WHITE:
    return m;
  default:
    return p; // R2_COPYPEN
  }
}

namespace {

// Fills `bytes` bytes at q with copies of the `unit` bytes at pixels (a whole
// number of pixels), then doubles what is written, so that a long row takes a
// few block copies rather than one store a pixel.
void repeatPixels(uint8_t* q, const uint8_t* pixels, size_t unit, size_t bytes) {
  if (bytes <= 4) { // one pixel, as in the lines of a hatch
    for (size_t i = 0; i < bytes; ++i) q[i] = pixels[i];
    return;
  }
  const size_t first = std::min(unit, bytes);
  std::memcpy(q, pixels, first);
  for (size_t done = first; done < bytes;) {
    const size_t n = std::min(done, bytes - done);
    std::memcpy(q + done, q, n);
    done += n;
  }
}

} // namespace

TpixelWriter::TpixelWriter(TdibSection& dib, int32_t rop2) : fdib(dib), frop2(rop2) {}

void TpixelWriter::fillCycle(int32_t y, int32_t x0, int32_t x1, const TColorRef cycle[8]) {
  if (x0 >= x1) return;
  const int32_t bits = fdib.bitCount();
  uint8_t unit[32];
  for (int32_t k = 0; k < 8; ++k) copyPixel(unit, bits, k, cycle[k]);
  repeatPixels(fdib.scanLine(y) + size_t(x0) * size_t(bits / 8), unit, size_t(bits),
               size_t(x1 - x0) * size_t(bits / 8));
}

int32_t TpixelWriter::index(TColorRef c) {
  if (c != flastColour) {
    flastColour = c;
    flastIndex = fdib.nearestIndex(c);
  }
  return flastIndex;
}

void TpixelWriter::fill(int32_t y, int32_t x0, int32_t x1, TColorRef c) {
  if (x0 >= x1) return;
  const bool copy = frop2 == R2_COPYPEN;
  uint8_t* row = fdib.scanLine(y);
  switch (fdib.bitCount()) {
  case 24: {
    uint8_t* q = row + size_t(x0) * 3;
    if (copy) {
      const uint8_t r = GetRValue(c), g = GetGValue(c), b = GetBValue(c);
      const uint8_t four[12] = {b, g, r, b, g, r, b, g, r, b, g, r};
      repeatPixels(q, four, 12, size_t(x1 - x0) * 3);
    } else {
      for (int32_t x = x0; x < x1; ++x, q += 3) {
        const TColorRef v = applyRop2(frop2, c, RGB(q[2], q[1], q[0]));
        q[0] = GetBValue(v);
        q[1] = GetGValue(v);
        q[2] = GetRValue(v);
      }
    }
    break;
  }
  case 32: {
    uint8_t* q = row + size_t(x0) * 4;
    if (copy) {
      const uint8_t one[4] = {GetBValue(c), GetGValue(c), GetRValue(c), 255};
      repeatPixels(q, one, 4, size_t(x1 - x0) * 4);
      break;
    }
    for (int32_t x = x0; x < x1; ++x, q += 4) {
      const TColorRef v = applyRop2(frop2, c, RGB(q[2], q[1], q[0]));
      q[0] = GetBValue(v);
      q[1] = GetGValue(v);
      q[2] = GetRValue(v);
      q[3] = 255;
    }
    break;
  }
  case 8:
    for (int32_t x = x0; x < x1; ++x) {
      const TColorRef v = copy ? c : applyRop2(frop2, c, fdib.pixel(x, y));
      row[x] = uint8_t(index(v));
    }
    break;
  case 1:
    for (int32_t x = x0; x < x1; ++x) {
      const TColorRef v = copy ? c : applyRop2(frop2, c, fdib.pixel(x, y));
      const uint8_t mask = uint8_t(0x80 >> (x & 7));
      if (index(v))
        row[x >> 3] |= mask;
      else
        row[x >> 3] &= uint8_t(~mask);
    }
    break;
  default:
    break;
  }
}

void TpixelWriter::blend(int32_t x, int32_t y, TColorRef c, uint32_t cover) {
  if (cover == 0) return;
  const TColorRef d = fdib.pixel(x, y);
  const TColorRef v = frop2 == R2_COPYPEN ? c : applyRop2(frop2, c, d);
  if (cover >= 255 || fdib.bitCount() < 24) {
    if (cover >= 128 || fdib.bitCount() >= 24) {
      const int32_t saved = frop2;
      frop2 = R2_COPYPEN;
      fill(y, x, x + 1, v);
      frop2 = saved;
    }
    return;
  }
  auto mix = [cover](uint32_t s, uint32_t t) {
    return (s * cover + t * (255 - cover) + 127) / 255;
  };
  const TColorRef out =
      RGB(uint8_t(mix(GetRValue(v), GetRValue(d))), uint8_t(mix(GetGValue(v), GetGValue(d))),
          uint8_t(mix(GetBValue(v), GetBValue(d))));
  const int32_t saved = frop2;
  frop2 = R2_COPYPEN;
  fill(y, x, x + 1, out);
  frop2 = saved;
}

} // namespace korvane
