#pragma once
// The pixel tests of kv_shot, kept apart so that a test can hold them against
// ImageMagick's own answers over every colour.
#include <cstdint>

namespace kvshot {

// A near-black pixel as the sessions count them: the pixel is dark after
// `-colorspace Gray -threshold 50%` in ImageMagick 6 (Q16), that is, its
// Rec. 709 luma of the 8-bit values, scaled to 16 bits, is below the middle.
inline bool nearBlack(uint8_t r, uint8_t g, uint8_t b) {
  const double luma = 0.212656 * r + 0.715158 * g + 0.072186 * b;
  return 257.0 * luma < 32768.5;
}

} // namespace kvshot
