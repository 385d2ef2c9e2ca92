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

// a + f (b - a) truncated, for 0 < f < 1: it lies between a and b, so
// the conversion truncates as std::trunc would and needs no clamp.
inline uint8_t bt2Mix(uint8_t a, uint8_t b, double f) {
  return uint8_t(int32_t(a + f * (double(b) - a)));
}
inline Tbgr bt2Mix(const Tbgr& a, const Tbgr& b, double f) {
  return Tbgr{bt2Mix(a.blue, b.blue, f), bt2Mix(a.green, b.green, f), bt2Mix(a.red, b.red, f)};
}
inline TPoint bt2Pt(double x, double y) {
  return TPoint{int32_t(std::nearbyint(x)), int32_t(std::nearbyint(y))};
}

// A 24-bit source's pixels as the sampler reads them: rows bottom-up from
// the lowest address, so row r of the picture is h - 1 - r rows above it.
struct Tbt2Source {
  const uint8_t* base = nullptr;
  size_t rowL = 0;
  int32_t w = 0, h = 0;
  int32_t bytes = 3; // a pixel's bytes: 3 (BGR) or 4 (BGRA, alpha kept)
};

// The pixels of `src`; `own`, when given, is the setBM source's lowest
// address, read with `ownRowL` bytes a row.
inline Tbt2Source bt2SourceOf(const TdibSection& src, const uint8_t* own, int32_t ownRowL) {
  return Tbt2Source{own ? own : src.bits(), size_t(own ? ownRowL : src.rowBytes()), src.width(),
                    src.height(), src.bitCount() / 8};
}

// A 32-bit source's colour with its alpha, the colour premultiplied by the
// alpha (0 to 255), so that transparent pixels lend no colour to a mix.
struct Tbt2Premul {
  double b = 0, g = 0, r = 0, a = 0;
};

inline Tbt2Premul bt2PxA(const Tbt2Source& s, int32_t c, int32_t r) {
  c = std::clamp(c, 0, s.w - 1), r = std::clamp(r, 0, s.h - 1);
  const uint8_t* p = s.base + size_t(s.h - 1 - r) * s.rowL + 4 * size_t(c);
  const double f = p[3] / 255.0;
  return Tbt2Premul{p[0] * f, p[1] * f, p[2] * f, double(p[3])};
}

inline Tbt2Premul bt2MixA(const Tbt2Premul& a, const Tbt2Premul& b, double f) {
  return Tbt2Premul{a.b + f * (b.b - a.b), a.g + f * (b.g - a.g), a.r + f * (b.r - a.r),
                    a.a + f * (b.a - a.a)};
}

// Bilinear premultiplied colour and alpha at (x, y), edges extended.
inline Tbt2Premul bt2SampleA(const Tbt2Source& s, double x, double y) {
  const double tx = std::floor(x), ty = std::floor(y);
  const int32_t xi = int32_t(std::clamp(tx, -1e9, 1e9)), yi = int32_t(std::clamp(ty, -1e9, 1e9));
  const double dx = x - tx, dy = y - ty;
  Tbt2Premul top = bt2PxA(s, xi, yi);
  if (dx > 0) top = bt2MixA(top, bt2PxA(s, xi + 1, yi), dx);
  if (dy <= 0) return top;
  Tbt2Premul low = bt2PxA(s, xi, yi + 1);
  if (dx > 0) low = bt2MixA(low, bt2PxA(s, xi + 1, yi + 1), dx);
  return bt2MixA(top, low, dy);
}

// The sample laid over the colour beneath.
inline Tbgr bt2Over(const Tbt2Premul& c, const Tbgr& under) {
  const double k = 1 - c.a / 255.0;
  const auto ch = [k](double top, uint8_t low) {
    return uint8_t(std::clamp(std::lround(top + k * low), 0L, 255L));
  };
  return Tbgr{ch(c.b, under.blue), ch(c.g, under.green), ch(c.r, under.red)};
}

inline Tbgr bt2Px(const Tbt2Source& s, int32_t c, int32_t r) {
  c = std::clamp(c, 0, s.w - 1), r = std::clamp(r, 0, s.h - 1);
  const uint8_t* p = s.base + size_t(s.h - 1 - r) * s.rowL + 3 * size_t(c);
  return Tbgr{p[0], p[1], p[2]};
}

// The whole part of v towards zero, as a double and as an integer held
// within +-1e9. Inside that range the conversion truncates as std::trunc
// does (where std::trunc gives -0.0 this gives 0.0: the same v - t).
inline void bt2Whole(double v, double& t, int32_t& i) {
  if (v > -1e9 && v < 1e9) {
    i = int32_t(v);
    t = double(i);
    return;
  }
  t = std::trunc(v);
  i = int32_t(std::clamp(t, -1e9, 1e9));
}

