// The class-library canvas and bitmap: colours, pen, brush and font applied
// before each call, text helpers, bitmap sizing, formats, copies and drawing.
#include "platform/gdi/canvas.h"

#include <string>

#include "tests/common/kvtest.h"

using namespace korvane;

namespace {

std::string bytes(const TdibSection& d) {
  return std::string(reinterpret_cast<const char*>(d.bits()), d.sizeBytes());
}

} // namespace

TEST(Canvas, ColoursMapToRgb) {
  struct Case {
    const char* id;
    TColor in;
    TColorRef out;
  } cases[] = {{"col-1.1", clRed, RGB(255, 0, 0)},
               {"col-1.2", clBlue, RGB(0, 0, 255)},
               {"col-1.3", 0x12345678, 0x345678},
               {"col-1.4", clWindow, clWhite},
               {"col-1.5", clWindowText, clBlack},
               {"col-1.6", clBtnFace, RGB(240, 240, 240)},
               {"col-1.7", clHighlight, RGB(0, 120, 215)},
               {"col-1.8", clInfoBk, RGB(255, 255, 225)},
               {"col-1.9", clSystemColor | 200, clBlack},
               {"col-1.10", clNone, clWhite},
               {"col-1.11", clDefault, clBlack}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(colorToRGB(c.in), c.out);
  }
  EXPECT_EQ(clBlue, 16711680); // the values the program's code compares with
}

TEST(Canvas, PenAndBrushAreAppliedBeforeEachCall) {
  Tbitmap bm(10, 8);
  Tcanvas& c = bm.Canvas();
  c.Brush.Color = clWhite;
  c.FillRect({0, 0, 10, 8});
  c.Pen.Color = clRed;
  c.Brush.Color = clBlue;
  c.Rectangle(1, 1, 9, 7);
  EXPECT_EQ(c.Pixel(1, 1), clRed);
  EXPECT_EQ(c.Pixel(8, 6), clRed);
  EXPECT_EQ(c.Pixel(4, 4), clBlue);
  EXPECT_EQ(c.Pixel(9, 7), clWhite);
  EXPECT_EQ(c.Pixel(10, 0), -1); // outside

  // A clear brush leaves the inside alone; a clear pen leaves the border out.
  c.Brush.Style = bsClear;
  c.Pen.Color = clLime;
  c.Rectangle(1, 1, 9, 7);
  EXPECT_EQ(c.Pixel(4, 4), clBlue);
  EXPECT_EQ(c.Pixel(1, 1), clLime);
  c.Brush.Style = bsSolid;
  c.Brush.Color = clYellow;
  c.Pen.Style = psClear;
  c.Rectangle(1, 1, 9, 7);
  EXPECT_EQ(c.Pixel(1, 1), clYellow);
  EXPECT_EQ(c.Pixel(8, 6), clYellow);

  // pmXor twice gives the picture back.
  const std::string before = bytes(bm.Dib());
  c.Pen.Style = psSolid;
  c.Pen.Mode = pmXor;
  c.Pen.Color = clAqua;
  c.MoveTo(0, 0);
  c.LineTo(9, 7);
  EXPECT_NE(bytes(bm.Dib()), before);
  c.MoveTo(0, 0);
  c.LineTo(9, 7);
  EXPECT_EQ(bytes(bm.Dib()), before);
  EXPECT_EQ(c.PenPos(), (TPoint{9, 7}));

  // A hatched brush leaves the gaps between its lines untouched.
  c.Pen.Mode = pmCopy;
  c.Brush.Style = bsCross;
  c.Brush.Color = clRed;
  c.FillRect({0, 0, 10, 8});
  EXPECT_EQ(c.Pixel(4, 0), clRed);
  EXPECT_EQ(c.Pixel(0, 3), clRed);
  EXPECT_EQ(c.Pixel(1, 1), clYellow);
  // A pen made elsewhere is selected as it stands.
  Tpen wide;
  wide.style = PS_GEOMETRIC | PS_ENDCAP_FLAT;
  wide.width = 3;
  wide.colour = RGB(1, 2, 3);
  c.Pen.Handle = wide;
  c.MoveTo(0, 4);
  c.LineTo(10, 4);
  EXPECT_EQ(c.Pixel(5, 3), TColor(RGB(1, 2, 3)));
  EXPECT_EQ(c.Pixel(5, 5), TColor(RGB(1, 2, 3)));
  EXPECT_EQ(c.ClipRect(), (TRect{0, 0, 10, 8}));
}

