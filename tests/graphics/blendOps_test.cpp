// Gradients, percentage blends (plain, masked, inverted, grey) and the strip
// rule of the block transfers.
#include "graphics/r_blendOps.h"

#include "graphics/r_blend.h"
#include "platform/gdi/canvas.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/dib.h"
#include "tests/common/kvtest.h"

using namespace korvane;

TEST(BlendOps, percentAlphaAndPalettes) {
  const struct {
    double percent;
    int alpha;
  } cases[] = {{50, 128}, {30, 76}, {100, 255}, {130, 255}, {-50, 128}, {0, 0}};
  for (const auto& c : cases) EXPECT_EQ(percentAlpha(c.percent), c.alpha) << c.percent;
  const auto g = graypalette();
  EXPECT_EQ(g[0], 0u);
  EXPECT_EQ(g[200], 0xC8C8C8u);
  const auto t = tintPalette(255, 0, 0);
  EXPECT_EQ(t[0], 0xFF0000u);
  EXPECT_EQ(t[255], 0xFFFFFFu);
  EXPECT_EQ(t[128], 0xFF8080u); // 0 + 128/255 x 255 = 128
}

TEST(BlendOps, percentBlends) {
  Tblend b;
  Tbitmap target(20, 10), source(20, 10);
  // White over black at 50 % gives 128; at 130 % as 100 %.
  target.Dib().fill(clBlack);
  source.Dib().fill(clWhite);
  ASSERT_TRUE(PercentBlend(b, target.Canvas(), source.Canvas(), 20, 10, 50));
  EXPECT_EQ(target.Dib().pixel(5, 5), RGB(128, 128, 128));
  target.Dib().fill(clBlack);
  ASSERT_TRUE(PercentBlend(b, target.Canvas(), source, 0, 0, 130));
  EXPECT_EQ(target.Dib().pixel(19, 9), clWhite);

  // Masked: the mask's left half is white. At 100 % the source is copied
  // where the mask is white; inverted, where it is black; the box lies at
  // (10, 0) while the source and mask are read from their corner (0, 0).
  TdibSection mask(10, 10, 1);
  mask.fill(clBlack);
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 5; ++x) mask.setPixel(x, y, clWhite);
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 20; ++x) source.Dib().setPixel(x, y, RGB(x * 10, 0, 0));
  const struct {
    const char* id;
    double percent;
    bool invert;
    bool grey;
    TColorRef left, right; // target at (12, 3) and (17, 3)
  } cases[] = {
      {"100", 100, false, false, RGB(20, 0, 0), clBlack},
      {"100-inverted", 100, true, false, clBlack, RGB(70, 0, 0)},
      {"50", 50, false, false, RGB(10, 0, 0), clBlack},
      {"grey", 100, false, true, RGB(7, 7, 7), clBlack},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    target.Dib().fill(clBlack);
    ASSERT_TRUE(PercentBlend(b, target.Canvas(), source.Canvas(), TRect{10, 0, 20, 10}, c.percent,
                             0, 0, &mask, c.invert, c.grey));
    EXPECT_EQ(target.Dib().pixel(12, 3), c.left);
    EXPECT_EQ(target.Dib().pixel(17, 3), c.right);
    EXPECT_EQ(target.Dib().pixel(2, 3), clBlack); // outside the box
  }
}

// Splitting into strips changes nothing in the result, with or without stretching.
TEST(BlendOps, stripsGiveTheSameResult) {
  TdibSection src(30, 5, 24), a(100, 5, 24), c(100, 5, 24);
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 30; ++x) src.setPixel(x, y, RGB(x * 8, y * 40, 0));
  Tdc sdc(&src), adc(&a), cdc(&c);
  Tblend whole, split;
  split.sizeLimit = 250; // strips of 50 columns
  ASSERT_TRUE(StretchBlt(whole, &adc, 0, 0, 100, 5, &sdc, 0, 0, 30, 5, SRCCOPY, COLORONCOLOR));
  ASSERT_TRUE(StretchBlt(split, &cdc, 0, 0, 100, 5, &sdc, 0, 0, 30, 5, SRCCOPY, COLORONCOLOR));
  EXPECT_EQ(a.pixel(49, 2), c.pixel(49, 2));
  EXPECT_EQ(a.pixel(50, 2), c.pixel(50, 2));
  EXPECT_EQ(c.pixel(50, 2), src.pixel(15, 2)); // second strip starts at source column 15
  split.sizeLimit = 20;                        // strips of 4 columns: 8 + last of 2
  c.fill(clWhite);
  ASSERT_TRUE(BitBlt(split, &cdc, 3, 0, 30, 5, &sdc, 0, 0, SRCCOPY));
  for (int x = 0; x < 30; ++x) EXPECT_EQ(c.pixel(3 + x, 4), src.pixel(x, 4)) << x;
  EXPECT_TRUE(BitBlt(split, &cdc, 0, 0, 0, 5, &sdc, 0, 0, SRCCOPY));
}

