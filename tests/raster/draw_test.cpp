// Drawing rasters into views: unrotated and rotated views judged pixel by
// pixel against the view's own transform, rasters outside or without a
// pixel size, the page output's limit splitting the drawing, a display link
// between identical systems, a plain bitmap blended, and grey and tinted
// palettes.
#include <cmath>
#include <functional>
#include <memory>

#include "coords/r_LL.h"
#include "foundation/r_base.h"
#include "foundation/r_log.h"
#include "graphics/r_view.h"
#include "platform/gdi/canvas.h"
#include "platform/gdi/dib.h"
#include "raster/r_bitMan.h"
#include "raster/r_tile.h"
#include "tests/common/kvtest.h"
#include "tests/raster/rasterFixtures.h"

using namespace korvane;

namespace {

// A 400 x 300 position image at (10000, 20000) with 2 m pixels.
struct TdrawFixture {
  std::string dir = kvtest::freshDir("draw");
  Ttile tile;
  TdrawFixture() {
    TdibSection src;
    rasterfx::positionBitmap(src, 400, 300);
    EXPECT_TRUE(getBitman().savetofile(src, dir + "a.png", 10000, 20000, 2));
    EXPECT_TRUE(tile.setfile(dir + "a.png"));
  }
};

void setView(Tview& v, int32_t w, int32_t h, double cx, double cy, double mp, double rotation) {
  v.box = {0, 0, w, h};
  v.setmp(mp);
  v.centrex = cx;
  v.centrey = cy;
  v.rotation = rotation;
}

// Pixels of the view whose image pixel (by the view's transform) lies more
// than `tol` pixels from the one drawn; drawn and blank counts.
struct Tjudge {
  int64_t drawn = 0, blank = 0, wrong = 0;
};
Tjudge judge(const TdibSection& t, const Tview& v, double tol) {
  Tjudge j;
  for (int32_t y = 0; y < t.height(); y++)
    for (int32_t x = 0; x < t.width(); x++) {
      int32_t ox, oy;
      if (!rasterfx::positionOf(t.scanLine(y) + 3 * x, ox, oy)) {
        j.blank++;
        continue;
      }
      j.drawn++;
      double wx, wy;
      v.worldXY(wx, wy, x + 0.5, y + 0.5);
      const double ex = (wx - 10000) / 2, ey = (20600 - wy) / 2;
      if (std::fabs(ox + 0.5 - ex) > tol || std::fabs(oy + 0.5 - ey) > tol) j.wrong++;
    }
  return j;
}

} // namespace

TEST(Draw, viewsAtScaleAndRotation) {
  TdrawFixture f;
  TbitMan& b = getBitman();
  const struct {
    const char* id;
    double mp, rotation;
    double tol; // image pixels
  } cases[] = {
      {"draw-1.1 same scale", 2, 0, 0.51},
      {"draw-1.2 zoomed in", 0.5, 0, 0.51},
      {"draw-1.3 rotated 30", 1, 30, 1.01},
      {"draw-1.4 rotated -75", 1.5, -75, 1.01},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    Tview v;
    setView(v, 160, 120, 10400, 20300, c.mp, c.rotation);
    TdibSection t;
    t.create(160, 120, 24);
    t.fill(0xFFFFFF);
    ASSERT_TRUE(b.RenderBitmap(t, v, f.tile)) << b.err();
    EXPECT_EQ(b.saveR, c.rotation);
    const Tjudge j = judge(t, v, c.tol);
    EXPECT_EQ(j.blank, 0); // the raster covers the view's corners
    EXPECT_EQ(j.wrong, 0);
  }
  Tview v;
  TdibSection t;
  t.create(100, 100, 24);
  setView(v, 100, 100, 50000, 50000, 1, 0);
  EXPECT_FALSE(b.RenderBitmap(t, v, f.tile)); // outside
  Ttile none;
  none.width = none.height = 10;
  none.mp = 0;
  setView(v, 100, 100, 10400, 20300, 1, 0);
  EXPECT_FALSE(b.RenderBitmap(t, v, none));   // no pixel size
  EXPECT_FALSE(b.RenderBitmap(t, v, 12345u)); // unknown uid
}

