#pragma once
// Basic types of the drawing layer: integer points and rectangles in device
// pixels and colours in the Windows byte order (0x00BBGGRR), shared by the
// device context, regions, fonts, pixel memory and image codecs.
#include <cstdint>

namespace korvane {

// A colour value: red in bits 0-7, green in bits 8-15, blue in bits 16-23.
// Bits 24-31 are 0 for a plain colour.
using TColorRef = uint32_t;

constexpr TColorRef RGB(uint8_t r, uint8_t g, uint8_t b) {
  return TColorRef(r) | (TColorRef(g) << 8) | (TColorRef(b) << 16);
}
constexpr uint8_t GetRValue(TColorRef c) { return uint8_t(c & 0xFF); }
constexpr uint8_t GetGValue(TColorRef c) { return uint8_t((c >> 8) & 0xFF); }
constexpr uint8_t GetBValue(TColorRef c) { return uint8_t((c >> 16) & 0xFF); }

constexpr TColorRef clBlack = 0x000000;
constexpr TColorRef clWhite = 0xFFFFFF;
// Returned by pixel reads outside the bitmap or the clip region.
constexpr TColorRef CLR_INVALID = 0xFFFFFFFF;

struct TPoint {
  int32_t x = 0;
  int32_t y = 0;
  friend bool operator==(const TPoint&, const TPoint&) = default;
};

// A rectangle in device pixels; right and bottom are exclusive, as in GDI.
struct TRect {
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 0;
  int32_t bottom = 0;
  int32_t width() const { return right - left; }
  int32_t height() const { return bottom - top; }
  bool isEmpty() const { return right <= left || bottom <= top; }
  bool contains(int32_t x, int32_t y) const { return x >= left && x < right && y >= top && y < bottom; }
  friend bool operator==(const TRect&, const TRect&) = default;
};

// A point with fractional device coordinates (world transforms, anti-aliased drawing).
struct TPointF {
  double x = 0;
  double y = 0;
};

} // namespace korvane