TEST(BlendOps, gradients) {
  Tbitmap bm(40, 40);
  bm.Dib().fill(clWhite);
  Tgradient g;
  g.gradBox(bm.Canvas(), TRect{0, 5, 40, 5}, clRed, clBlue); // no height: nothing
  EXPECT_EQ(bm.Dib().pixel(10, 5), clWhite);
  g.gradBox(bm.Canvas(), TRect{0, 0, 40, 40}, clRed, clBlue);
  const TColorRef top = bm.Dib().pixel(20, 0), bottom = bm.Dib().pixel(20, 39);
  EXPECT_GT(top & 0xFF, 240u);
  EXPECT_GT((bottom >> 16) & 0xFF, 240u);
  // A fan from the centre: with the outline closed every edge gets a triangle;
  // without the repeated point the last edge (left side) gets none.
  const TPoint square[5] = {{0, 0}, {40, 0}, {40, 40}, {0, 40}, {0, 0}};
  bm.Dib().fill(clWhite);
  g.gradepoly(bm.Canvas(), square, 5, 20, 20, clBlack, clBlack);
  EXPECT_EQ(bm.Dib().pixel(3, 20), clBlack);
  bm.Dib().fill(clWhite);
  g.gradepoly(bm.Canvas(), square, 4, 20, 20, clBlack, clBlack);
  EXPECT_EQ(bm.Dib().pixel(3, 20), clWhite);
  EXPECT_EQ(bm.Dib().pixel(20, 3), clBlack);
  EXPECT_TRUE(g.corners.empty());
}

// Drawn: what the handler draws on the copy is blended at the percentage;
// the rest of the area keeps its pixels and the scratch bitmap takes the exact size.
TEST(BlendOps, drawnBlend) {
  Tblend b;
  Tbitmap target(30, 20);
  target.Dib().fill(clBlack);
  target.Dib().setPixel(25, 15, RGB(10, 20, 30));
  int calls = 0;
  PercentBlend(b, target.Canvas(), 30, 20, 50, [&](Tcanvas& c) {
    ++calls;
    EXPECT_EQ(c.Pixel(25, 15), RGB(10, 20, 30)); // a copy of the target
    c.Brush.Color = clWhite;
    c.FillRect(TRect{0, 0, 10, 10});
  });
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(target.Dib().pixel(5, 5), RGB(128, 128, 128));
  EXPECT_EQ(target.Dib().pixel(15, 5), clBlack);
  EXPECT_EQ(target.Dib().pixel(25, 15), RGB(10, 20, 30));
  EXPECT_EQ(b.work24->width() * 100 + b.work24->height(), 3020);
  // Without a handler the area is blended with itself: unchanged.
  PercentBlend(b, target.Canvas(), 12, 8, 50, nullptr);
  EXPECT_EQ(target.Dib().pixel(5, 5), RGB(128, 128, 128));
  EXPECT_EQ(b.work24->width() * 100 + b.work24->height(), 1208);
}

// The sized and bitmap forms: a part of a bitmap at a place, and the masked
// forms whose bitmap, target and mask are all read at the target's place.
TEST(BlendOps, sizedAndBitmapMaskedForms) {
  Tblend b;
  Tbitmap target(20, 10), source(20, 10);
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 20; ++x) source.Dib().setPixel(x, y, RGB(x * 10, y * 10, 0));
  // Form with a size: the bitmap's (0, 0, 4, 3) onto (6, 2, 4, 3), unstretched.
  target.Dib().fill(clBlack);
  ASSERT_TRUE(PercentBlend(b, target.Canvas(), source, 6, 2, 4, 3, 100));
  EXPECT_EQ(target.Dib().pixel(6, 2), RGB(0, 0, 0));
  EXPECT_EQ(target.Dib().pixel(9, 4), RGB(30, 20, 0));
  EXPECT_EQ(target.Dib().pixel(10, 4), clBlack);
  EXPECT_EQ(target.Dib().pixel(9, 5), clBlack);

  TdibSection mask(20, 10, 1); // white where x < 8
  mask.fill(clBlack);
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 8; ++x) mask.setPixel(x, y, clWhite);
  const struct {
    const char* id;
    int form; // 7: sized; 11: whole bitmap; 12: bitmap part
    bool invert;
    TColorRef at5_3, at12_3, at16_3; // target pixels after the blend
  } cases[] = {
      {"sized", 7, false, RGB(50, 30, 0), clBlack, clBlack},
      {"sized-inverted", 7, true, clBlack, RGB(120, 30, 0), clBlack},
      {"bitmap", 11, false, RGB(50, 30, 0), clBlack, clBlack},
      {"bitmap-inverted", 11, true, clBlack, RGB(120, 30, 0), RGB(160, 30, 0)},
      {"bitmap-part", 12, true, clBlack, RGB(120, 30, 0), clBlack},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    target.Dib().fill(clBlack);
    if (c.form == 7)
      ASSERT_TRUE(PercentBlend(b, target.Canvas(), source.Canvas(), 14, 10, 100, &mask, c.invert));
    else if (c.form == 11)
      ASSERT_TRUE(PercentBlend(b, target.Canvas(), source, 0, 0, 100, &mask, c.invert));
    else
      ASSERT_TRUE(PercentBlend(b, target.Canvas(), source, 2, 1, 12, 8, 100, &mask, c.invert));
    EXPECT_EQ(target.Dib().pixel(5, 3), c.at5_3);
    EXPECT_EQ(target.Dib().pixel(12, 3), c.at12_3);
    EXPECT_EQ(target.Dib().pixel(16, 3), c.at16_3);
  }
}
