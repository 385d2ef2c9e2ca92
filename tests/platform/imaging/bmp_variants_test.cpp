// BMP variants that ImageMagick does not write: top-down rows, run-length
// coded 4-bit pixels with a delta, the 12-byte core header, 16-bit 5-5-5.
#include "platform/core/pl_error.h"
#include "platform/imaging/image_codec.h"
#include "tests/common/kvtest.h"

using namespace korvane;

namespace {

using Bytes = std::vector<uint8_t>;

void le(Bytes& b, uint32_t v, int n) {
  for (int i = 0; i < n; ++i) b.push_back(uint8_t(v >> (8 * i)));
}

// A BMP file with a 40-byte info header (or the 12-byte core header).
Bytes bmpFile(int headerSize, int32_t w, int32_t h, int bits, uint32_t compression,
              const Bytes& palette, const Bytes& pixels) {
  Bytes b = {'B', 'M'};
  const uint32_t offset = 14 + uint32_t(headerSize) + uint32_t(palette.size());
  le(b, offset + uint32_t(pixels.size()), 4);
  le(b, 0, 4);
  le(b, offset, 4);
  le(b, uint32_t(headerSize), 4);
  if (headerSize == 12) {
    le(b, uint32_t(w), 2), le(b, uint32_t(h), 2), le(b, 1, 2), le(b, uint32_t(bits), 2);
  } else {
    le(b, uint32_t(w), 4), le(b, uint32_t(h), 4), le(b, 1, 2), le(b, uint32_t(bits), 2);
    le(b, compression, 4), le(b, uint32_t(pixels.size()), 4), le(b, 0, 4), le(b, 0, 4);
    le(b, bits <= 8 ? uint32_t(palette.size() / 4) : 0, 4), le(b, 0, 4);
  }
  b.insert(b.end(), palette.begin(), palette.end());
  b.insert(b.end(), pixels.begin(), pixels.end());
  return b;
}

TdibSection decode(const Bytes& b) {
  TdibSection d;
  EXPECT_TRUE(readImageMemory(b.data(), b.size(), d)) << platform::lastError();
  return d;
}

} // namespace

TEST(BmpVariants, TopDownRowsAreFlipped) {
  // 2 x 2, top row red then green, bottom row blue then white; top row stored first.
  const Bytes px = {0, 0, 255, 0, 255, 0, 0, 0, 255, 0, 0, 255, 255, 255, 0, 0};
  const TdibSection d = decode(bmpFile(40, 2, -2, 24, 0, {}, px));
  ASSERT_EQ(d.height(), 2);
  EXPECT_EQ(d.pixel(0, 0), RGB(255, 0, 0));
  EXPECT_EQ(d.pixel(1, 0), RGB(0, 255, 0));
  EXPECT_EQ(d.pixel(0, 1), RGB(0, 0, 255));
  EXPECT_EQ(d.pixel(1, 1), RGB(255, 255, 255));
}

TEST(BmpVariants, RunLength4WithDelta) {
  Bytes pal;
  for (uint32_t i = 0; i < 16; ++i) le(pal, i * 0x101010, 4);
  // Bottom row: a run of 4 pixels 1, 2, 1, 2; end of line. Top row: skip one
  // pixel, an absolute run 3, 4, 3 (padded to a word), end of bitmap.
  const Bytes rle = {0x04, 0x12, 0x00, 0x00, 0x00, 0x02, 0x01,
                     0x00, 0x00, 0x03, 0x34, 0x30, 0x00, 0x01};
  const TdibSection d = decode(bmpFile(40, 4, 2, 4, 2, pal, rle));
  ASSERT_EQ(d.bitCount(), 8);
  const uint8_t top[4] = {0, 3, 4, 3}, bottom[4] = {1, 2, 1, 2};
  for (int x = 0; x < 4; ++x) {
    EXPECT_EQ(d.scanLine(0)[x], top[x]) << x;
    EXPECT_EQ(d.scanLine(1)[x], bottom[x]) << x;
  }
  EXPECT_EQ(d.pixel(1, 0), RGB(0x30, 0x30, 0x30));
}

TEST(BmpVariants, CoreHeaderAnd555) {
  Bytes pal(256 * 3, 0);
  pal[3 * 7 + 0] = 10, pal[3 * 7 + 1] = 20, pal[3 * 7 + 2] = 30; // B, G, R of entry 7
  const TdibSection core = decode(bmpFile(12, 2, 1, 8, 0, pal, {7, 0, 0, 0}));
  EXPECT_EQ(core.pixel(0, 0), RGB(30, 20, 10));
  EXPECT_EQ(core.pixel(1, 0), clBlack);
  TimageInfo info;
  const Bytes coreFile = bmpFile(12, 2, 1, 8, 0, pal, {7, 0, 0, 0});
  ASSERT_TRUE(probeImageMemory(coreFile.data(), coreFile.size(), info));
  EXPECT_EQ(info.width, 2);
  EXPECT_EQ(info.bitDepth, 8);

  // 5-5-5: white, pure blue, and full red with green at 16 of 31 (132 of 255).
  const Bytes px = {0xFF, 0x7F, 0x1F, 0x00, 0x00, 0x7E, 0, 0};
  const TdibSection d = decode(bmpFile(40, 3, 1, 16, 0, {}, px));
  ASSERT_EQ(d.bitCount(), 24);
  EXPECT_EQ(d.pixel(0, 0), RGB(255, 255, 255));
  EXPECT_EQ(d.pixel(1, 0), RGB(0, 0, 255));
  EXPECT_EQ(d.pixel(2, 0), RGB(255, 132, 0));
}

TEST(BmpVariants, WideTiffWidthIsReadWhole) {
  // A width above 65535 is stored as LONG and must not be cut to 16 bits.
  TdibSection wide(70000, 2, 1);
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(encodeImage(TimageFormat::tiff, wide, bytes));
  TimageInfo info;
  ASSERT_TRUE(probeImageMemory(bytes.data(), bytes.size(), info)) << platform::lastError();
  EXPECT_EQ(info.width, 70000);
  EXPECT_EQ(info.bitDepth, 1);
  EXPECT_EQ(info.colour, TimageColour::bilevel);
}

TEST(BmpVariants, TopDownHeightWithNoPositiveTwinIsRefused) {
  // -2^31 rows top-down: its magnitude does not fit the 32-bit height it is reported in.
  const Bytes b = bmpFile(40, 16, INT32_MIN, 1, 0, Bytes(8, 0), Bytes(4, 0x82));
  TimageInfo info;
  platform::clearLastError();
  EXPECT_FALSE(probeImageMemory(b.data(), b.size(), info)) << info.width << " x " << info.height;
  EXPECT_NE(platform::lastError().find("height too large"), std::string::npos)
      << platform::lastError();
  TdibSection d;
  EXPECT_FALSE(readImageMemory(b.data(), b.size(), d));
  // The largest top-down height that has a twin is judged further, as any size.
  const Bytes tall = bmpFile(40, 1, -INT32_MAX, 1, 0, Bytes(8, 0), Bytes(4, 0));
  EXPECT_TRUE(probeImageMemory(tall.data(), tall.size(), info)) << platform::lastError();
  EXPECT_EQ(info.height, INT32_MAX);
}
