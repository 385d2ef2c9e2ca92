// Raster image objects and triangle warping: fractional source boxes,
// drawing pixel rectangles, and triangles subdivided, blended and clipped.
#include <cmath>
#include <vector>

#include "foundation/r_fileTypes.h"
#include "platform/gdi/dib.h"
#include "platform/gdi/gdi_types.h"
#include "graphics/r_view.h"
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
  {
    SCOPED_TRACE("tri-2.4 warp keeps sub-pixel corners and cuts nothing");
    const double t[3][2] = {{2.6, 2.6}, {12.4, 2.6}, {2.6, 12.4}};
    const double st[3][2] = {{0, 0}, {10, 0}, {0, 10}};
    dst.create(20, 20, 24);
    dst.fill(0xFFFFFF);
    Tstretch w;
    w.warp(src, dst, t, st);
    // Only pixels whose centre lies in the triangle: (2, 2)'s is outside.
    EXPECT_EQ(dst.pixel(2, 2), 0xFFFFFFu);
    EXPECT_EQ(dst.pixel(3, 3), 0u);
    EXPECT_EQ(dst.pixel(10, 3), 0u);
    EXPECT_EQ(dst.pixel(12, 3), 0xFFFFFFu);
    EXPECT_EQ(w.drawn, 1);
    // The whole-pixel form moves the top-left corner out over (2, 2).
    dst.fill(0xFFFFFF);
    Tstretch r;
    r.triD(src, dst, 2.6, 2.6, 12.4, 2.6, 2.6, 12.4, 2.6, 2.6, 12.4, 2.6, 2.6, 12.4);
    EXPECT_EQ(dst.pixel(2, 2), 0u);
    // A triangle 1200 pixels across is warped whole.
    dst.create(1300, 700, 24);
    const double big[3][2] = {{0, 0}, {1200, 0}, {0, 400}};
    Tstretch b;
    b.warp(src, dst, big, big);
    EXPECT_EQ(b.drawn, 1);
  }
}

namespace {

std::vector<uint8_t> fileBytes(const std::string& name) {
  const std::string s = kvtest::readFile(name);
  return std::vector<uint8_t>(s.begin(), s.end());
}

// A 1-bit bitmap of black columns one pixel wide every four, on white.
void thinLines(TdibSection& m, int32_t w, int32_t h) {
  m.create(w, h, 1);
  m.palette() = {0x000000, 0xFFFFFF};
  for (int32_t y = 0; y < h; y++)
    for (int32_t x = 0; x < w; x++)
      if (x % 4 != 0) m.scanLine(y)[x >> 3] |= uint8_t(0x80 >> (x & 7));
}

} // namespace