// A page limit splits a 400 x 300 view (1,440,000 counted bytes) into n =
// counted / limit + 1 pieces a side plus the extra row and column, and the
// result is the same as drawn whole.
TEST(Draw, pageLimitSplitsTheDrawing) {
  TdrawFixture f;
  TbitMan& b = getBitman();
  Tview v;
  setView(v, 400, 300, 10400, 20300, 1.5, 10);
  TdibSection whole;
  whole.create(400, 300, 24);
  whole.fill(0xFFFFFF);
  ASSERT_TRUE(b.RenderBitmap(whole, v, f.tile));
  EXPECT_EQ(b.renderPieces, 1);
  const struct {
    const char* id;
    int64_t limit;
    int32_t pieces;
  } cases[] = {
      {"split-1.1 n = 2", 1000000, 9},
      {"split-1.2 n = 5, not the square root", 300000, 36},
      {"split-1.3 a limit needing over 1000 pieces a side is refused", 1000, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    TdibSection split = whole;
    split.fill(0xFFFFFF);
    b.printerLimit = [&c] { return c.limit; };
    const bool ok = b.RenderBitmap(split, v, f.tile);
    b.printerLimit = nullptr;
    if (c.pieces == 0) {
      EXPECT_FALSE(ok);
      EXPECT_EQ(split.pixel(200, 150), 0xFFFFFFu);
      continue;
    }
    ASSERT_TRUE(ok);
    EXPECT_EQ(b.renderPieces, c.pieces);
    EXPECT_EQ(judge(split, v, 1.01).wrong, 0);
    EXPECT_EQ(judge(split, v, 1.01).blank, 0);
  }
}

// A drawing starts with no abort pending, and an abort while one piece of a
// split drawing is drawn leaves the pieces after it undrawn.
TEST(Draw, abortStopsTheRemainingPieces) {
  struct TabortingTile : Ttile {
    int32_t drawn = 0;
    void rest() override {
      if (++drawn == 1) os.setabort(true);
    }
  };
  TdrawFixture f;
  TabortingTile tile;
  ASSERT_TRUE(tile.setfile(f.dir + "a.png"));
  TbitMan& b = getBitman();
  Tview v;
  setView(v, 400, 300, 10400, 20300, 1.5, 10);
  TdibSection t;
  t.create(400, 300, 24);
  t.fill(0xFFFFFF);
  os.setabort(true); // left over from an earlier operation
  b.printerLimit = [] { return int64_t(1000000); };
  const bool ok = b.RenderBitmap(t, v, tile);
  b.printerLimit = nullptr;
  os.setabort(false);
  EXPECT_TRUE(ok);
  EXPECT_EQ(tile.drawn, 1);
  EXPECT_EQ(b.renderPieces, 9);
  const Tjudge j = judge(t, v, 1.01);
  EXPECT_GT(j.drawn, 0);
  EXPECT_GT(j.blank, 0);
}

// The drawing's steps reach the program log; a raster whose pixels cannot be
// read tells the user which pixel box failed at which scales (in the log when
// no window can show it) and the view keeps what it had.
TEST(Draw, failedPixelsReportedAndStepsLogged) {
  TdrawFixture f;
  TbitMan& b = getBitman();
  if (!r_log::log) r_log::log = std::make_unique<Tlog>(kvtest::freshDir("draw-log"));
  auto has = [](const std::string& text) {
    const auto* lines = r_log::log->lines();
    if (!lines) return false;
    for (const auto& l : *lines)
      if (l.find(text) != std::string::npos) return true;
    return false;
  };
  Tview v;
  setView(v, 160, 120, 10400, 20300, 2, 0);
  TdibSection t;
  t.create(160, 120, 24);
  t.fill(0x123456);
  ASSERT_TRUE(b.RenderBitmap(t, v, f.tile));
  EXPECT_TRUE(has("tile mp = 2"));
  EXPECT_TRUE(has("tile: 10000 20000 10800 20600"));
  EXPECT_TRUE(has("RenderBitmap pre-try yes "));
  // The file is cut after it was opened: its pixels cannot be read.
  kvtest::writeFile(f.dir + "a.png", kvtest::readFile(f.dir + "a.png").substr(0, 100));
  t.fill(0x123456);
  EXPECT_FALSE(b.RenderBitmap(t, v, f.tile));
  EXPECT_NE(b.err().find("Raster draw mp: 2"), std::string::npos) << b.err();
  // The pixel box 120, 90, 280, 210, the view's and the raster's metres per pixel.
  EXPECT_TRUE(has("Raster draw mp:\r120\r90\r280\r210\r2\r2"));
  EXPECT_EQ(t.pixel(80, 60), 0x123456u);
}

// Through a link whose two sides are the same system the drawing is the
// calibrated one.
TEST(Draw, linkBetweenIdenticalSystems) {
  TdrawFixture f;
  TbitMan& b = getBitman();
  TlatLong raw, display;
  raw.setcode(p_latlong_wgs84);
  display.setcode(p_latlong_wgs84);
  TLLlink link;
  link.fLL = &raw;
  link.fDisplayLL = &display;
  link.fisSame = true;
  Tview v;
  setView(v, 160, 120, 10400, 20300, 2, 0);
  TdibSection t;
  t.create(160, 120, 24);
  t.fill(0xFFFFFF);
  ASSERT_TRUE(b.RenderBitmap(t, v, f.tile, link)) << b.err();
  const Tjudge j = judge(t, v, 0.51);
  EXPECT_EQ(j.blank, 0);
  EXPECT_EQ(j.wrong, 0);
}

TEST(Draw, plainBitmapsAndPalettes) {
  TbitMan b;
  Tview v;
  setView(v, 100, 100, 50, 50, 1, 0);
  TdibSection t, black;
  t.create(100, 100, 24);
  t.fill(0xFFFFFF);
  black.create(10, 10, 24);
  black.fill(0);
  ASSERT_TRUE(b.DrawCalibrated(t, v, black, 20, 70, 2, 50)); // 20 m square, top-left (20, 10)
  EXPECT_EQ(t.pixel(25, 15), RGB(128, 128, 128));
  EXPECT_EQ(t.pixel(15, 15), 0xFFFFFFu);
  EXPECT_EQ(t.pixel(39, 29), RGB(128, 128, 128));
  EXPECT_EQ(t.pixel(25, 24), RGB(128, 128, 128)); // on the diagonal: blended once
  EXPECT_EQ(t.pixel(40, 30), 0xFFFFFFu);
  EXPECT_FALSE(b.DrawCalibrated(t, v, black, 500, 500, 2, 100)); // outside
  TdibSection c;
  c.create(2, 1, 24);
  c.setPixel(0, 0, RGB(200, 100, 50));
  c.setPixel(1, 0, RGB(0, 0, 0));
  TdibSection g = c;
  b.MakeGray(g, 2, 1);
  EXPECT_EQ(g.pixel(0, 0), RGB(117, 117, 117));
  TdibSection tint = c;
  b.MakeTint(tint, 2, 1, int32_t(RGB(0, 0, 255)));
  EXPECT_EQ(tint.pixel(1, 0), RGB(0, 0, 255));
}

// Onto the view's canvas: a 20 x 20 picture, its left half red and its right
// half white, lent at (0, 0) with 1 m pixels, in a 40 x 40 view centred on
// it over a canvas of blue; the picture covers view pixels 10 to 29.
TEST(Draw, ontoTheCanvasWithMasksAndTransparency) {
  TdibSection pic;
  pic.create(20, 20, 24);
  pic.fill(0xFFFFFF);
  for (int32_t y = 0; y < 20; y++)
    for (int32_t x = 0; x < 10; x++) pic.setPixel(x, y, RGB(255, 0, 0));
  Ttile tile;
  tile.setBm(&pic, 0, 0, 1);
  const TColorRef blue = RGB(0, 0, 200), red = RGB(255, 0, 0);
  const TColorRef halfRed = RGB(128, 0, 100), halfWhite = RGB(128, 128, 228);
  const struct {
    const char* id;
    std::function<void(TbitMan&, Tcanvas&)> set;
    TColorRef left, right, inLeft; // pixels (15, 20), (25, 20), (11, 20)
  } cases[] = {
      {"canvas-1.1 copied", [](TbitMan&, Tcanvas&) {}, red, 0xFFFFFF, red},
      {"canvas-1.2 white transparent", [](TbitMan& b, Tcanvas&) { b.whiteIsTransparent = true; },
       red, blue, red},
      {"canvas-1.3 white transparent, merged with the brush",
       [](TbitMan& b, Tcanvas& c) {
         b.whiteIsTransparent = b.TransparentMerge = true;
         c.Brush.Color = TColor(RGB(128, 255, 255));
       },
       RGB(128, 0, 0), blue, RGB(128, 0, 0)},
      {"canvas-1.4 no mask, half opacity", [](TbitMan& b, Tcanvas&) { b.percentInMask = 50; },
       halfRed, halfWhite, halfRed},
      {"canvas-1.5 vector mask: world x 0 to 3",
       [](TbitMan& b, Tcanvas&) {
         b.maskformat = "vector";
         b.xy = {{{0, -5}, {3, -5}, {3, 25}, {0, 25}}};
       },
       blue, blue, red},
      {"canvas-1.6 colour mask: red inside, the rest at half",
       [](TbitMan& b, Tcanvas&) {
         b.maskformat = "colour";
         b.maskcolour = int32_t(RGB(255, 0, 0));
         b.percentOutMask = 50;
       },
       red, halfWhite, red},
      {"canvas-1.7 bitmap mask made by the caller: column 25 only",
       [](TbitMan& b, Tcanvas&) {
         b.maskformat = "bitmap";
         b.maskBM = std::make_unique<TdibSection>();
         b.maskBM->create(40, 40, 1);
         for (int32_t y = 0; y < 40; y++) b.maskBM->scanLine(y)[25 >> 3] |= 0x80 >> (25 & 7);
       },
       blue, 0xFFFFFF, blue},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    TbitMan b;
    TdibSection surface;
    surface.create(40, 40, 24);
    surface.fill(blue);
    Tcanvas canvas(&surface);
    c.set(b, canvas);
    Tview v;
    setView(v, 40, 40, 10, 10, 1, 0);
    v.canvas = &canvas;
    ASSERT_TRUE(b.RenderBitmap(v, tile)) << b.err();
    EXPECT_EQ(surface.pixel(15, 20), c.left);
    EXPECT_EQ(surface.pixel(25, 20), c.right);
    EXPECT_EQ(surface.pixel(11, 20), c.inLeft);
    EXPECT_EQ(surface.pixel(5, 5), blue); // outside the picture: untouched
    EXPECT_EQ(surface.pixel(30, 20), blue);
  }
  {
    SCOPED_TRACE("canvas-1.8 grey");
    TbitMan b;
    b.grayscale = true;
    TdibSection surface;
    surface.create(40, 40, 32);
    surface.fill(blue);
    Tcanvas canvas(&surface);
    Tview v;
    setView(v, 40, 40, 10, 10, 1, 0);
    v.canvas = &canvas;
    ASSERT_TRUE(b.RenderBitmap(v, tile));
    const TColorRef g = surface.pixel(15, 20);
    EXPECT_TRUE(GetRValue(g) == GetGValue(g) && GetGValue(g) == GetBValue(g) && g != blue);
    EXPECT_EQ(surface.pixel(5, 5), blue);
    // The last drawing again, and a plain bitmap blended onto the canvas.
    surface.fill(blue);
    b.refresh(v);
    EXPECT_EQ(surface.pixel(15, 20), g);
    EXPECT_EQ(surface.pixel(5, 5), blue);
    TdibSection black;
    black.create(5, 5, 24);
    black.fill(0);
    ASSERT_TRUE(b.DrawCalibrated(v, black, -10, 25, 1, 50)); // view pixels 0..4 x 0..4
    EXPECT_EQ(surface.pixel(2, 2), RGB(0, 0, 100));
    EXPECT_EQ(surface.pixel(6, 6), blue);
    v.canvas = nullptr;
    EXPECT_FALSE(b.RenderBitmap(v, tile)); // no canvas
    EXPECT_FALSE(b.DrawCalibrated(v, black, -10, 20, 1, 50));
  }
}

// A rotated view drawn onto a canvas is the bitmap form's drawing, and the
// canvas keeps its own pixels where the raster does not reach.
TEST(Draw, ontoTheCanvasRotatedAsIntoABitmap) {
  TdrawFixture f;
  TbitMan& b = getBitman();
  Tview v;
  setView(v, 300, 200, 10100, 20100, 2, 30); // the raster reaches into part of the view
  TdibSection direct, surface;
  direct.create(300, 200, 24);
  direct.fill(0xFFFFFF);
  ASSERT_TRUE(b.RenderBitmap(direct, v, f.tile));
  surface.create(300, 200, 24);
  surface.fill(RGB(1, 2, 3));
  Tcanvas canvas(&surface);
  v.canvas = &canvas;
  ASSERT_TRUE(b.RenderBitmap(v, f.tile)) << b.err();
  int64_t differ = 0, kept = 0;
  for (int32_t y = 0; y < 200; y++)
    for (int32_t x = 0; x < 300; x++) {
      const TColorRef s = surface.pixel(x, y);
      if (s == RGB(1, 2, 3)) {
        kept++;
        differ += direct.pixel(x, y) != 0xFFFFFFu;
      } else {
        differ += s != direct.pixel(x, y);
      }
    }
  EXPECT_EQ(differ, 0);
  EXPECT_GT(kept, 1000);
}
