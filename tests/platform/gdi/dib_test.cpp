// Pixel memory: the Windows bitmap layouts the bitmap code relies on.
#include "platform/gdi/dib.h"

#include <cstdlib>

#include "platform/core/pl_error.h"
#include "tests/common/kvtest.h"

using namespace korvane;

TEST(Dib, RowLayoutIsBottomUpAndPadded) {
  struct Case {
    const char* id;
    int32_t w, h, bpp, rowBytes;
  } cases[] = {{"dib-1.1", 1, 1, 24, 4},
               {"dib-1.2", 33, 2, 1, 8},
               {"dib-1.3", 5, 3, 8, 8},
               {"dib-1.4", 3, 2, 32, 12},
               {"dib-1.5", 7, 1, 24, 24}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    TdibSection d(c.w, c.h, c.bpp);
    ASSERT_TRUE(d.ok());
    EXPECT_EQ(d.rowBytes(), c.rowBytes);
    EXPECT_EQ(d.sizeBytes(), size_t(c.rowBytes) * c.h);
    EXPECT_EQ(d.scanLine(0), d.bits() + size_t(c.rowBytes) * (c.h - 1));
    EXPECT_EQ(d.scanLine(c.h - 1), d.bits());
  }
}

TEST(Dib, PixelsRoundTripInEveryDepth) {
  for (int bpp : {1, 8, 24, 32}) {
    SCOPED_TRACE(bpp);
    TdibSection d(9, 4, bpp);
    d.setPixel(8, 3, clWhite);
    d.setPixel(0, 0, RGB(0, 0, 0));
    EXPECT_EQ(d.pixel(8, 3), clWhite);
    EXPECT_EQ(d.pixel(0, 0), clBlack);
    EXPECT_EQ(d.pixel(9, 0), CLR_INVALID);
  }
  TdibSection d(2, 2, 24);
  d.setPixel(1, 0, RGB(10, 20, 30));
  const uint8_t* p = d.scanLine(0) + 3;
  EXPECT_EQ(p[0], 30); // blue first
  EXPECT_EQ(p[2], 10);
  TdibSection m(9, 1, 1);
  m.setPixel(0, 0, clWhite);
  EXPECT_EQ(m.scanLine(0)[0], 0x80); // most significant bit first
}

TEST(Dib, RefusesBadSizes) {
  TdibSection d;
  EXPECT_FALSE(d.create(0, 5, 24));
  EXPECT_FALSE(d.create(5, 5, 16));
  EXPECT_FALSE(d.create(100000, 100000, 32));
  EXPECT_EQ(platform::lastError(), "bitmap too large");
  EXPECT_FALSE(d.ok());
}

TEST(Harness, HomeIsTheTestFolder) {
  const std::string home = std::getenv("HOME");
  EXPECT_EQ(home.rfind(kvtest::testRoot(), 0), 0u);
  EXPECT_EQ(std::string(std::getenv("TMPDIR")).rfind(kvtest::testRoot(), 0), 0u);
}

TEST(Harness, RunsToolsWithVerbatimArguments) {
  auto r = kvtest::runTool({"printf", "%s|", "a b", "$(x);'\""}, "");
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out, "a b|$(x);'\"|");
  auto c = kvtest::runTool({"cat"}, "piped");
  EXPECT_EQ(c.out, "piped");
}
