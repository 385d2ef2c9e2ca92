// The BMP file and info headers: written byte for byte as laid out, read
// back whole, the 12-byte core header read in its own layout, and fields the
// bytes given do not reach read as 0.
#include "platform/imaging/bmp_header.h"

#include <gtest/gtest.h>

using namespace korvane;

namespace {

TEST(BmpHeader, WritesTheLayoutAndReadsItBack) {
  TbmpHeaders h;
  h.fileSize = 0x01020304;
  h.reserved1 = 0x0506;
  h.reserved2 = 0x0708;
  h.pixelOffset = 62;
  h.width = 300;
  h.height = -2; // top-down
  h.bitCount = 8;
  h.compression = 1;
  h.imageSize = 0x0A0B0C0D;
  h.xPelsPerMeter = 2835;
  h.yPelsPerMeter = -1;
  h.coloursUsed = 16;
  h.coloursImportant = 3;
  uint8_t b[kBmpHeadersBytes];
  writeBmpHeaders(h, b);
  const uint8_t want[kBmpHeadersBytes] = {
      'B',  'M',  4,  3, 2,    1,    6,    5,    8,    7,    62,   0,    0, 0, 40, 0,
      0,    0,    44, 1, 0,    0,    0xFE, 0xFF, 0xFF, 0xFF,             // width, height
      1,    0,    8,  0, 1,    0,    0,    0,    0x0D, 0x0C, 0x0B, 0x0A, // planes .. image size
      0x13, 0x0B, 0,  0, 0xFF, 0xFF, 0xFF, 0xFF, 16,   0,    0,    0,    3, 0, 0,  0};
  EXPECT_EQ(std::vector<uint8_t>(b, b + sizeof b), std::vector<uint8_t>(want, want + sizeof want));
  std::vector<uint8_t> v{9};
  appendBmpHeaders(h, v);
  EXPECT_EQ(std::vector<uint8_t>(v.begin() + 1, v.end()), std::vector<uint8_t>(b, b + sizeof b));

  TbmpHeaders r;
  ASSERT_TRUE(readBmpHeaders(b, sizeof b, r));
  EXPECT_EQ(r.fileSize, h.fileSize);
  EXPECT_EQ(r.reserved1, h.reserved1);
  EXPECT_EQ(r.reserved2, h.reserved2);
  EXPECT_EQ(r.pixelOffset, 62u);
  EXPECT_EQ(r.infoSize, 40u);
  EXPECT_EQ(r.width, 300);
  EXPECT_EQ(r.height, -2);
  EXPECT_EQ(r.planes, 1);
  EXPECT_EQ(r.bitCount, 8);
  EXPECT_EQ(r.compression, 1u);
  EXPECT_EQ(r.imageSize, h.imageSize);
  EXPECT_EQ(r.xPelsPerMeter, 2835);
  EXPECT_EQ(r.yPelsPerMeter, -1);
  EXPECT_EQ(r.coloursUsed, 16u);
  EXPECT_EQ(r.coloursImportant, 3u);
}

TEST(BmpHeader, ReadsCoreHeadersShortDataAndRefusesOthers) {
  // Core header: 16-bit width 5, height 0xFFFE (unsigned), planes 1, 4 bits.
  const uint8_t core[26] = {'B', 'M', 0, 0, 0, 0, 0, 0,    0,    0, 26, 0, 0,
                            0,   12,  0, 0, 0, 5, 0, 0xFE, 0xFF, 1, 0,  4, 0};
  TbmpHeaders r;
  ASSERT_TRUE(readBmpHeaders(core, sizeof core, r));
  EXPECT_EQ(r.infoSize, 12u);
  EXPECT_EQ(r.width, 5);
  EXPECT_EQ(r.height, 0xFFFE);
  EXPECT_EQ(r.planes, 1);
  EXPECT_EQ(r.bitCount, 4);
  EXPECT_EQ(r.compression, 0u);

  // A 40-byte header cut after the height: the later fields read as 0.
  TbmpHeaders h;
  h.width = 7, h.height = 9, h.bitCount = 24, h.coloursUsed = 5;
  uint8_t b[kBmpHeadersBytes];
  writeBmpHeaders(h, b);
  ASSERT_TRUE(readBmpHeaders(b, 26, r));
  EXPECT_EQ(r.width, 7);
  EXPECT_EQ(r.height, 9);
  EXPECT_EQ(r.bitCount, 0);
  EXPECT_EQ(r.coloursUsed, 0u);

  const struct {
    const char* id;
    size_t size;
    uint8_t first;
  } refused[] = {{"bmh-1 short", 17, 'B'}, {"bmh-2 signature", sizeof b, 'b'}};
  for (const auto& c : refused) {
    SCOPED_TRACE(c.id);
    b[0] = c.first;
    TbmpHeaders keep;
    keep.width = 123;
    EXPECT_FALSE(readBmpHeaders(b, c.size, keep));
    EXPECT_EQ(keep.width, 123); // untouched
  }
}

} // namespace
