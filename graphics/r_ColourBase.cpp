// Pixel fading routines of the colour records.
#include "graphics/r_ColourBase.h"

#include <algorithm>
#include <cmath>

namespace korvane {

uint8_t fadeByte(int32_t start, int32_t target, double percent) {
  const double p = percent > 100 ? 100 : percent;
  const double v = std::nearbyint(start + (target - start) * p / 100.0);
  if (v > 255) return 255;
  return uint8_t(int32_t(v) & 0xFF);
}

void FadeColour(const Tbgr& c1, const Tbgr& c2, double percent, Tbgr& out) {
  const double p = std::clamp(percent, 0.0, 100.0);
  out.blue = fadeByte(c1.blue, c2.blue, p);
  out.green = fadeByte(c1.green, c2.green, p);
  out.red = fadeByte(c1.red, c2.red, p);
}

} // namespace korvane