TEST(Canvas, TextHelpersUseTheCanvasFont) {
  Tbitmap bm(200, 40);
  Tcanvas& c = bm.Canvas();
  c.Font.SetSize(12);
  EXPECT_EQ(c.Font.Height, -16);
  EXPECT_EQ(c.Font.Size(), 12);
  const TSize ext = c.TextExtent("Grid");
  EXPECT_EQ(c.TextWidth("Grid"), ext.cx);
  EXPECT_EQ(c.TextHeight("Grid"), ext.cy);
  EXPECT_GT(ext.cx, 15);
  c.Font.Style = fsBold;
  EXPECT_GT(c.TextWidth("Grid"), ext.cx - 1);
  c.Font.Style = 0;
  c.Brush.Color = clYellow;
  c.Font.Color = clBlue;
  c.TextOut(5, 3, "Grid");
  EXPECT_EQ(c.PenPos(), (TPoint{5 + ext.cx, 3}));
  EXPECT_EQ(c.Pixel(5, 3), clYellow); // the opaque text cell
  bool ink = false;
  for (int32_t y = 3; y < 3 + ext.cy; ++y)
    for (int32_t x = 5; x < 5 + ext.cx; ++x) ink = ink || c.Pixel(x, y) == clBlue;
  EXPECT_TRUE(ink);
  // TextRect clips to its rectangle and fills it first.
  c.Brush.Color = clLime;
  c.TextRect({100, 0, 110, 20}, 95, 2, "WWWW");
  EXPECT_EQ(c.Pixel(100, 0), clLime);
  for (int32_t y = 0; y < 40; ++y) {
    EXPECT_NE(c.Pixel(99, y), clBlue);
    EXPECT_NE(c.Pixel(110, y), clBlue);
  }
}

TEST(Canvas, BitmapSizeFormatAndCopies) {
  Tbitmap bm;
  EXPECT_TRUE(bm.Empty());
  EXPECT_EQ(bm.ScanLine(0), nullptr);
  ASSERT_TRUE(bm.SetSize(4, 3));
  bm.Canvas().SetPixel(1, 1, clRed);
  bm.Canvas().SetPixel(3, 2, clBlue);
  ASSERT_TRUE(bm.SetSize(6, 2)); // keeps the overlap; new pixels are white
  EXPECT_EQ(bm.Width(), 6);
  EXPECT_EQ(bm.Canvas().Pixel(1, 1), clRed);
  EXPECT_EQ(bm.Canvas().Pixel(5, 0), clWhite);
  EXPECT_EQ(bm.ScanLine(1), bm.Dib().scanLine(1));
  EXPECT_EQ(bm.ScanLine(2), nullptr);

  Tbitmap copy;
  copy.Assign(bm);
  copy.Canvas().SetPixel(1, 1, clLime);
  EXPECT_EQ(bm.Canvas().Pixel(1, 1), clRed);
  EXPECT_EQ(copy.Canvas().Pixel(1, 1), clLime);

  ASSERT_TRUE(bm.SetPixelFormat(pf32bit));
  EXPECT_EQ(bm.Dib().bitCount(), 32);
  EXPECT_EQ(bm.Canvas().Pixel(1, 1), clRed);
  ASSERT_TRUE(bm.SetPixelFormat(pf1bit));
  EXPECT_EQ(bm.Dib().bitCount(), 1);
  EXPECT_EQ(bm.Canvas().Pixel(5, 0), clWhite);
  EXPECT_TRUE(bm.SetSize(0, 5));
  EXPECT_TRUE(bm.Empty());
}

TEST(Canvas, DrawStretchDrawAndCopyRect) {
  Tbitmap sprite(4, 4);
  sprite.Canvas().Brush.Color = clFuchsia;
  sprite.Canvas().FillRect({0, 0, 4, 4});
  sprite.Canvas().Brush.Color = clRed;
  sprite.Canvas().FillRect({1, 1, 3, 3});
  Tbitmap dest(12, 12);
  Tcanvas& c = dest.Canvas();
  c.Draw(2, 2, sprite);
  EXPECT_EQ(c.Pixel(2, 2), clFuchsia);
  EXPECT_EQ(c.Pixel(3, 3), clRed);
  sprite.Transparent = true; // the bottom-left pixel's colour is left out
  c.Brush.Color = clWhite;
  c.FillRect({0, 0, 12, 12});
  c.Draw(2, 2, sprite);
  EXPECT_EQ(c.Pixel(2, 2), clWhite);
  EXPECT_EQ(c.Pixel(3, 3), clRed);
  sprite.Transparent = false;
  c.StretchDraw({0, 0, 8, 8}, sprite);
  EXPECT_EQ(c.Pixel(1, 1), clFuchsia);
  EXPECT_EQ(c.Pixel(3, 3), clRed);
  EXPECT_EQ(c.Pixel(4, 4), clRed);
  EXPECT_EQ(c.Pixel(7, 7), clFuchsia);
  Tbitmap other(12, 12);
  other.Canvas().CopyRect({0, 0, 4, 4}, c, {2, 2, 6, 6});
  EXPECT_EQ(other.Canvas().Pixel(1, 1), clRed);
  EXPECT_EQ(other.Canvas().Pixel(5, 5), clWhite);
}
