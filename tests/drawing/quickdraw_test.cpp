// Plain preview drawing of a drawing into a view.
#include "drawing/r_Data.h"
#include "foundation/r_base.h"
#include "graphics/r_view.h"
#include "platform/gdi/canvas.h"
#include "tests/common/kvtest.h"

using namespace korvane;

namespace {

struct QuickDrawFixture : ::testing::Test {
  void SetUp() override { createOs(); }
  void TearDown() override { freeOs(); }
};

} // namespace

// One metre a pixel with the world origin at the bottom-left pixel: world
// (x, y) lands on pixel (x, 100 - y).
TEST_F(QuickDrawFixture, pointsLinesAndPolygonsInPenAndBrush) {
  Tbitmap bm(100, 100);
  Tcanvas& c = bm.Canvas();
  c.Brush.Color = clRed;
  c.FillRect(TRect{0, 0, 100, 100});
  c.Pen.Color = clBlue;
  c.Pen.Width = 5;

  Tview v;
  v.box = TRect{0, 0, 100, 100};
  v.centrex = 50;
  v.centrey = 50;
  v.setmp(1);
  v.canvas = &c;

  TgobArray g;
  g.add(o_point, Txyvalues{{20, 80}});
  // two parts (later parts of three points or fewer are too small to draw):
  // no segment may join (10, 10)-(30, 10) to the part from (70, 10) to (90, 10)
  g.add(o_line, TpolyXyValues{{{10, 10}, {30, 10}}, {{70, 10}, {75, 10}, {80, 10}, {90, 10}}});
  // a square with a square hole
  g.add(o_polyGon, TpolyXyValues{{{50, 50}, {90, 50}, {90, 90}, {50, 90}, {50, 50}},
                                 {{60, 60}, {80, 60}, {80, 80}, {60, 80}, {60, 60}}});
  g.add(o_text, Txyvalues{{5, 50}}); // not drawn
  quickDraw(v, g);

  EXPECT_EQ(c.Brush.Color, clRed); // the brush is put back after the white fill
  EXPECT_EQ(c.Pen.Width, 1);
  EXPECT_EQ(c.Pixel(5, 5), clWhite);
  EXPECT_EQ(c.Pixel(5, 50), clWhite);
  // the point: a circle outlined in the pen, filled with the brush
  EXPECT_EQ(c.Pixel(20, 20), clRed);
  const int32_t r = os.gp(4);
  EXPECT_EQ(c.Pixel(20 - r, 20), clBlue);
  // the line's two parts, and nothing between them
  EXPECT_EQ(c.Pixel(20, 90), clBlue);
  EXPECT_EQ(c.Pixel(80, 90), clBlue);
  EXPECT_EQ(c.Pixel(50, 90), clWhite);
  // the polygon: filled, with its hole left white
  EXPECT_EQ(c.Pixel(55, 45), clRed);
  EXPECT_EQ(c.Pixel(70, 30), clWhite);
  EXPECT_EQ(c.Pixel(50, 30), clBlue);

  // without a canvas nothing is drawn and nothing fails
  v.canvas = nullptr;
  quickDraw(v, g);
}
