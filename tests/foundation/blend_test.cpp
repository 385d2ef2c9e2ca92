// Colour fading, colour sampling, pixel blending and fitting bitmaps into boxes.
#include "foundation/r_base.h"
#include "graphics/r_bitmapRaw.h"
#include "platform/gdi/canvas.h"
#include "platform/gdi/dib.h"
#include "tests/common/kvtest.h"

#include <cmath>

using namespace korvane;

namespace {

struct Blend : ::testing::Test {
  void SetUp() override { createOs(); }
  void TearDown() override { freeOs(); }
};

constexpr int32_t kRed = 0x0000FF, kBlue = 0xFF0000, kGreen = 0x00FF00;

// Counts the pixels of a colour in a rectangle of a 24-bit bitmap.
int32_t countColour(const TdibSection& dib, const TRect& r, TColorRef c) {
  int32_t n = 0;
  for (int32_t y = r.top; y < r.bottom; ++y)
    for (int32_t x = r.left; x < r.right; ++x) n += dib.pixel(x, y) == c;
  return n;
}

} // namespace

TEST_F(Blend, fadingRoundsHalvesToEvenAndLimits) {
  EXPECT_EQ(os.FadeColour(0, 16777215, 50), 8421504);
  EXPECT_EQ(os.FadeColour(0, 16777215, 150), 16777215);
  EXPECT_EQ(os.FadeColour(0, 16777215, -20), 0);
  EXPECT_EQ(os.FadeColour(255, 16711680, 100), 16711680);
  EXPECT_EQ(os.FadeColour(255, -16, 50), -1);
  EXPECT_EQ(os.fadeByte(10, 20, 25), 12);
  EXPECT_EQ(os.fadeByte(10, 20, 35), 14);
  EXPECT_EQ(os.fadeByte(200, 250, 300), 255);
  EXPECT_EQ(os.fadeByte(20, 10, 300), 0);
  uint8_t r, g, b;
  os.FadeColour(0x102030, 0x507090, 50, r, g, b);
  EXPECT_EQ(r, 0x60);
  EXPECT_EQ(g, 0x48);
  EXPECT_EQ(b, 0x30);
  EXPECT_EQ(os.levelcolour(0), osBlend().baseColourHigh);
  EXPECT_EQ(os.levelcolour(50), osBlend().basecolour);
}

TEST_F(Blend, smoothenColourInterpolatesAndWraps) {
  TdibSection dib(4, 2, 24);
  dib.fill(0); // black
  dib.setPixel(1, 0, 0xFFFFFF);
  dib.setPixel(3, 0, kRed);
  EXPECT_EQ(os.SmoothenColour(&dib, 0.5, 0, false), 8421504);
  EXPECT_EQ(os.SmoothenColour(&dib, 1, 0, false), 0xFFFFFF);
  // the last half column: continuous takes column 0 (black) as neighbour
  EXPECT_EQ(os.SmoothenColour(&dib, 3.5, 0, true), 0x000080);
  EXPECT_EQ(os.SmoothenColour(&dib, 3.5, 0, false), kRed);
  for (double x : {-0.1, 4.0, 1e300}) EXPECT_EQ(os.SmoothenColour(&dib, x, 0, false), 0xFFFFFF);
  EXPECT_EQ(os.SmoothenColour(&dib, 0, 2, false), 0xFFFFFF);
  EXPECT_EQ(os.SmoothenColour(nullptr, 0, 0, false), 0xFFFFFF);
  EXPECT_EQ(os.SmoothenColour(&dib, std::nan(""), 0, false), 0xFFFFFF);
}

