#pragma once
// Bitmaps whose pixels name their own position, for following pixels through
// a resampling (the raster tests and the reprojection benchmark).
#include <cstdint>

#include "platform/gdi/dib.h"

namespace rasterfx {

// A 24-bit bitmap whose pixel (x, y) is blue x mod 256, green y mod 256, red
// (x / 256) + 16 x (y / 256): each pixel names its own position.
inline void positionBitmap(korvane::TdibSection& bm, int32_t w, int32_t h) {
  bm.create(w, h, 24);
  for (int32_t y = 0; y < h; y++) {
    uint8_t* p = bm.scanLine(y);
    for (int32_t x = 0; x < w; x++, p += 3) {
      p[0] = uint8_t(x & 255);
      p[1] = uint8_t(y & 255);
      p[2] = uint8_t((x >> 8) + 16 * (y >> 8));
    }
  }
}

// The position named by a pixel of positionBitmap; false for white.
inline bool positionOf(const uint8_t* bgr, int32_t& x, int32_t& y) {
  if (bgr[0] == 255 && bgr[1] == 255 && bgr[2] == 255) return false;
  x = bgr[0] + 256 * (bgr[2] & 15);
  y = bgr[1] + 256 * (bgr[2] >> 4);
  return true;
}

} // namespace rasterfx