// Images decoded from memory and lent bitmaps draw like files; another type
// or undecodable bytes leave the object empty.
TEST(Tile, memoryAndLentBitmaps) {
  const std::string dir = kvtest::freshDir("tilemem");
  TdibSection src;
  rasterfx::positionBitmap(src, 64, 48);
  for (const char* ext : {"bmp", "png", "tif"})
    ASSERT_TRUE(getBitman().savetofile(src, dir + "a." + ext));
  const struct {
    const char* id;
    int32_t type;
    const char* file; // bytes of this file; empty: junk bytes
    double x1, y1, x2, y2, mp;
    bool ok;
    double ex1, ey2, emp;
  } cases[] = {
      {"mem-1.1 BMP, calibration untouched", file_bmp, "a.bmp", 5, 5, 9, 9, 0, true, 0, 48, 1},
      {"mem-1.2 PNG, mp from the extent", file_png, "a.png", 100, 200, 228, 296, -1, true, 100, 296,
       2},
      {"mem-1.3 TIFF, mp given", file_tif, "a.tif", 10, 20, 74, 68, 1, true, 10, 68, 1},
      {"mem-1.4 ECW type: empty", file_ecw, "a.png", 0, 0, 0, 0, 0, false, 0, 0, 0},
      {"mem-1.5 junk PNG bytes: empty", file_png, "", 0, 0, 0, 0, 0, false, 0, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    Ttile t;
    std::vector<uint8_t> mem = *c.file ? fileBytes(dir + c.file) : std::vector<uint8_t>(40, 7);
    ASSERT_EQ(t.setmem(c.type, mem, c.x1, c.y1, c.x2, c.y2, c.mp), c.ok);
    if (!c.ok) {
      EXPECT_EQ(t.width, 0);
      EXPECT_EQ(t.fType, 0);
      continue;
    }
    EXPECT_EQ(t.fType, c.type);
    EXPECT_EQ(t.width, 64);
    EXPECT_EQ(t.height, 48);
    EXPECT_EQ(t.getBitDepth(), 24);
    EXPECT_DOUBLE_EQ(t.x1, c.ex1);
    EXPECT_DOUBLE_EQ(t.y2, c.ey2);
    EXPECT_DOUBLE_EQ(t.mp, c.emp);
    TdibSection target;
    target.create(20, 10, 24);
    ASSERT_TRUE(t.Draw(target, 0, 0, 20, 10, TRect{10, 20, 30, 30}));
    int32_t x, y;
    ASSERT_TRUE(rasterfx::positionOf(target.scanLine(9) + 3 * 19, x, y));
    EXPECT_EQ(x, 29);
    EXPECT_EQ(y, 29);
  }
  Ttile t;
  t.setBm(&src, 1000, 2000, 0.5);
  EXPECT_EQ(t.fType, file_bmp);
  EXPECT_TRUE(t.fname.empty());
  EXPECT_DOUBLE_EQ(t.x2, 1032);
  EXPECT_DOUBLE_EQ(t.y2, 2024);
  TdibSection target;
  target.create(10, 10, 24);
  ASSERT_TRUE(t.Draw(target, 0, 0, 10, 10, TRect{3, 4, 13, 14}));
  int32_t x, y;
  ASSERT_TRUE(rasterfx::positionOf(target.scanLine(0), x, y));
  EXPECT_EQ(x, 3);
  EXPECT_EQ(y, 4);
  t.setBm(nullptr);
  EXPECT_EQ(t.width, 0);
  EXPECT_FALSE(t.RefreshFromFile()); // no file
  ASSERT_TRUE(t.setfile(dir + "a.png"));
  t.width = 0;
  EXPECT_TRUE(t.RefreshFromFile());
  EXPECT_EQ(t.width, 64);
}

// 1-bit images: thin black lines survive a reduction when black takes
// precedence (BLACKONWHITE) and fade to grey otherwise (HALFTONE); a black
// colour paints them; with alias bitmaps in use colour files draw nothing.
TEST(Tile, monoStretchModesAndAlias) {
  const std::string dir = kvtest::freshDir("tilemono");
  TdibSection m;
  thinLines(m, 64, 16);
  ASSERT_TRUE(getBitman().savetofile(m, dir + "m.bmp"));
  const struct {
    const char* id;
    bool blackFirst;
    int32_t blackcolour;
    TColorRef expected; // every pixel of a 4:1 reduction
    int32_t mode;
  } cases[] = {
      {"mono-1.1 black takes precedence", true, 0, RGB(0, 0, 0), BLACKONWHITE},
      {"mono-1.2 halftone", false, 0, RGB(191, 191, 191), -1},
      {"mono-1.3 black colour, precedence", true, int32_t(RGB(255, 0, 0)), RGB(255, 0, 0),
       BLACKONWHITE},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    Ttile t;
    ASSERT_TRUE(t.setfile(dir + "m.bmp"));
    EXPECT_TRUE(t.isMono());
    EXPECT_EQ(t.getBitDepth(), 1);
    t.blackTakesPrecedence = c.blackFirst;
    t.blackcolour = c.blackcolour;
    TdibSection target;
    target.create(16, 4, 24);
    target.fill(0x00FF00);
    ASSERT_TRUE(t.DrawToBitmap(target, 16, 4, TRect{0, 0, 64, 16}));
    EXPECT_EQ(t.stretchMode, c.mode);
    int32_t wrong = 0;
    for (int32_t y = 0; y < 4; y++)
      for (int32_t x = 0; x < 16; x++) wrong += target.pixel(x, y) != c.expected;
    EXPECT_EQ(wrong, 0) << std::hex << target.pixel(3, 2);
  }
  TdibSection src;
  rasterfx::positionBitmap(src, 32, 32);
  ASSERT_TRUE(getBitman().savetofile(src, dir + "c.png"));
  Ttile t;
  ASSERT_TRUE(t.setfile(dir + "c.png"));
  EXPECT_FALSE(t.isMono());
  getBitman().useAlias = true;
  TdibSection target;
  target.create(8, 8, 24);
  target.fill(0xFFFFFF);
  EXPECT_TRUE(t.Draw(target, 0, 0, 8, 8, TRect{0, 0, 8, 8}));
  getBitman().useAlias = false;
  EXPECT_EQ(target.pixel(4, 4), 0xFFFFFFu);
}

// Enlarging doubles the source box pixel by pixel and stretches the doubled
// row: at twice and three times the size every pixel is a source pixel; at
// 4/3 the doubled row is reduced, so the pixel spanning the black-white edge
// is their mean (the nearest pixel would give white), halftone or not.
TEST(Tile, enlargedThroughTheDoubledBox) {
  TdibSection src;
  src.create(3, 1, 24);
  src.setPixel(0, 0, RGB(0, 0, 0));
  src.setPixel(1, 0, RGB(255, 255, 255));
  src.setPixel(2, 0, RGB(0, 0, 0));
  const struct {
    const char* id;
    int32_t width; // of the target row
    int32_t mode;
    std::vector<int32_t> grey; // blue of each target pixel
  } cases[] = {
      {"zoom-1.1 twice", 6, -1, {0, 0, 255, 255, 0, 0}},
      {"zoom-1.2 three times", 9, -1, {0, 0, 0, 255, 255, 255, 0, 0, 0}},
      {"zoom-1.3 4/3, halftone", 4, -1, {0, 127, 255, 0}},
      {"zoom-1.4 4/3, nearest", 4, COLORONCOLOR, {0, 255, 255, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    TdibSection t;
    t.create(c.width, 1, 24);
    t.fill(RGB(0, 255, 0));
    ASSERT_TRUE(Ttile::stretchFrom(src, TRect{0, 0, 3, 1}, t, 0, 0, c.width, 1, c.mode, 0));
    for (int32_t x = 0; x < c.width; x++) {
      EXPECT_NEAR(int32_t(GetBValue(t.pixel(x, 0))), c.grey[size_t(x)], 1) << x;
      EXPECT_EQ(GetBValue(t.pixel(x, 0)), GetGValue(t.pixel(x, 0))) << x;
    }
  }
}

// widen: the triangle also covers the pixels within a 3-pixel stroke of its
// edges, closing seams between neighbours.
TEST(Tile, widenedTriangles) {
  TdibSection src, dst;
  src.create(100, 100, 24);
  src.fill(0);
  for (const bool widen : {false, true}) {
    SCOPED_TRACE(widen ? "widened" : "plain");
    dst.create(60, 60, 24);
    dst.fill(0xFFFFFF);
    Tstretch s;
    s.widen = widen;
    s.tri(src, dst, 0, 0, 40, 0, 0, 40, 10, 10, 50, 10, 10, 50);
    EXPECT_EQ(dst.pixel(20, 20), 0u);
    // One pixel beyond the hypotenuse, and one above the top edge.
    EXPECT_EQ(dst.pixel(30, 30) == 0, widen);
    EXPECT_EQ(dst.pixel(20, 7) == 0, widen);
    EXPECT_EQ(dst.pixel(20, 4), 0xFFFFFFu); // beyond the stroke
  }
}

namespace {

// Counts the hooks the drawing calls.
struct TcountingTile : Ttile {
  int32_t rests = 0, wakes = 0;
  void rest() override { rests++; }
  void wakeup() override { wakes++; }
};

} // namespace

// An extent imposed on a file, the hooks around drawing, and a palette taken
// from an object's own bitmap.
TEST(Tile, imposedExtentHooksAndPalette) {
  const std::string dir = kvtest::freshDir("tileext");
  TdibSection src;
  rasterfx::positionBitmap(src, 64, 48);
  ASSERT_TRUE(getBitman().savetofile(src, dir + "a.png"));
  TcountingTile t;
  ASSERT_TRUE(t.setfile(dir + "a.png", file_png, 100, 200, 228, 296));
  EXPECT_DOUBLE_EQ(t.mp, 2);
  EXPECT_DOUBLE_EQ(t.y2, 296);
  Tview v;
  v.box = {0, 0, 40, 30};
  v.setmp(2);
  v.centrex = 140;
  v.centrey = 250;
  TdibSection target;
  target.create(40, 30, 24);
  ASSERT_TRUE(getBitman().RenderBitmap(target, v, t)) << getBitman().err();
  EXPECT_EQ(t.rests, 1);
  EXPECT_EQ(t.wakes, 0);
  t.resting = true;
  ASSERT_TRUE(t.Draw(target, 0, 0, 4, 4, TRect{0, 0, 4, 4}));
  EXPECT_EQ(t.wakes, 1);

  TdibSection grey8, other8, col;
  grey8.create(4, 4, 8);
  grey8.palette() = TbitMan::grayPalette();
  grey8.palette()[0] = 0x123456;
  other8.create(4, 4, 8);
  col.create(4, 4, 24);
  Ttile lent;
  lent.setBm(&grey8);
  EXPECT_TRUE(TbitMan::applyPalette(other8, lent));
  EXPECT_EQ(other8.palette()[0], 0x123456u);
  EXPECT_FALSE(TbitMan::applyPalette(col, lent)); // another depth
  Ttile none;
  EXPECT_FALSE(TbitMan::applyPalette(other8, none));
}
