// Raster image objects and triangle warping: fractional source boxes,
// drawing pixel rectangles, and triangles subdivided, blended and clipped.
#include <cmath>

#include "platform/gdi/dib.h"
#include "raster/r_bitMan.h"
#include "raster/r_stretch.h"
#include "raster/r_tile.h"
#include "tests/common/kvtest.h"
#include "tests/raster/rasterFixtures.h"

using namespace korvane;

TEST(Tile, fractionalSourceBoxes) {
  const struct {
    const char* id;
    int32_t vx, vw;
    double s1, s2;
    int32_t width;
    bool ok;
    int32_t sl, sr, tl, tr;
  } cases[] = {
      {"box-1.1 half pixels, clamped left", 0, 62, -10.5, 20.5, 100, true, 0, 21, 21, 63},
      {"box-1.2 whole pixels 1:1", 5, 10, 3, 13, 100, true, 3, 13, 5, 15},
      {"box-1.3 beyond the right edge", 0, 20, 90, 110, 100, true, 90, 100, 0, 10},
      {"box-1.4 wholly outside", 0, 20, 120, 140, 100, false, 0, 0, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    TRect s, t;
    ASSERT_EQ(Ttile::fractionalBox(c.vx, 0, c.vw, 10, c.s1, 0, c.s2, 5, c.width, 100, s, t), c.ok);
    if (!c.ok) continue;
    EXPECT_EQ(s.left, c.sl);
    EXPECT_EQ(s.right, c.sr);
    EXPECT_EQ(t.left, c.tl);
    EXPECT_EQ(t.right, c.tr);
  }
}

// A source box of exactly the target's width is copied 1:1; reducing averages.
TEST(Tile, drawPixelRectangles) {
  const std::string dir = kvtest::freshDir("tile");
  TdibSection src;
  rasterfx::positionBitmap(src, 64, 48);
  ASSERT_TRUE(getBitman().savetofile(src, dir + "a.png", 0, 0, 1));
  Ttile t;
  ASSERT_TRUE(t.setfile(dir + "a.png"));
  TdibSection target;
  target.create(40, 30, 24);
  target.fill(0xFFFFFF);
  ASSERT_TRUE(t.Draw(target, 5, 5, 20, 10, TRect{10, 20, 30, 30}));
  int32_t x, y;
  ASSERT_TRUE(rasterfx::positionOf(target.scanLine(5) + 3 * 5, x, y));
  EXPECT_EQ(x, 10);
  EXPECT_EQ(y, 20);
  ASSERT_TRUE(rasterfx::positionOf(target.scanLine(14) + 3 * 24, x, y));
  EXPECT_EQ(x, 29);
  EXPECT_EQ(y, 29);
  EXPECT_EQ(target.pixel(4, 5), 0xFFFFFFu);
  EXPECT_TRUE(t.Draw(target, 0, 0, 10, 10, TRect{5, 5, 5, 9})); // empty box
  TdibSection box;
  box.create(100, 50, 24);
  box.fill(0xFFFFFF);
  ASSERT_TRUE(t.DrawToBox(box, TRect{0, 0, 100, 50}));
  EXPECT_EQ(box.pixel(10, 25), 0xFFFFFFu); // pillar-boxed: 67 wide, centred
  EXPECT_NE(box.pixel(50, 25), 0xFFFFFFu);
}

TEST(Tile, trianglesSubdividedBlendedClipped) {
  TdibSection src, dst;
  src.create(1300, 700, 24);
  src.fill(RGB(0, 0, 0));
  const struct {
    const char* id;
    int32_t size;
    int32_t steps; // 1: no subdivision
    int64_t drawn;
  } cases[] = {
      {"tri-1.1 400 wide", 400, 0, 1},
      {"tri-1.2 501 wide: 4", 501, 0, 4},
      {"tri-1.3 1200 wide: 25", 1200, 0, 25},
      {"tri-1.4 subdivision off", 1200, 1, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    dst.create(1300, 700, 24);
    dst.fill(0xFFFFFF);
    Tstretch s;
    s.steps = c.steps;
    s.tri(src, dst, 0, 0, c.size, 0, 0, 400, 0, 0, c.size, 0, 0, 400);
    EXPECT_EQ(s.drawn, c.drawn);
    // The triangle is covered without gaps: a point well inside is drawn.
    int64_t gaps = 0;
    for (int32_t y = 0; y < 400; y++)
      for (int32_t x = 0; x < c.size; x++)
        if ((x + 0.5) / c.size + (y + 0.5) / 400 < 0.99) gaps += dst.pixel(x, y) != 0;
    EXPECT_EQ(gaps, 0);
    EXPECT_EQ(dst.pixel(c.size - 5, 390), 0xFFFFFFu);
  }
  {
    SCOPED_TRACE("tri-2.1 half opacity");
    dst.create(100, 100, 24);
    dst.fill(0xFFFFFF);
    Tstretch s;
    s.percent = 50;
    s.tri(src, dst, 0, 0, 100, 0, 0, 100, 0, 0, 100, 0, 0, 100);
    EXPECT_EQ(dst.pixel(10, 10), RGB(128, 128, 128));
  }
  {
    SCOPED_TRACE("tri-2.2 outside the box: skipped");
    Tstretch s;
    s.hasBox = true;
    s.box = {200, 200, 300, 300};
    s.tri(src, dst, 0, 0, 100, 0, 0, 100, 0, 0, 100, 0, 0, 100);
    EXPECT_EQ(s.drawn, 0);
  }
  {
    SCOPED_TRACE("tri-2.3 degenerate source draws nothing");
    Tstretch s;
    s.triD(src, dst, 0, 0, 50, 0, 100, 0, 0, 0, 100, 0, 0, 100);
    EXPECT_EQ(s.drawn, 0);
  }
}
