#pragma once
// Pixel walks shared by the one-bit and byte masks of the flood, brush-flood
// and line-tracing tools: the 8-connected run of a line (Bresenham) and the
// 4-connected span fill of a region. Each caller reads and writes its own
// pixel layout through the functions it passes.
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <vector>

#include "platform/gdi/gdi_types.h"

namespace korvane {

// Calls set(x, y) for every pixel of the 8-connected run from (x, y) to
// (ex, ey) that lies in the w x h image, in order, stopping after maxSteps
// steps.
template <class Set>
void forEachRunPixel(int64_t x, int64_t y, int64_t ex, int64_t ey, int64_t w, int64_t h, Set&& set,
                     int64_t maxSteps = std::numeric_limits<int64_t>::max()) {
  const int64_t dx = std::llabs(ex - x), dy = -std::llabs(ey - y);
  const int64_t sx = x < ex ? 1 : -1, sy = y < ey ? 1 : -1;
  int64_t err = dx + dy;
  for (int64_t steps = 0; steps <= dx - dy && steps < maxSteps; steps++) {
    if (x >= 0 && y >= 0 && x < w && y < h) set(int32_t(x), int32_t(y));
    if (x == ex && y == ey) break;
    const int64_t e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      x += sx;
    }
    if (e2 <= dx) {
      err += dx;
      y += sy;
    }
  }
}

// Fills the 4-connected region of pixels for which inside(x, y) holds that
// touches the seed, a horizontal run at a time: fillRun(y, left, right) must
// make inside false on the pixels left..right of row y. Nothing when the seed
// lies outside the w x h image or is not inside.
template <class Inside, class FillRun>
void spanFill(int32_t w, int32_t h, int32_t sx, int32_t sy, Inside&& inside, FillRun&& fillRun) {
  if (sx < 0 || sy < 0 || sx >= w || sy >= h || !inside(sx, sy)) return;
  std::vector<TPoint> stack{{sx, sy}};
  while (!stack.empty()) {
    const TPoint s = stack.back();
    stack.pop_back();
    if (!inside(s.x, s.y)) continue;
    int32_t l = s.x, r = s.x;
    while (l > 0 && inside(l - 1, s.y)) l--;
    while (r + 1 < w && inside(r + 1, s.y)) r++;
    fillRun(s.y, l, r);
    for (int32_t ny : {s.y - 1, s.y + 1}) {
      if (ny < 0 || ny >= h) continue;
      for (int32_t x = l; x <= r; x++)
        if (inside(x, ny) && (x == l || !inside(x - 1, ny))) stack.push_back({x, ny});
    }
  }
}

} // namespace korvane
