// The aliased active-edge-table scan converter, the binary raster operations
// and the pixel writer shared by the device context and the regions.
#include "platform/gdi/gdi_raster.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace korvane {

namespace {

struct Tedge {
  double ya = 0;    // upper end, device y
  double xa = 0;    // x at ya
  double dx = 0;    // x extent, lower end minus upper end
  double dy = 0;    // y extent, > 0
  int32_t row0 = 0; // first row whose centre the edge crosses
  int32_t row1 = 0; // row after the last
  int32_t dir = 0;  // +1 downwards, -1 upwards (winding)
  double x = 0;     // crossing with the current row's centre line
};

// Pixel columns whose centres lie in [x, ...): the first is ceil(x - 0.5),
// clamped into [lo, hi] before the conversion so huge values cannot overflow.
int32_t firstColumn(double x, int32_t lo, int32_t hi) {
  const double c = std::ceil(x - 0.5);
  if (c <= lo) return lo;
  if (c >= hi) return hi;
  return int32_t(c);
}

} // namespace

void rasterizeAliased(const TPointF* pts, const int32_t* counts, int32_t polyCount,
                      int32_t fillMode, const TRect& clip, TspanSink& sink) {
  if (!pts || !counts || polyCount <= 0 || clip.isEmpty()) return;
  thread_local std::vector<Tedge> tlsEdges;
  thread_local std::vector<Tedge*> tlsActive;
  std::vector<Tedge>& edges = tlsEdges;
  std::vector<Tedge*>& active = tlsActive;
  edges.clear();
  const double top = clip.top, bottom = clip.bottom;
  const TPointF* poly = pts;
  for (int32_t p = 0; p < polyCount; ++p) {
    const int32_t n = counts[p];
    if (n <= 0) continue;
    for (int32_t i = 0; i < n; ++i) {
      TPointF a = poly[i], b = poly[i + 1 < n ? i + 1 : 0];
      if (!std::isfinite(a.x) || !std::isfinite(a.y) || !std::isfinite(b.x) || !std::isfinite(b.y))
        continue;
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
      edges.push_back({a.y, a.x, b.x - a.x, b.y - a.y, row0, row1, dir, 0});
    }
    poly += n;
  }
  if (edges.empty()) return;
  std::sort(edges.begin(), edges.end(),
            [](const Tedge& l, const Tedge& r) { return l.row0 < r.row0; });
  active.clear();
  const bool evenOdd = fillMode != WINDING;
  size_t next = 0;
  int32_t y = edges[0].row0;
  while (next < edges.size() || !active.empty()) {
    if (active.empty() && next < edges.size() && edges[next].row0 > y) y = edges[next].row0;
    const double yc = y + 0.5;
    // Multiply before dividing: for whole-number vertices the crossing is then
    // exact whenever it falls on a pixel centre, so ties follow the
    // left-edge-in rule instead of rounding noise.
    auto crossing = [yc](Tedge* e) { e->x = e->xa + (yc - e->ya) * e->dx / e->dy; };
    size_t keep = 0;
    for (Tedge* e : active) {
      if (e->row1 <= y) continue;
      crossing(e);
      active[keep++] = e;
    }
    active.resize(keep);
    // The edges kept are sorted from the row before and change order only
    // where they cross, so an insertion sort has little to do; the edges that
    // start on this row are sorted on their own and merged in, never walked
    // one by one through the whole list.
    for (size_t i = 1; i < keep; ++i) {
      Tedge* e = active[i];
      size_t j = i;
      while (j > 0 && active[j - 1]->x > e->x) {
        active[j] = active[j - 1];
        --j;
      }
      active[j] = e;
    }
    while (next < edges.size() && edges[next].row0 == y) {
      crossing(&edges[next]);
      active.push_back(&edges[next++]);
    }
    if (active.size() > keep) {
      auto byX = [](const Tedge* l, const Tedge* r) { return l->x < r->x; };
      std::stable_sort(active.begin() + std::ptrdiff_t(keep), active.end(), byX);
      std::inplace_merge(active.begin(), active.begin() + std::ptrdiff_t(keep), active.end(), byX);
    }
    if (active.empty()) {
      ++y;
      continue;
    }
    int32_t wind = 0;
    int32_t spanL = 0, spanR = 0;
    bool pending = false;
    double enter = 0;
    for (const Tedge* c : active) {
      const bool wasIn = evenOdd ? (wind & 1) != 0 : wind != 0;
      wind += evenOdd ? 1 : c->dir;
      const bool isIn = evenOdd ? (wind & 1) != 0 : wind != 0;
      if (!wasIn && isIn) {
        enter = c->x;
      } else if (wasIn && !isIn) {
        const int32_t x0 = firstColumn(enter, clip.left, clip.right);
        const int32_t x1 = firstColumn(c->x, clip.left, clip.right);
        if (x0 < x1) {
          if (pending && x0 <= spanR) {
            spanR = std::max(spanR, x1);
          } else {
            if (pending) sink.span(y, spanL, spanR);
            spanL = x0;
            spanR = x1;
            pending = true;
          }
        }
      }
    }
    if (pending) sink.span(y, spanL, spanR);
    ++y;
    if (y >= clip.bottom) break;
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

TpixelWriter::TpixelWriter(TdibSection& dib, int32_t rop2) : fdib(dib), frop2(rop2) {}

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
      int32_t n = x1 - x0;
      for (; n >= 4; n -= 4, q += 12) std::memcpy(q, four, 12);
      for (; n > 0; --n, q += 3) {
        q[0] = b;
        q[1] = g;
        q[2] = r;
      }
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
    for (int32_t x = x0; x < x1; ++x, q += 4) {
      const TColorRef v = copy ? c : applyRop2(frop2, c, RGB(q[2], q[1], q[0]));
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
