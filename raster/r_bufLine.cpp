// Halos and highlights: the work mask, fading through it, and labels on
// faded boxes.
#include "raster/r_bufLine.h"

#include <algorithm>
#include <cmath>

#include "graphics/r_Font.h"
#include "graphics/r_view.h"
#include "platform/gdi/canvas.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/dib.h"
#include "raster/r_bitOps.h"

namespace korvane {

namespace {

inline uint8_t blMix(uint8_t c, uint8_t t, double u) {
  return uint8_t(std::clamp(int32_t(std::nearbyint(c + u * (double(t) - c))), 0, 255));
}

// The points' bounding box widened by w on every side.
TRect blBox(const std::vector<TPoint>& a, int32_t w) {
  TRect r{a[0].x, a[0].y, a[0].x, a[0].y};
  for (const TPoint& p : a) {
    r.left = std::min(r.left, p.x), r.top = std::min(r.top, p.y);
    r.right = std::max(r.right, p.x), r.bottom = std::max(r.bottom, p.y);
  }
  return TRect{r.left - w, r.top - w, r.right + w, r.bottom + w};
}

} // namespace

TbufLine::TbufLine() : mono(std::make_unique<Tbitmap>(1, 1, pf1bit)) {}
TbufLine::~TbufLine() = default;

void TbufLine::fadeRect(TdibSection& bm24, TRect box, TColorRef colour, int32_t opacity) {
  if (!bm24.ok() || bm24.bitCount() != 24) return;
  box.left = std::max(box.left, 0), box.top = std::max(box.top, 0);
  box.right = std::min(box.right, bm24.width() - 1);
  box.bottom = std::min(box.bottom, bm24.height() - 1);
  const double u = opacity / 100.0;
  const uint8_t b = uint8_t((colour >> 16) & 255), g = uint8_t((colour >> 8) & 255),
                r = uint8_t(colour & 255);
  for (int32_t y = box.top; y <= box.bottom; y++) {
    uint8_t* p = bm24.scanLine(y) + 3 * box.left;
    for (int32_t x = box.left; x <= box.right; x++, p += 3)
      p[0] = blMix(p[0], b, u), p[1] = blMix(p[1], g, u), p[2] = blMix(p[2], r, u);
  }
}

void TbufLine::fademask(TdibSection& bm24, const TdibSection& m, TRect box, TColorRef colour,
                        int32_t opacity) {
  if (!bm24.ok() || bm24.bitCount() != 24 || !m.ok() || m.bitCount() != 1) return;
  box.left = std::max(box.left, 0), box.top = std::max(box.top, 0);
  box.right = std::min({box.right, bm24.width() - 1, m.width() - 1});
  box.bottom = std::min({box.bottom, bm24.height() - 1, m.height() - 1});
  const double u = opacity / 100.0;
  const uint8_t b = uint8_t((colour >> 16) & 255), g = uint8_t((colour >> 8) & 255),
                r = uint8_t(colour & 255);
  for (int32_t y = box.top; y <= box.bottom; y++) {
    uint8_t* p = bm24.scanLine(y);
    for (int32_t x = box.left; x <= box.right; x++) {
      if (!TBitOps::getMono(m, x, y)) continue;
      uint8_t* q = p + 3 * x;
      q[0] = blMix(q[0], b, u), q[1] = blMix(q[1], g, u), q[2] = blMix(q[2], r, u);
    }
  }
}

void TbufLine::fademask(TdibSection& bm24, const TdibSection& m, TColorRef colour,
                        int32_t opacity) {
  fademask(bm24, m, TRect{0, 0, bm24.width() - 1, bm24.height() - 1}, colour, opacity);
}

Tbitmap& TbufLine::maskFor(const TdibSection& bm24) {
  if (mono->Width() != bm24.width() || mono->Dib().height() != bm24.height())
    mono = std::make_unique<Tbitmap>(std::max(bm24.width(), 1), std::max(bm24.height(), 1), pf1bit);
  mono->Dib().fill(0);
  Tcanvas& c = mono->Canvas();
  c.Pen.Color = clWhite;
  c.Pen.Style = psSolid;
  c.Brush.Color = clWhite;
  c.Brush.Style = bsSolid;
  return *mono;
}

void TbufLine::polyline(TdibSection& bm24, const std::vector<TPoint>& a, int32_t width,
                        TColorRef colour, int32_t opacity) {
  if (a.empty() || !bm24.ok()) return;
  Tbitmap& m = maskFor(bm24);
  m.Canvas().Pen.Width = std::max(width, 1);
  m.Canvas().Polyline(a.data(), int32_t(a.size()));
  fademask(bm24, m.Dib(), blBox(a, width / 2), colour, opacity);
}

void TbufLine::halo(TdibSection& bm24, int32_t x, int32_t y, int32_t width, int32_t innerwidth,
                    TColorRef colour, int32_t opacity) {
  if (!bm24.ok() || width <= 0) return;
  Tbitmap& m = maskFor(bm24);
  Tcanvas& c = m.Canvas();
  c.Pen.Style = psClear;
  c.Ellipse(x - width, y - width, x + width, y + width);
  if (innerwidth > 0) {
    c.Brush.Color = clBlack;
    c.Ellipse(x - innerwidth, y - innerwidth, x + innerwidth, y + innerwidth);
  }
  fademask(bm24, m.Dib(), TRect{x - width, y - width, x + width, y + width}, colour, opacity);
}

void TbufLine::halo(TdibSection& bm24, const std::vector<TPoint>& a, int32_t width,
                    int32_t innerwidth, TColorRef colour, int32_t opacity) {
  if (a.empty() || !bm24.ok()) return;
  Tbitmap& m = maskFor(bm24);
  Tcanvas& c = m.Canvas();
  c.Pen.Width = std::max(width, 1);
  c.Polyline(a.data(), int32_t(a.size()));
  if (innerwidth > 0) {
    c.Pen.Color = clBlack;
    c.Pen.Width = innerwidth;
    c.Polyline(a.data(), int32_t(a.size()));
  }
  fademask(bm24, m.Dib(), blBox(a, width / 2), colour, opacity);
}

void TbufLine::halo(TdibSection& bm24, const std::vector<TPoint>& a,
                    const std::vector<int32_t>& polys, int32_t width, int32_t innerwidth,
                    TColorRef colour, int32_t opacity, bool withFill) {
  if (a.empty() || !bm24.ok()) return;
  std::vector<int32_t> parts = polys;
  int64_t total = 0;
  for (int32_t n : parts) total += n < 0 ? int64_t(a.size()) + 1 : n;
  if (parts.size() < 2 || total > int64_t(a.size())) parts = {int32_t(a.size())};
  Tbitmap& m = maskFor(bm24);
  Tcanvas& c = m.Canvas();
  c.Pen.Width = std::max(width, 1);
  // Each part closed as a line, then the inside and the inner half cleared.
  size_t at = 0;
  for (int32_t n : parts) {
    std::vector<TPoint> ring(a.begin() + ptrdiff_t(at), a.begin() + ptrdiff_t(at + size_t(n)));
    if (!ring.empty()) ring.push_back(ring.front());
    if (ring.size() > 1) c.Polyline(ring.data(), int32_t(ring.size()));
    at += size_t(n);
  }
  c.Pen.Color = clBlack;
  c.Pen.Width = std::max(innerwidth, 1);
  c.Pen.Style = innerwidth > 0 ? psSolid : psClear;
  c.Brush.Color = clBlack;
  at = 0;
  for (int32_t n : parts) {
    if (n > 2) c.Polygon(a.data() + at, n);
    at += size_t(n);
  }
  if (withFill) {
    c.Pen.Style = psClear;
    c.Brush.Color = clWhite;
    c.Brush.Style = bsDiagCross;
    at = 0;
    for (int32_t n : parts) {
      if (n > 2) c.Polygon(a.data() + at, n);
      at += size_t(n);
    }
  }
  fademask(bm24, m.Dib(), blBox(a, width / 2), colour, opacity);
}

TRect TbufLine::textBox(int32_t xi, int32_t yi, int32_t cx, int32_t cy) const {
  const int32_t h = int32_t(std::nearbyint(cy * 1.2));
  const int32_t w = cx + int32_t(std::nearbyint(cy * 0.4));
  int32_t dx = 0, dy = 0;
  if (hjustify == 2)
    dx = -w;
  else if (hjustify == 6)
    dx = -(w / 2);
  if (vjustify == 6)
    dy = -(h / 2);
  else if (vjustify == 8 || vjustify == 24)
    dy = -h;
  return TRect{xi + dx, yi + dy, xi + dx + w, yi + dy + h};
}

TRect TbufLine::textout(Tbitmap& bm, int32_t xi, int32_t yi, const std::string& s, TColorRef colour,
                        int32_t opacity) {
  Tcanvas& c = bm.Canvas();
  const TSize ext = c.TextExtent(s);
  if (ext.cx <= 0 || ext.cy <= 0) return TRect{};
  const TRect box = textBox(xi, yi, ext.cx, ext.cy);
  fadeRect(bm.Dib(), box, colour, opacity);
  const TbrushStyle old = c.Brush.Style;
  c.Brush.Style = bsClear;
  const int32_t cx = (box.left + box.right) / 2, cy = (box.top + box.bottom) / 2;
  if (TfontMan* fm = fontman.get()) {
    // Centred on the box's centre: capitals centred on cy; the canvas's
    // alignment is put back afterwards.
    const uint32_t kept = fm->align(c, 6);
    fm->VCentredText(c, cx, cy, s);
    if (Tdc* dc = c.Handle()) dc->SetTextAlign(kept);
  } else {
    c.TextOut(cx - ext.cx / 2, cy - ext.cy / 2, s); // no font services: the text's own box
  }
  c.Brush.Style = old;
  return box;
}

void TbufLine::highlightObject(Tview& view, const TpolyXyValues& xy, int32_t obType, int32_t width,
                               int32_t innerwidth, TColorRef colour, int32_t opacity,
                               bool withFill) {
  if (!view.bm()) return;
  Tpoints pts;
  TiList counts;
  const TpolyXyValues& parts = xy;
  if (obType == 1 || obType == 20) {
    int32_t px, py;
    if (parts.empty() || parts[0].empty()) return;
    view.screenXY(parts[0][0].x, parts[0][0].y, px, py);
    halo(view.bm()->Dib(), px, py, width, innerwidth, colour, opacity);
    return;
  }
  if (!view.screenXY(parts, pts, counts)) return;
  if (obType == 2)
    halo(view.bm()->Dib(), pts, width, innerwidth, colour, opacity);
  else if (obType == 6)
    halo(view.bm()->Dib(), pts, counts, width, innerwidth, colour, opacity, withFill);
}

void TbufLine::highlightObjects(Tview& view, const std::vector<TpolyXyValues>& xy,
                                const std::vector<int32_t>& obType, int32_t width,
                                int32_t innerwidth, TColorRef colour, int32_t opacity) {
  if (!view.bm()) return;
  TdibSection& bm24 = view.bm()->Dib();
  Tbitmap& m = maskFor(bm24);
  Tcanvas& c = m.Canvas();
  const size_t n = std::min(xy.size(), obType.size());
  std::vector<Tpoints> screen(n);
  std::vector<TiList> counts(n);
  std::vector<bool> ok(n, false);
  for (size_t i = 0; i < n; i++) {
    const TpolyXyValues& parts = xy[i];
    if (obType[i] == 1 || obType[i] == 20) {
      if (parts.empty() || parts[0].empty()) continue;
      TPoint p;
      view.screenXY(parts[0][0].x, parts[0][0].y, p.x, p.y);
      screen[i] = {p};
      ok[i] = true;
    } else {
      ok[i] = view.screenXY(parts, screen[i], counts[i]);
    }
  }
  auto lines = [&](size_t i) {
    size_t at = 0;
    for (int32_t k : counts[i]) {
      if (k > 1 && at + size_t(k) <= screen[i].size()) c.Polyline(screen[i].data() + at, k);
      at += size_t(k);
    }
  };
  c.Pen.Width = std::max(width, 1);
  for (size_t i = 0; i < n; i++) {
    if (obType[i] <= 0 || !ok[i]) continue;
    if (obType[i] == 1 || obType[i] == 20) {
      const TPoint p = screen[i][0];
      c.Pen.Style = psClear;
      c.Ellipse(p.x - width, p.y - width, p.x + width, p.y + width);
      c.Pen.Style = psSolid;
    } else {
      lines(i);
    }
  }
  c.Pen.Color = clBlack;
  c.Pen.Width = std::max(innerwidth, 1);
  c.Brush.Color = clBlack;
  for (size_t i = 0; i < n; i++) {
    if (obType[i] <= 0 || !ok[i]) continue;
    if (obType[i] == 1) {
      const TPoint p = screen[i][0];
      c.Pen.Style = psClear;
      if (innerwidth > 0)
        c.Ellipse(p.x - innerwidth, p.y - innerwidth, p.x + innerwidth, p.y + innerwidth);
      c.Pen.Style = psSolid;
    } else if (obType[i] == 2) {
      if (innerwidth > 0) lines(i);
    } else if (obType[i] == 6) {
      size_t at = 0;
      for (int32_t k : counts[i]) {
        if (k > 2 && at + size_t(k) <= screen[i].size()) c.Polygon(screen[i].data() + at, k);
        at += size_t(k);
      }
    }
  }
  fademask(bm24, m.Dib(), colour, opacity);
}

} // namespace korvane