// Bilinear colour at (x, y), edges extended, each mix truncated.
inline Tbgr bt2Sample(const Tbt2Source& s, double x, double y) {
  double tx = 0, ty = 0;
  int32_t xi = 0, yi = 0;
  bt2Whole(x, tx, xi);
  bt2Whole(y, ty, yi);
  const double dx = x - tx, dy = y - ty;
  Tbgr result = bt2Px(s, xi, yi);
  if (dx <= 0 && dy <= 0) return result;
  Tbgr lower;
  if (dy > 0) lower = bt2Px(s, xi, yi + 1);
  if (dx > 0) {
    result = bt2Mix(result, bt2Px(s, xi + 1, yi), dx);
    if (dy > 0) lower = bt2Mix(lower, bt2Px(s, xi + 1, yi + 1), dx);
  }
  if (dy > 0) result = bt2Mix(result, lower, dy);
  return result;
}

// A 24-bit target's bounds, within clipBox when set.
Trgn bt2Area(const TdibSection& target, const TRect* clipBox) {
  Trgn area = Trgn::fromRect(0, 0, target.width(), target.height());
  if (clipBox) area.combine(area, Trgn(*clipBox), RGN_AND);
  return area;
}

// A raw target's pixel memory when it can be written directly (the same
// bytes its pixel setter writes), else none.
TdibSection* bt2Pixels(Tbm24& bm24) {
  TdibSection* d = bm24.getBitmap();
  return d && d->ok() && d->bitCount() == 24 && d->width() == bm24.width() &&
                 d->height() == bm24.height()
             ? d
             : nullptr;
}

// The height of a plane at (x, y), as TplaneMin::z works it out, for the
// inner loops.
struct Tbt2Plane {
  explicit Tbt2Plane(const TplaneMin& p)
      : A(p.A), B(p.B), C(p.C), D(p.D), flatZ(p.flatZ), isFlat(p.isFlat) {}
  double z(double x, double y) const {
    if (isFlat) return flatZ;
    if (C != 0) return -(A * x + B * y + D) / C;
    return 0;
  }
  double A, B, C, D, flatZ;
  bool isFlat;
};

} // namespace

TbmTriangle2::TbmTriangle2()
    : xpm(std::make_unique<TplaneMin>()), ypm(std::make_unique<TplaneMin>()) {}
TbmTriangle2::~TbmTriangle2() = default;

void TbmTriangle2::setBM(const TdibSection* bm) {
  fbm = bm && bm->ok() && (bm->bitCount() == 24 || bm->bitCount() == 32) ? bm : nullptr;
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
  const Tbt2Source s = bt2SourceOf(*src, fbm ? pt02 : nullptr, rowL2);
  if (s.bytes == 4) return bt2Over(bt2SampleA(s, x, y), Tbgr{255, 255, 255});
  return bt2Sample(s, x, y);
}

void TbmTriangle2::Draw(TdibSection& target, double x1, double y1, double x2, double y2, double x3,
                        double y3, double x4, double y4) {
  if (!target.ok() || target.bitCount() != 24) return;
  const double xs[4] = {x1, x2, x3, x4}, ys[4] = {y1, y2, y3, y4};
  drawQuad(bt2Area(target, clipBox), xs, ys, nullptr, &target);
}

void TbmTriangle2::Draw(Tbm24& bm24, double x1, double y1, double x2, double y2, double x3,
                        double y3, double x4, double y4) {
  const double xs[4] = {x1, x2, x3, x4}, ys[4] = {y1, y2, y3, y4};
  if (TdibSection* dib = bt2Pixels(bm24)) {
    drawQuad(bt2Area(*dib, clipBox), xs, ys, nullptr, dib);
    return;
  }
  const Trgn area = clipBox ? Trgn(*clipBox) : Trgn::fromRect(0, 0, bm24.width(), bm24.height());
  drawQuad(
      area, xs, ys, [&bm24](int32_t x, int32_t y, const Tbgr& c) { bm24.setPixel(x, y, c); },
      nullptr,
      [&bm24](int32_t x, int32_t y) {
        Tbgr c{255, 255, 255};
        bm24.getPixel(x, y, c);
        return c;
      });
}

void TbmTriangle2::Draw(Tcanvas& canvas, const TRect& canvasBox, double x1, double y1, double x2,
                        double y2, double x3, double y3, double x4, double y4) {
  Tdc* dc = canvas.Handle();
  if (!dc) return;
  const double xs[4] = {x1, x2, x3, x4}, ys[4] = {y1, y2, y3, y4};
  drawQuad(
      Trgn(clipBox ? *clipBox : canvasBox), xs, ys,
      [dc](int32_t x, int32_t y, const Tbgr& c) {
        dc->SetPixel(x, y, RGB(c.red, c.green, c.blue));
      },
      nullptr,
      [dc](int32_t x, int32_t y) {
        const TColorRef c = dc->GetPixel(x, y);
        return c == CLR_INVALID ? Tbgr{255, 255, 255}
                                : Tbgr{GetBValue(c), GetGValue(c), GetRValue(c)};
      });
}

void TbmTriangle2::Draw(double x1, double y1, double x2, double y2, double x3, double y3, double x4,
                        double y4) {
  if (!clipBox || !onPixel) return;
  const double xs[4] = {x1, x2, x3, x4}, ys[4] = {y1, y2, y3, y4};
  drawQuad(Trgn(*clipBox), xs, ys, nullptr);
}

