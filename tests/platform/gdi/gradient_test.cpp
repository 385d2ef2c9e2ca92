// Gradient fills: rectangles across and down, triangles, every depth, clipping.
#include <string>
#include <vector>

#include "platform/core/pl_error.h"
#include "platform/gdi/dc.h"
#include "tests/common/kvtest.h"

using namespace korvane;

namespace {

// A vertex in the form the program stores colours: channel * 256.
TtriVertex vertex(int32_t x, int32_t y, TColorRef c) {
  TtriVertex v;
  v.x = x, v.y = y;
  v.Red = uint16_t(GetRValue(c) * 256), v.Green = uint16_t(GetGValue(c) * 256);
  v.Blue = uint16_t(GetBValue(c) * 256), v.Alpha = 0xFF00;
  return v;
}

} // namespace

TEST(Gradient, RectanglesInterpolateInWholeNumbers) {
  struct Case {
    const char* id;
    uint32_t mode;
    bool swapped; // the "upper-left" index names the far vertex
    int32_t at;   // column (across) or row (down)
    TColorRef want;
  } cases[] = {
      {"grad-1.1 first column", GRADIENT_FILL_RECT_H, false, 0, RGB(0, 255, 10)},
      {"grad-1.2 middle column", GRADIENT_FILL_RECT_H, false, 128, RGB(127, 127, 10)},
      {"grad-1.3 last column", GRADIENT_FILL_RECT_H, false, 255, RGB(254, 0, 10)},
      {"grad-1.4 swapped first column", GRADIENT_FILL_RECT_H, true, 0, RGB(0, 255, 10)},
      {"grad-1.5 first row", GRADIENT_FILL_RECT_V, false, 0, RGB(0, 255, 10)},
      {"grad-1.6 middle row", GRADIENT_FILL_RECT_V, false, 128, RGB(127, 127, 10)},
      {"grad-1.7 swapped last row", GRADIENT_FILL_RECT_V, true, 255, RGB(254, 0, 10)},
  };
  for (const Case& c : cases) {
    for (int bpp : {24, 32}) {
      SCOPED_TRACE(std::string(c.id) + " " + std::to_string(bpp));
      const bool across = c.mode == GRADIENT_FILL_RECT_H;
      TdibSection bm(across ? 258 : 3, across ? 3 : 258, bpp);
      Tdc dc(&bm);
      const TtriVertex v[2] = {vertex(1, 1, RGB(0, 255, 10)),
                               vertex(across ? 257 : 2, across ? 2 : 257, RGB(255, 0, 10))};
      const TgradientRect r = {c.swapped ? 1u : 0u, c.swapped ? 0u : 1u};
      ASSERT_TRUE(dc.GradientFill(v, 2, &r, 1, c.mode));
      const int32_t x = across ? 1 + c.at : 1, y = across ? 1 : 1 + c.at;
      EXPECT_EQ(bm.pixel(x, y), c.want);
      // Right and bottom edges are left out.
      EXPECT_EQ(bm.pixel(across ? 257 : 2, across ? 1 : 257), clBlack);
      EXPECT_EQ(bm.pixel(0, 0), clBlack);
      if (bpp == 32) {
        EXPECT_EQ(bm.scanLine(y)[x * 4 + 3], 255);
      }
    }
  }
}

