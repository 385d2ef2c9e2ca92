// The polygon rasteriser (r_polyRaster.h): Polygon, makeMask, the edge step, outline pieces and the
// length conversions px and pxd. Rounding is to the nearest pixel with halves to even (nearbyint
// under the default rounding mode).
#include "styles/r_polyRaster.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "drawing/r_Data.h"
#include "geometry/r_trig.h"
#include "graphics/r_bitmapRaw.h"
#include "graphics/r_view.h"

namespace korvane {

double scaleForLegend = 0;

TpolyClip::TpolyClip() = default;
TpolyClip::~TpolyClip() = default;

namespace {
// Rounds to the nearest integer, halves to even, as nearbyint does under the
// default rounding mode, without a library call: adding and taking away
// 1.5 * 2^52 leaves no fraction bits, so the addition rounds v itself (exact
// for |v| < 2^51; larger values are clamped first).
inline int32_t pcRound(double v) {
  if (!(v > -1e9)) return -1000000000;
  if (!(v < 1e9)) return 1000000000;
  constexpr double magic = 6755399441055744.0;
  return int32_t((v + magic) - magic);
}

// The crossing column pcRound(xt + k / dy * dx) of an edge. The division is
// the cost of a row, so the column is first taken from the slope: every
// value here is below 2^32 in size, so the two sums differ by far less than
// 1e-4, and where the slope's sum lies further than that from a half the
// two round alike. Near a half (or the clamp) the exact sum decides.
inline int32_t pcCrossing(int32_t xt, double k, double dy, double dx, double slope) {
  constexpr double magic = 6755399441055744.0, tol = 1e-4;
  const double v = xt + k * slope;
  if (v > -999999999.0 && v < 999999999.0) {
    const double r = (v + magic) - magic;
    const double d = v - r;
    if (d < 0.5 - tol && d > tol - 0.5) return int32_t(r);
  }
  return pcRound(xt + k / dy * dx);
}

// Inverts n mask bytes, eight at a time where it can.
void pcInvert(uint8_t* p, size_t n) {
  for (; n >= 8; n -= 8, p += 8) {
    uint64_t v;
    std::memcpy(&v, p, 8);
    v = ~v;
    std::memcpy(p, &v, 8);
  }
  for (; n > 0; --n, ++p) *p ^= 0xFF;
}
} // namespace

void TpolyClip::sizeMask(const Tview& view) {
  const int32_t w = std::max(view.box.right - view.box.left + 1, 1);
  const int32_t h = std::max(view.box.bottom - view.box.top + 1, 1);
  if (w != width || h != height) {
    width = w;
    height = h;
    a.assign(size_t(w) * size_t(h), 0);
    fdirty = TRect{0, 0, -1, -1};
  }
}

void TpolyClip::Polygon(Tview& view, const TpolyXyValues& xy) {
  Polygon(view, xy, view.leftx(), view.bottomy(), view.rightx(), view.topy());
}

bool TpolyClip::Polygon(Tview& view, const TpolyXyValues& xy, double minx, double miny, double maxx,
                        double maxy) {
  fview = &view;
  found = false;
  ffirstBound = true;
  fbox = view.box;
  double sx, sy;
  view.screenXYd(minx, maxy, sx, sy);
  int32_t left = pcRound(sx), top = pcRound(sy);
  view.screenXYd(maxx, miny, sx, sy);
  int32_t right = pcRound(sx) + 1, bottom = pcRound(sy) + 1;
  if (right - left < 1 && bottom - top < 1) return false;
  --left;
  --top;
  ++right;
  ++bottom;
  sizeMask(view);
  left = std::max(left, fbox.left);
  top = std::max(top, fbox.top);
  if (right <= left || bottom <= top) return false;
  bottom = std::min(bottom, fbox.bottom);
  right = std::min(right, fbox.right);
  scope = TRect{left, top, right, bottom};
  // Polygons lie anywhere in a mask far larger than the cache: the rows to
  // be marked are asked for all at once, so that their loads overlap.
  for (int32_t r = top; r < bottom; ++r) {
    const uint8_t* row = a.data() + size_t(r - fbox.top) * size_t(width);
    __builtin_prefetch(row + (left - fbox.left), 1);
    __builtin_prefetch(row + (right - fbox.left), 1);
  }
  // Only the box the previous marks may lie in is cleared: a polygon covers
  // a small part of a large view.
  if (fdirty.top <= fdirty.bottom && fdirty.left <= fdirty.right) {
    const int32_t c0 = std::max(fdirty.left, 0), c1 = std::min(fdirty.right, width - 1);
    const int32_t r0 = std::max(fdirty.top, 0), r1 = std::min(fdirty.bottom, height - 1);
    if (c0 <= c1)
      for (int32_t r = r0; r <= r1; ++r)
        std::fill_n(a.data() + size_t(r) * size_t(width) + size_t(c0), size_t(c1 - c0 + 1), 0);
  }
  fdirty = TRect{0, 0, -1, -1};
  // The pieces' storage is kept for the next polygon's pieces.
  for (Tpoints& piece : lines) fspare.push_back(std::move(piece));
  lines.clear();
  fpiece.clear();
  for (const Txyvalues& ring : xy) {
    double x2 = 0, y2 = 0;
    if (ring.size() >= 2) view.screenXYd(ring[0].x, ring[0].y, x2, y2);
    for (size_t n = 0; n + 1 < ring.size(); ++n) {
      // Each corner is converted once: the end of one edge starts the next.
      const double x1 = x2, y1 = y2;
      view.screenXYd(ring[n + 1].x, ring[n + 1].y, x2, y2);
      if ((y1 < fbox.top && y2 < fbox.top) || (y1 >= fbox.bottom && y2 >= fbox.bottom)) continue;
      if (x1 < fbox.left && x2 < fbox.left) {
        endPiece();
        continue;
      }
      edge(x1, y1, x2, y2, n + 2 == ring.size());
    }
    endPiece();
  }
  bounds.left = std::min(bounds.left, scope.left);
  scope.left -= fbox.left;
  scope.right -= fbox.left;
  scope.top -= fbox.top;
  scope.bottom -= fbox.top;
  return true;
}

void TpolyClip::edge(double fx1, double fy1, double fx2, double fy2, bool lastOfRing) {
  int32_t x1 = pcRound(fx1), y1 = pcRound(fy1), x2 = pcRound(fx2), y2 = pcRound(fy2);
  if (y1 == y2) {
    if (y1 >= scope.top - 1 && y1 < scope.bottom + 1 && std::max(x1, x2) > scope.left - 1 &&
        std::min(x1, x2) < scope.right + 1)
      addSegment(x1, y1, x2, y2);
    else
      endPiece();
    return;
  }
  int32_t xt = x1, yt = y1, xb = x2, yb = y2;
  if (yt > yb) {
    std::swap(xt, xb);
    std::swap(yt, yb);
  }
  // The crossing column of every row of the view the edge spans, as pixel()
  // would take it one row at a time: rows outside the view cross nothing, a
  // column left of the view marks nothing, one right of it is taken at the
  // view's last column (and the edge is then not inside there). A crossing at
  // column x inverts the columns before it: a pixel is inside when its centre
  // is, so a box from screen x L to R fills columns L to R - 1 on both edges
  // alike. The edge's last row is never marked. The box of the pixels and of
  // the marks is gathered here and merged once.
  const int32_t r0 = std::max(yt, fbox.top), r1 = std::min(yb, fbox.bottom - 1);
  const double dy = double(yb - yt), dx = double(xb - xt);
  const int32_t c0 = scope.left - fbox.left, lastCol = fbox.right - 1;
  bool inside = false, any = false, marked = false;
  int32_t bl = 0, br = 0, bt = 0, bb = 0, ml = 0, mr = 0, mt = 0, mb = 0;
  const double slope = dx / dy;
  for (int32_t i = r0; i <= r1; ++i) {
    int32_t x = pcCrossing(xt, double(i - yt), dy, dx, slope);
    if (x < fbox.left) continue;
    const int32_t lastMarked = std::min(x, fbox.right) - 1; // the view's last column at most
    if (x > lastCol)
      x = lastCol;
    else
      inside = true;
    if (i != yb && lastMarked >= scope.left) {
      const int32_t my = i - fbox.top, c1 = lastMarked - fbox.left;
      pcInvert(a.data() + size_t(my) * size_t(width) + c0, size_t(c1 - c0 + 1));
      if (!marked) {
        ml = c0, mr = c1, mt = my, mb = my;
        marked = true;
      } else {
        mr = std::max(mr, c1);
        mb = my;
      }
    }
    if (!any) {
      bl = br = x;
      bt = bb = i;
      any = true;
    } else {
      bl = std::min(bl, x);
      br = std::max(br, x);
      bb = i;
    }
  }
  if (marked) {
    if (fdirty.top > fdirty.bottom) {
      fdirty = TRect{ml, mt, mr, mb};
    } else {
      fdirty.left = std::min(fdirty.left, ml);
      fdirty.right = std::max(fdirty.right, mr);
      fdirty.top = std::min(fdirty.top, mt);
      fdirty.bottom = std::max(fdirty.bottom, mb);
    }
  }
  if (any) {
    found = true;
    if (ffirstBound) {
      bounds = TRect{bl, bt, br, bb};
      ffirstBound = false;
    } else {
      bounds.left = std::min(bounds.left, bl);
      bounds.right = std::max(bounds.right, br);
      bounds.top = std::min(bounds.top, bt);
      bounds.bottom = std::max(bounds.bottom, bb);
    }
  }
  if (inside) {
    addSegment(x1, y1, x2, y2);
    if (lastOfRing) endPiece();
  } else {
    endPiece();
  }
}

void TpolyClip::addSegment(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  const TPoint s{x1, y1}, e{x2, y2};
  if (fpiece.empty() || fpiece.back().x != s.x || fpiece.back().y != s.y) fpiece.push_back(s);
  if (e.x != s.x || e.y != s.y) fpiece.push_back(e);
}

void TpolyClip::endPiece() {
  if (fpiece.size() >= 2) {
    if (fspare.empty()) {
      lines.push_back(fpiece);
    } else {
      Tpoints piece = std::move(fspare.back());
      fspare.pop_back();
      piece.assign(fpiece.begin(), fpiece.end());
      lines.push_back(std::move(piece));
    }
  }
  fpiece.clear();
}

void TpolyClip::makeMask(Tview& view, TgobArray& polys) {
  try {
    maskOf(view, polys);
  } catch (const std::bad_alloc&) {
    width = height = 0;
    a.clear();
    scope = TRect{};
    fdirty = TRect{0, 0, -1, -1};
  }
}

void TpolyClip::maskOf(Tview& view, TgobArray& polys) {
  fview = &view;
  sizeMask(view);
  std::fill(a.begin(), a.end(), 0);
  scope = TRect{0, 0, width, height};
  fdirty = TRect{0, 0, width - 1, height - 1};
  double vx1, vy1, vx2, vy2;
  view.bounds(vx1, vy1, vx2, vy2);
  Ttrig trig;
  for (int32_t i = 0; i < polys.getcount(); ++i) {
    Tgob* ob = polys.getItem(i);
    if (!ob || ob->fobtype != o_polyGon) continue;
    if (!trig.BoxesIntersect(ob->x1, ob->y1, ob->x2, ob->y2, vx1, vy1, vx2, vy2)) continue;
    for (const Txyvalues& ring : ob->xy) {
      for (size_t n = 0; n + 1 < ring.size(); ++n) {
        double x1, y1, x2, y2;
        view.screenXYd(ring[n].x, ring[n].y, x1, y1);
        view.screenXYd(ring[n + 1].x, ring[n + 1].y, x2, y2);
        x1 -= view.box.left;
        x2 -= view.box.left;
        y1 -= view.box.top;
        y2 -= view.box.top;
        if (!(y1 >= 0 || y2 >= 0) || !(y1 < height || y2 < height) || !(x1 >= 0 || x2 >= 0))
          continue;
        int32_t ix1 = pcRound(x1), iy1 = pcRound(y1), ix2 = pcRound(x2), iy2 = pcRound(y2);
        if (iy1 == iy2) continue;
        if (iy1 > iy2) {
          std::swap(ix1, ix2);
          std::swap(iy1, iy2);
        }
        const int32_t from = std::max(iy1, 0), to = std::min(iy2, height);
        for (int32_t y = from; y <= to; ++y) {
          const int32_t x = pcRound(ix1 + double(y - iy1) / double(iy2 - iy1) * double(ix2 - ix1));
          if (y < 0 || y >= height || x <= 0 || y == iy2) continue;
          // the columns before the crossing, as in the edge step
          uint8_t* row = a.data() + size_t(y) * size_t(width);
          for (int32_t c = 0, last = std::min(x - 1, width - 1); c <= last; ++c) row[c] ^= 0xFF;
        }
      }
    }
  }
}

int32_t TpolyClip::px(double d) const {
  if (!fview) return 0;
  const double v =
      asmetres ? (fview->mp() > 0 ? d / fview->mp() : 0) : d * fview->ppmm() * fview->magnify;
  int32_t r = pcRound(v);
  if (d > 0 && r == 0) r = 1;
  return r;
}

double TpolyClip::pxd(double d) const {
  if (!fview) return 0;
  double v;
  if (asmetres) {
    double mp = fview->mp();
    if (scaleForLegend > 0) {
      Tview& view = *fview;
      const double old = view.scale();
      view.setscale(scaleForLegend);
      mp = view.mp();
      view.setscale(old);
    }
    v = mp > 0 ? d / mp : 0;
  } else {
    v = d * fview->ppmm() * fview->magnify;
  }
  if (d > 0 && v < 1) v = 1;
  return v;
}

} // namespace korvane
