#pragma once
// Pixel memory in the Windows device-independent bitmap layouts that the
// program's bitmap code reads and writes directly:
//  - rows padded to a multiple of 4 bytes and stored bottom-up: row r (0 = top)
//    of a bitmap of height h starts at bits() + rowBytes() * (h - 1 - r);
//  - 24 bits: B, G, R bytes per pixel;
//  - 32 bits: B, G, R, A bytes per pixel;
//  - 8 bits: one palette index per pixel;
//  - 1 bit: palette index bits, most significant bit first.
// A palette entry is stored as the Windows RGBQUAD bytes B, G, R, 0, read here
// as one little-endian 32-bit value 0x00RRGGBB.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/gdi/gdi_types.h"

namespace korvane {

class TdibSection {
public:
  TdibSection() = default;
  // Same as create(); check ok() afterwards.
  TdibSection(int32_t width, int32_t height, int32_t bitCount);

  // Allocates zeroed pixel memory. bitCount is 1, 8, 24 or 32; 1- and 8-bit
  // bitmaps get the default palette (black and white; a grey ramp). Returns
  // false and records the cause with platform::fail for a bad depth, a size
  // below 1 or a bitmap larger than 2 GiB; the old content is kept then.
  bool create(int32_t width, int32_t height, int32_t bitCount);
  // Frees the memory; the bitmap is empty afterwards.
  void clear();

  bool ok() const { return !fdata.empty(); }
  int32_t width() const { return fwidth; }
  int32_t height() const { return fheight; }
  int32_t bitCount() const { return fbitCount; }
  // Bytes per row including the padding to 4 bytes.
  int32_t rowBytes() const { return frowBytes; }
  size_t sizeBytes() const { return fdata.size(); }
  // Lowest address of the pixel memory: the start of the bottom row.
  uint8_t* bits() { return fdata.data(); }
  const uint8_t* bits() const { return fdata.data(); }
  // Start of row y, 0 being the top row. No range check: the caller keeps 0 <= y < height.
  uint8_t* scanLine(int32_t y) {
    return fdata.data() + size_t(frowBytes) * size_t(fheight - 1 - y);
  }
  const uint8_t* scanLine(int32_t y) const {
    return fdata.data() + size_t(frowBytes) * size_t(fheight - 1 - y);
  }

  // Palette of a 1- or 8-bit bitmap as 0x00RRGGBB values; empty for 24 and 32 bits.
  std::vector<uint32_t>& palette() { return fpalette; }
  const std::vector<uint32_t>& palette() const { return fpalette; }

  // The colour of a pixel (through the palette for 1 and 8 bits); CLR_INVALID
  // outside the bitmap.
  TColorRef pixel(int32_t x, int32_t y) const;
  // Sets a pixel to a colour; 1- and 8-bit bitmaps take the nearest palette
  // entry. Points outside the bitmap are ignored. 32-bit pixels get alpha 255.
  void setPixel(int32_t x, int32_t y, TColorRef colour);
  // Index of the palette entry nearest to a colour (0 without a palette).
  int32_t nearestIndex(TColorRef colour) const;
  // Fills the whole bitmap with one colour (alpha 255 for 32 bits).
  void fill(TColorRef colour);

private:
  std::vector<uint8_t> fdata;     // pixel memory, bottom row first; empty when not created
  std::vector<uint32_t> fpalette; // 0x00RRGGBB entries; empty for 24 and 32 bits
  int32_t fwidth = 0;             // pixels
  int32_t fheight = 0;            // pixels
  int32_t fbitCount = 0;          // 1, 8, 24 or 32; 0 when empty
  int32_t frowBytes = 0;          // bytes per row, a multiple of 4
};

// Bytes per row of a bitmap of the given width and depth, padded to 4 bytes.
int64_t dibRowBytes(int32_t width, int32_t bitCount);

} // namespace korvane