TEST_F(Blend, setPixel24BlendsInsideOnly) {
  TdibSection dib(3, 2, 24);
  dib.fill(0x000000);
  os.setPixel24(dib, 0, 0, 200, 100, 50, 0);
  EXPECT_EQ(dib.pixel(0, 0), 0u);
  os.setPixel24(dib, 0, 0, 200, 100, 50, 100);
  EXPECT_EQ(dib.pixel(0, 0), TColorRef(200 | 100 << 8 | 50 << 16));
  os.setPixel24(dib, 1, 1, 201, 100, 0, 50);
  EXPECT_EQ(dib.pixel(1, 1), TColorRef(100 | 50 << 8)); // 100.5 to even 100
  os.setPixel24(dib, 2, 0, 9, 9, 9);
  EXPECT_EQ(dib.pixel(2, 0), TColorRef(0x090909));
  // the bottom-up form addresses the same pixel
  os.setPixel24(dib, dib.bits(), dib.rowBytes(), 2, 1, 255, 0, 0, 100);
  EXPECT_EQ(dib.pixel(2, 1), TColorRef(kRed));
  const std::vector<uint8_t> before(dib.bits(), dib.bits() + dib.sizeBytes());
  for (auto [x, y] : {std::pair{-1, 0}, {3, 0}, {0, -1}, {0, 2}}) {
    os.setPixel24(dib, x, y, 1, 2, 3, 100);
    os.setPixel24(dib, x, y, 1, 2, 3);
    os.setPixel24(dib, dib.bits(), dib.rowBytes(), x, y, 1, 2, 3, 100);
  }
  EXPECT_EQ(std::vector<uint8_t>(dib.bits(), dib.bits() + dib.sizeBytes()), before);
}

TEST_F(Blend, bitmapToBoxKeepsAspectAndFillsMargins) {
  Tbitmap wide(200, 100);
  wide.Canvas().Brush.Color = kRed;
  wide.Canvas().FillRect({0, 0, 200, 100});
  Tbitmap target(140, 120);
  Tcanvas& c = target.Canvas();
  c.Brush.Color = kGreen;
  target.Dib().fill(kBlue);

  TRect used;
  os.BitmapToBox(c, wide, {20, 10, 120, 110}, used);
  EXPECT_EQ(used.left, 20);
  EXPECT_EQ(used.top, 35);
  EXPECT_EQ(used.right, 120);
  EXPECT_EQ(used.bottom, 85);
  EXPECT_EQ(countColour(target.Dib(), {20, 10, 120, 35}, kGreen), 100 * 25);
  EXPECT_EQ(countColour(target.Dib(), {20, 85, 120, 110}, kGreen), 100 * 25);
  EXPECT_EQ(countColour(target.Dib(), {20, 35, 120, 85}, kRed), 100 * 50);
  EXPECT_EQ(countColour(target.Dib(), {0, 0, 140, 120}, kBlue), 140 * 120 - 100 * 100);

  // a square picture in a square box fills it with no margins
  Tbitmap square(100, 100);
  square.Canvas().Brush.Color = kRed;
  square.Canvas().FillRect({0, 0, 100, 100});
  target.Dib().fill(kBlue);
  os.BitmapToBox(c, square, {20, 10, 120, 110}, used);
  EXPECT_EQ(countColour(target.Dib(), {20, 10, 120, 110}, kRed), 100 * 100);
  EXPECT_EQ(countColour(target.Dib(), {0, 0, 140, 120}, kGreen), 0);

  // a tall picture: side margins
  target.Dib().fill(kBlue);
  os.BitmapToBox(c, square, {0, 0, 140, 100}, used, 50, 100);
  EXPECT_EQ(used.left, 45);
  EXPECT_EQ(used.right, 95);
  EXPECT_EQ(countColour(target.Dib(), {0, 0, 45, 100}, kGreen), 45 * 100);

  // empty boxes and areas draw nothing
  target.Dib().fill(kBlue);
  os.BitmapToBox(c, square, {10, 10, 10, 50}, used);
  os.BitmapToBox(c, square, {0, 0, 100, 100}, used, 0, 100);
  EXPECT_EQ(countColour(target.Dib(), {0, 0, 140, 120}, kBlue), 140 * 120);
}

TEST_F(Blend, transparentFitLeavesMarginsAndTransparentPixels) {
  Tbitmap pic(40, 20);
  pic.Canvas().Brush.Color = kRed;
  pic.Canvas().FillRect({0, 0, 40, 20});
  pic.Canvas().Brush.Color = 0xFFFFFF;
  pic.Canvas().FillRect({0, 0, 20, 20}); // left half white: the transparent colour
  Tbitmap target(100, 100);
  target.Canvas().Brush.Color = kGreen;
  target.Dib().fill(kBlue);
  os.BitmapToBox(target.Canvas(), pic, {0, 0, 100, 100}, int32_t(0xFFFFFF));
  EXPECT_EQ(countColour(target.Dib(), {0, 0, 100, 100}, kGreen), 0);
  EXPECT_EQ(countColour(target.Dib(), {0, 0, 100, 100}, 0xFFFFFF), 0);
  EXPECT_GT(countColour(target.Dib(), {55, 30, 100, 70}, kRed), 40 * 40);
  EXPECT_EQ(countColour(target.Dib(), {0, 0, 45, 100}, kBlue), 45 * 100);
  // opaque: the white half is drawn
  os.BitmapToBox(target.Canvas(), pic, {0, 0, 100, 100}, true);
  EXPECT_GT(countColour(target.Dib(), {0, 30, 45, 70}, 0xFFFFFF), 40 * 40);
  EXPECT_EQ(countColour(target.Dib(), {0, 0, 100, 25}, kBlue), 100 * 25);
}

