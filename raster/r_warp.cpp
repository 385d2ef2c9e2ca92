// The affine triangle kernel of Tstretch (raster/r_stretch.h).
#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/gdi/dib.h"
#include "raster/r_raster_internal.h"

namespace korvane::rasterint {

namespace {

// Distance from (px, py) to the segment a-b.
double warpSegmentDistance(double px, double py, const double* a, const double* b) {
  const double dx = b[0] - a[0], dy = b[1] - a[1], l2 = dx * dx + dy * dy;
  double f = l2 > 0 ? ((px - a[0]) * dx + (py - a[1]) * dy) / l2 : 0;
  f = std::clamp(f, 0.0, 1.0);
  return std::hypot(px - a[0] - f * dx, py - a[1] - f * dy);
}

} // namespace

void warpTriangle(const TdibSection& src, TdibSection& dst, const double (&t)[3][2],
                  const double (&s)[3][2], int32_t percent, double widen) {
  const double ax = t[1][0] - t[0][0], ay = t[1][1] - t[0][1];
  const double bx = t[2][0] - t[0][0], by = t[2][1] - t[0][1];
  const double det = ax * by - bx * ay;
  if (!(std::fabs(det) > 1e-12) || src.bitCount() != dst.bitCount() || !src.ok() || !dst.ok())
    return;
  // Target to source: (u, v) = s0 + M (p - t0).
  const double i00 = by / det, i01 = -bx / det, i10 = -ay / det, i11 = ax / det;
  const double su1 = s[1][0] - s[0][0], sv1 = s[1][1] - s[0][1];
  const double su2 = s[2][0] - s[0][0], sv2 = s[2][1] - s[0][1];
  const double mux = su1 * i00 + su2 * i10, muy = su1 * i01 + su2 * i11;
  const double mvx = sv1 * i00 + sv2 * i10, mvy = sv1 * i01 + sv2 * i11;
  const int32_t W = dst.width(), H = dst.height(), SW = src.width(), SH = src.height();
  const double ymin = std::min({t[0][1], t[1][1], t[2][1]});
  const double ymax = std::max({t[0][1], t[1][1], t[2][1]});
  const int32_t r0 = std::max(0, int32_t(std::ceil(ymin - 0.5)));
  const int32_t r1 = std::min(H - 1, int32_t(std::floor(ymax - 0.5)));
  const int32_t bpp = src.bitCount() / 8;
  // One target pixel from the source pixel under the affine image of its centre.
  auto copyPixel = [&](uint8_t* row, int32_t x, double u, double v) {
    int32_t sx = int32_t(std::floor(u)), sy = int32_t(std::floor(v));
    sx = sx < 0 ? 0 : (sx >= SW ? SW - 1 : sx);
    sy = sy < 0 ? 0 : (sy >= SH ? SH - 1 : sy);
    const uint8_t* sp = src.scanLine(sy);
    if (percent < 100 && bpp >= 3) {
      for (int32_t k = 0; k < 3; k++) {
        uint8_t& d = row[bpp * x + k];
        d = uint8_t(std::nearbyint(d + percent / 100.0 * (sp[bpp * sx + k] - d)));
      }
    } else if (bpp == 3) {
      std::memcpy(row + 3 * x, sp + 3 * sx, 3);
    } else if (bpp == 4) {
      std::memcpy(row + 4 * x, sp + 4 * sx, 4);
    } else if (bpp == 1) {
      row[x] = sp[sx];
    } else {
      const uint8_t bit = uint8_t(0x80 >> (x & 7));
      if (sp[sx >> 3] & (0x80 >> (sx & 7)))
        row[x >> 3] |= bit;
      else
        row[x >> 3] &= uint8_t(~bit);
    }
  };
  if (widen > 0) {
    // Widened: the pixels whose centre lies in the triangle or within widen
    // of one of its edges (a stroke of twice that width along the edges).
    const double xmin = std::min({t[0][0], t[1][0], t[2][0]}) - widen;
    const double xmax = std::max({t[0][0], t[1][0], t[2][0]}) + widen;
    const int32_t wr0 = std::max(0, int32_t(std::ceil(ymin - widen - 0.5)));
    const int32_t wr1 = std::min(H - 1, int32_t(std::floor(ymax + widen - 0.5)));
    const int32_t wc0 = std::max(0, int32_t(std::ceil(xmin - 0.5)));
    const int32_t wc1 = std::min(W - 1, int32_t(std::floor(xmax - 0.5)));
    const double sgn = det > 0 ? 1 : -1;
    for (int32_t y = wr0; y <= wr1; y++) {
      uint8_t* row = dst.scanLine(y);
      const double yc = y + 0.5;
      for (int32_t x = wc0; x <= wc1; x++) {
        const double xc = x + 0.5;
        bool in = true;
        for (int e = 0; e < 3 && in; e++) {
          const double* p = t[e];
          const double* q = t[(e + 1) % 3];
          in = sgn * ((q[0] - p[0]) * (yc - p[1]) - (q[1] - p[1]) * (xc - p[0])) >= 0;
        }
        for (int e = 0; e < 3 && !in; e++)
          in = warpSegmentDistance(xc, yc, t[e], t[(e + 1) % 3]) <= widen;
        if (!in) continue;
        const double dx = xc - t[0][0], dy = yc - t[0][1];
        copyPixel(row, x, s[0][0] + mux * dx + muy * dy, s[0][1] + mvx * dx + mvy * dy);
      }
    }
    return;
  }
  for (int32_t y = r0; y <= r1; y++) {
    const double yc = y + 0.5;
    double xl = 1e300, xr = -1e300;
    for (int e = 0; e < 3; e++) {
      const double* p = t[e];
      const double* q = t[(e + 1) % 3];
      if ((p[1] <= yc && yc <= q[1]) || (q[1] <= yc && yc <= p[1])) {
        if (p[1] == q[1]) {
          xl = std::min({xl, p[0], q[0]});
          xr = std::max({xr, p[0], q[0]});
        } else {
          const double x = p[0] + (yc - p[1]) * (q[0] - p[0]) / (q[1] - p[1]);
          xl = std::min(xl, x);
          xr = std::max(xr, x);
        }
      }
    }
    if (xl > xr) continue;
    const int32_t c0 = std::max(0, int32_t(std::ceil(xl - 0.5)));
    const int32_t c1 = std::min(W - 1, int32_t(std::floor(xr - 0.5)));
    if (c0 > c1) continue;
    const double dx = c0 + 0.5 - t[0][0], dy = yc - t[0][1];
    double u = s[0][0] + mux * dx + muy * dy;
    double v = s[0][1] + mvx * dx + mvy * dy;
    uint8_t* row = dst.scanLine(y);
    // The plain path keeps its own loop: this is the reprojections' hot loop.
    for (int32_t x = c0; x <= c1; x++, u += mux, v += mvx) {
      int32_t sx = int32_t(std::floor(u)), sy = int32_t(std::floor(v));
      sx = sx < 0 ? 0 : (sx >= SW ? SW - 1 : sx);
      sy = sy < 0 ? 0 : (sy >= SH ? SH - 1 : sy);
      const uint8_t* sp = src.scanLine(sy);
      if (percent < 100 && bpp >= 3) {
        for (int32_t k = 0; k < 3; k++) {
          uint8_t& d = row[bpp * x + k];
          d = uint8_t(std::nearbyint(d + percent / 100.0 * (sp[bpp * sx + k] - d)));
        }
      } else if (bpp == 3) {
        std::memcpy(row + 3 * x, sp + 3 * sx, 3);
      } else if (bpp == 4) {
        std::memcpy(row + 4 * x, sp + 4 * sx, 4);
      } else if (bpp == 1) {
        row[x] = sp[sx];
      } else {
        const uint8_t bit = uint8_t(0x80 >> (x & 7));
        if (sp[sx >> 3] & (0x80 >> (sx & 7)))
          row[x >> 3] |= bit;
        else
          row[x >> 3] &= uint8_t(~bit);
      }
    }
  }
}

} // namespace korvane::rasterint
