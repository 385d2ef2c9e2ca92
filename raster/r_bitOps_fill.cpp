// The pixel toolbox's fills: regions, rectangles, masks, polygons and the
// stripe pattern of highlighted polygons.
#include <algorithm>
#include <cmath>

#include "foundation/r_os_canvas.h"
#include "platform/gdi/canvas.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/dib.h"
#include "platform/gdi/region.h"
#include "raster/r_bitOps.h"

namespace korvane {

namespace {

inline uint8_t bofMix(uint8_t c, uint8_t t, double f) {
  return uint8_t(int32_t(std::nearbyint(c + (double(t) - c) * f)) & 255);
}
inline void bofBlend(uint8_t* p, TColorRef colour, double f) {
  p[0] = bofMix(p[0], uint8_t((colour >> 16) & 255), f);
  p[1] = bofMix(p[1], uint8_t((colour >> 8) & 255), f);
  p[2] = bofMix(p[2], uint8_t(colour & 255), f);
}

} // namespace

void TBitOps::blendTo(uint8_t* p, double opacityPct) {
  const double f = opacityPct / 100;
  p[0] = bofMix(p[0], pendingB, f);
  p[1] = bofMix(p[1], pendingG, f);
  p[2] = bofMix(p[2], pendingR, f);
}

void TBitOps::FillRgn(TdibSection& bm24, const Trgn& rg, TColorRef colour, double opacity) {
  if (!bm24.ok() || bm24.bitCount() != 24) return;
  const double f = opacity / 100;
  for (const TRect& r : rg.rects())
    for (int32_t y = std::max(r.top, 0); y < r.bottom && y < bm24.height(); y++) {
      uint8_t* row = bm24.scanLine(y);
      for (int32_t x = std::max(r.left, 0); x < r.right && x < bm24.width(); x++)
        bofBlend(row + 3 * x, colour, f);
    }
}

void TBitOps::FillRgn(TdibSection& mono, const Trgn& rg, bool white) {
  if (!mono.ok() || mono.bitCount() != 1) return;
  for (const TRect& r : rg.rects())
    for (int32_t y = std::max(r.top, 0); y < r.bottom && y < mono.height(); y++)
      for (int32_t x = std::max(r.left, 0); x < r.right && x < mono.width(); x++)
        setMono(mono, x, y, white);
}

void TBitOps::FillRect(TdibSection& bm24, const TRect& box, TColorRef colour, double opacity,
                       const Tevent& onPixel) {
  if (!bm24.ok() || bm24.bitCount() != 24 || bm24.height() < 10) return;
  const double f = opacity / 100;
  for (int32_t y = std::max(box.top, 0); y < box.bottom && y < bm24.height(); y++) {
    uint8_t* row = bm24.scanLine(y);
    for (int32_t x = std::max(box.left, 0); x < box.right && x < bm24.width(); x++) {
      if (!onPixel) {
        bofBlend(row + 3 * x, colour, f);
        continue;
      }
      pendingx = x, pendingy = y, pendingOpacity = int32_t(opacity);
      pendingR = uint8_t(colour & 255), pendingG = uint8_t((colour >> 8) & 255),
      pendingB = uint8_t((colour >> 16) & 255);
      onPixel(this);
      if (pendingOpacity > 0) blendTo(row + 3 * x, std::min(pendingOpacity, 100));
    }
  }
}

void TBitOps::doFillMask(TdibSection& bm24, const TdibSection& mono, const TRect* bounds,
                         TColorRef colour, double opacity, int32_t fillMode,
                         const Tevent& onPixel) {
  if (!bm24.ok() || bm24.bitCount() != 24 || !mono.ok() || mono.bitCount() != 1) return;
  TRect r = bounds ? *bounds : TRect{0, 0, bm24.width() - 1, bm24.height() - 1};
  // Inclusive edges, limited to both bitmaps: a mask narrower or shorter than
  // the rectangle is never read past its own rows.
  r.left = std::max(r.left, 0), r.top = std::max(r.top, 0);
  r.right = std::min({r.right, bm24.width() - 1, mono.width() - 1});
  r.bottom = std::min({r.bottom, bm24.height() - 1, mono.height() - 1});
  if (r.right < r.left || r.bottom < r.top) return;
  const double f = opacity / 100;
  for (int32_t y = r.top; y <= r.bottom; y++) {
    uint8_t* row = bm24.scanLine(y);
    const uint8_t* mrow = mono.scanLine(y);
    uint8_t byte = mrow[r.left >> 3];
    for (int32_t x = r.left; x <= r.right; x++) {
      if ((x & 7) == 0) byte = mrow[x >> 3];
      const bool set = (byte >> (7 - (x & 7))) & 1;
      bool chosen;
      if (fillMode == 10)
        chosen = !set;
      else if (fillMode == 11)
        chosen = !set && (x + y) % 4 == 0;
      else
        chosen = set;
      if (!chosen) continue;
      if (!onPixel) {
        bofBlend(row + 3 * x, colour, f);
        continue;
      }
      pendingx = x, pendingy = y, pendingOpacity = int32_t(opacity);
      onPixel(this);
      if (pendingOpacity > 0) blendTo(row + 3 * x, pendingOpacity);
    }
  }
}

Trgn TBitOps::polygonRegion(const std::vector<TPoint>& a, const std::vector<int32_t>& polys,
                            int32_t width, int32_t height, int32_t fillMode) {
  Trgn rg;
  if (a.empty()) return rg;
  if (polys.size() >= 2) {
    int64_t total = 0;
    for (int32_t n : polys) {
      if (n < 0) return rg;
      total += n;
    }
    if (total > int64_t(a.size())) return rg;
    rg = Trgn::fromPolyPolygon(a.data(), polys.data(), int32_t(polys.size()), fillMode);
  } else {
    rg = Trgn::fromPolygon(a.data(), int32_t(a.size()), fillMode);
  }
  Trgn out;
  out.combine(rg, Trgn::fromRect(0, 0, width, height), RGN_AND);
  return out;
}

namespace {

// The outline of the polygon widened by a solid pen 2 x edgewidth wide, as a
// region (winding rule) limited to the bitmap; empty when it cannot be made.
Trgn bofEdgeBand(TdibSection& bm24, const std::vector<TPoint>& a, const std::vector<int32_t>& polys,
                 int32_t edgewidth) {
  Trgn band;
  Tdc dc(&bm24);
  Tpen pen;
  pen.style = PS_SOLID | PS_GEOMETRIC | PS_ENDCAP_ROUND | PS_JOIN_ROUND;
  pen.width = 2 * edgewidth;
  dc.SelectPen(pen);
  dc.BeginPath();
  if (polys.size() >= 2)
    dc.PolyPolygon(a.data(), polys.data(), int32_t(polys.size()));
  else
    dc.Polygon(a.data(), int32_t(a.size()));
  dc.EndPath();
  dc.SetPolyFillMode(WINDING);
  if (!dc.WidenPath() || !dc.PathToRegion(band)) return Trgn();
  Trgn out;
  out.combine(band, Trgn::fromRect(0, 0, bm24.width(), bm24.height()), RGN_AND);
  return out;
}

} // namespace

void TBitOps::polygon(TdibSection& bm24, const std::vector<TPoint>& a,
                      const std::vector<int32_t>& polys, TColorRef colour, double opacity,
                      int32_t edgewidth, TColorRef edgecolour, double edgeopacity,
                      const TdibSection* monoMask) {
  if (!bm24.ok() || bm24.bitCount() != 24) return;
  const bool useMask = monoMask && monoMask->ok() && monoMask->bitCount() == 1;
  if (opacity >= 100 && !useMask) edgewidth = 0; // an opaque fill has no band
  const Trgn area = polygonRegion(a, polys, bm24.width(), bm24.height(), ALTERNATE);
  if (area.isEmpty()) return;
  Trgn band;
  if (edgewidth > 0) band = bofEdgeBand(bm24, a, polys, edgewidth);
  const bool withBand = edgewidth > 0 && !band.isEmpty();
  const double f = opacity / 100, fe = edgeopacity / 100;
  for (const TRect& r : area.rects())
    for (int32_t y = r.top; y < r.bottom; y++) {
      uint8_t* row = bm24.scanLine(y);
      for (int32_t x = r.left; x < r.right; x++) {
        if (useMask &&
            (x >= monoMask->width() || y >= monoMask->height() || !getMono(*monoMask, x, y)))
          continue;
        if (withBand && band.contains(x, y))
          bofBlend(row + 3 * x, edgecolour, fe);
        else
          bofBlend(row + 3 * x, colour, f);
      }
    }
}

void TBitOps::polygon(Tbitmap& bm, const std::vector<TPoint>& a, const std::vector<int32_t>& polys,
                      TColorRef colour, double opacity, int32_t edgewidth, TColorRef edgecolour,
                      double edgeopacity, const TdibSection* monoMask) {
  const bool useMask = monoMask && monoMask->ok() && monoMask->bitCount() == 1;
  if (opacity >= 100 && !useMask) {
    if (a.empty() || !bm.Dib().ok() || bm.Dib().bitCount() != 24) return;
    Tcanvas& c = bm.Canvas();
    c.Brush.Color = colour;
    c.Brush.Style = bsSolid;
    osCanvas().polygon(c, a, polys);
    return;
  }
  polygon(bm.Dib(), a, polys, colour, opacity, edgewidth, edgecolour, edgeopacity, monoMask);
}

void TBitOps::patternPolygon(TdibSection& bm24, const std::vector<TPoint>& a,
                             const std::vector<int32_t>& polys, TColorRef colour, double opacity,
                             const Tevent& onNeedPixel) {
  if (!bm24.ok() || bm24.bitCount() != 24 || !onNeedPixel) return;
  const Trgn area = polygonRegion(a, polys, bm24.width(), bm24.height(), ALTERNATE);
  for (const TRect& r : area.rects())
    for (int32_t y = r.top; y < r.bottom; y++) {
      uint8_t* row = bm24.scanLine(y);
      for (int32_t x = r.left; x < r.right; x++) {
        pendingx = x, pendingy = y, pendingOpacity = int32_t(opacity);
        pendingR = uint8_t(colour & 255), pendingG = uint8_t((colour >> 8) & 255),
        pendingB = uint8_t((colour >> 16) & 255);
        onNeedPixel(this);
        if (pendingOpacity > 0) blendTo(row + 3 * x, std::min(pendingOpacity, 100));
      }
    }
}

void TBitOps::doNeedPixel2(TBitOps*) {
  const int32_t k = ((pendingx + pendingy) % 10 + 10) % 10;
  if (k == 0 || k == 2) {
    pendingR = 255, pendingG = 255, pendingB = 0;
    pendingOpacity = 100;
  } else if (k == 1) {
    pendingOpacity = 100;
  }
}

namespace {

// Every part of a multi-part line; one part of all points when the counts
// are fewer than two or do not fit.
void bofPolyline(Tcanvas& c, const std::vector<TPoint>& a, const std::vector<int32_t>& polys) {
  int64_t total = 0;
  for (int32_t n : polys) total += n < 0 ? int64_t(a.size()) + 1 : n;
  if (polys.size() < 2 || total > int64_t(a.size())) {
    c.Polyline(a.data(), int32_t(a.size()));
    return;
  }
  size_t at = 0;
  for (int32_t n : polys) {
    if (n > 1) c.Polyline(a.data() + at, n);
    at += size_t(n);
  }
}

} // namespace

void TBitOps::highLightObject(Tbitmap& bm, int32_t obType, const std::vector<TPoint>& a,
                              const std::vector<int32_t>& polys, bool selected) {
  constexpr int32_t oPoint = 1, oLine = 2, oPolygon = 6, oText = 20;
  if (a.empty()) return;
  Tcanvas& c = bm.Canvas();
  c.Pen.Color = 255;
  c.Pen.Width = 4;
  c.Pen.Style = psSolid;
  auto outline = [&]() {
    bofPolyline(c, a, polys);
    c.Pen.Color = 65535;
    c.Pen.Width = 2;
    if (!selected) bofPolyline(c, a, polys);
    c.Pen.Color = 0;
    c.Pen.Width = 1;
  };
  if (obType == oPoint || obType == oText) {
    const TbrushStyle old = c.Brush.Style;
    c.Brush.Style = bsClear;
    const int32_t x = a[0].x, y = a[0].y;
    c.Ellipse(x - 12, y - 12, x + 12, y + 12);
    c.Pen.Color = 65535;
    if (!selected) c.Ellipse(x - 10, y - 10, x + 10, y + 10);
    c.Pen.Color = 0;
    c.Pen.Width = 1;
    c.Brush.Style = old;
  } else if (obType == oLine) {
    outline();
  } else if (obType == oPolygon) {
    patternPolygon(bm.Dib(), a, polys, selected ? 255 : 65535, 0,
                   [this](TBitOps* s) { doNeedPixel2(s); });
    outline();
  }
}

} // namespace korvane
