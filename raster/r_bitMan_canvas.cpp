// The raster manager's drawing onto a view's canvas: RenderBitmap onto the
// canvas (by uid, by object, through a display link), DrawCalibrated onto
// the canvas, and refresh, with its grey, mask, white-transparent and merged
// forms.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "graphics/r_view.h"
#include "platform/gdi/canvas.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/dib.h"
#include "raster/r_bitMan.h"
#include "raster/r_tile.h"

namespace korvane {

namespace {

// The bitmap selected into the view's canvas when it can take pictures.
TdibSection* canvasTarget(const Tview& view) {
  Tdc* dc = view.canvas ? view.canvas->Handle() : nullptr;
  TdibSection* d = dc ? dc->bitmap() : nullptr;
  return d && d->ok() && (d->bitCount() == 24 || d->bitCount() == 32) ? d : nullptr;
}

bool canvasGrow(std::unique_ptr<TdibSection>& b, int32_t w, int32_t h, int32_t bits) {
  if (!b) b = std::make_unique<TdibSection>();
  if (b->ok() && b->bitCount() == bits && b->width() >= w && b->height() >= h) return true;
  return b->create(std::max(w, b->ok() ? b->width() : 0), std::max(h, b->ok() ? b->height() : 0),
                   bits);
}

bool maskBit(const TdibSection* m, int32_t x, int32_t y) {
  if (!m || !m->ok() || m->bitCount() != 1 || x >= m->width() || y >= m->height()) return false;
  return (m->scanLine(y)[x >> 3] >> (7 - (x & 7))) & 1;
}

} // namespace

// The render and cover bitmaps take the canvas's size, white and undrawn;
// draw renders into them at the view's own pixel positions; refresh then
// puts the drawn pixels of the view's box on the canvas.
bool TbitMan::canvasRender(Tview& view, const std::function<bool(TdibSection&)>& draw) {
  setproc("RenderBitmap");
  ProcGuard g(*this);
  TdibSection* dst = canvasTarget(view);
  if (!dst) {
    seterr("the view has no canvas with a 24- or 32-bit bitmap");
    return g.fail();
  }
  const int32_t w = dst->width(), h = dst->height();
  if (!canvasGrow(bm, w, h, 24) || !canvasGrow(coverBm, w, h, 8)) {
    seterr("cannot make the render bitmap");
    return g.fail();
  }
  // Drawing uses the view's own pixel positions, so any bitmap at least the
  // canvas's size serves.
  bm->fill(0xFFFFFF);
  std::memset(coverBm->bits(), 0, size_t(coverBm->rowBytes()) * size_t(coverBm->height()));
  fcover = coverBm.get();
  const bool ok = draw(*bm);
  fcover = nullptr;
  if (ok) {
    const TRect r{std::max(0, view.box.left), std::max(0, view.box.top),
                  std::min(w, view.box.right), std::min(h, view.box.bottom)};
    viewBox = r;
    refresh(view, r, *bm, coverBm.get());
  }
  return g.result(ok);
}

bool TbitMan::RenderBitmap(Tview& view, uint32_t uid) {
  Ttile* t = find(uid);
  return t && RenderBitmap(view, *t, true);
}

bool TbitMan::RenderBitmap(Tview& view, Ttile& tile, bool calibrated) {
  return canvasRender(view,
                      [&](TdibSection& b) { return RenderBitmap(b, view, tile, calibrated); });
}

bool TbitMan::RenderBitmap(Tview& view, Ttile& tile, TLLlink& link) {
  return canvasRender(view, [&](TdibSection& b) { return RenderBitmap(b, view, tile, link); });
}

void TbitMan::refresh(Tview& view) {
  if (bm && bm->ok()) refresh(view, viewBox, *bm, coverBm.get());
}

bool TbitMan::DrawCalibrated(Tview& view, const TdibSection& b, double x1, double y1, double mp,
                             int32_t percent) {
  TdibSection* dst = canvasTarget(view);
  if (!dst) return false;
  if (dst->bitCount() == 24) return DrawCalibrated(*dst, view, b, x1, y1, mp, percent);
  // A 32-bit canvas is drawn through a 24-bit copy; its fourth bytes stay.
  TdibSection copy;
  if (!copy.create(dst->width(), dst->height(), 24)) return false;
  for (int32_t y = 0; y < dst->height(); y++)
    for (int32_t x = 0; x < dst->width(); x++)
      std::memcpy(copy.scanLine(y) + 3 * x, dst->scanLine(y) + 4 * x, 3);
  if (!DrawCalibrated(copy, view, b, x1, y1, mp, percent)) return false;
  for (int32_t y = 0; y < dst->height(); y++)
    for (int32_t x = 0; x < dst->width(); x++)
      std::memcpy(dst->scanLine(y) + 4 * x, copy.scanLine(y) + 3 * x, 3);
  return true;
}

void TbitMan::refresh(Tview& view, const TRect& r, TdibSection& b, const TdibSection* cover) {
  TdibSection* dst = canvasTarget(view);
  if (!dst || !b.ok() || b.bitCount() != 24) return;
  const TRect box{std::max({0, r.left}), std::max({0, r.top}),
                  std::min({r.right, dst->width(), b.width()}),
                  std::min({r.bottom, dst->height(), b.height()})};
  if (box.right <= box.left || box.bottom <= box.top) return;
  if (grayscale) {
    // Only the box is greyed: the rest of b may hold anything.
    TdibSection part;
    if (part.create(box.right - box.left, box.bottom - box.top, 24)) {
      for (int32_t y = 0; y < part.height(); y++)
        std::memcpy(part.scanLine(y), b.scanLine(box.top + y) + 3 * box.left,
                    size_t(part.width()) * 3);
      MakeGray(part, part.width(), part.height());
      for (int32_t y = 0; y < part.height(); y++)
        std::memcpy(b.scanLine(box.top + y) + 3 * box.left, part.scanLine(y),
                    size_t(part.width()) * 3);
    }
  }
  const bool masked = !maskformat.empty() || percentInMask < 100;
  const TdibSection* mask = nullptr;
  if (masked && (maskformat == "vector" || maskformat == "colour")) {
    if (!maskBM) maskBM = std::make_unique<TdibSection>();
    if (!maskBM->create(dst->width(), dst->height(), 1)) return;
    maskBM->palette() = {0x000000, 0xFFFFFF};
    if (maskformat == "colour") {
      makemask(*maskBM, b, maskcolour);
    } else {
      maskPt.clear();
      maskPolys.clear();
      if (!xy.empty() && view.screenXY(xy, maskPt, maskPolys) && !maskPolys.empty()) {
        Tdc dc(maskBM.get());
        dc.SelectPen(Tpen{PS_NULL, 0, clBlack, {}});
        Tbrush white;
        white.colour = clWhite;
        dc.SelectBrush(white);
        dc.PolyPolygon(maskPt.data(), maskPolys.data(), int32_t(maskPolys.size()));
      }
    }
    mask = maskBM.get();
  } else if (masked && maskformat == "bitmap") {
    mask = maskBM.get();
  }
  const bool twoBlends = mask != nullptr || (masked && maskformat == "bitmap");
  uint32_t brush = 0xFFFFFF;
  if (view.canvas && uint32_t(view.canvas->Brush.Color) <= 0xFFFFFF)
    brush = uint32_t(view.canvas->Brush.Color);
  const uint8_t brushBgr[3] = {GetBValue(brush), GetGValue(brush), GetRValue(brush)};
  const int32_t bpp = dst->bitCount() / 8;
  for (int32_t y = box.top; y < box.bottom; y++) {
    const uint8_t* s = b.scanLine(y);
    const uint8_t* c = cover ? cover->scanLine(y) : nullptr;
    uint8_t* d = dst->scanLine(y);
    for (int32_t x = box.left; x < box.right; x++) {
      if (c && c[x] == 0) continue;
      const uint8_t* sp = s + 3 * x;
      uint8_t* dp = d + bpp * x;
      int32_t percent = 100;
      if (masked) {
        percent = twoBlends ? (maskBit(mask, x, y) ? percentInMask : percentOutMask)
                            : (percentInMask > 99 ? 100 : percentInMask);
      } else if (whiteIsTransparent) {
        if (sp[0] == 255 && sp[1] == 255 && sp[2] == 255) continue;
        if (TransparentMerge) {
          for (int k = 0; k < 3; k++) dp[k] = uint8_t(sp[k] & brushBgr[k]);
          continue;
        }
      }
      percent = std::clamp(percent, 0, 100);
      if (percent >= 100) {
        std::memcpy(dp, sp, 3);
      } else if (percent > 0) {
        for (int k = 0; k < 3; k++)
          dp[k] = uint8_t(std::nearbyint(dp[k] + percent / 100.0 * (sp[k] - dp[k])));
      }
    }
  }
}

} // namespace korvane