TEST_F(Blend, graphicToBoxHonoursAlphaAndTheTransparentColour) {
  // an icon-like picture: left half fully transparent, right half opaque red
  TdibSection icon(20, 10, 32);
  for (int32_t y = 0; y < 10; ++y) {
    uint8_t* row = icon.scanLine(y);
    for (int32_t x = 0; x < 20; ++x) {
      uint8_t* p = row + x * 4;
      p[0] = 0, p[1] = 0, p[2] = 255, p[3] = x < 10 ? 0 : 255;
    }
  }
  Tbitmap target(100, 100);
  target.Canvas().Brush.Color = kGreen;
  target.Dib().fill(kBlue);
  os.GraphicToBox(target.Canvas(), icon, {0, 0, 100, 100}, int32_t(0xFFFFFF));
  EXPECT_EQ(countColour(target.Dib(), {0, 0, 100, 100}, 0xFFFFFF), 0);
  EXPECT_EQ(countColour(target.Dib(), {0, 0, 100, 100}, kGreen), 0);
  EXPECT_EQ(countColour(target.Dib(), {0, 0, 45, 100}, kBlue), 45 * 100);
  EXPECT_GT(countColour(target.Dib(), {55, 30, 100, 70}, kRed), 40 * 35);
  // without a transparent colour the margins and the clear half take the brush
  target.Dib().fill(kBlue);
  os.GraphicToBox(target.Canvas(), icon, {0, 0, 100, 100});
  EXPECT_EQ(countColour(target.Dib(), {0, 0, 100, 100}, kBlue), 0);
  EXPECT_GT(countColour(target.Dib(), {0, 30, 45, 70}, kGreen), 40 * 35);
  EXPECT_GT(countColour(target.Dib(), {55, 30, 100, 70}, kRed), 40 * 35);
  // an empty picture or box draws nothing
  target.Dib().fill(kBlue);
  os.GraphicToBox(target.Canvas(), TdibSection(), {0, 0, 100, 100}, 0);
  os.GraphicToBox(target.Canvas(), icon, {10, 10, 10, 50});
  EXPECT_EQ(countColour(target.Dib(), {0, 0, 100, 100}, kBlue), 100 * 100);

  auto cursor = os.CursorToBitmap(-2);
  ASSERT_TRUE(cursor);
  EXPECT_EQ(cursor->Width(), 32);
  EXPECT_EQ(cursor->Height(), 32);
  EXPECT_EQ(countColour(cursor->Dib(), {0, 0, 32, 32}, kRed), 32 * 32);
}

TEST_F(Blend, rawBitmapFitsOpaqueAndLinkedDocumentsFail) {
  Tbm24 raw;
  raw.setsize(20, 10);
  for (int32_t r = 0; r < 10; ++r)
    for (int32_t c = 0; c < 20; ++c) raw.setPixel(c, r, uint8_t(255), uint8_t(0), uint8_t(0));
  Tbitmap target(100, 100);
  target.Canvas().Brush.Color = kGreen;
  target.Dib().fill(kBlue);
  os.BitmapToBox(target.Canvas(), raw.getBMdc(), raw.width(), raw.height(), {0, 0, 100, 100});
  EXPECT_EQ(countColour(target.Dib(), {0, 0, 100, 25}, kBlue), 100 * 25); // margins untouched
  EXPECT_EQ(countColour(target.Dib(), {0, 75, 100, 100}, kBlue), 100 * 25);
  EXPECT_GT(countColour(target.Dib(), {0, 26, 100, 74}, kRed), 100 * 46);

  EXPECT_FALSE(os.OLEtoBmp("report.docx", 4));
  EXPECT_NE(os.ferr.find("linked documents"), std::string::npos);
  EXPECT_FALSE(os.OLEtoMetafile("report.docx"));
}