TEST(Gradient, TrianglesTakeVertexColoursAtTheirCorners) {
  TdibSection bm(10, 10, 24);
  Tdc dc(&bm);
  const TtriVertex v[3] = {vertex(0, 0, RGB(255, 0, 0)), vertex(8, 0, RGB(0, 255, 0)),
                           vertex(0, 8, RGB(0, 0, 255))};
  const TgradientTriangle t = {0, 1, 2};
  ASSERT_TRUE(dc.GradientFill(v, 3, &t, 1, GRADIENT_FILL_TRIANGLE));
  struct Case {
    const char* id;
    int32_t x, y;
    TColorRef want;
  } cases[] = {
      {"tri-1.1 vertex", 0, 0, RGB(255, 0, 0)},
      {"tri-1.2 edge middle", 4, 0, RGB(127, 127, 0)},
      {"tri-1.3 other edge middle", 0, 4, RGB(127, 0, 127)},
      {"tri-1.4 inside", 2, 2, RGB(127, 63, 63)},
      {"tri-1.5 outside", 6, 6, clBlack},
      {"tri-1.6 beyond the vertex", 9, 0, clBlack},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(bm.pixel(c.x, c.y), c.want);
  }
  // Two triangles sharing a diagonal cover their square without gaps.
  TdibSection sq(6, 6, 24);
  Tdc sdc(&sq);
  const TtriVertex q[4] = {vertex(0, 0, clWhite), vertex(6, 0, clWhite), vertex(6, 6, clWhite),
                           vertex(0, 6, clWhite)};
  const TgradientTriangle fan[2] = {{0, 1, 2}, {0, 2, 3}};
  ASSERT_TRUE(sdc.GradientFill(q, 4, fan, 2, GRADIENT_FILL_TRIANGLE));
  for (int32_t y = 0; y < 6; ++y)
    for (int32_t x = 0; x < 6; ++x) EXPECT_EQ(sq.pixel(x, y), clWhite) << x << "," << y;
}

TEST(Gradient, PaletteDepthsAndClipping) {
  const TtriVertex v[2] = {vertex(0, 0, RGB(0, 0, 0)), vertex(4, 1, RGB(255, 255, 255))};
  const TgradientRect r = {0, 1};
  // 8 bits: the default grey ramp takes the nearest grey; 1 bit: black or white.
  TdibSection grey(4, 1, 8), mono(4, 1, 1);
  Tdc gdc(&grey), mdc(&mono);
  ASSERT_TRUE(gdc.GradientFill(v, 2, &r, 1, GRADIENT_FILL_RECT_H));
  ASSERT_TRUE(mdc.GradientFill(v, 2, &r, 1, GRADIENT_FILL_RECT_H));
  const uint8_t* g = grey.scanLine(0);
  EXPECT_EQ(std::vector<int>(g, g + 4), (std::vector<int>{0, 63, 127, 191}));
  EXPECT_EQ(mono.pixel(0, 0), clBlack);
  EXPECT_EQ(mono.pixel(3, 0), clWhite);

  // Only the clip region's pixels change.
  TdibSection bm(4, 1, 24);
  Tdc dc(&bm);
  const Trgn clip = Trgn::fromRect(1, 0, 3, 1);
  dc.SelectClipRgn(&clip);
  ASSERT_TRUE(dc.GradientFill(v, 2, &r, 1, GRADIENT_FILL_RECT_H));
  EXPECT_EQ(bm.pixel(0, 0), clBlack);
  EXPECT_EQ(bm.pixel(1, 0), RGB(63, 63, 63));
  EXPECT_EQ(bm.pixel(3, 0), clBlack);
}

TEST(Gradient, BadMeshesFail) {
  TdibSection bm(4, 4, 24);
  Tdc dc(&bm);
  const TtriVertex v[2] = {vertex(0, 0, clWhite), vertex(4, 4, clWhite)};
  const TgradientRect r = {0, 2};
  EXPECT_FALSE(dc.GradientFill(v, 2, &r, 1, GRADIENT_FILL_RECT_H));
  const TgradientTriangle t = {0, 1, 5};
  EXPECT_FALSE(dc.GradientFill(v, 2, &t, 1, GRADIENT_FILL_TRIANGLE));
  const TgradientRect ok = {0, 1};
  EXPECT_FALSE(dc.GradientFill(v, 2, &ok, 1, 7));
  EXPECT_EQ(bm.pixel(1, 1), clBlack);
  EXPECT_TRUE(dc.GradientFill(v, 2, &ok, 0, GRADIENT_FILL_RECT_V));
}
