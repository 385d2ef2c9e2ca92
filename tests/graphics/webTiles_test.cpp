// Web-tile routines: work bitmap sizing, the clip helper, and warping a tile
// into quadrilaterals (work bitmap sizes, placement, clip kept).
#include "graphics/r_webTiles.h"

#include "platform/gdi/dc.h"
#include "platform/gdi/dib.h"
#include "platform/gdi/region.h"
#include "tests/common/kvtest.h"

using namespace korvane;

TEST(WebTiles, workBitmapSizes) {
  Tbmp a;
  EXPECT_EQ(a.rowLength(), 152);
  a.setPx(3, 4, Tbgr{1, 2, 3});
  a.resize(50, 50); // unchanged: pixels stay
  a.resize(0, 70);  // a side of 0: nothing
  EXPECT_EQ(a.getPx(3, 4), (Tbgr{1, 2, 3}));
  EXPECT_EQ(a.height(), 50);
  a.resize(60, 40);
  EXPECT_EQ(a.rowLength(), 180);
  EXPECT_EQ(a.width() * 100 + a.height(), 6040);
  ASSERT_NE(a.dc(), nullptr);
  a.fillblack();
  a.setPx(1, 0, Tbgr{200, 200, 200});
  EXPECT_EQ(a.getPxd(0.5, 0), (Tbgr{100, 100, 100}));
  EXPECT_EQ(a.getPxd(59.5, 0, Tbgr{255, 255, 255}), (Tbgr{128, 128, 128})); // half outside
}

TEST(WebTiles, clipSaveSelectRestore) {
  TdibSection bm(40, 40, 24);
  Tdc dc(&bm);
  Trgn r;
  // Without a clip: none afterwards.
  clip().save(&dc);
  dc.BeginPath();
  dc.MoveToEx(0, 0);
  dc.LineTo(30, 0);
  dc.LineTo(0, 30);
  dc.LineTo(0, 0);
  dc.EndPath();
  clip().selectPath();
  EXPECT_EQ(dc.GetClipRgn(r), 1);
  clip().restore();
  EXPECT_EQ(dc.GetClipRgn(r), 0);
  // A rectangle clip and a triangular path: drawing reaches their common part.
  dc.IntersectClipRect(10, 0, 40, 40);
  clip().save(&dc);
  dc.BeginPath();
  dc.MoveToEx(0, 0);
  dc.LineTo(30, 0);
  dc.LineTo(0, 30);
  dc.LineTo(0, 0);
  dc.EndPath();
  clip().selectPath();
  bm.fill(clWhite);
  Tbrush black;
  black.colour = clBlack;
  dc.FillRect(TRect{0, 0, 40, 40}, &black);
  EXPECT_EQ(bm.pixel(12, 2), clBlack);  // in both
  EXPECT_EQ(bm.pixel(5, 2), clWhite);   // in the triangle only
  EXPECT_EQ(bm.pixel(25, 25), clWhite); // in the rectangle only
  clip().restore();
  dc.FillRect(TRect{0, 0, 40, 40}, &black);
  EXPECT_EQ(bm.pixel(25, 25), clBlack);
  EXPECT_EQ(bm.pixel(5, 2), clWhite); // the rectangle is the clip again
}

// Work bitmap sizes of the shrinking pass.
TEST(WebTiles, shrinkingPassSizes) {
  const struct {
    const char* id;
    int32_t sw, sh;   // source
    int32_t bw, bh;   // bounding box of the target
    int32_t tw0, th0; // work bitmap before (0: leave the 50 x 50 one)
    int32_t tw, th;   // work bitmap after
  } cases[] = {
      {"no-shrink", 256, 256, 256, 300, 0, 0, 50, 50},
      {"half", 256, 256, 128, 128, 0, 0, 128, 128},
      {"wide-tall", 256, 256, 100, 300, 0, 0, 300, 300},
      {"exact", 256, 128, 100, 100, 128, 128, 200, 100},
      {"reuse", 256, 256, 100, 100, 300, 300, 300, 300},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    TdibSection s(c.sw, c.sh, 24), t(400, 400, 24);
    Tdc sdc(&s), tdc(&t);
    TdcTriangle tri;
    if (c.tw0) tri.temp->resize(c.tw0, c.th0);
    const TquadPoint q{{{0, c.bh}, {0, 0}, {c.bw, 0}, {c.bw, c.bh}}};
    tri.drawRect(&sdc, &tdc, TRect{0, 0, c.sw, c.sh}, q);
    EXPECT_EQ(tri.temp->width(), c.tw);
    EXPECT_EQ(tri.temp->height(), c.th);
  }
}

// A tile of four coloured quarters warped into a square of its own size, into
// a parallelogram and into a clipped target.
TEST(WebTiles, warpPlacesTheTile) {
  TdibSection s(64, 64, 24);
  const TColorRef q[4] = {RGB(255, 0, 0), RGB(0, 255, 0), RGB(0, 0, 255), RGB(255, 255, 0)};
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) s.setPixel(x, y, q[(y >= 32) * 2 + (x >= 32)]);
  Tdc sdc(&s);
  TdibSection t(200, 200, 24);
  Tdc tdc(&t);
  TdcTriangle tri;
  // Same size, shifted by (10, 20): pixel for pixel away from the diagonal.
  t.fill(clWhite);
  tri.drawRect(&sdc, &tdc, TRect{0, 0, 64, 64},
               TquadPoint{{{10, 84}, {10, 20}, {74, 20}, {74, 84}}});
  int32_t bad = 0;
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x)
      if (std::abs(x - (63 - y)) > 1 && t.pixel(10 + x, 20 + y) != s.pixel(x, y)) ++bad;
  EXPECT_EQ(bad, 0);
  EXPECT_EQ(t.pixel(9, 50), clWhite);
  EXPECT_EQ(t.pixel(75, 50), clWhite);
  Trgn r;
  EXPECT_EQ(tdc.GetClipRgn(r), 0);
  EXPECT_EQ(tdc.GetStretchBltMode(), HALFTONE);

  // A sheared parallelogram (twice the size): quarters land where the map sends them.
  t.fill(clWhite);
  tri.drawRect(&sdc, &tdc, TRect{0, 0, 64, 64},
               TquadPoint{{{20, 140}, {60, 12}, {188, 12}, {148, 140}}});
  EXPECT_EQ(t.pixel(82, 44), q[0]);   // upper-left quarter
  EXPECT_EQ(t.pixel(146, 44), q[1]);  // upper-right
  EXPECT_EQ(t.pixel(62, 108), q[2]);  // lower-left
  EXPECT_EQ(t.pixel(126, 108), q[3]); // lower-right
  EXPECT_EQ(t.pixel(25, 20), clWhite);

  // A clip rectangle on the target: drawing stays inside it and it stays.
  t.fill(clWhite);
  tdc.IntersectClipRect(0, 0, 40, 200);
  tri.drawRect(&sdc, &tdc, TRect{0, 0, 64, 64},
               TquadPoint{{{10, 84}, {10, 20}, {74, 20}, {74, 84}}});
  EXPECT_EQ(t.pixel(20, 30), q[0]);
  EXPECT_EQ(t.pixel(60, 30), clWhite);
  ASSERT_EQ(tdc.GetClipRgn(r), 1);
  TRect box;
  tdc.GetClipBox(box);
  EXPECT_EQ(box.right, 40);
}
