// Tints, textures and masked drawing: Tint (rectangle, sized masked, boxed
// masked), Texture (bitmap and canvas), MaskDraw, ColourMaskDraw,
// WhiteMaskDraw, MonoAsColour, ColourToMono, MaskToRgn.
#include "graphics/r_blendTint.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "graphics/r_blend.h"
#include "graphics/r_blendOps.h"
#include "platform/gdi/canvas.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/dib.h"
#include "platform/gdi/region.h"

namespace korvane {

namespace {

constexpr uint32_t kBlendTintMaskSourceWhite = 0xAACC0020; // white: source; black: target kept
constexpr uint32_t kBlendTintMaskSourceBlack = 0xCCAA0029; // white: target kept; black: source
constexpr uint32_t kMaskBrushBlack = 0xF0AA0029;           // white: target kept; black: brush
constexpr uint32_t kMaskBrushAndSource = 0xC0AA0029; // white: target kept; black: brush AND source

bool grow24(TdibSection& bm, int32_t w, int32_t h) {
  if (bm.ok() && bm.bitCount() == 24 && bm.width() >= w && bm.height() >= h) return true;
  return bm.create(std::max(w, bm.ok() ? bm.width() : 0), std::max(h, bm.ok() ? bm.height() : 0),
                   24);
}

// temp's (0, 0, w, h): the colour when percent is 100, else a copy of the
// canvas area at (left, top) tinted at percent.
bool tintedTemp(Tblend& b, Tdc* cdc, int32_t left, int32_t top, int32_t w, int32_t h,
                int32_t colour, int32_t percent, const TdibSection* customBM) {
  TdibSection& temp = *b.work24;
  if (!grow24(temp, w, h)) return false;
  Tdc t(&temp);
  if (percent == 100 && !customBM) {
    Tbrush br;
    br.colour = TColorRef(colour);
    t.FillRect(TRect{0, 0, w, h}, &br);
    return true;
  }
  t.BitBlt(0, 0, w, h, cdc, left, top, SRCCOPY);
  Tcanvas cv(&temp);
  Tint(b, cv, TRect{0, 0, w, h}, colour, percent, customBM);
  return true;
}

} // namespace

void Tint(Tblend& b, Tcanvas& canvas, TRect box, int32_t colour, int32_t percent,
          const TdibSection* customBM) {
  if (box.right < box.left) std::swap(box.left, box.right);
  if (box.bottom < box.top) std::swap(box.top, box.bottom);
  const int32_t w = box.width(), h = box.height();
  Tdc* dc = canvas.Handle();
  if (w < 1 || h < 1 || !dc) return;
  if (colour < 0) {
    const int32_t p = std::min(percent, 100);
    for (int32_t y = box.top; y < box.bottom; ++y)
      for (int32_t x = box.left; x < box.right; ++x) {
        const TColorRef c = dc->GetPixel(x, y);
        if (c == CLR_INVALID) continue;
        int32_t g = (int32_t(c & 0xFF) + int32_t((c >> 8) & 0xFF) + int32_t((c >> 16) & 0xFF)) / 3;
        if (g < 255) g += int32_t(std::nearbyint((255 - g) * p / 100.0));
        dc->SetPixel(x, y, RGB(g, g, g));
      }
    return;
  }
  if (customBM && customBM->ok()) {
    Tdc src(const_cast<TdibSection*>(customBM));
    PercentBlend(b, dc, box.left, box.top, w, h, &src, 0, 0, w, h, percent);
    return;
  }
  b.work->fill(TColorRef(colour));
  Tdc tiny(b.work.get());
  PercentBlend(b, dc, box.left, box.top, w, h, &tiny, 0, 0, b.work->width(), b.work->height(),
               percent);
}

void Tint(Tblend& b, Tcanvas& canvas, int32_t width, int32_t height, int32_t colour,
          int32_t percent, const TdibSection& mask, bool invertmask) {
  Tdc* dc = canvas.Handle();
  if (!dc || width < 1 || height < 1) return;
  if (!tintedTemp(b, dc, 0, 0, width, height, colour, std::min(percent, 100), nullptr)) return;
  Tdc t(b.work24.get());
  dc->MaskBlt(0, 0, width, height, &t, 0, 0, &mask, 0, 0,
              invertmask ? kBlendTintMaskSourceBlack : kBlendTintMaskSourceWhite);
}

void Tint(Tblend& b, Tcanvas& canvas, const TRect& box, int32_t colour, int32_t percent,
          const TdibSection* mask, bool invertmask, const TRect* maskBox,
          const TdibSection* customBM) {
  if (!mask) {
    Tint(b, canvas, box, colour, percent, customBM);
    return;
  }
  const int32_t mx = maskBox ? maskBox->left : box.left, my = maskBox ? maskBox->top : box.top;
  const int32_t w = box.width(), h = box.height();
  Tdc* dc = canvas.Handle();
  if (w < 1 || h < 1 || !dc) return;
  if (!tintedTemp(b, dc, box.left, box.top, w, h, colour, percent, customBM)) return;
  Tdc t(b.work24.get());
  MaskBlt(b, dc, box.left, box.top, w, h, &t, 0, 0, mask, mx, my,
          invertmask ? kBlendTintMaskSourceWhite : kBlendTintMaskSourceBlack);
}

void Tint(Tblend& b, Tcanvas& canvas, const TRect& box, const Tpoints& a, const TiList& polys,
          int32_t colour, int32_t percent) {
  Tint(b, canvas, box, a, polys, colour, colour, 0, false, percent);
}

void Tint(Tblend& b, Tcanvas& canvas, const TRect& box, const Tpoints& a, const TiList& polys,
          int32_t colour, int32_t edgecolour, int32_t edgewidth, bool graded, int32_t percent) {
  if (a.size() < 4 || polys.empty() || !canvas.Handle()) return;
  int64_t n = 0;
  for (int32_t c : polys) n += std::max(c, 0);
  n = std::min<int64_t>(n, int64_t(a.size()));
  TRect t{a[0].x, a[0].y, a[0].x, a[0].y};
  for (int64_t i = 0; i < n; ++i) {
    t.left = std::min(t.left, a[size_t(i)].x), t.right = std::max(t.right, a[size_t(i)].x);
    t.top = std::min(t.top, a[size_t(i)].y), t.bottom = std::max(t.bottom, a[size_t(i)].y);
  }
  t = TRect{std::max(t.left, box.left), std::max(t.top, box.top), std::min(t.right, box.right),
            std::min(t.bottom, box.bottom)};
  if (t.isEmpty() || box.right < 1 || box.bottom < 1) return;
  // The polygon mask in canvas coordinates: black inside.
  TdibSection& mask = *b.mask1;
  if (!mask.create(box.right, box.bottom, 1)) return;
  mask.fill(clWhite);
  {
    Tdc md(&mask);
    Tpen pen;
    pen.style = PS_NULL;
    md.SelectPen(pen);
    Tbrush br;
    br.colour = clBlack;
    md.SelectBrush(br);
    md.PolyPolygon(a.data(), polys.data(), int32_t(polys.size()));
  }
  const int32_t half = edgewidth / 2;
  if (colour == edgecolour || half < 1) {
    Tint(b, canvas, t, colour, percent, &mask, false);
    return;
  }
  TdibSection polybm(t.width(), t.height(), 24);
  if (!polybm.ok()) return;
  polybm.fill(TColorRef(colour));
  {
    Tdc pd(&polybm);
    pd.SetGraphicsMode(GM_ADVANCED);
    pd.SetWorldTransform(TxForm{1, 0, 0, 1, float(-t.left), float(-t.top)});
    std::vector<uint32_t> counts(polys.begin(), polys.end());
    auto stroke = [&](int32_t c, int32_t width) {
      Tpen pen;
      pen.style = PS_SOLID | PS_GEOMETRIC;
      pen.width = width;
      pen.colour = TColorRef(c);
      pd.SelectPen(pen);
      if (polys.size() < 2)
        pd.Polyline(a.data(), int32_t(a.size()));
      else
        pd.PolyPolyline(a.data(), counts.data(), int32_t(counts.size()));
    };
    auto fade = [](int32_t from, int32_t to, double pc) {
      auto ch = [&](int s) {
        const int32_t x = (from >> s) & 0xFF, y = (to >> s) & 0xFF;
        return std::clamp(int32_t(std::nearbyint(x + (y - x) * pc / 100)), 0, 255) << s;
      };
      return ch(0) | ch(8) | ch(16);
    };
    if (!graded)
      stroke(edgecolour, 2 * half);
    else
      for (int32_t k = half; k >= 1; --k)
        stroke(fade(edgecolour, colour, double(k - 1) / half * 100), 2 * k);
  }
  Tint(b, canvas, t, colour, percent == 100 ? 101 : percent, &mask, false, nullptr, &polybm);
}

namespace {

// temp: exactly w x h, a copy of the canvas area; mask1: exactly w x h, white,
// the polygon black. False when the bitmaps cannot be had.
bool polygonCopyAndMask(Tblend& b, Tdc* dc, int32_t w, int32_t h, const Tpoints& a,
                        const TiList& polys) {
  if (!dc || w < 1 || h < 1 || a.empty()) return false;
  if (!b.work24->create(w, h, 24) || !b.mask1->create(w, h, 1)) return false;
  Tdc t(b.work24.get());
  t.BitBlt(0, 0, w, h, dc, 0, 0, SRCCOPY);
  b.mask1->fill(clWhite);
  Tdc md(b.mask1.get());
  Tpen pen;
  pen.style = PS_NULL;
  md.SelectPen(pen);
  Tbrush br;
  br.colour = clBlack;
  md.SelectBrush(br);
  if (polys.size() < 2)
    md.Polygon(a.data(), int32_t(a.size()));
  else
    md.PolyPolygon(a.data(), polys.data(), int32_t(polys.size()));
  return true;
}

} // namespace

void FeatherEdge(Tblend& b, Tcanvas& canvas, int32_t width, int32_t height, const Tpoints& a,
                 const TiList& polys, int32_t colour, int32_t bandwidth, int32_t percent,
                 int32_t steps) {
  Tdc* dc = canvas.Handle();
  if (steps <= 0) steps = 1;
  if (!polygonCopyAndMask(b, dc, width, height, a, polys)) return;
  const TiList parts = polys.empty() ? TiList{int32_t(a.size())} : polys;
  std::vector<uint32_t> counts(parts.begin(), parts.end());
  Tdc t(b.work24.get());
  for (int32_t j = 0; j < steps; ++j) {
    Tpen pen;
    pen.style = PS_SOLID | PS_GEOMETRIC;
    pen.width = int32_t(std::nearbyint(2.0 * bandwidth * (steps - j) / steps));
    pen.colour = TColorRef(colour);
    t.SelectPen(pen);
    t.PolyPolyline(a.data(), counts.data(), int32_t(counts.size()));
    const double keep =
        steps == 1 ? 100 - percent : std::nearbyint((100.0 - percent) * (j + 1) / steps);
    PercentBlend(b, &t, 0, 0, width, height, dc, 0, 0, width, height, keep);
  }
  dc->MaskBlt(0, 0, width, height, &t, 0, 0, b.mask1.get(), 0, 0, kBlendTintMaskSourceBlack);
}

void MaskPolygon(Tblend& b, Tcanvas& canvas, int32_t width, int32_t height, const Tpoints& a,
                 const TiList& polys, int32_t percent,
                 const std::function<void(Tcanvas&)>& onWantDraw) {
  Tdc* dc = canvas.Handle();
  if (!polygonCopyAndMask(b, dc, width, height, a, polys)) return;
  Tcanvas cv(b.work24.get());
  if (onWantDraw) onWantDraw(cv);
  Tdc t(b.work24.get());
  PercentBlend(b, &t, 0, 0, width, height, dc, 0, 0, width, height, 100 - percent);
  dc->MaskBlt(0, 0, width, height, &t, 0, 0, b.mask1.get(), 0, 0, kBlendTintMaskSourceBlack);
}

void Texture(TdibSection& target24, const TdibSection& graybm, int32_t colour, int32_t opacity,
             int32_t x, int32_t y, int32_t width, int32_t height) {
  if (target24.bitCount() != 24 || (graybm.bitCount() != 8 && graybm.bitCount() != 24)) return;
  const int32_t c[3] = {(colour >> 16) & 0xFF, (colour >> 8) & 0xFF, colour & 0xFF}; // b, g, r
  const int32_t rows = std::min(height, graybm.height()), cols = std::min(width, graybm.width());
  for (int32_t row = 0; row < rows; ++row) {
    const int32_t ty = y + row;
    if (ty < 0 || ty >= target24.height()) continue;
    const uint8_t* g = graybm.scanLine(row);
    uint8_t* t = target24.scanLine(ty);
    for (int32_t col = 0; col < cols; ++col) {
      const int32_t tx = x + col;
      if (tx < 0 || tx >= target24.width()) continue;
      const int32_t v = graybm.bitCount() == 8 ? g[col] : g[col * 3];
      if (v == 0) continue;
      uint8_t* p = t + size_t(tx) * 3;
      for (int i = 0; i < 3; ++i) {
        const double nv = p[i] + double((c[i] - p[i]) * v) / 256 * opacity / 100;
        p[i] = uint8_t(std::clamp(int32_t(std::nearbyint(nv)), 0, 255));
      }
    }
  }
}

void Texture(Tblend& b, Tcanvas& target, const TdibSection& graybm, int32_t colour, int32_t opacity,
             int32_t x, int32_t y, int32_t width, int32_t height) {
  Tdc* dc = target.Handle();
  if (!dc || width < 1 || height < 1 || !grow24(*b.work24, width, height)) return;
  Tdc t(b.work24.get());
  t.BitBlt(0, 0, width, height, dc, x, y, SRCCOPY);
  Texture(*b.work24, graybm, colour, opacity, 0, 0, width, height);
  dc->BitBlt(x, y, width, height, &t, 0, 0, SRCCOPY);
}

bool MaskDraw(Tblend&, Tcanvas& canvas, const TRect& box, Tbitmap& bm, const TdibSection& mask) {
  Tdc* dc = canvas.Handle();
  return dc && dc->MaskBlt(box.left, box.top, box.width(), box.height(), bm.Canvas().Handle(), 0, 0,
                           &mask, 0, 0, kBlendTintMaskSourceBlack);
}

bool ColourMaskDraw(Tblend& b, Tcanvas& canvas, const TRect& box, Tbitmap& bm, int32_t colour) {
  ColourToMono(bm.Dib(), *b.mask1, colour);
  return MaskDraw(b, canvas, box, bm, *b.mask1);
}

void WhiteMaskDraw(Tblend& b, Tcanvas& canvas, const TRect& box, Tbitmap& bm, bool asMerge) {
  Tdc* dc = canvas.Handle();
  if (!dc) return;
  ColourToMono(bm.Dib(), *b.mask1, 0xFFFFFF);
  canvas.applyBrush();
  dc->MaskBlt(box.left, box.top, box.width(), box.height(), bm.Canvas().Handle(), 0, 0,
              b.mask1.get(), 0, 0, asMerge ? kMaskBrushAndSource : kBlendTintMaskSourceBlack);
}

bool WhiteMaskDraw(Tblend& b, Tcanvas& canvas, const TRect& box, Tbitmap& bm) {
  return ColourMaskDraw(b, canvas, box, bm, 0xFFFFFF);
}

void MonoAsColour(Tcanvas& canvas, const TRect& box, int32_t colour, const TdibSection& mono) {
  Tdc* dc = canvas.Handle();
  if (!dc) return;
  Tbrush br;
  br.colour = TColorRef(colour);
  const Tbrush old = dc->SelectBrush(br);
  dc->MaskBlt(box.left, box.top, box.width(), box.height(), dc, box.left, box.top, &mono, box.left,
              box.top, kMaskBrushBlack);
  dc->SelectBrush(old);
}

void ColourToMono(const TdibSection& colourBm, TdibSection& monoBm, int32_t colour) {
  if (!monoBm.create(colourBm.width(), colourBm.height(), 1)) return;
  monoBm.fill(clBlack);
  const TColorRef want = TColorRef(colour) & 0xFFFFFF;
  for (int32_t y = 0; y < colourBm.height(); ++y)
    for (int32_t x = 0; x < colourBm.width(); ++x)
      if ((colourBm.pixel(x, y) & 0xFFFFFF) == want) monoBm.setPixel(x, y, clWhite);
}

std::unique_ptr<Trgn> MaskToRgn(const TdibSection& mono, bool overlapping) {
  if (!mono.ok() || mono.bitCount() != 1) return nullptr;
  std::unique_ptr<Trgn> out;
  std::vector<TRect> rects;
  const int32_t w = mono.width();
  for (int32_t y = 0; y < mono.height(); ++y) {
    const uint8_t* row = mono.scanLine(y);
    int32_t start = -1;
    for (int32_t x = 0; x <= w; ++x) {
      const bool white = x < w && (row[x >> 3] & (0x80 >> (x & 7)));
      if (white && start < 0) start = x;
      if (!white && start >= 0) {
        rects.push_back(overlapping ? TRect{start, y, x + 1, y + 2} : TRect{start, y, x, y + 1});
        start = -1;
      }
    }
  }
  if (rects.empty()) return nullptr;
  out = std::make_unique<Trgn>();
  for (const TRect& r : rects) out->combine(*out, Trgn(r), RGN_OR);
  return out;
}

} // namespace korvane
