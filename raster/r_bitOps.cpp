// The pixel toolbox: single-pixel access, fadePixel and its check hook,
// bilinear sampling, and the operations over whole bitmaps.
#include "raster/r_bitOps.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/gdi/dib.h"
#include "geometry/r_Geom_map.h"

namespace korvane {

namespace {

inline uint8_t bopRound(double v) {
  v = std::nearbyint(v);
  return uint8_t(v < 0 ? 0 : v > 255 ? 255 : v);
}
// c + f (t - c), rounded ties to even.
inline uint8_t bopMix(uint8_t c, uint8_t t, double f) {
  return bopRound(c + f * (double(t) - c));
}
inline uint8_t bopRed(TColorRef c) {
  return uint8_t(c & 255);
}
inline uint8_t bopGreen(TColorRef c) {
  return uint8_t((c >> 8) & 255);
}
inline uint8_t bopBlue(TColorRef c) {
  return uint8_t((c >> 16) & 255);
}
inline bool bopInside(const TdibSection& bm, int32_t x, int32_t y) {
  return x >= 0 && y >= 0 && x < bm.width() && y < bm.height();
}
inline const uint8_t* bopRow(const TdibSection& bm, const uint8_t* pt0, int32_t rowL, int32_t y) {
  return pt0 ? pt0 + ptrdiff_t(rowL) * (bm.height() - y - 1) : bm.scanLine(y);
}
inline uint8_t* bopRow(TdibSection& bm, uint8_t* pt0, int32_t rowL, int32_t y) {
  return pt0 ? pt0 + ptrdiff_t(rowL) * (bm.height() - y - 1) : bm.scanLine(y);
}
inline bool bopSameSize(const TdibSection& a, const TdibSection& b) {
  return a.ok() && b.ok() && a.width() == b.width() && a.height() == b.height();
}
inline void bopMixPixel(uint8_t* p, TColorRef colour, double f) {
  p[0] = bopMix(p[0], bopBlue(colour), f);
  p[1] = bopMix(p[1], bopGreen(colour), f);
  p[2] = bopMix(p[2], bopRed(colour), f);
}

} // namespace

TBitOps::TBitOps() = default;
TBitOps::~TBitOps() = default;

bool TBitOps::getPixel(const TdibSection& bm24, const uint8_t* pt0, int32_t rowL, int32_t x,
                       int32_t y, uint8_t& r, uint8_t& g, uint8_t& b) const {
  if (!bopInside(bm24, x, y)) {
    r = g = b = 0;
    return false;
  }
  const uint8_t* p = bopRow(bm24, pt0, rowL, y) + 3 * x;
  b = p[0], g = p[1], r = p[2];
  return true;
}

bool TBitOps::getPixel(const TdibSection& bm24, int32_t x, int32_t y, uint8_t& r, uint8_t& g,
                       uint8_t& b) const {
  return getPixel(bm24, nullptr, 0, x, y, r, g, b);
}

void TBitOps::setPixel(TdibSection& bm24, uint8_t* pt0, int32_t rowL, int32_t x, int32_t y,
                       uint8_t r, uint8_t g, uint8_t b) {
  if (!bopInside(bm24, x, y)) return;
  uint8_t* p = bopRow(bm24, pt0, rowL, y) + 3 * x;
  p[0] = b, p[1] = g, p[2] = r;
}

void TBitOps::setPixel(TdibSection& bm24, int32_t x, int32_t y, uint8_t r, uint8_t g, uint8_t b) {
  setPixel(bm24, nullptr, 0, x, y, r, g, b);
}

void TBitOps::setPixel(TdibSection& bm24, uint8_t* pt0, int32_t rowL, int32_t x, int32_t y,
                       TColorRef colour) {
  setPixel(bm24, pt0, rowL, x, y, bopRed(colour), bopGreen(colour), bopBlue(colour));
}

void TBitOps::setPixel(TdibSection& bm24, int32_t x, int32_t y, const uint8_t* colourPt) {
  if (!bopInside(bm24, x, y) || !colourPt) return;
  std::memcpy(bm24.scanLine(y) + 3 * x, colourPt, 3);
}

bool TBitOps::getMono(const TdibSection& mono, const uint8_t* pt0, int32_t rowL, int32_t x,
                      int32_t y) {
  return (bopRow(mono, pt0, rowL, y)[x >> 3] >> (7 - (x & 7))) & 1;
}

bool TBitOps::getMono(const TdibSection& mono, int32_t x, int32_t y) {
  return getMono(mono, nullptr, 0, x, y);
}

void TBitOps::setMono(TdibSection& mono, uint8_t* pt0, int32_t rowL, int32_t x, int32_t y,
                      bool white) {
  uint8_t& byte = bopRow(mono, pt0, rowL, y)[x >> 3];
  const uint8_t bit = uint8_t(0x80 >> (x & 7));
  byte = white ? uint8_t(byte | bit) : uint8_t(byte & ~bit);
}

void TBitOps::setMono(TdibSection& mono, int32_t x, int32_t y, bool white) {
  setMono(mono, nullptr, 0, x, y, white);
}

uint8_t TBitOps::getPixel8(const TdibSection& bm8, const uint8_t* pt0, int32_t rowL, int32_t x,
                           int32_t y) {
  return bopRow(bm8, pt0, rowL, y)[x];
}

uint8_t TBitOps::incrementPixel(TdibSection& bm8, int32_t x, int32_t y, uint8_t max) {
  if (!bopInside(bm8, x, y)) return 0;
  uint8_t& v = bm8.scanLine(y)[x];
  if (v < max) v++;
  return v;
}

uint8_t TBitOps::decrementPixel(TdibSection& bm8, int32_t x, int32_t y, uint8_t min) {
  if (!bopInside(bm8, x, y)) return 0;
  uint8_t& v = bm8.scanLine(y)[x];
  if (v > min) v--;
  return v;
}

void TBitOps::getPixelD(const TdibSection& bm24, const uint8_t* pt0, int32_t rowL, double x,
                        double y, uint8_t& r, uint8_t& g, uint8_t& b) const {
  const double tx = std::trunc(x), ty = std::trunc(y);
  const double fx = x - tx, fy = y - ty;
  const int32_t x0 = int32_t(tx), y0 = int32_t(ty);
  const struct {
    int32_t dx, dy;
    double w;
  } n[4] = {
      {0, 0, (1 - fx) * (1 - fy)}, {1, 0, fx * (1 - fy)}, {0, 1, (1 - fx) * fy}, {1, 1, fx * fy}};
  double sr = 0, sg = 0, sb = 0, sw = 0;
  for (const auto& k : n) {
    uint8_t pr, pg, pb;
    if (!getPixel(bm24, pt0, rowL, x0 + k.dx, y0 + k.dy, pr, pg, pb)) continue;
    sr += pr * k.w, sg += pg * k.w, sb += pb * k.w, sw += k.w;
  }
  if (sw == 0) {
    r = g = b = 255;
    return;
  }
  r = bopRound(sr / sw), g = bopRound(sg / sw), b = bopRound(sb / sw);
}

void TBitOps::fadePixel(TdibSection& bm24, uint8_t* pt0, int32_t rowL, int32_t x, int32_t y,
                        uint8_t r, uint8_t g, uint8_t b, double percent) {
  const double f = percent / 100;
  uint8_t* p = bopRow(bm24, pt0, rowL, y) + 3 * x;
  pendingB = p[0], pendingG = p[1], pendingR = p[2];
  pendingU = f;
  if (onCheckPixel) {
    onCheckPixel(this);
    if (pendingU <= 0) return;
  }
  p[0] = bopMix(pendingB, b, f);
  p[1] = bopMix(pendingG, g, f);
  p[2] = bopMix(pendingR, r, f);
  pendingB = p[0], pendingG = p[1], pendingR = p[2];
}

void TBitOps::fadePixel(TdibSection& bm24, int32_t x, int32_t y, uint8_t r, uint8_t g, uint8_t b,
                        double percent) {
  fadePixel(bm24, nullptr, 0, x, y, r, g, b, percent);
}

void TBitOps::fill8bit(TdibSection& bm8, uint8_t b) {
  for (int32_t y = 0; y < bm8.height(); y++) std::memset(bm8.scanLine(y), b, size_t(bm8.width()));
}

void TBitOps::fadePixels(TdibSection& bm24, const TdibSection& mono, TColorRef colour,
                         double percent) {
  if (!bopSameSize(bm24, mono)) return;
  const double f = percent / 100;
  for (int32_t y = 0; y < bm24.height(); y++) {
    uint8_t* p = bm24.scanLine(y);
    for (int32_t x = 0; x < bm24.width(); x++)
      if (getMono(mono, x, y)) bopMixPixel(p + 3 * x, colour, f);
  }
}

void TBitOps::fadePixels(TdibSection& bm24, const TdibSection& bm8, TColorRef colour, int32_t max,
                         double maxpercent) {
  if (!bopSameSize(bm24, bm8) || max <= 0) return;
  for (int32_t y = 0; y < bm24.height(); y++) {
    uint8_t* p = bm24.scanLine(y);
    const uint8_t* c = bm8.scanLine(y);
    for (int32_t x = 0; x < bm24.width(); x++) {
      if (!c[x]) continue;
      const int32_t m = std::min<int32_t>(c[x], max);
      bopMixPixel(p + 3 * x, colour, double(m) / max * maxpercent / 100);
    }
  }
}

void TBitOps::fadePixels(TdibSection& bm24, const TdibSection& bm24B, const TdibSection& bm8) {
  if (!bopSameSize(bm24, bm8) || !bm24B.ok() || bm24B.width() < bm24.width() ||
      bm24B.height() < bm24.height())
    return;
  for (int32_t y = 0; y < bm24.height(); y++) {
    uint8_t* p = bm24.scanLine(y);
    const uint8_t* t = bm24B.scanLine(y);
    const uint8_t* c = bm8.scanLine(y);
    for (int32_t x = 0; x < bm24.width(); x++) {
      if (!c[x]) continue;
      const double f = c[x] / 255.0;
      for (int k = 0; k < 3; k++) p[3 * x + k] = bopMix(p[3 * x + k], t[3 * x + k], f);
    }
  }
}

void TBitOps::fadePixels(TdibSection& bm24, const TdibSection& bm8, int32_t zero, int32_t min,
                         TColorRef mincolour, double minpercent, int32_t max, TColorRef maxcolour,
                         double maxpercent) {
  fadePixels(bm24, bm8, zero, min, mincolour, 0, minpercent, max, maxcolour, 0, maxpercent);
}

void TBitOps::fadePixels(TdibSection& bm24, const TdibSection& bm8, int32_t zero, int32_t min,
                         TColorRef mincolour, double zerominpercent, double minpercent, int32_t max,
                         TColorRef maxcolour, double zeromaxpercent, double maxpercent) {
  // Callers keep min < zero < max; anything else would divide by zero or
  // below, so it draws nothing.
  if (!bopSameSize(bm24, bm8) || !(min < zero && zero < max)) return;
  for (int32_t y = 0; y < bm24.height(); y++) {
    uint8_t* p = bm24.scanLine(y);
    const uint8_t* c = bm8.scanLine(y);
    for (int32_t x = 0; x < bm24.width(); x++) {
      int32_t m = c[x];
      if (m == zero) continue;
      m = std::max(std::min(m, max), min);
      double f;
      TColorRef t;
      if (m > zero) {
        f = double(m - zero) / (max - zero) * (maxpercent - zeromaxpercent) / 100 +
            zeromaxpercent / 100;
        t = maxcolour;
      } else {
        f = double(zero - m) / (zero - min) * (minpercent - zerominpercent) / 100 +
            zerominpercent / 100;
        t = mincolour;
      }
      bopMixPixel(p + 3 * x, t, std::clamp(f, 0.0, 1.0));
    }
  }
}

void TBitOps::adjustColours(TdibSection& bm24, bool makeGrey, double percent) {
  const double wash = 1 - percent / 100;
  for (int32_t y = 0; y < bm24.height(); y++) {
    uint8_t* p = bm24.scanLine(y);
    for (int32_t x = 0; x < bm24.width(); x++, p += 3) {
      if (makeGrey) p[0] = p[1] = p[2] = uint8_t((p[0] + p[1] + p[2]) / 3);
      if (percent < 100)
        for (int k = 0; k < 3; k++) p[k] = bopMix(p[k], 255, wash);
    }
  }
}

void TBitOps::colourToMono(const TdibSection& bm24, TdibSection& mono) {
  if (!onSetPixel || !bm24.ok()) return;
  if (!mono.create(bm24.width(), bm24.height(), 1)) return;
  for (int32_t y = 0; y < bm24.height(); y++) {
    const uint8_t* p = bm24.scanLine(y);
    uint8_t* m = mono.scanLine(y);
    uint8_t byte = 0;
    for (int32_t x = 0; x < bm24.width(); x++) {
      if ((x & 7) == 0) byte = 0;
      pendingx = x, pendingy = y;
      pendingB = p[3 * x], pendingG = p[3 * x + 1], pendingR = p[3 * x + 2];
      pendingWhite = false;
      onSetPixel(this);
      if (pendingWhite) byte = uint8_t(byte | (0x80 >> (x & 7)));
      if ((x & 7) == 7 || x == bm24.width() - 1) m[x >> 3] = byte;
    }
  }
}

void TBitOps::processBitmap(TdibSection& bm24) {
  for (int32_t y = 0; y < bm24.height(); y++) {
    uint8_t* p = bm24.scanLine(y);
    for (int32_t x = 0; x < bm24.width(); x++, p += 3) {
      pendingy = y, pendingx = x;
      pendingB = p[0], pendingG = p[1], pendingR = p[2];
      if (onCheckPixel) onCheckPixel(this);
      p[0] = pendingB, p[1] = pendingG, p[2] = pendingR;
    }
  }
}

void TBitOps::merge(TdibSection& bm24, const TdibSection& topbm, TColorRef transparentColour) {
  if (!bm24.ok() || !topbm.ok() || topbm.width() < bm24.width() || topbm.height() < bm24.height())
    return;
  const uint8_t tb = bopBlue(transparentColour), tg = bopGreen(transparentColour),
                tr = bopRed(transparentColour);
  for (int32_t y = 0; y < bm24.height(); y++) {
    pendingy = y;
    uint8_t* p = bm24.scanLine(y);
    const uint8_t* t = topbm.scanLine(y);
    for (int32_t x = 0; x < bm24.width(); x++)
      if (t[3 * x] != tb || t[3 * x + 1] != tg || t[3 * x + 2] != tr)
        std::memcpy(p + 3 * x, t + 3 * x, 3);
  }
}

void TBitOps::blend(TdibSection& base24, const TdibSection& top24, const TRect& box,
                    double opacity) {
  if (!base24.ok() || !top24.ok()) return;
  if (box.right > base24.width() || box.right > top24.width() || box.bottom > base24.height() ||
      box.bottom > top24.height())
    return;
  const double f = opacity / 100;
  const int32_t w = std::min(base24.width(), top24.width());
  const int32_t h = std::min(base24.height(), top24.height());
  for (int32_t y = std::max(0, box.top); y <= box.bottom && y < h; y++) {
    uint8_t* p = base24.scanLine(y);
    const uint8_t* t = top24.scanLine(y);
    for (int32_t x = std::max(0, box.left); x <= box.right && x < w; x++)
      for (int k = 0; k < 3; k++) p[3 * x + k] = bopMix(p[3 * x + k], t[3 * x + k], f);
  }
}

} // namespace korvane
