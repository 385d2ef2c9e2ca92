// TbmTriangle: the span walk of a target triangle, sources (setBox, setTri,
// setBm, setBm24, setWic), sampling, DrawTriangle, Draw and DrawRotated.
#include "utilities/bitmap/r_bmTriangle.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "geometry/r_trig.h"
#include "graphics/r_bitmapRaw.h"
#include "graphics/r_wic.h"
#include "platform/gdi/canvas.h"
#include "platform/gdi/dib.h"

namespace korvane {

namespace {

using i128 = __int128;

i128 floorDivBT(i128 a, i128 b) { // b > 0
  i128 q = a / b;
  if (a % b != 0 && a < 0) --q;
  return q;
}

i128 ceilDivBT(i128 a, i128 b) {
  return -floorDivBT(-a, b);
}

int32_t clampRowBT(double v, int32_t n) {
  if (!(v >= 0)) return 0; // also NaN
  const int32_t i = v >= double(n) ? n - 1 : int32_t(v);
  return std::min(i, n - 1);
}

// Bilinear colour at continuous coordinates (pixel i spans i..i+1) of a
// top-down row source; neighbours outside weigh nothing, white when none is in.
template <class RowOf>
void bilinearBT(const RowOf& rowOf, int32_t w, int32_t h, double sx, double sy, uint8_t* bgr) {
  const double fx = sx - 0.5, fy = sy - 0.5;
  const double x0 = std::floor(fx), y0 = std::floor(fy);
  if (!std::isfinite(x0) || !std::isfinite(y0) || x0 < -2 || y0 < -2 || x0 > w || y0 > h) {
    bgr[0] = bgr[1] = bgr[2] = 255;
    return;
  }
  const double ax = fx - x0, ay = fy - y0;
  const int32_t c0 = int32_t(x0), r0 = int32_t(y0);
  if (c0 >= 0 && r0 >= 0 && c0 + 1 < w && r0 + 1 < h) {
    // All four neighbours inside: the plain blend, rounded half up.
    const uint8_t* p = rowOf(r0) + 3 * size_t(c0);
    const uint8_t* q = rowOf(r0 + 1) + 3 * size_t(c0);
    for (int k = 0; k < 3; ++k) {
      const double top = p[k] + (p[k + 3] - p[k]) * ax, bottom = q[k] + (q[k + 3] - q[k]) * ax;
      bgr[k] = uint8_t(top + (bottom - top) * ay + 0.5);
    }
    return;
  }
  const double wts[4] = {(1 - ax) * (1 - ay), ax * (1 - ay), (1 - ax) * ay, ax * ay};
  double s[3] = {0, 0, 0}, ws = 0;
  for (int i = 0; i < 4; ++i) {
    const int32_t cc = c0 + (i & 1), rr = r0 + (i >> 1);
    if (cc < 0 || rr < 0 || cc >= w || rr >= h || wts[i] == 0) continue;
    const uint8_t* p = rowOf(rr) + 3 * size_t(cc);
    s[0] += wts[i] * p[0], s[1] += wts[i] * p[1], s[2] += wts[i] * p[2];
    ws += wts[i];
  }
  if (ws <= 0) {
    bgr[0] = bgr[1] = bgr[2] = 255;
    return;
  }
  for (int k = 0; k < 3; ++k) bgr[k] = uint8_t(std::clamp(std::nearbyint(s[k] / ws), 0.0, 255.0));
}

} // namespace

void triangleSpans(const int64_t (&x)[3], const int64_t (&y)[3], const TRect& clip,
                   const std::function<void(int32_t, int32_t, int32_t)>& span) {
  int64_t ax = x[0], ay = y[0], bx = x[1], by = y[1], cx = x[2], cy = y[2];
  const i128 area = i128(bx - ax) * (cy - ay) - i128(by - ay) * (cx - ax);
  if (area == 0 || clip.right <= clip.left || clip.bottom <= clip.top) return;
  if (area < 0) {
    std::swap(bx, cx);
    std::swap(by, cy);
  }
  // Edge functions in doubled coordinates, positive inside; a pixel centre
  // on an edge belongs to the triangle when the edge is a top or left edge.
  struct EdgeBT {
    int64_t ax, ay, dx, dy;
    bool topLeft;
  };
  EdgeBT e[3] = {{ax, ay, bx - ax, by - ay, false},
                 {bx, by, cx - bx, cy - by, false},
                 {cx, cy, ax - cx, ay - cy, false}};
  for (EdgeBT& g : e) g.topLeft = g.dy < 0 || (g.dy == 0 && g.dx > 0);
  const int64_t ymin = std::max<int64_t>(std::min({ay, by, cy}), clip.top);
  const int64_t ymax = std::min<int64_t>(std::max({ay, by, cy}), clip.bottom);
  for (int64_t row = ymin; row < ymax; ++row) {
    i128 lo = clip.left, hi = clip.right; // columns lo .. hi - 1
    for (const EdgeBT& g : e) {
      const i128 k = i128(g.dx) * (2 * row + 1 - 2 * g.ay) - i128(g.dy) * (1 - 2 * g.ax);
      if (g.dy == 0) {
        if (!(k > 0 || (k == 0 && g.topLeft))) hi = lo;
      } else if (g.dy > 0) { // inside while x < k / (2 dy), strictly (never top-left)
        hi = std::min(hi, ceilDivBT(k, i128(2) * g.dy));
      } else { // inside from x >= -k / (-2 dy), the edge included (a left edge)
        lo = std::max(lo, ceilDivBT(-k, i128(-2) * g.dy));
      }
      if (hi <= lo) break;
    }
    if (hi > lo) span(int32_t(row), int32_t(lo), int32_t(hi));
  }
}

TbmTriangle::TbmTriangle() = default;
TbmTriangle::~TbmTriangle() = default;

void TbmTriangle::loadWic(const TRect& box) {
  wicPix.clear();
  wicArea = TRect{0, 0, 0, 0};
  if (!fwic) return;
  const TRect r{std::max(box.left, 0), std::max(box.top, 0), std::min(box.right, fwic->width()),
                std::min(box.bottom, fwic->height())};
  if (r.right <= r.left || r.bottom <= r.top) return;
  if (!fwic->getBuf(r.left, r.top, r.right, r.bottom)) {
    seterr(fwic->err());
    return;
  }
  const int32_t w = fwic->extractWidth(), h = fwic->extractHeight(), rl = fwic->rowLength();
  const std::vector<uint8_t>& buf = wicBaseGet().buf;
  if (w <= 0 || h <= 0 || rl < 3 * w || buf.size() < size_t(rl) * size_t(h)) return;
  wicPix.resize(size_t(w) * 3 * size_t(h));
  for (int32_t row = 0; row < h; ++row)
    std::memcpy(wicPix.data() + size_t(row) * 3 * size_t(w), buf.data() + size_t(row) * size_t(rl),
                size_t(w) * 3);
  wicArea = TRect{r.left, r.top, r.left + w, r.top + h};
}

void TbmTriangle::setBox(const TRect& box) {
  fBox = box;
  c[0] = TPoint{box.left, box.top};
  c[1] = TPoint{box.right, box.top};
  c[2] = TPoint{box.right, box.bottom};
  c[3] = TPoint{box.left, box.bottom};
  if (fwic) loadWic(box);
}

void TbmTriangle::setTri(const TPoint (&tri)[3]) {
  for (int i = 0; i < 3; ++i) c[i] = tri[i];
  if (fwic) {
    const int32_t l = std::min({tri[0].x, tri[1].x, tri[2].x});
    const int32_t t = std::min({tri[0].y, tri[1].y, tri[2].y});
    const int32_t r = std::max({tri[0].x, tri[1].x, tri[2].x});
    const int32_t b = std::max({tri[0].y, tri[1].y, tri[2].y});
    loadWic(TRect{l, t, r, b});
  }
}

void TbmTriangle::setSource(Tbitmap* bitmap, Tbm24* raw, Twic* image, int32_t w, int32_t h) {
  fbm = bitmap, fbm2424 = raw, fwic = image;
  wicPix.clear();
  setBox(TRect{0, 0, w, h});
}

void TbmTriangle::setBm(Tbitmap* bitmap) {
  setSource(bitmap, nullptr, nullptr, bitmap ? bitmap->Width() : 0, bitmap ? bitmap->Height() : 0);
}

void TbmTriangle::setBm24(Tbm24* bitmap) {
  setSource(nullptr, bitmap, nullptr, bitmap ? bitmap->width() : 0, bitmap ? bitmap->height() : 0);
}

void TbmTriangle::setWic(Twic* image) {
  setSource(nullptr, nullptr, image, image ? image->width() : 0, image ? image->height() : 0);
}

void TbmTriangle::sample(double sx, double sy, uint8_t* bgr) const {
  if (fbm) {
    const TdibSection& d = fbm->Dib();
    const int32_t w = d.width(), h = d.height();
    const uint8_t* p = d.bits() + size_t(d.rowBytes()) * size_t(h - 1 - clampRowBT(sy, h)) +
                       3 * size_t(clampRowBT(sx, w));
    bgr[0] = p[0], bgr[1] = p[1], bgr[2] = p[2];
  } else if (fbm2424) {
    Tbm24* b = fbm2424;
    bilinearBT([b](int32_t r) -> const uint8_t* { return b->rowPt(r); }, b->width(), b->height(),
               sx, sy, bgr);
  } else {
    const int32_t w = wicArea.right - wicArea.left, h = wicArea.bottom - wicArea.top;
    const uint8_t* base = wicPix.data();
    bilinearBT([base, w](int32_t r) -> const uint8_t* { return base + size_t(r) * 3 * size_t(w); },
               w, h, sx - wicArea.left, sy - wicArea.top, bgr);
  }
}

void TbmTriangle::drawInto(int32_t width, int32_t height,
                           const std::function<uint8_t*(int32_t)>& rowOf, int32_t tx1, int32_t ty1,
                           int32_t tx2, int32_t ty2, int32_t tx3, int32_t ty3) {
  if (opacity <= 0 || width <= 0 || height <= 0) return;
  if (fbm && (fbm->Empty() || fbm->Dib().bitCount() != 24)) return;
  if (fbm2424 && (fbm2424->width() <= 0 || fbm2424->height() <= 0 || !fbm2424->getPt())) return;
  if (!fbm && !fbm2424 && (!fwic || wicPix.empty())) return;
  TRect clip{0, 0, width, height};
  if (clipBox) {
    clip.left = std::max(clip.left, clipBox->left);
    clip.top = std::max(clip.top, clipBox->top);
    clip.right = std::min(clip.right, clipBox->right);
    clip.bottom = std::min(clip.bottom, clipBox->bottom);
  }
  const TPoint& s1 = c[0];
  const TPoint& s2 = isTopRight ? c[1] : c[2];
  const TPoint& s3 = isTopRight ? c[2] : c[3];
  const double t1x = tx1, t1y = ty1;
  const double e2x = double(tx2) - tx1, e2y = double(ty2) - ty1;
  const double e3x = double(tx3) - tx1, e3y = double(ty3) - ty1;
  const double det = e2x * e3y - e3x * e2y;
  if (det == 0) return;
  const double d2x = double(s2.x) - s1.x, d2y = double(s2.y) - s1.y;
  const double d3x = double(s3.x) - s1.x, d3y = double(s3.y) - s1.y;
  // Source position as a linear function of the target position.
  const double axx = (e3y * d2x - e2y * d3x) / det, axy = (-e3x * d2x + e2x * d3x) / det;
  const double ayx = (e3y * d2y - e2y * d3y) / det, ayy = (-e3x * d2y + e2x * d3y) / det;
  const double bxc = s1.x - axx * t1x - axy * t1y, byc = s1.y - ayx * t1x - ayy * t1y;
  const int32_t op = std::min(opacity, 100);
  const int64_t xs[3] = {tx1, tx2, tx3}, ys[3] = {ty1, ty2, ty3};
  triangleSpans(xs, ys, clip, [&](int32_t row, int32_t x0, int32_t x1e) {
    uint8_t* line = rowOf(row);
    const double py = row + 0.5;
    for (int32_t x = x0; x < x1e; ++x) {
      if (draft && ((x + row) & 1)) continue;
      const double px = x + 0.5;
      uint8_t src[3];
      sample(axx * px + axy * py + bxc, ayx * px + ayy * py + byc, src);
      uint8_t* p = line + 3 * size_t(x);
      if (op >= 100) {
        p[0] = src[0], p[1] = src[1], p[2] = src[2];
      } else {
        for (int k = 0; k < 3; ++k)
          p[k] =
              uint8_t(std::clamp(std::nearbyint(p[k] + (src[k] - p[k]) * op / 100.0), 0.0, 255.0));
      }
    }
  });
}

void TbmTriangle::DrawTriangle(Tbitmap& target, int32_t ax, int32_t ay, int32_t bx, int32_t by,
                               int32_t cx, int32_t cy) {
  if (target.Empty() || target.Dib().bitCount() != 24) return;
  TdibSection& d = target.Dib();
  uint8_t* bits = d.bits();
  const size_t rl = size_t(d.rowBytes());
  const int32_t h = d.height();
  drawInto(
      d.width(), h, [bits, rl, h](int32_t r) { return bits + rl * size_t(h - 1 - r); }, ax, ay, bx,
      by, cx, cy);
}

void TbmTriangle::DrawTriangle(Tbm24& target, int32_t ax, int32_t ay, int32_t bx, int32_t by,
                               int32_t cx, int32_t cy) {
  if (target.width() <= 0 || target.height() <= 0 || !target.getPt()) return;
  Tbm24* t = &target;
  drawInto(
      target.width(), target.height(), [t](int32_t r) { return t->rowPt(r); }, ax, ay, bx, by, cx,
      cy);
}

void TbmTriangle::Draw(Tbitmap& target, int32_t ax, int32_t ay, int32_t bx, int32_t by, int32_t cx,
                       int32_t cy, int32_t dx, int32_t dy) {
  isTopRight = true;
  DrawTriangle(target, ax, ay, bx, by, cx, cy);
  isTopRight = false;
  DrawTriangle(target, ax, ay, cx, cy, dx, dy);
  isTopRight = true;
}

void TbmTriangle::Draw(Tbm24& target, int32_t ax, int32_t ay, int32_t bx, int32_t by, int32_t cx,
                       int32_t cy, int32_t dx, int32_t dy) {
  isTopRight = true;
  DrawTriangle(target, ax, ay, bx, by, cx, cy);
  isTopRight = false;
  DrawTriangle(target, ax, ay, cx, cy, dx, dy);
  isTopRight = true;
}

bool TbmTriangle::placeRotated(double centrex, double centrey, double pivotx, double pivoty,
                               double width, double rotation) {
  double w = 0, h = 0;
  if (fbm) {
    w = fbm->Width(), h = fbm->Height();
  } else if (fwic) {
    w = fwic->width(), h = fwic->height();
  }
  if (w <= 0 || h <= 0) return false;
  for (double v : {centrex, centrey, pivotx, pivoty, width, rotation})
    if (!std::isfinite(v)) return false;
  Ttrig trig;
  const double r = -rotation * M_PI / 180;
  const double cxs[4] = {0, w, w, 0}, cys[4] = {0, 0, h, h};
  double px[4], py[4];
  for (int i = 0; i < 4; ++i) {
    const double d = trig.getdistance(cxs[i], cys[i], pivotx, pivoty) * width / w;
    const double a = trig.arcTan(cxs[i] - pivotx, cys[i] - pivoty) + r;
    double s = 0, co = 0;
    trig.sinCos(a, s, co);
    px[i] = centrex + s * d, py[i] = centrey + co * d;
    if (!std::isfinite(px[i]) || !std::isfinite(py[i])) return false; // overflowed on the way
  }
  int32_t* outs[4][2] = {{&x1, &y1}, {&x2, &y2}, {&x3, &y3}, {&x4, &y4}};
  for (int i = 0; i < 4; ++i) {
    cornerX[i] = px[i], cornerY[i] = py[i];
    *outs[i][0] = int32_t(std::clamp(std::nearbyint(px[i]), -1e9, 1e9));
    *outs[i][1] = int32_t(std::clamp(std::nearbyint(py[i]), -1e9, 1e9));
  }
  return true;
}

bool TbmTriangle::DrawRotated(Tbitmap& target, double centrex, double centrey, double pivotx,
                              double pivoty, double width, double rotation) {
  if (!placeRotated(centrex, centrey, pivotx, pivoty, width, rotation)) return false;
  Draw(target, x1, y1, x2, y2, x3, y3, x4, y4);
  return true;
}

bool TbmTriangle::DrawRotated(Tbm24& target, double centrex, double centrey, double pivotx,
                              double pivoty, double width, double rotation) {
  if (!placeRotated(centrex, centrey, pivotx, pivoty, width, rotation)) return false;
  Draw(target, x1, y1, x2, y2, x3, y3, x4, y4);
  return true;
}

} // namespace korvane
