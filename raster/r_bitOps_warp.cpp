// The pixel toolbox's warps: triangle copies, quarter turns, area-averaged
// shrinking and georeferenced bitmaps rendered into views.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "foundation/r_base.h"
#include "foundation/r_progress.h"
#include "geometry/r_Geom_map.h"
#include "graphics/r_blend.h"
#include "graphics/r_blendOps.h"
#include "graphics/r_view.h"
#include "platform/gdi/canvas.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/dib.h"
#include "platform/gdi/region.h"
#include "raster/r_bitOps.h"

namespace korvane {

namespace {

inline int32_t bowRound(double v) {
  return int32_t(std::nearbyint(v));
}

} // namespace

void TBitOps::bittri(TdibSection& target, int32_t x1, int32_t y1, double bmx1, double bmy1,
                     int32_t x2, int32_t y2, double bmx2, double bmy2, int32_t x3, int32_t y3,
                     double bmx3, double bmy3, const TdibSection& bm24, const TRect* viewBox) {
  if (!target.ok() || target.bitCount() != 24 || !bm24.ok() || bm24.bitCount() != 24) return;
  if (!tt) tt = std::make_unique<TtriangleTrans>();
  tt->initSource(x1, y1, x2, y2, x3, y3);
  const TPoint pts[3] = {{x1, y1}, {x2, y2}, {x3, y3}};
  // The area stays inside the target even for a view box larger than it.
  Trgn area = Trgn::fromRect(0, 0, target.width(), target.height());
  if (viewBox) area.combine(area, Trgn(*viewBox), RGN_AND);
  Trgn tri;
  tri.combine(Trgn::fromPolygon(pts, 3, WINDING), area, RGN_AND);
  if (tri.isEmpty()) return;
  for (const TRect& r : tri.rects())
    for (int32_t y = r.top; y < r.bottom; y++)
      for (int32_t x = r.left; x < r.right; x++) {
        double sx = 0, sy = 0;
        if (!tt->transform(x, y, sx, sy, bmx1, bmy1, bmx2, bmy2, bmx3, bmy3)) continue;
        if (!(sx > -1e9 && sx < 1e9 && sy > -1e9 && sy < 1e9)) continue;
        const int32_t c = bowRound(sx), rr = bowRound(sy);
        if (c < 0 || rr < 0 || c >= bm24.width() || rr >= bm24.height()) continue;
        std::memcpy(target.scanLine(y) + 3 * x, bm24.scanLine(rr) + 3 * c, 3);
        if (onSetPixel) {
          pendingx = x, pendingy = y;
          onSetPixel(this);
        }
      }
}

void TBitOps::revolve(TdibSection& target24, const TdibSection& bm24, int32_t x, int32_t y,
                      bool clockwise) {
  if (!target24.ok() || !bm24.ok() || target24.bitCount() != 24 || bm24.bitCount() != 24) return;
  for (int32_t r = 0; r < bm24.height(); r++)
    for (int32_t c = 0; c < bm24.width(); c++) {
      const int32_t tx = clockwise ? x - r : x + r, ty = clockwise ? y + c : y - c;
      if (tx < 0 || ty < 0 || tx >= target24.width() || ty >= target24.height()) continue;
      std::memcpy(target24.scanLine(ty) + 3 * tx, bm24.scanLine(r) + 3 * c, 3);
    }
}

std::unique_ptr<TdibSection> TBitOps::shrink(const TdibSection& bm24, int32_t height,
                                             TColorRef /*transparentcolour*/) {
  if (!bm24.ok() || bm24.bitCount() != 24) return nullptr;
  const int32_t sw = bm24.width(), sh = bm24.height();
  const double factor = double(height) / sh;
  const int32_t nw = std::max(2, bowRound(sw * factor)), nh = std::max(2, height);
  auto out = std::make_unique<TdibSection>();
  if (!out->create(nw, nh, 24)) return nullptr;
  const double fx = double(sw) / nw, fy = double(sh) / nh;
  for (int32_t row = 0; row < nh; row++) {
    if (cancelRequestedNow()) continue; // the user's abort: rows not made stay as created
    double ylo = row * fy, yhi = (row + 1) * fy;
    if (yhi >= sh) yhi = sh - 0.001;
    uint8_t* o = out->scanLine(row);
    for (int32_t col = 0; col < nw; col++) {
      double xlo = col * fx, xhi = (col + 1) * fx;
      if (xhi >= sw) xhi = sw - 0.001;
      const int32_t r0 = int32_t(ylo), r1 = int32_t(yhi), c0 = int32_t(xlo), c1 = int32_t(xhi);
      double s[3] = {0, 0, 0}, ws = 0;
      for (int32_t r = r0; r <= r1 && r < sh; r++) {
        double wr = 1;
        if (r == r0) wr = 1 - (ylo - r0);
        if (r == r1) wr = yhi - r1;
        const uint8_t* p = bm24.scanLine(r);
        for (int32_t c = c0; c <= c1 && c < sw; c++) {
          double wc = 1;
          if (c == c0) wc = 1 - (xlo - c0);
          if (c == c1) wc = xhi - c1;
          const uint8_t* q = p + 3 * c;
          if (q[0] == 255 && q[1] == 255 && q[2] == 255) continue;
          const double w = wr * wc;
          for (int k = 0; k < 3; k++) s[k] += std::nearbyint(w * q[k]);
          ws += w;
        }
      }
      for (int k = 0; k < 3; k++)
        o[3 * col + k] = ws != 0 ? uint8_t(std::clamp(bowRound(s[k] / ws), 0, 255)) : 255;
    }
  }
  return out;
}

TRect TBitOps::RenderBitmap(Tview& view, const TdibSection& bm, double x1, double y1, double mp,
                            double percent) {
  if (!bm.ok() || bm.bitCount() != 24 || mp <= 0 || !view.bm()) return TRect{};
  const double bx2 = x1 + bm.width() * mp, by2 = y1 + bm.height() * mp;
  const double vl = view.leftx(), vb = view.bottomy(), vr = view.rightx(), vt = view.topy();
  if (bx2 < vl || x1 > vr || by2 < vb || y1 > vt) return TRect{};
  const double left = std::max(x1, vl), bottom = std::max(y1, vb);
  const double right = std::min(bx2, vr), top = std::min(by2, vt);
  const double fmp = view.mp();
  const TRect scr{bowRound((left - vl) / fmp), bowRound((vt - top) / fmp),
                  bowRound((right - vl) / fmp), bowRound((vt - bottom) / fmp)};
  const TRect src{bowRound((left - x1) / mp), bowRound((by2 - top) / mp),
                  bowRound((right - x1) / mp), bowRound((by2 - bottom) / mp)};
  const int32_t sw = src.right - src.left, sh = src.bottom - src.top;
  const int32_t tw = scr.right - scr.left, th = scr.bottom - scr.top;
  if (sw > 0 && sh > 0 && tw > 0 && th > 0) {
    Tblend local;
    Tblend* b = os.blend() ? os.blend() : &local;
    Tdc tdc(&view.bm()->Dib());
    Tdc sdc(const_cast<TdibSection*>(&bm)); // read only
    if (percent == 100)
      StretchBlt(*b, &tdc, scr.left, scr.top, tw, th, &sdc, src.left, src.top, sw, sh, SRCCOPY);
    else
      PercentBlend(*b, &tdc, scr.left, scr.top, tw, th, &sdc, src.left, src.top, sw, sh, percent);
  }
  return scr;
}

void TBitOps::bitquad(Tcanvas& canvas, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t x3,
                      int32_t y3, int32_t x4, int32_t y4, const TRect& box, Tbitmap& bm,
                      bool upperleft, bool lowerright) {
  Tdc* dc = canvas.Handle();
  Tdc* src = bm.Canvas().Handle();
  if (!dc || !src || box.right <= box.left || box.bottom <= box.top) return;
  auto half = [&](const TPoint(&tri)[3], const TPoint(&plg)[3]) {
    TRect bb{std::min({tri[0].x, tri[1].x, tri[2].x}), std::min({tri[0].y, tri[1].y, tri[2].y}),
             std::max({tri[0].x, tri[1].x, tri[2].x}), std::max({tri[0].y, tri[1].y, tri[2].y})};
    Trgn clip;
    clip.combine(Trgn::fromPolygon(tri, 3, WINDING), Trgn(bb), RGN_AND);
    dc->SelectClipRgn(&clip);
    dc->PlgBlt(plg, src, box.left, box.top, box.right - box.left, box.bottom - box.top);
    dc->SelectClipRgn(nullptr);
  };
  if (upperleft) {
    const TPoint tri[3] = {{x1, y1}, {x2, y2}, {x4, y4}};
    const TPoint plg[3] = {{x1, y1}, {x2, y2}, {x4, y4}};
    half(tri, plg);
  }
  if (lowerright) {
    const TPoint tri[3] = {{x4, y4}, {x2, y2}, {x3, y3}};
    const TPoint plg[3] = {{x2 + x4 - x3, y2 + y4 - y3}, {x2, y2}, {x4, y4}};
    half(tri, plg);
  }
}

} // namespace korvane