void TbmTriangle2::drawQuad(const Trgn& area, const double* xs, const double* ys,
                            const std::function<void(int32_t, int32_t, const Tbgr&)>& put,
                            TdibSection* into, const std::function<Tbgr(int32_t, int32_t)>& under) {
  // Upper-left P1, P2, P4 then lower-right P2, P3, P4; the second triangle
  // leaves out the pixels of the first, so the shared diagonal is drawn once.
  const double ax[3] = {xs[0], xs[1], xs[3]}, ay[3] = {ys[0], ys[1], ys[3]};
  const double bx[3] = {xs[1], xs[2], xs[3]}, by[3] = {ys[1], ys[2], ys[3]};
  Trgn first;
  walkTriangle(area, ax, ay, true, nullptr, &first, put, into, under);
  walkTriangle(area, bx, by, false, &first, nullptr, put, into, under);
}

void TbmTriangle2::drawTriangle(TdibSection& target, double ax, double ay, double bx, double by,
                                double cx, double cy, bool upperLeft) {
  if (!target.ok() || target.bitCount() != 24) return;
  const double xs[3] = {ax, bx, cx}, ys[3] = {ay, by, cy};
  walkTriangle(bt2Area(target, clipBox), xs, ys, upperLeft, nullptr, nullptr, nullptr, &target);
}

void TbmTriangle2::drawTriangle(Tbm24& bm24, double ax, double ay, double bx, double by, double cx,
                                double cy, bool upperLeft) {
  const double xs[3] = {ax, bx, cx}, ys[3] = {ay, by, cy};
  if (TdibSection* dib = bt2Pixels(bm24)) {
    walkTriangle(bt2Area(*dib, clipBox), xs, ys, upperLeft, nullptr, nullptr, nullptr, dib);
    return;
  }
  const Trgn area = clipBox ? Trgn(*clipBox) : Trgn::fromRect(0, 0, bm24.width(), bm24.height());
  walkTriangle(
      area, xs, ys, upperLeft, nullptr, nullptr,
      [&bm24](int32_t x, int32_t y, const Tbgr& c) { bm24.setPixel(x, y, c); }, nullptr,
      [&bm24](int32_t x, int32_t y) {
        Tbgr c{255, 255, 255};
        bm24.getPixel(x, y, c);
        return c;
      });
}

void TbmTriangle2::walkTriangle(const Trgn& area, const double* xs, const double* ys,
                                bool upperLeft, const Trgn* exclude, Trgn* drawn,
                                const std::function<void(int32_t, int32_t, const Tbgr&)>& put,
                                TdibSection* into,
                                const std::function<Tbgr(int32_t, int32_t)>& under) {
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
  const Tbt2Source s = bt2SourceOf(*src, fbm ? pt02 : nullptr, rowL2);
  if (s.bytes == 4) {
    // Alpha kept: each sample is laid over what the target holds.
    const Tbt2Plane xp(*xpm), yp(*ypm);
    for (const TRect& r : screenRg.rects())
      for (int32_t y = r.top; y < r.bottom; y++)
        for (int32_t x = r.left; x < r.right; x++) {
          const Tbt2Premul c = bt2SampleA(s, xp.z(x, y), yp.z(x, y));
          if (c.a <= 0) continue;
          if (onPixel) {
            if (c.a < 128) continue;
            pendingX = x, pendingY = y;
            pendingC = bt2Over(c, Tbgr{255, 255, 255});
            onPixel(this);
          } else if (into) {
            uint8_t* p = into->scanLine(y) + 3 * size_t(x);
            const Tbgr o = bt2Over(c, Tbgr{p[0], p[1], p[2]});
            p[0] = o.blue, p[1] = o.green, p[2] = o.red;
          } else if (put) {
            put(x, y, bt2Over(c, under ? under(x, y) : Tbgr{255, 255, 255}));
          }
        }
    return;
  }
  if (into && !onPixel) {
    // Straight into the target's rows (the area lies within its bounds).
    const Tbt2Plane xp(*xpm), yp(*ypm);
    for (const TRect& r : screenRg.rects())
      for (int32_t y = r.top; y < r.bottom; y++) {
        uint8_t* p = into->scanLine(y) + 3 * size_t(r.left);
        for (int32_t x = r.left; x < r.right; x++, p += 3) {
          const Tbgr c = bt2Sample(s, xp.z(x, y), yp.z(x, y));
          p[0] = c.blue, p[1] = c.green, p[2] = c.red;
        }
      }
    return;
  }
  for (const TRect& r : screenRg.rects())
    for (int32_t y = r.top; y < r.bottom; y++)
      for (int32_t x = r.left; x < r.right; x++) {
        const Tbgr c0 = bt2Sample(s, xpm->z(x, y), ypm->z(x, y));
        if (onPixel) {
          pendingX = x, pendingY = y, pendingC = c0;
          onPixel(this);
        } else if (put) {
          put(x, y, c0);
        } else if (into) {
          uint8_t* p = into->scanLine(y) + 3 * size_t(x);
          p[0] = c0.blue, p[1] = c0.green, p[2] = c0.red;
        }
      }
}

} // namespace korvane
