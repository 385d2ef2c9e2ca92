// The pixel toolbox's lines: the segment and polyline walks, one-pixel lines
// in a colour at an opacity, and tint lines.
#include <cmath>
#include <cstdlib>

#include "platform/gdi/dib.h"
#include "raster/r_bitOps.h"

namespace korvane {

void TBitOps::walkSegment(int32_t x1, int32_t y1, int32_t x2, int32_t y2, double u1, double u2,
                          const std::function<void(int32_t, int32_t, double)>& visit) {
  const int32_t dx = x2 - x1, dy = y2 - y1;
  if (std::abs(dx) < std::abs(dy)) {
    const int32_t step = dy > 0 ? 1 : -1;
    for (int32_t y = y1; y != y2; y += step) {
      const double t = double(y - y1) / dy;
      visit(int32_t(std::nearbyint(x1 + t * dx)), y, u1 + t * (u2 - u1));
    }
  } else if (dx != 0) {
    const int32_t step = dx > 0 ? 1 : -1;
    for (int32_t x = x1; x != x2; x += step) {
      const double t = double(x - x1) / dx;
      visit(x, int32_t(std::nearbyint(y1 + t * dy)), u1 + t * (u2 - u1));
    }
  }
}

void TBitOps::walkPolyline(const std::vector<TPoint>& a,
                           const std::function<void(int32_t, int32_t, double)>& visit) {
  const size_t n = a.size();
  if (n == 0) return;
  for (size_t i = 0; i + 1 < n; i++)
    walkSegment(a[i].x, a[i].y, a[i + 1].x, a[i + 1].y, double(i) / double(n - 1),
                double(i + 1) / double(n - 1), visit);
  visit(a[n - 1].x, a[n - 1].y, 1);
}

void TBitOps::DrawLine(TdibSection& bm24, uint8_t* pt0, int32_t rowL, int32_t x1, int32_t y1,
                       int32_t x2, int32_t y2, uint8_t r, uint8_t g, uint8_t b, double opacity) {
  if (!bm24.ok()) return;
  if (!pt0) pt0 = bm24.bits(), rowL = bm24.rowBytes();
  auto put = [&](int32_t x, int32_t y, double) {
    if (x < 0 || y < 0 || x >= bm24.width() || y >= bm24.height()) return;
    if (opacity == 100) {
      uint8_t* p = pt0 + ptrdiff_t(rowL) * (bm24.height() - y - 1) + 3 * x;
      p[0] = b, p[1] = g, p[2] = r;
    } else {
      fadePixel(bm24, pt0, rowL, x, y, r, g, b, opacity);
    }
  };
  walkSegment(x1, y1, x2, y2, 0, 0, put);
  put(x2, y2, 0);
}

void TBitOps::DrawLine(TdibSection& bm24, uint8_t* pt0, int32_t rowL, int32_t x1, int32_t y1,
                       int32_t x2, int32_t y2, TColorRef colour, double opacity) {
  DrawLine(bm24, pt0, rowL, x1, y1, x2, y2, uint8_t(colour & 255), uint8_t((colour >> 8) & 255),
           uint8_t((colour >> 16) & 255), opacity);
}

void TBitOps::DrawLine(TdibSection& bm24, const std::vector<TPoint>& a, TColorRef colour) {
  if (!bm24.ok()) return;
  DrawLine(bm24, bm24.bits(), bm24.rowBytes(), a, colour);
}

void TBitOps::DrawLine(TdibSection& bm24, uint8_t* pt0, int32_t rowL, const std::vector<TPoint>& a,
                       TColorRef colour) {
  if (!bm24.ok() || !pt0) return;
  const uint8_t r = uint8_t(colour & 255), g = uint8_t((colour >> 8) & 255),
                b = uint8_t((colour >> 16) & 255);
  walkPolyline(a, [&](int32_t x, int32_t y, double u) {
    if (x < 0 || y < 0 || x >= bm24.width() || y >= bm24.height()) return;
    uint8_t* p = pt0 + ptrdiff_t(rowL) * (bm24.height() - y - 1) + 3 * x;
    if (onCheckPixel) {
      pendingR = r, pendingG = g, pendingB = b;
      pendingx = x, pendingy = y, pendingU = u, pendingOK = true;
      onCheckPixel(this);
      if (!pendingOK) return;
      p[0] = pendingB, p[1] = pendingG, p[2] = pendingR;
    } else {
      p[0] = b, p[1] = g, p[2] = r;
    }
  });
}

void TBitOps::tintLine(TdibSection& bm, const std::vector<TPoint>& a) {
  walkPolyline(a, [&](int32_t x, int32_t y, double u) {
    if (x < 0 || y < 0 || x >= bm.width() || y >= bm.height()) return;
    pendingx = x, pendingy = y, pendingU = u;
    if (onSetPixel) onSetPixel(this);
  });
}

void TBitOps::tintLine(TdibSection& bm, const std::vector<TPoint>& a, int32_t r, int32_t g,
                       int32_t b, double startPct, double endPct, double freq) {
  newR = uint8_t(r), newG = uint8_t(g), newB = uint8_t(b);
  startPercent = startPct, endPercent = endPct, frequency = freq;
  pbm = &bm;
  onSetPixel = [this](TBitOps* s) { doFadePixel(s); };
  tintLine(bm, a);
}

double TBitOps::random01() {
  seed ^= seed << 13, seed ^= seed >> 7, seed ^= seed << 17; // xorshift64
  return double(seed >> 11) / 9007199254740992.0;
}

void TBitOps::doFadePixel(TBitOps*) {
  if (!pbm) return;
  if (frequency != 1 && random01() >= frequency) return;
  double percent = startPercent;
  if (endPercent != startPercent) percent = startPercent + (endPercent - startPercent) * pendingU;
  fadePixel(*pbm, pendingx, pendingy, newR, newG, newB, percent);
}

} // namespace korvane
