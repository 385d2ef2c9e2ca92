// The raster manager's drawing into views: RenderBitmap (by uid, by object,
// through a display link), DrawCalibrated, MakeGray and MakeTint.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "coords/r_LL.h"
#include "foundation/r_base.h"
#include "foundation/r_progress.h"
#include "graphics/r_view.h"
#include "platform/gdi/dib.h"
#include "raster/r_bitMan.h"
#include "raster/r_raster_internal.h"
#include "raster/r_stretch.h"
#include "raster/r_tile.h"

namespace korvane {

void bitmanStretch24(const TdibSection& src, TdibSection& dst); // r_bitMan.cpp

namespace {

constexpr int64_t kRenderMaxPixels = int64_t(1) << 26; // a read-in part larger than this is refused
constexpr int64_t kMaxPieces = 1000;                   // page-limit pieces a side at most

// A placed raster: its extent, pixel width mp and pixel height mpy.
struct TdrawPlace {
  double x1, y1, x2, y2, mp, mpy;
};

// The place of a raster object; the pixel height comes from its extent, so
// that non-square pixels stand as tall as their calibration says.
TdrawPlace drawPlaceOf(const Ttile& t) {
  const double my = t.height > 0 ? (t.y2 - t.y1) / t.height : 0;
  return TdrawPlace{t.x1, t.y1, t.x2, t.y2, t.mp, my > 0 && std::isfinite(my) ? my : t.mp};
}

// The pixel box of a world window of a placed raster: left lowered to a
// multiple of 8, right and bottom rounded up, clamped to the image.
TRect drawPixelBox(const TdrawPlace& p, int32_t w, int32_t h, double wx1, double wy1, double wx2,
                   double wy2) {
  TRect b;
  b.left = std::max(0, int32_t(std::floor((wx1 - p.x1) / p.mp)) / 8 * 8);
  b.top = std::max(0, int32_t(std::floor((p.y2 - wy2) / p.mpy)));
  b.right = std::min(w, int32_t(std::ceil((wx2 - p.x1) / p.mp)));
  b.bottom = std::min(h, int32_t(std::ceil((p.y2 - wy1) / p.mpy)));
  return b;
}

// Draws a read-in part whose corners are the view pixels tl, tr, bl, br as
// two affine triangles into target, offset by the view box's corner; with
// cover (8 bits, target's size) the drawn pixels are also set to 255 there.
void drawQuad(const TdibSection& part, TdibSection& target, const double (&tl)[2],
              const double (&tr)[2], const double (&bl)[2], const double (&br)[2], int32_t ox,
              int32_t oy, TdibSection* cover) {
  Tstretch stretch;
  if (cover) {
    static const TdibSection* solid = [] {
      auto* s = new TdibSection(); // lives to the end of the process
      s->create(1, 1, 8);
      s->scanLine(0)[0] = 255;
      return s;
    }();
    const double c1[3][2] = {
        {tl[0] - ox, tl[1] - oy}, {tr[0] - ox, tr[1] - oy}, {bl[0] - ox, bl[1] - oy}};
    const double c2[3][2] = {
        {bl[0] - ox, bl[1] - oy}, {tr[0] - ox, tr[1] - oy}, {br[0] - ox, br[1] - oy}};
    const double z[3][2] = {{0, 0}, {0, 0}, {0, 0}};
    stretch.warp(*solid, *cover, c1, z);
    stretch.warp(*solid, *cover, c2, z);
  }
  const double w = part.width(), h = part.height();
  const double t1[3][2] = {
      {tl[0] - ox, tl[1] - oy}, {tr[0] - ox, tr[1] - oy}, {bl[0] - ox, bl[1] - oy}};
  const double s1[3][2] = {{0, 0}, {w, 0}, {0, h}};
  stretch.warp(part, target, t1, s1);
  const double t2[3][2] = {
      {bl[0] - ox, bl[1] - oy}, {tr[0] - ox, tr[1] - oy}, {br[0] - ox, br[1] - oy}};
  const double s2[3][2] = {{0, h}, {w, 0}, {w, h}};
  stretch.warp(part, target, t2, s2);
}

// drawQuad for a part with transparency: alpha (8 bits, the part's size)
// gives each part pixel's opacity; the warped part is blended into target by
// the warped opacity, so that transparent pixels leave what lies under them.
// With cover the pixels drawn at all are set to 255 there.
void drawQuadAlpha(const TdibSection& part, const TdibSection& alpha, TdibSection& target,
                   const double (&tl)[2], const double (&tr)[2], const double (&bl)[2],
                   const double (&br)[2], TdibSection* cover) {
  const double xs[4] = {tl[0], tr[0], bl[0], br[0]}, ys[4] = {tl[1], tr[1], bl[1], br[1]};
  const double lo = std::floor(*std::min_element(xs, xs + 4)),
               hi = std::ceil(*std::max_element(xs, xs + 4));
  const double to = std::floor(*std::min_element(ys, ys + 4)),
               bo = std::ceil(*std::max_element(ys, ys + 4));
  const int32_t l = int32_t(std::max(0.0, lo)), t = int32_t(std::max(0.0, to));
  const int32_t r = int32_t(std::min(double(target.width()), hi + 1));
  const int32_t b = int32_t(std::min(double(target.height()), bo + 1));
  if (r <= l || b <= t) return;
  TdibSection over, mask;
  if (!over.create(r - l, b - t, 24) || !mask.create(r - l, b - t, 8)) return;
  for (int32_t y = 0; y < mask.height(); y++) std::memset(mask.scanLine(y), 0, size_t(r - l));
  drawQuad(part, over, tl, tr, bl, br, l, t, nullptr);
  drawQuad(alpha, mask, tl, tr, bl, br, l, t, nullptr);
  for (int32_t y = 0; y < mask.height(); y++) {
    const uint8_t* m = mask.scanLine(y);
    const uint8_t* o = over.scanLine(y);
    uint8_t* d = target.scanLine(t + y) + 3 * l;
    uint8_t* c = cover ? cover->scanLine(t + y) + l : nullptr;
    for (int32_t x = 0; x < r - l; x++) {
      const int32_t a = m[x];
      if (a == 0) continue;
      for (int k = 0; k < 3; k++)
        d[3 * x + k] = uint8_t((d[3 * x + k] * (255 - a) + o[3 * x + k] * a + 127) / 255);
      if (c) c[x] = 255;
    }
  }
}

} // namespace

bool TbitMan::RenderBitmap(TdibSection& target, Tview& view, uint32_t uid) {
  Ttile* t = find(uid);
  return t && RenderBitmap(target, view, *t, true);
}

// The part of the raster under the view's bounds is read at about the view's
// resolution (never finer than the data) and mapped onto the view by the
// affine map of its corners, which carries the rotation.
bool TbitMan::RenderBitmap(TdibSection& target, Tview& view, Ttile& tile, bool calibrated) {
  setproc("RenderBitmap");
  ProcGuard g(*this);
  renderPieces = 0;
  saveR = view.rotation;
  // A drawing starts with no abort pending; an abort during it stops the
  // remaining pieces of a split drawing.
  resetCancel();
  log("tile mp = " + numberText(tile.mp));
  const TdrawPlace p = calibrated ? drawPlaceOf(tile)
                                  : TdrawPlace{0, 0, double(tile.width), double(tile.height), 1, 1};
  if (!(p.mp > 0) || !(p.mpy > 0) || !(view.mp() > 0) || tile.width <= 0 || tile.height <= 0 ||
      !target.ok() || target.bitCount() != 24 || view.width() <= 0 || view.height() <= 0) {
    seterr("nothing to draw");
    return g.fail();
  }
  {
    char line[160];
    snprintf(line, sizeof line, "tile: %.0f %.0f %.0f %.0f", p.x1, p.y1, p.x2, p.y2);
    log(line);
  }
  log("mp = " + numberText(tile.mp));
  // The page output's limit: the view box drawn in pieces.
  const int64_t limit = printerLimit ? printerLimit() : 0;
  const int64_t counted = int64_t(view.width()) * view.height() * 12;
  if (limit > 0 && counted > limit) {
    // n pieces a side, plus the extra row and column the loops below add;
    // a limit so small that a side needs more than kMaxPieces is refused.
    const int64_t n64 = counted / limit + 1;
    if (n64 > kMaxPieces) {
      seterr("the page limit is too small to draw in pieces");
      return g.fail();
    }
    const int32_t n = int32_t(n64);
    const TRect whole = view.box;
    const double cx = view.centrex, cy = view.centrey;
    const int32_t pw = (view.width() + n - 1) / n, ph = (view.height() + n - 1) / n;
    bool any = false;
    int32_t pieces = 0;
    auto limitKeep = printerLimit;
    printerLimit = nullptr;
    for (int32_t r = 0; r <= n; r++)
      for (int32_t c = 0; c <= n; c++) {
        pieces++;
        if (cancelRequestedNow()) continue;
        TRect piece{whole.left + c * pw, whole.top + r * ph,
                    std::min(whole.right, whole.left + (c + 1) * pw),
                    std::min(whole.bottom, whole.top + (r + 1) * ph)};
        if (piece.right <= piece.left || piece.bottom <= piece.top) continue;
        // The piece's own view: the same transform, a smaller box.
        double pcx, pcy;
        view.worldXY(pcx, pcy, (piece.left + piece.right) / 2.0, (piece.top + piece.bottom) / 2.0);
        view.box = piece;
        view.centrex = pcx, view.centrey = pcy;
        any = RenderBitmap(target, view, tile, calibrated) || any;
        view.box = whole;
        view.centrex = cx, view.centrey = cy;
      }
    printerLimit = limitKeep;
    renderPieces = pieces;
    return g.result(any);
  }
  renderPieces = 1;
  double bx1, by1, bx2, by2;
  view.bounds(bx1, by1, bx2, by2);
  const double wx1 = std::max(bx1, p.x1), wy1 = std::max(by1, p.y1);
  const double wx2 = std::min(bx2, p.x2), wy2 = std::min(by2, p.y2);
  if (!(wx1 < wx2) || !(wy1 < wy2)) {
    seterr("the raster lies outside the view");
    return g.fail();
  }
  const TRect box = drawPixelBox(p, tile.width, tile.height, wx1, wy1, wx2, wy2);
  if (box.right <= box.left || box.bottom <= box.top) return g.fail();
  log("b");
  // Read-in pixels per image pixel, across and down.
  const double r = std::min(1.0, p.mp / view.mp()), ry = std::min(1.0, p.mpy / view.mp());
  const int32_t ws = std::max(1, int32_t(std::ceil((box.right - box.left) * r)));
  const int32_t hs = std::max(1, int32_t(std::ceil((box.bottom - box.top) * ry)));
  TdibSection part;
  if (int64_t(ws) * hs > kRenderMaxPixels || !part.create(ws, hs, 24)) {
    seterr("the raster's part is too large to draw");
    return g.fail();
  }
  log("c");
  part.fill(0xFFFFFF);
  log("RenderBitmap pre-try yes " + std::to_string(ws) + " x " + std::to_string(hs));
  tile.blackTakesPrecedence = blackTakesPrecedence;
  if (!tile.DrawToBitmap(part, ws, hs, box)) {
    // The user is told which part failed at which scales; the view keeps
    // what it had under the raster.
    const std::string cause = tile.err();
    YoNumbers("Raster draw mp:", box.left, box.top, box.right, box.bottom, view.mp(), p.mp);
    seterr("Raster draw mp: " + numberText(p.mp) + " " + cause);
    return g.fail();
  }
  double tl[2], tr[2], bl[2], br[2];
  const double lx = p.x1 + box.left * p.mp, rx = p.x1 + box.right * p.mp;
  const double ty = p.y2 - box.top * p.mpy, by = p.y2 - box.bottom * p.mpy;
  view.screenXYd(lx, ty, tl[0], tl[1]);
  view.screenXYd(rx, ty, tr[0], tr[1]);
  view.screenXYd(lx, by, bl[0], bl[1]);
  view.screenXYd(rx, by, br[0], br[1]);
  if (tile.hasAlpha) {
    TdibSection alpha;
    if (!tile.DrawAlphaToBitmap(alpha, ws, hs, box)) {
      seterr(tile.err());
      return g.fail();
    }
    drawQuadAlpha(part, alpha, target, tl, tr, bl, br, fcover);
  } else {
    drawQuad(part, target, tl, tr, bl, br, 0, 0, fcover);
  }
  tile.rest();
  return true;
}

bool TbitMan::RenderBitmap(TdibSection& target, Tview& view, Ttile& tile, TLLlink& link) {
  setproc("RenderBitmap");
  ProcGuard g(*this);
  if (!(tile.mp > 0) || !(view.mp() > 0) || !target.ok() || target.bitCount() != 24) {
    seterr("nothing to draw");
    return g.fail();
  }
  const TdrawPlace p = drawPlaceOf(tile);
  tile.blackTakesPrecedence = blackTakesPrecedence;
  double sx1, sy1, sx2, sy2;
  view.bounds(sx1, sy1, sx2, sy2);
  link.ToRawBounds(sx1, sy1, sx2, sy2);
  bool any = false;
  for (int32_t r = 0; r < 10; r++)
    for (int32_t c = 0; c < 10; c++) {
      double x1 = sx1 + c * (sx2 - sx1) / 10, x2 = sx1 + (c + 1) * (sx2 - sx1) / 10;
      double y1 = sy1 + r * (sy2 - sy1) / 10, y2 = sy1 + (r + 1) * (sy2 - sy1) / 10;
      if (x2 < p.x1 || x1 > p.x2 || y2 < p.y1 || y1 > p.y2) continue;
      x1 = std::max(x1, p.x1), x2 = std::min(x2, p.x2);
      y1 = std::max(y1, p.y1), y2 = std::min(y2, p.y2);
      const TRect box = drawPixelBox(p, tile.width, tile.height, x1, y1, x2, y2);
      const int32_t ws = box.right - box.left, hs = box.bottom - box.top;
      if (ws <= 0 || hs <= 0 || int64_t(ws) * hs > kRenderMaxPixels) continue;
      TdibSection part;
      if (!part.create(ws, hs, 24)) continue;
      part.fill(0xFFFFFF);
      if (!tile.DrawToBitmap(part, ws, hs, box)) continue;
      double cx[4] = {p.x1 + box.left * p.mp, p.x1 + box.right * p.mp, p.x1 + box.left * p.mp,
                      p.x1 + box.right * p.mp};
      double cy[4] = {p.y2 - box.top * p.mpy, p.y2 - box.top * p.mpy, p.y2 - box.bottom * p.mpy,
                      p.y2 - box.bottom * p.mpy};
      double px[4][2];
      bool ok = true;
      for (int i = 0; i < 4; i++) {
        link.ToDisplay(cx[i], cy[i]);
        ok = ok && std::isfinite(cx[i]) && std::isfinite(cy[i]);
        view.screenXYd(cx[i], cy[i], px[i][0], px[i][1]);
      }
      if (!ok) continue;
      if (tile.hasAlpha) {
        TdibSection alpha;
        if (!tile.DrawAlphaToBitmap(alpha, ws, hs, box)) continue;
        drawQuadAlpha(part, alpha, target, px[0], px[1], px[2], px[3], fcover);
      } else {
        drawQuad(part, target, px[0], px[1], px[2], px[3], 0, 0, fcover);
      }
      any = true;
    }
  if (!any) seterr("the raster lies outside the view");
  return g.result(any);
}

bool TbitMan::DrawCalibrated(TdibSection& target, Tview& view, const TdibSection& b, double x1,
                             double y1, double mp, int32_t percent) {
  if (!b.ok() || !(mp > 0) || !target.ok() || target.bitCount() != 24 || !(view.mp() > 0))
    return false;
  const double bx2 = x1 + b.width() * mp, by2 = y1 + b.height() * mp;
  const double l = std::max(x1, view.leftx()), r = std::min(bx2, view.rightx());
  const double bo = std::max(y1, view.bottomy()), t = std::min(by2, view.topy());
  if (!(l < r) || !(bo < t)) return false;
  const double vm = view.mp();
  const TRect tgt{view.box.left + int32_t(std::nearbyint((l - view.leftx()) / vm)),
                  view.box.top + int32_t(std::nearbyint((view.topy() - t) / vm)),
                  view.box.left + int32_t(std::nearbyint((r - view.leftx()) / vm)),
                  view.box.top + int32_t(std::nearbyint((view.topy() - bo) / vm))};
  const TRect src{int32_t(std::nearbyint((l - x1) / mp)), int32_t(std::nearbyint((by2 - t) / mp)),
                  int32_t(std::nearbyint((r - x1) / mp)), int32_t(std::nearbyint((by2 - bo) / mp))};
  if (tgt.right <= tgt.left || tgt.bottom <= tgt.top || src.right <= src.left ||
      src.bottom <= src.top)
    return false;
  // Each target pixel takes the source pixel under its centre, blended once
  // (two triangles would blend their shared diagonal twice).
  const int32_t tw = tgt.right - tgt.left, th = tgt.bottom - tgt.top;
  const int32_t sw = src.right - src.left, sh = src.bottom - src.top;
  const int32_t p = std::clamp(percent, 0, 100);
  for (int32_t y = std::max(0, tgt.top); y < std::min(tgt.bottom, target.height()); y++) {
    const int32_t sy =
        std::clamp(src.top + int32_t((y - tgt.top + 0.5) * sh / th), 0, b.height() - 1);
    uint8_t* d = target.scanLine(y);
    for (int32_t x = std::max(0, tgt.left); x < std::min(tgt.right, target.width()); x++) {
      const int32_t sx =
          std::clamp(src.left + int32_t((x - tgt.left + 0.5) * sw / tw), 0, b.width() - 1);
      const TColorRef c = b.pixel(sx, sy);
      const uint8_t s3[3] = {GetBValue(c), GetGValue(c), GetRValue(c)};
      for (int k = 0; k < 3; k++)
        d[3 * x + k] =
            p >= 100 ? s3[k]
                     : uint8_t(std::nearbyint(d[3 * x + k] + p / 100.0 * (s3[k] - d[3 * x + k])));
    }
  }
  return true;
}

namespace {

// Each pixel of the top-left width x height of b to the nearest entry of a palette.
void bitmanToPalette(TdibSection& b, int32_t width, int32_t height,
                     const std::vector<uint32_t>& palette) {
  TdibSection idx;
  if (!idx.create(1, 1, 8)) return;
  idx.palette() = palette;
  const int32_t w = std::min(width, b.width()), h = std::min(height, b.height());
  for (int32_t y = 0; y < h; y++)
    for (int32_t x = 0; x < w; x++) {
      const uint32_t e = palette[size_t(idx.nearestIndex(b.pixel(x, y)))];
      b.setPixel(x, y, RGB(uint8_t(e >> 16), uint8_t(e >> 8), uint8_t(e)));
    }
}

} // namespace

void TbitMan::MakeGray(TdibSection& b, int32_t width, int32_t height) {
  bitmanToPalette(b, width, height, grayPalette());
}

void TbitMan::MakeTint(TdibSection& b, int32_t width, int32_t height, int32_t black) {
  std::vector<uint32_t> p(256);
  const uint32_t c = uint32_t(black);
  for (uint32_t i = 0; i < 256; i++) {
    auto step = [i](uint32_t v) { return (v + (255 - v) * i / 255) & 0xFF; };
    p[i] = step(GetRValue(c)) << 16 | step(GetGValue(c)) << 8 | step(GetBValue(c));
  }
  bitmanToPalette(b, width, height, p);
}

} // namespace korvane
