// Triangle warping: triD and tri with their subdivision, and warp.
#include "raster/r_stretch.h"

#include <algorithm>
#include <cmath>

#include "platform/gdi/dib.h"
#include "raster/r_raster_internal.h"

namespace korvane {

void Tstretch::triD(const TdibSection& source, TdibSection& target, double sx1, double sy1,
                    double sx2, double sy2, double sx3, double sy3, double tx1, double ty1,
                    double tx2, double ty2, double tx3, double ty3) {
  auto r = [](double v) {
    return std::isfinite(v) ? int32_t(std::clamp(std::nearbyint(v), -1e9, 1e9)) : 0;
  };
  tri(source, target, r(sx1), r(sy1), r(sx2), r(sy2), r(sx3), r(sy3), r(tx1), r(ty1), r(tx2),
      r(ty2), r(tx3), r(ty3));
}

void Tstretch::tri(const TdibSection& source, TdibSection& target, int32_t sx1, int32_t sy1,
                   int32_t sx2, int32_t sy2, int32_t sx3, int32_t sy3, int32_t tx1, int32_t ty1,
                   int32_t tx2, int32_t ty2, int32_t tx3, int32_t ty3) {
  int32_t tx[3] = {tx1, tx2, tx3}, ty[3] = {ty1, ty2, ty3};
  const int32_t sx[3] = {sx1, sx2, sx3}, sy[3] = {sy1, sy2, sy3};
  // The topmost and leftmost vertices move out by one pixel.
  xi = *std::min_element(tx, tx + 3);
  yi = *std::min_element(ty, ty + 3);
  for (int i = 0; i < 3; i++) {
    if (ty[i] == yi) ty[i]--;
    if (tx[i] == xi) tx[i]--;
  }
  yi--, xi--;
  wi = *std::max_element(tx, tx + 3) - xi;
  hi = *std::max_element(ty, ty + 3) - yi;
  if (hasBox && (xi > box.right || yi > box.bottom || xi + wi < box.left || yi + hi < box.top))
    return;
  if (steps != 1 && (wi > 500 || hi > 500)) {
    const int32_t n = std::max(wi, hi) / 300 + 1;
    steps = 1; // sub-triangles are not cut again
    auto P = [&](const int32_t* x, const int32_t* y, int32_t c, int32_t r, int32_t& ox,
                 int32_t& oy) {
      ox = int32_t(
          std::nearbyint(x[0] + double(c) / n * (x[1] - x[0]) + double(r) / n * (x[2] - x[1])));
      oy = int32_t(
          std::nearbyint(y[0] + double(c) / n * (y[1] - y[0]) + double(r) / n * (y[2] - y[1])));
    };
    const int32_t ox[3] = {tx1, tx2, tx3}, oy[3] = {ty1, ty2, ty3};
    for (int32_t c = 0; c < n; c++)
      for (int32_t r = 0; r <= c; r++) {
        int32_t a[6], b[6], q[6], d[6];
        P(sx, sy, c, r, a[0], a[1]);
        P(sx, sy, c + 1, r, a[2], a[3]);
        P(sx, sy, c + 1, r + 1, a[4], a[5]);
        P(ox, oy, c, r, b[0], b[1]);
        P(ox, oy, c + 1, r, b[2], b[3]);
        P(ox, oy, c + 1, r + 1, b[4], b[5]);
        tri(source, target, a[0], a[1], a[2], a[3], a[4], a[5], b[0], b[1], b[2], b[3], b[4], b[5]);
        if (r < c) {
          P(sx, sy, c, r + 1, q[4], q[5]);
          P(ox, oy, c, r + 1, d[4], d[5]);
          tri(source, target, a[0], a[1], a[4], a[5], q[4], q[5], b[0], b[1], b[4], b[5], d[4],
              d[5]);
        }
      }
    steps = n;
    return;
  }
  const double t[3][2] = {{double(tx[0]), double(ty[0])},
                          {double(tx[1]), double(ty[1])},
                          {double(tx[2]), double(ty[2])}};
  const double s[3][2] = {{double(sx[0]), double(sy[0])},
                          {double(sx[1]), double(sy[1])},
                          {double(sx[2]), double(sy[2])}};
  const int32_t sw = *std::max_element(sx, sx + 3) - *std::min_element(sx, sx + 3);
  const int32_t sh = *std::max_element(sy, sy + 3) - *std::min_element(sy, sy + 3);
  if (sw == 0 || sh == 0) return; // a degenerate source draws nothing
  rasterint::warpTriangle(source, target, t, s, std::clamp(percent, 0, 100), widen ? 1.5 : 0);
  drawn++;
}

void Tstretch::warp(const TdibSection& source, TdibSection& target, const double (&t)[3][2],
                    const double (&s)[3][2]) {
  rasterint::warpTriangle(source, target, t, s, std::clamp(percent, 0, 100), widen ? 1.5 : 0);
  drawn++;
}

} // namespace korvane
