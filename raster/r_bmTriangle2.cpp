// The quad-to-quad warper: two triangles per quadrilateral, each pixel's
// source position from two planes, truncated bilinear sampling.
#include "raster/r_bmTriangle2.h"

#include <algorithm>
#include <cmath>

#include "graphics/r_bitmapRaw.h"
#include "platform/gdi/canvas.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/dib.h"
#include "platform/gdi/region.h"
#include "raster/r_planeMin.h"

namespace korvane {

namespace {

inline uint8_t bt2Mix(uint8_t a, uint8_t b, double f) {
  const double v = std::trunc(a + f * (double(b) - a));
  return uint8_t(std::clamp(v, 0.0, 255.0));
}
inline Tbgr bt2Mix(const Tbgr& a, const Tbgr& b, double f) {
  return Tbgr{bt2Mix(a.blue, b.blue, f), bt2Mix(a.green, b.green, f), bt2Mix(a.red, b.red, f)};
}
inline TPoint bt2Pt(double x, double y) {
  return TPoint{int32_t(std::nearbyint(x)), int32_t(std::nearbyint(y))};
}

} // namespace

TbmTriangle2::TbmTriangle2()
    : xpm(std::make_unique<TplaneMin>()), ypm(std::make_unique<TplaneMin>()) {}
TbmTriangle2::~TbmTriangle2() = default;

void TbmTriangle2::setBM(const TdibSection* bm) {
  fbm = bm && bm->ok() && bm->bitCount() == 24 ? bm : nullptr;
  pt02 = fbm ? fbm->bits() : nullptr;
  rowL2 = fbm ? fbm->rowBytes() : 0;
}

void TbmTriangle2::set24(Tbm24* bm24) {
  fbm24 = bm24;
}

const TdibSection* TbmTriangle2::source() const {
  if (fbm) return fbm;
  if (!fbm24) return nullptr;
  const TdibSection* d = fbm24->getBitmap();
  return d && d->ok() && d->bitCount() == 24 ? d : nullptr;
}

Tbgr TbmTriangle2::sample(double x, double y) const {
  const TdibSection* src = source();
  if (!src) return Tbgr{255, 255, 255};
  const int32_t w = src->width(), h = src->height();
  // Rows bottom-up from the lowest address: row r of the picture is
  // h - 1 - r rows above it.
  const uint8_t* base = fbm ? pt02 : src->bits();
  const size_t rowL = size_t(fbm ? rowL2 : src->rowBytes());
  auto px = [&](int32_t c, int32_t r) {
    c = std::clamp(c, 0, w - 1), r = std::clamp(r, 0, h - 1);
    const uint8_t* p = base + size_t(h - 1 - r) * rowL + 3 * size_t(c);
    return Tbgr{p[0], p[1], p[2]};
  };
  const double tx = std::trunc(x), ty = std::trunc(y);
  const double dx = x - tx, dy = y - ty;
  const int32_t xi = int32_t(std::clamp(tx, -1e9, 1e9)), yi = int32_t(std::clamp(ty, -1e9, 1e9));
  Tbgr result = px(xi, yi);
  if (dx <= 0 && dy <= 0) return result;
  Tbgr lower;
  if (dy > 0) lower = px(xi, yi + 1);
  if (dx > 0) {
    result = bt2Mix(result, px(xi + 1, yi), dx);
    if (dy > 0) lower = bt2Mix(lower, px(xi + 1, yi + 1), dx);
  }
  if (dy > 0) result = bt2Mix(result, lower, dy);
  return result;
}

void TbmTriangle2::Draw(TdibSection& target, double x1, double y1, double x2, double y2, double x3,
                        double y3, double x4, double y4) {
  if (!target.ok() || target.bitCount() != 24) return;
  const double xs[4] = {x1, x2, x3, x4}, ys[4] = {y1, y2, y3, y4};
  // Within the target's bounds even for a clip box larger than the target.
  Trgn area = Trgn::fromRect(0, 0, target.width(), target.height());
  if (clipBox) area.combine(area, Trgn(*clipBox), RGN_AND);
  drawQuad(area, xs, ys, [&target](int32_t x, int32_t y, const Tbgr& c) {
    uint8_t* p = target.scanLine(y) + 3 * x;
    p[0] = c.blue, p[1] = c.green, p[2] = c.red;
  });
}

void TbmTriangle2::Draw(Tbm24& bm24, double x1, double y1, double x2, double y2, double x3,
                        double y3, double x4, double y4) {
  const double xs[4] = {x1, x2, x3, x4}, ys[4] = {y1, y2, y3, y4};
  const Trgn area = clipBox ? Trgn(*clipBox) : Trgn::fromRect(0, 0, bm24.width(), bm24.height());
  drawQuad(area, xs, ys, [&bm24](int32_t x, int32_t y, const Tbgr& c) { bm24.setPixel(x, y, c); });
}

void TbmTriangle2::Draw(Tcanvas& canvas, const TRect& canvasBox, double x1, double y1, double x2,
                        double y2, double x3, double y3, double x4, double y4) {
  Tdc* dc = canvas.Handle();
  if (!dc) return;
  const double xs[4] = {x1, x2, x3, x4}, ys[4] = {y1, y2, y3, y4};
  drawQuad(Trgn(clipBox ? *clipBox : canvasBox), xs, ys, [dc](int32_t x, int32_t y, const Tbgr& c) {
    dc->SetPixel(x, y, RGB(c.red, c.green, c.blue));
  });
}

void TbmTriangle2::Draw(double x1, double y1, double x2, double y2, double x3, double y3, double x4,
                        double y4) {
  if (!clipBox || !onPixel) return;
  const double xs[4] = {x1, x2, x3, x4}, ys[4] = {y1, y2, y3, y4};
  drawQuad(Trgn(*clipBox), xs, ys, nullptr);
}

void TbmTriangle2::drawQuad(const Trgn& area, const double* xs, const double* ys,
                            const std::function<void(int32_t, int32_t, const Tbgr&)>& put) {
  // Upper-left P1, P2, P4 then lower-right P2, P3, P4; the second triangle
  // leaves out the pixels of the first, so the shared diagonal is drawn once.
  const double ax[3] = {xs[0], xs[1], xs[3]}, ay[3] = {ys[0], ys[1], ys[3]};
  const double bx[3] = {xs[1], xs[2], xs[3]}, by[3] = {ys[1], ys[2], ys[3]};
  Trgn first;
  walkTriangle(area, ax, ay, true, nullptr, &first, put);
  walkTriangle(area, bx, by, false, &first, nullptr, put);
}

void TbmTriangle2::drawTriangle(TdibSection& target, double ax, double ay, double bx, double by,
                                double cx, double cy, bool upperLeft) {
  if (!target.ok() || target.bitCount() != 24) return;
  const double xs[3] = {ax, bx, cx}, ys[3] = {ay, by, cy};
  Trgn area = Trgn::fromRect(0, 0, target.width(), target.height());
  if (clipBox) area.combine(area, Trgn(*clipBox), RGN_AND);
  walkTriangle(area, xs, ys, upperLeft, nullptr, nullptr,
               [&target](int32_t x, int32_t y, const Tbgr& c) {
                 uint8_t* p = target.scanLine(y) + 3 * x;
                 p[0] = c.blue, p[1] = c.green, p[2] = c.red;
               });
}

void TbmTriangle2::drawTriangle(Tbm24& bm24, double ax, double ay, double bx, double by, double cx,
                                double cy, bool upperLeft) {
  const double xs[3] = {ax, bx, cx}, ys[3] = {ay, by, cy};
  const Trgn area = clipBox ? Trgn(*clipBox) : Trgn::fromRect(0, 0, bm24.width(), bm24.height());
  walkTriangle(area, xs, ys, upperLeft, nullptr, nullptr,
               [&bm24](int32_t x, int32_t y, const Tbgr& c) { bm24.setPixel(x, y, c); });
}

void TbmTriangle2::walkTriangle(const Trgn& area, const double* xs, const double* ys,
                                bool upperLeft, const Trgn* exclude, Trgn* drawn,
                                const std::function<void(int32_t, int32_t, const Tbgr&)>& put) {
  const TdibSection* src = source();
  if (!src || area.isEmpty()) return;
  const double w = src->width(), h = src->height();
  // Source x and y at the corners A, B, C.
  const double sx[2][3] = {{w, w, 0}, {0, w, 0}}, sy[2][3] = {{0, h, h}, {0, 0, h}};
  const int t = upperLeft ? 1 : 0;
  xpm->init(xs[0], ys[0], sx[t][0], xs[1], ys[1], sx[t][1], xs[2], ys[2], sx[t][2]);
  ypm->init(xs[0], ys[0], sy[t][0], xs[1], ys[1], sy[t][1], xs[2], ys[2], sy[t][2]);
  const TPoint pts[3] = {bt2Pt(xs[0], ys[0]), bt2Pt(xs[1], ys[1]), bt2Pt(xs[2], ys[2])};
  Trgn tr = Trgn::fromPolygon(pts, 3, ALTERNATE);
  if (drawn) *drawn = tr;
  if (exclude) tr.combine(tr, *exclude, RGN_DIFF);
  // The triangle's clip region, held while its pixels are walked.
  Trgn screenRg;
  screenRg.combine(tr, area, RGN_AND);
  if (screenRg.isEmpty()) return;
  for (const TRect& r : screenRg.rects())
    for (int32_t y = r.top; y < r.bottom; y++)
      for (int32_t x = r.left; x < r.right; x++) {
        const Tbgr c0 = sample(xpm->z(x, y), ypm->z(x, y));
        if (onPixel) {
          pendingX = x, pendingY = y, pendingC = c0;
          onPixel(this);
        } else if (put) {
          put(x, y, c0);
        }
      }
}

} // namespace korvane
