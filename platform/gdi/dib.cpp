#include "platform/gdi/dib.h"

#include <cstring>
#include <limits>
#include <new>

#include "platform/core/pl_error.h"

namespace korvane {

namespace {
constexpr int64_t kMaxDibBytes = int64_t(1) << 31;

uint32_t paletteToColor(uint32_t q) {
  // 0x00RRGGBB -> 0x00BBGGRR
  return ((q >> 16) & 0xFF) | (q & 0xFF00) | ((q & 0xFF) << 16);
}
} // namespace

int64_t dibRowBytes(int32_t width, int32_t bitCount) {
  return ((int64_t(width) * bitCount + 31) / 32) * 4;
}

TdibSection::TdibSection(int32_t width, int32_t height, int32_t bitCount) {
  create(width, height, bitCount);
}

bool TdibSection::create(int32_t width, int32_t height, int32_t bitCount) {
  if (bitCount != 1 && bitCount != 8 && bitCount != 24 && bitCount != 32)
    return platform::fail("bitmap depth must be 1, 8, 24 or 32 bits");
  if (width < 1 || height < 1) return platform::fail("bitmap size must be at least 1 x 1");
  const int64_t row = dibRowBytes(width, bitCount);
  if (row * height > kMaxDibBytes) return platform::fail("bitmap too large");
  std::vector<uint8_t> data;
  try {
    data.assign(size_t(row * height), 0);
  } catch (const std::bad_alloc&) {
    return platform::fail("out of memory for bitmap");
  }
  fdata.swap(data);
  fwidth = width;
  fheight = height;
  fbitCount = bitCount;
  frowBytes = int32_t(row);
  fpalette.clear();
  if (bitCount == 1) {
    fpalette = {0x000000, 0xFFFFFF};
  } else if (bitCount == 8) {
    fpalette.resize(256);
    for (uint32_t i = 0; i < 256; ++i) fpalette[i] = (i << 16) | (i << 8) | i;
  }
  return true;
}

void TdibSection::clear() {
  std::vector<uint8_t>().swap(fdata);
  fpalette.clear();
  fwidth = fheight = fbitCount = frowBytes = 0;
}

TColorRef TdibSection::pixel(int32_t x, int32_t y) const {
  if (!ok() || x < 0 || y < 0 || x >= fwidth || y >= fheight) return CLR_INVALID;
  const uint8_t* row = scanLine(y);
  switch (fbitCount) {
  case 32:
  case 24: {
    const uint8_t* p = row + size_t(x) * (fbitCount / 8);
    return RGB(p[2], p[1], p[0]);
  }
  case 8: {
    const uint8_t i = row[x];
    return i < fpalette.size() ? paletteToColor(fpalette[i]) : clBlack;
  }
  default: {
    const int i = (row[x >> 3] >> (7 - (x & 7))) & 1;
    return size_t(i) < fpalette.size() ? paletteToColor(fpalette[size_t(i)]) : clBlack;
  }
  }
}

int32_t TdibSection::nearestIndex(TColorRef colour) const {
  int32_t best = 0;
  int64_t bestD = std::numeric_limits<int64_t>::max();
  for (size_t i = 0; i < fpalette.size(); ++i) {
    const TColorRef c = paletteToColor(fpalette[i]);
    const int64_t dr = int(GetRValue(c)) - GetRValue(colour);
    const int64_t dg = int(GetGValue(c)) - GetGValue(colour);
    const int64_t db = int(GetBValue(c)) - GetBValue(colour);
    const int64_t d = dr * dr + dg * dg + db * db;
    if (d < bestD) {
      bestD = d;
      best = int32_t(i);
      if (d == 0) break;
    }
  }
  return best;
}

void TdibSection::setPixel(int32_t x, int32_t y, TColorRef colour) {
  if (!ok() || x < 0 || y < 0 || x >= fwidth || y >= fheight) return;
  uint8_t* row = scanLine(y);
  switch (fbitCount) {
  case 32: {
    uint8_t* p = row + size_t(x) * 4;
    p[0] = GetBValue(colour), p[1] = GetGValue(colour), p[2] = GetRValue(colour), p[3] = 255;
    break;
  }
  case 24: {
    uint8_t* p = row + size_t(x) * 3;
    p[0] = GetBValue(colour), p[1] = GetGValue(colour), p[2] = GetRValue(colour);
    break;
  }
  case 8:
    row[x] = uint8_t(nearestIndex(colour));
    break;
  default: {
    const uint8_t mask = uint8_t(0x80 >> (x & 7));
    if (nearestIndex(colour))
      row[x >> 3] |= mask;
    else
      row[x >> 3] &= uint8_t(~mask);
  }
  }
}

void TdibSection::fill(TColorRef colour) {
  if (!ok()) return;
  if (fbitCount == 24 || fbitCount == 32) {
    const int bpp = fbitCount / 8;
    uint8_t px[4] = {GetBValue(colour), GetGValue(colour), GetRValue(colour), 255};
    uint8_t* row0 = fdata.data();
    for (int32_t x = 0; x < fwidth; ++x) std::memcpy(row0 + size_t(x) * bpp, px, size_t(bpp));
    for (int32_t y = 1; y < fheight; ++y)
      std::memcpy(row0 + size_t(y) * frowBytes, row0, size_t(frowBytes));
    return;
  }
  const int32_t i = nearestIndex(colour);
  const uint8_t b = fbitCount == 8 ? uint8_t(i) : (i ? 0xFF : 0x00);
  std::memset(fdata.data(), b, fdata.size());
}

} // namespace korvane
