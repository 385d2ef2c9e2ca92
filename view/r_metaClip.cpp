// TmetaClip: the mask bitmap, the hatch and the boundary band.
#include "view/r_metaClip.h"

#include <cmath>
#include <vector>

#include "drawing/r_Data.h"
#include "foundation/r_os_canvas.h"
#include "graphics/r_view.h"
#include "platform/gdi/canvas.h"
#include "raster/r_bitOps.h"

namespace korvane {

void installMetaClip() {
  newMetaClip = [] { return std::unique_ptr<TmetaClipBase>(new TmetaClip()); };
}

TmetaClip::TmetaClip() : bo(std::make_unique<TBitOps>()) {}

TmetaClip::~TmetaClip() {
  clear();
}

void TmetaClip::clear() {
  fbm.reset();
  TmetaClipBase::clear();
}

Tbitmap* TmetaClip::getBm() const {
  return fbm && savedCount > 0 ? fbm.get() : nullptr;
}

void TmetaClip::setClip(Tview* view, TgobArray* g) {
  if (!g || !view) {
    fview = view;
    if (!g) return;
    TmetaClipBase::setClip(view, g);
    return;
  }
  if (fbm && g->count() == savedCount && view->centrex == savedX && view->centrey == savedY &&
      view->mp() == savedMp) {
    fview = view;
    return;
  }
  fview = view;
  wid = std::max(view->width(), 1);
  hei = std::max(view->height(), 1);
  if (!fbm) fbm = std::make_unique<Tbitmap>(wid, hei, pf1bit);
  if (fbm->Width() != wid || fbm->Height() != hei) fbm->SetSize(wid, hei);
  Tcanvas& c = fbm->Canvas();
  c.Brush.Style = bsSolid;
  c.Brush.Color = clBlack;
  c.FillRect(TRect{0, 0, wid, hei});
  c.Brush.Color = clWhite;
  c.Pen.Style = psClear;
  savedCount = g->count();
  savedX = view->centrex;
  savedY = view->centrey;
  savedMp = view->mp();
  Tpoints pts;
  TiList counts;
  collectOutline(*g, [&](Tgob& ob) {
    pts.clear();
    counts.clear();
    if (view->screenXY(ob.xy, pts, counts)) osCanvas().polygon(c, pts, counts);
  });
  c.Pen.Style = psSolid;
}

void TmetaClip::Draw(Tbitmap& bm) {
  if (!showclip || !fbm || bm.PixelFormat() != pf24bit) return;
  bo->doFillMask(bm.Dib(), fbm->Dib(), nullptr, 0, intensity, 11, nullptr);
}

int32_t TmetaClip::pixels(const Tview& view, double width) const {
  double px = 0;
  if (asMetres)
    px = view.mp() > 0 ? width / view.mp() : 0;
  else
    px = view.ppmm() * width;
  int32_t n = int32_t(std::lround(px));
  if (n == 0 && width > 0) n = 1;
  return n;
}

void TmetaClip::DrawBoundary(Tview& view) {
  if (!fclipG || fg->count() == 0 || !showBoundary || bandMM <= 0) return;
  Tbitmap* target = view.bm();
  if (!target || target->PixelFormat() != pf24bit || !fbm) return;
  const int32_t w = pixels(view, bandMM);
  const int32_t W = target->Width(), H = target->Height();

  // The screen outlines of every part of every polygon.
  std::vector<Tpoints> outlines;
  for (int32_t i = 0; i < fg->count(); i++) {
    Tgob* ob = fg->getItem(i);
    if (!ob) continue;
    for (const Txyvalues& part : ob->xy) {
      Tpoints pts;
      if (view.screenXY(part, pts)) outlines.push_back(std::move(pts));
    }
  }

  // Grey levels in a work bitmap (read from its first channel): outlines
  // drawn from the widest pen to the narrowest, each brighter, so the level
  // is highest on the outline and falls off across the band.
  Tbitmap grey(W, H, pf24bit);
  Tcanvas& gc = grey.Canvas();
  gc.Brush.Color = clBlack;
  gc.FillRect(TRect{0, 0, W, H});
  for (int32_t k = w; k >= 1; k--) {
    const double f = 1.0 - double(k) / double(w + 1);
    const auto level = uint8_t(std::lround(f * f * 255));
    gc.Pen.Style = psSolid;
    gc.Pen.Color = TColor(RGB(level, level, level));
    gc.Pen.Width = 2 * k;
    for (const Tpoints& p : outlines) gc.Polyline(p.data(), int32_t(p.size()));
  }

  const uint8_t br = uint8_t(bandColour & 0xFF), bg = uint8_t((bandColour >> 8) & 0xFF),
                bb = uint8_t((bandColour >> 16) & 0xFF);
  TdibSection& dst = target->Dib();
  TdibSection& mono = fbm->Dib();
  const int32_t mh = std::min(H, mono.height()), mw = std::min(W, mono.width());
  for (int32_t y = 0; y < mh; y++) {
    const uint8_t* grow = grey.ScanLine(y);
    const uint8_t* mrow = mono.scanLine(y);
    for (int32_t x = 0; x < mw; x++) {
      const bool inside = (mrow[x >> 3] >> (7 - (x & 7))) & 1;
      const uint8_t L = grow[3 * x];
      if (!inside || L == 0) continue;
      bo->fadePixel(dst, x, y, br, bg, bb, double(bandPercent) * L / 255.0);
    }
  }

  if (boundaryMM > 0) {
    Tcanvas& c = target->Canvas();
    c.Pen.Style = psSolid;
    c.Pen.Color = TColor(boundaryColour);
    c.Pen.Width = pixels(view, boundaryMM);
    for (const Tpoints& p : outlines) c.Polyline(p.data(), int32_t(p.size()));
  }
}

} // namespace korvane
