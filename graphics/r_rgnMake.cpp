// Regions from polygons and bitmaps: TrgnMake (refreshBm, PolyRgn,
// MonoToRgn, ptInRgn, CopyRgn, ProcessRgn, RgnToXY) and TmaskOp (setClip,
// clearClip, doMask).
#include "graphics/r_rgnMake.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>

#include "geometry/r_Geom.h"
#include "graphics/r_view.h"

#include "platform/gdi/dc.h"
#include "platform/gdi/dib.h"
#include "platform/gdi/region.h"

namespace korvane {

namespace {

constexpr int32_t kGrowth = 500;

bool bitSet(const TdibSection& m, int32_t x, int32_t y) {
  return m.scanLine(y)[x >> 3] & (0x80 >> (x & 7));
}

void setBit(TdibSection& m, int32_t x, int32_t y, bool white) {
  uint8_t& b = m.scanLine(y)[x >> 3];
  const uint8_t bit = uint8_t(0x80 >> (x & 7));
  b = white ? uint8_t(b | bit) : uint8_t(b & ~bit);
}

Tbrush solidBrush(uint32_t style, TColorRef c) {
  Tbrush b;
  b.style = style;
  b.colour = c;
  return b;
}

Tpen makePen(uint32_t style, int32_t width) {
  Tpen p;
  p.style = style;
  p.width = width;
  p.colour = clWhite;
  return p;
}

// Fills (or strokes, linewidth > 0) a multi-part polygon white on a 1-bit bitmap.
void drawPolygon(Tdc& dc, const Tpoints& a, const TiList& polys, int32_t linewidth) {
  if (a.empty()) return;
  if (linewidth <= 0) {
    dc.SelectPen(makePen(PS_NULL, 0));
    dc.SelectBrush(solidBrush(BS_SOLID, clWhite));
    if (polys.empty())
      dc.Polygon(a.data(), int32_t(a.size()));
    else
      dc.PolyPolygon(a.data(), polys.data(), int32_t(polys.size()));
    return;
  }
  dc.SelectPen(makePen(PS_SOLID | PS_GEOMETRIC, linewidth));
  dc.SelectBrush(solidBrush(BS_NULL, clWhite));
  if (polys.empty()) {
    dc.Polyline(a.data(), int32_t(a.size()));
    return;
  }
  std::vector<uint32_t> counts(polys.begin(), polys.end());
  dc.PolyPolyline(a.data(), counts.data(), int32_t(counts.size()));
}

} // namespace

// ---------------------------------------------------------------------------
TrgnMake::TrgnMake()
    : yxx(size_t(2000)), bm(std::make_unique<TdibSection>(1, 1, 1)),
      mBm(std::make_unique<TdibSection>(1, 1, 1)) {}

TrgnMake::~TrgnMake() = default;

void TrgnMake::refreshBm(int32_t width, int32_t height) {
  if (bm->ok() && bm->width() == width && bm->height() == height) return;
  auto n = std::make_unique<TdibSection>();
  if (n->create(width, height, 1)) bm = std::move(n);
}

bool TrgnMake::growBm(int32_t width, int32_t height) {
  if (bm->ok() && bm->width() >= width && bm->height() >= height) return true;
  auto n = std::make_unique<TdibSection>();
  if (!n->create(std::max({bm->width(), width, 1}), std::max({bm->height(), height, 1}), 1))
    return false;
  bm = std::move(n);
  return true;
}

Trgn* TrgnMake::PolyRgn(int32_t width, int32_t height, const Tpoints& a, const TiList& polys) {
  return PolyRgn(0, 0, width - 1, height - 1, a, polys, nullptr, 0, 0);
}

Trgn* TrgnMake::PolyRgn(int32_t minx, int32_t miny, int32_t maxx, int32_t maxy, const Tpoints& a,
                        const TiList& polys, const Trgn* other, int32_t mode, int32_t linewidth) {
  if (maxx < 0 || maxy < 0) return nullptr;
  if (bm->width() < maxx + 1 || bm->height() < maxy + 1) {
    auto n = std::make_unique<TdibSection>();
    if (!n->create(std::max(bm->width(), maxx + 1), std::max(bm->height(), maxy + 1), 1))
      return nullptr;
    bm = std::move(n);
  }
  fbox = TRect{minx, miny, maxx, maxy};
  Tdc dc(bm.get());
  const Tbrush black = solidBrush(BS_SOLID, clBlack);
  dc.FillRect(TRect{minx, miny, maxx + 1, maxy + 1}, &black);
  if (other) dc.ExtSelectClipRgn(other, mode);
  drawPolygon(dc, a, polys, linewidth);
  if (other) dc.SelectClipRgn(nullptr);
  return MonoToRgn(minx, miny, maxx, maxy, *bm);
}

Trgn* TrgnMake::MonoToRgn(const TdibSection& mono) {
  return MonoToRgn(0, 0, mono.width() - 1, mono.height() - 1, mono);
}

Trgn* TrgnMake::MonoToRgn(int32_t minx, int32_t miny, int32_t maxx, int32_t maxy,
                          const TdibSection& mono) {
  setproc("doMonotoRgn");
  ProcGuard g(*this);
  seterr("a");
  r.reset();
  cnt = 0;
  ++fscans;
  if (!mono.ok() || mono.bitCount() != 1) return nullptr;
  minx = std::max(minx, 0);
  miny = std::max(miny, 0);
  maxx = std::min(maxx, mono.width() - 1);
  maxy = std::min(maxy, mono.height() - 1);
  seterr("b");
  TRect bounds{mono.width(), mono.height(), 0, 0};
  auto add = [&](int32_t x1, int32_t x2, int32_t y) {
    if (cnt >= limit) {
      limit += kGrowth;
      yxx.resize(size_t(limit));
    }
    yxx[size_t(cnt++)] = yxxRec{x1, x2, y};
    bounds.left = std::min(bounds.left, x1);
    bounds.top = std::min(bounds.top, y);
    bounds.right = std::max(bounds.right, x2);
    bounds.bottom = std::max(bounds.bottom, y);
  };
  for (int32_t y = miny; y <= maxy; ++y) {
    int32_t start = -1;
    for (int32_t x = minx; x <= maxx; ++x) {
      const bool white = bitSet(mono, x, y) != whiteAsBlack;
      if (white && start < 0) start = x;
      if (!white && start >= 0) {
        add(start, x - 1, y);
        start = -1;
      }
    }
    if (start >= 0) add(start, maxx, y);
  }
  seterr("c");
  if (cnt == 0) return nullptr;
  fdataBounds = bounds;
  std::vector<TRect> rects(static_cast<size_t>(cnt));
  for (int32_t i = 0; i < cnt; ++i) {
    const yxxRec& q = yxx[size_t(i)];
    rects[size_t(i)] = TRect{q.x1, q.y, q.x2 + 1, q.y + 1};
  }
  r = std::make_unique<Trgn>(Trgn::fromRects(rects));
  return r.get();
}

bool TrgnMake::ptInRgn(int32_t x, int32_t y) const {
  if (x < fbox.left || y < fbox.top || x >= fbox.right || y >= fbox.bottom) return false;
  if (x >= bm->width() || y >= bm->height()) return false;
  return bitSet(*bm, x, y);
}

std::unique_ptr<Trgn> TrgnMake::CopyRgn(const Trgn& source) {
  return std::make_unique<Trgn>(Trgn::fromRects(source.rects()));
}

void TrgnMake::ProcessRgn(const std::function<void(TrgnMake*)>& onPixel) {
  if (!onPixel) return;
  for (int32_t i = 0; i < cnt; ++i) {
    const yxxRec& q = yxx[size_t(i)];
    pendingY = q.y;
    for (int32_t x = q.x1; x <= q.x2; ++x) {
      pendingX = x;
      onPixel(this);
    }
  }
}

bool TrgnMake::RgnToXY(const Trgn& rgn, TpolyPoints& xy) {
  xy.clear();
  TRect t;
  rgn.box(t);
  if (t.isEmpty()) return true;
  // The tracing bitmap covers the region's box only: pixel (x, y) of the
  // region is bit (x - t.left, y - t.top), so regions anywhere (negative
  // coordinates included) stay inside it.
  const int64_t bw = int64_t(t.right) - t.left, bh = int64_t(t.bottom) - t.top;
  if (bw > INT32_MAX || bh > INT32_MAX) return true;
  if (!mBm->ok() || mBm->width() < bw || mBm->height() < bh) {
    auto n = std::make_unique<TdibSection>();
    if (!n->create(std::max(mBm->width(), int32_t(bw)), std::max(mBm->height(), int32_t(bh)), 1))
      return true;
    mBm = std::move(n);
  }
  TdibSection& m = *mBm;
  m.fill(clBlack);
  auto mark = [&](int32_t x, int32_t y, bool on) { setBit(m, x - t.left, y - t.top, on); };
  // The one-pixel frame along the inside of the boundary: region pixels with
  // any of their eight neighbours outside the region.
  for (const TRect& q : rgn.rects())
    for (int32_t y = q.top; y < q.bottom; ++y)
      for (int32_t x = q.left; x < q.right; ++x) {
        bool edge = false;
        for (int32_t ny = y - 1; ny <= y + 1 && !edge; ++ny)
          for (int32_t nx = x - 1; nx <= x + 1 && !edge; ++nx) edge = !rgn.contains(nx, ny);
        if (edge) mark(x, y, true);
      }
  constexpr int32_t dx[4] = {1, 0, -1, 0}, dy[4] = {0, 1, 0, -1}; // east, south, west, north
  auto white = [&](int32_t x, int32_t y) {
    return x >= t.left && y >= t.top && x < t.right && y < t.bottom &&
           bitSet(m, x - t.left, y - t.top);
  };
  const int64_t maxSteps = 4 * int64_t(t.width() + 2) * int64_t(t.height() + 2) + 8;
  for (int32_t y0 = t.top; y0 <= t.bottom; ++y0)
    for (int32_t x0 = t.left; x0 <= t.right; ++x0) {
      if (!white(x0, y0)) continue;
      Tpoints ring{TPoint{x0, y0}};
      int32_t x = x0, y = y0, d = 3;
      bool closed = false;
      for (int64_t step = 0; step < maxSteps; ++step) {
        bool moved = false;
        for (int k = 0; k < 4; ++k) {
          const int32_t dd = (d + k) % 4;
          if (white(x + dx[dd], y + dy[dd])) {
            x += dx[dd], y += dy[dd];
            ring.push_back(TPoint{x, y});
            d = (dd + 3) % 4;
            moved = true;
            break;
          }
        }
        if (!moved) break;
        if (x == x0 && y == y0) {
          closed = true;
          break;
        }
      }
      if (!closed || ring.size() <= 3) continue;
      for (const TPoint& p : ring) mark(p.x, p.y, false);
      xy.push_back(std::move(ring));
    }
  return true;
}

bool TrgnMake::RgnToXY(const Tview& view, const Trgn& rgn, TpolyPolyXYvalues& polys) {
  polys.clear();
  TpolyPoints rings;
  RgnToXY(rgn, rings);
  TlineMan& lm = getLineman();
  TpolyXyValues world;
  bool first = true;
  for (const Tpoints& ring : rings) {
    Txyvalues w;
    w.reserve(ring.size());
    for (const TPoint& p : ring) {
      if (first) {
        fx1 = fx2 = p.x;
        fy1 = fy2 = p.y;
        first = false;
      }
      fx1 = std::min(fx1, double(p.x));
      fy1 = std::min(fy1, double(p.y));
      fx2 = std::max(fx2, double(p.x));
      fy2 = std::max(fy2, double(p.y));
      xyrec q;
      view.worldXY(q.x, q.y, p.x, p.y);
      w.push_back(q);
    }
    lm.eliminateDuplicates(w);
    lm.eliminateSpikes(w);
    // A ring of a one-pixel-wide line folds back on itself and encloses nothing.
    if (w.size() < 4 || lm.area(w) == 0) continue;
    world.push_back(std::move(w));
  }
  if (world.empty()) return false;
  // Every ring as a polygon with the rings directly inside it; a polygon is
  // kept when its ring lies at even nesting depth, so an island inside a hole
  // stays painted and the hole around it stays empty.
  TpolyPolyXYvalues all;
  lm.ParentPolys(world, all, true);
  if (all.size() != world.size()) {
    seterr("RgnToXY: rings could not be grouped");
    return false;
  }
  std::map<std::pair<double, double>, size_t> byStart; // closed rings keep their first point
  for (size_t i = 0; i < world.size(); ++i) byStart[{world[i].front().x, world[i].front().y}] = i;
  std::vector<int32_t> parent(world.size(), -1);
  for (size_t i = 0; i < all.size(); ++i)
    for (size_t h = 1; h < all[i].size(); ++h) {
      const auto it = byStart.find({all[i][h].front().x, all[i][h].front().y});
      if (it != byStart.end()) parent[it->second] = int32_t(i);
    }
  for (size_t i = 0; i < all.size(); ++i) {
    size_t depth = 0;
    for (int32_t p = parent[i]; p >= 0 && depth <= world.size(); p = parent[size_t(p)]) ++depth;
    if (depth % 2 == 0) polys.push_back(std::move(all[i]));
  }
  return !polys.empty();
}

// ---------------------------------------------------------------------------
TmaskOp::TmaskOp() = default;
TmaskOp::~TmaskOp() = default;

void TmaskOp::setClip(int32_t width, int32_t height, const Tpoints& a, const TiList& polys) {
  if (!fclipBm) fclipBm = std::make_unique<TdibSection>();
  if (!fclipBm->create(width, height, 1)) {
    fclipBm.reset();
    return;
  }
  fclipBm->fill(clBlack);
  Tdc dc(fclipBm.get());
  drawPolygon(dc, a, polys, 0);
}

void TmaskOp::clearClip() {
  fclipBm.reset();
}

void TmaskOp::doMask(TdibSection& target24, const TdibSection* source24, const TdibSection* mono,
                     const TRect& t, int32_t innermode, int32_t innercolour, double inneropacity,
                     int32_t outermode, int32_t outercolour, double outeropacity) {
  if (metaClipBM && metaClipBM->ok()) {
    auto c = std::make_unique<TdibSection>();
    if (c->create(metaClipBM->width(), metaClipBM->height(), 1)) {
      for (int32_t y = 0; y < c->height(); ++y)
        std::copy_n(metaClipBM->scanLine(y), c->rowBytes(), c->scanLine(y));
      fclipBm = std::move(c);
    }
  }
  if (target24.bitCount() != 24) return;
  const double fi = inneropacity / 100, fo = outeropacity / 100;
  const int32_t l = std::max(t.left, 0), tp = std::max(t.top, 0);
  const int32_t rr = std::min(t.right, target24.width() - 1);
  const int32_t bt = std::min(t.bottom, target24.height() - 1);
  if (rr < l || bt < tp) return;
  auto fade = [](uint8_t a, int32_t b, double f) {
    return uint8_t(std::clamp(int32_t(std::nearbyint(a + (b - a) * f)), 0, 255));
  };
  auto apply = [&](uint8_t* p, const uint8_t* s, int32_t mode, int32_t colour, double f) {
    int32_t c[3]; // blue, green, red
    switch (mode) {
    case maskOp_copy:
      if (!s) return;
      c[0] = s[0], c[1] = s[1], c[2] = s[2];
      break;
    case maskOp_colour:
    case maskOp_metaclip: {
      const int32_t col = mode == maskOp_colour ? colour : maskOpMetaColour;
      c[0] = (col >> 16) & 0xFF, c[1] = (col >> 8) & 0xFF, c[2] = col & 0xFF;
      break;
    }
    case maskOp_grey:
      if (!s) return;
      c[0] = c[1] = c[2] = (s[0] + s[1] + s[2]) / 3;
      break;
    default:
      return;
    }
    for (int i = 0; i < 3; ++i) p[i] = f < 1 ? fade(p[i], c[i], f) : uint8_t(c[i]);
  };
  for (int32_t y = tp; y <= bt; ++y) {
    const bool srcRow = source24 && source24->bitCount() == 24 && y < source24->height();
    if (mono && y >= mono->height()) continue;
    if (!mono && (innermode == maskOp_copy || innermode == maskOp_grey) && !srcRow) continue;
    uint8_t* row = target24.scanLine(y);
    for (int32_t x = l; x <= rr; ++x) {
      const uint8_t* s =
          srcRow && x < source24->width() ? source24->scanLine(y) + size_t(x) * 3 : nullptr;
      uint8_t* p = row + size_t(x) * 3;
      if (!mono) {
        apply(p, s, innermode, innercolour, fi);
        continue;
      }
      bool inside = x < mono->width() && bitSet(*mono, x, y);
      if (inside && fclipBm)
        inside = x < fclipBm->width() && y < fclipBm->height() && bitSet(*fclipBm, x, y);
      if (inside)
        apply(p, s, innermode, innercolour, fi);
      else
        apply(p, s, outermode, outercolour, fo);
    }
  }
}

} // namespace korvane
