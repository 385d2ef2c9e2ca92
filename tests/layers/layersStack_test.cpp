// The layer stack: adding, finding and reordering layers, and drawing the
// layers bottom first, leaving out hidden layers and those outside their
// scale range.
#include <gtest/gtest.h>

#include "drawing/r_Data.h"
#include "drawing/r_Dra.h"
#include "foundation/r_base.h"
#include "foundation/r_fileTypes.h"
#include "graphics/r_bitmapRaw.h"
#include "graphics/r_view.h"
#include "layers/r_layerMask.h"
#include "layers/r_layers_stack.h"
#include "platform/gdi/canvas.h"
#include "raster/r_imageMan.h"
#include "styles/r_microStyle.h"
#include "styles/r_styleCodes.h"
#include "topology/r_intersect.h"
#include "tests/common/kvtest.h"

using namespace korvane;

namespace {

struct LsOs {
  LsOs() { createOs(); }
};

constexpr uint32_t lsRed = 0x0000FF, lsGreen = 0x00FF00, lsWhite = 0xFFFFFF;

// A white 100 x 80 view at 1 m a pixel, 1:1000; world (x, y) is pixel
// (x, 80 - y). Style 5 fills red, style 6 green.
struct LsSheet : LsOs {
  Tbm24 bm;
  Tview v;
  Tlayers layers;
  std::string dir;
  explicit LsSheet(const char* name) {
    bm.setsize(100, 80);
    bm.fillWhite();
    v.box = TRect{0, 0, 100, 80};
    v.setppmm(4);
    v.setscale(1000);
    v.setmp(1);
    v.centrex = 50;
    v.centrey = 40;
    v.canvas = bm.canvas();
    v.setbm24(&bm);
    layers.projectStyles = std::make_unique<TmicroStyle>("");
    TmicroLibrary& lib = layers.projectStyles->library();
    for (auto [number, colour] : {std::pair{5, lsRed}, std::pair{6, lsGreen}}) {
      TmicroLibraryItem* it = lib.getItem(lib.add(o_polyGon));
      it->UserStyleNum = number;
      it->setvalue(fill_colour, int32_t(colour));
      it->setvalue(line_colour, int32_t(colour));
      it->setvalue(fill_opacity, 100);
    }
    dir = kvtest::freshDir(name);
  }
  uint32_t px(int32_t x, int32_t y) {
    const uint8_t* p = bm.rowPt(y) + 3 * x;
    return uint32_t(p[2]) | uint32_t(p[1]) << 8 | uint32_t(p[0]) << 16;
  }
  int32_t count(uint32_t colour) {
    int32_t n = 0;
    for (int32_t y = 0; y < 80; ++y)
      for (int32_t x = 0; x < 100; ++x) n += px(x, y) == colour;
    return n;
  }
  std::string square(const std::string& file, double x1, double y1, double x2, double y2,
                     int32_t style) {
    TgobArray g;
    const int32_t k = g.add(o_polyGon, Txyvalues{{x1, y1}, {x2, y1}, {x2, y2}, {x1, y2}, {x1, y1}});
    g.getItem(k)->styleNumber = style;
    g.updateBounds();
    EXPECT_TRUE(SaveDraFile(g, dir + file));
    return dir + file;
  }
};

} // namespace

TEST(LayersStack, AddsFindsAndReorders) {
  LsSheet s("ls-order");
  Tlayers& ls = s.layers;
  // The stack makes its own intersection engine, with nothing installed.
  ASSERT_NE(ls.ict, nullptr);
  double u1 = 0, u2 = 0;
  EXPECT_TRUE(ls.ict->intersects(0, 0, 10, 10, 0, 10, 10, 0, u1, u2));
  EXPECT_DOUBLE_EQ(u1, 0.5);
  EXPECT_EQ(ls.add(s.square("Roads.dra", 0, 0, 10, 10, 5)), 0);
  EXPECT_EQ(ls.add(s.square("rivers.dra", 0, 0, 10, 10, 5)), 1);
  // A file that passes the check but cannot be read leaves an empty layer;
  // a file failing the check and a folder without drawings leave none.
  EXPECT_EQ(ls.add(s.dir + "missing.dra"), 2);
  EXPECT_EQ(ls.getLayer(2)->count(), 0);
  ls.delete_(2);
  ASSERT_TRUE(kvtest::writeFile(s.dir + "bad.wms", "[wms]\nurl=https://example.invalid/wms\n"));
  EXPECT_EQ(ls.add(s.dir + "bad.wms"), -1);
  EXPECT_EQ(ls.add(kvtest::freshDir("ls-empty"), file_dra, false), -1);
  EXPECT_EQ(ls.count(), 2);
  EXPECT_EQ(ls.getLayer(0)->layers, &ls);
  EXPECT_EQ(ls.indexOf("roads"), 0);
  EXPECT_EQ(ls.indexOf("RIVERS"), 1);
  EXPECT_EQ(ls.indexOf("lakes"), -1);

  // Web and online library maps go to the bottom, others to the top.
  EXPECT_EQ(ls.add(17), 0);
  EXPECT_EQ(ls.getLayer(0)->predefined, 17);
  EXPECT_EQ(ls.getLayer(0)->fileClass, file_class_bitmap);
  EXPECT_EQ(ls.add(5), 3);
  EXPECT_EQ(ls.indexOf("roads"), 1);

  Tlayer* roads = ls.getLayer(1);
  ls.moveLayer(1, 3);
  EXPECT_EQ(ls.indexOf(roads), 3);
  EXPECT_EQ(ls.indexOf("rivers"), 1);
  ls.exchange(0, 3);
  EXPECT_EQ(ls.indexOf(roads), 0);
  ls.delete_(0);
  EXPECT_EQ(ls.indexOf(roads), -1);
  EXPECT_EQ(ls.count(), 3);
  EXPECT_TRUE(ls.containsSearchableVectors());
  ls.clear();
  EXPECT_EQ(ls.count(), 0);
  EXPECT_FALSE(ls.containsSearchableVectors());
}

TEST(LayersStack, LatitudeLongitudeFromTheLayersBounds) {
  LsSheet s("ls-ll");
  struct Case {
    const char* id;
    double x1, y1, x2, y2;
    bool ll;
  };
  const Case cases[] = {
      {"ll-1 degrees", -5.5, 50.1, 1.7, 58.6, true},
      {"ll-2 grid metres", 400000, 300000, 400100, 300100, false},
      {"ll-3 past 90 north", 0, 10, 1, 95, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    Tlayers ls;
    ls.add(s.square("b.dra", c.x1, c.y1, c.x2, c.y2, 5));
    ls.updateIsLL();
    EXPECT_EQ(ls.fIsLl, c.ll);
  }
  Tlayers none;
  none.updateIsLL();
  EXPECT_FALSE(none.fIsLl);
}

// Red (10..40, 10..40) at the bottom, green (25..55, 25..55) above it.
TEST(LayersStack, DrawsBottomFirstLeavingOutHiddenAndOutOfRange) {
  LsSheet s("ls-draw");
  Tlayers& ls = s.layers;
  ASSERT_EQ(ls.add(s.square("red.dra", 10, 10, 40, 40, 5)), 0);
  ASSERT_EQ(ls.add(s.square("green.dra", 25, 25, 55, 55, 6)), 1);
  Tlayer& green = *ls.getLayer(1);
  Tlayer& red = *ls.getLayer(0);

  ls.Draw(s.v);
  // World (30, 30) is pixel (30, 50): in both squares, green on top.
  EXPECT_EQ(s.px(30, 50), lsGreen);
  EXPECT_EQ(s.px(15, 65), lsRed);
  EXPECT_EQ(ls.snapLayers.count(), 2);

  struct Case {
    const char* id;
    bool greenHidden;
    double greenDropIn, greenDropOut;
    uint32_t overlap;
  };
  const Case cases[] = {
      {"draw-1 hidden", true, 0, 1e9, lsRed},
      {"draw-2 before drop-in", false, 5000, 1e9, lsRed},
      {"draw-3 at drop-out", false, 0, 1000, lsRed},
      {"draw-4 at drop-in", false, 1000, 1e9, lsGreen},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    s.bm.fillWhite();
    green.fhidden = c.greenHidden;
    green.dropIn = c.greenDropIn;
    green.dropOut = c.greenDropOut;
    ls.Draw(s.v);
    EXPECT_EQ(s.px(30, 50), c.overlap);
    if (c.overlap == lsRed) {
      EXPECT_EQ(s.count(lsGreen), 0);
    }
  }

  // Nothing shown: nothing drawn.
  s.bm.fillWhite();
  red.fhidden = true;
  green.fhidden = true;
  ls.Draw(s.v);
  EXPECT_EQ(s.count(lsWhite), 100 * 80);
  EXPECT_EQ(ls.snapLayers.count(), 0);
}

// A red layer over a green one, through a mask whose polygon is world
// (20..40, 20..40): inside at full opacity, outside at none, so the red
// shows only inside the polygon and the green beneath shows elsewhere.
TEST(LayersStack, MaskedLayerShowsOnlyInsideItsPolygons) {
  LsSheet s("ls-mask");
  Tview& v = s.v;
  auto px = [&](int32_t x, int32_t y) { return s.px(x, y); };
  Tlayers& ls = s.layers;
  ASSERT_EQ(ls.add(s.square("green.dra", -5, -5, 105, 85, 6)), 0);
  ASSERT_EQ(ls.add(s.square("red.dra", 10, 10, 90, 70, 5)), 1);
  const std::string maskFile = s.square("mask.dra", 20, 20, 40, 40, 0);

  struct Case {
    const char* id;
    bool masked;
    uint32_t inside, outside, outsideLayer;
  };
  const Case cases[] = {
      {"mask-1 no mask", false, lsRed, lsRed, lsGreen},
      {"mask-2 inside 100 outside 0", true, lsRed, lsGreen, lsGreen},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    Tmask& mask = *ls.getLayer(1)->mask;
    mask.setName(c.masked ? maskFile : "");
    mask.m.outerOpacity = c.masked ? 0 : 100;
    ASSERT_EQ(mask.requiresmask(), c.masked);
    s.bm.fillWhite();
    ls.Draw(v);
    // World (30, 30) is pixel (30, 50); world (60, 30) pixel (60, 50);
    // world (95, 5) pixel (95, 75), outside the red layer.
    EXPECT_EQ(px(30, 50), c.inside);
    EXPECT_EQ(px(60, 50), c.outside);
    EXPECT_EQ(px(95, 75), c.outsideLayer);
    // The view is left as it was.
    EXPECT_EQ(v.bm24(), &s.bm);
    EXPECT_EQ(v.box.right, 100);
  }
}

TEST(LayersStack, GridSpacingAndNumbers) {
  struct Spacing {
    const char* id;
    double scale, step, expected;
  };
  const Spacing spacings[] = {
      {"grid-1.1 automatic", 10000, 0, 1000},
      {"grid-1.2 from 1:100,000", 100000, 0, 10000},
      {"grid-1.3 below 1:5000", 4999, 0, 100},
      {"grid-1.4 at 1:5000", 5000, 0, 1000},
      {"grid-1.5 step below a twentieth", 10000, 40, 1000},
      {"grid-1.6 step at a twentieth", 10000, 50, 50},
      {"grid-1.7 step above automatic", 10000, 2500, 2500},
  };
  for (const Spacing& c : spacings) {
    SCOPED_TRACE(c.id);
    EXPECT_DOUBLE_EQ(gridSpacing(c.scale, c.step), c.expected);
  }
  struct Number {
    const char* id;
    double value;
    const char *whole, *decimals;
  };
  const Number numbers[] = {
      {"num-1 with metres", 12345600, "12345", ".600"},
      {"num-2 whole km", 12345000, "12345", ""},
      {"num-3 below a km", 50, "0", ".050"},
      {"num-4 zero", 0, "0", ""},
  };
  for (const Number& c : numbers) {
    SCOPED_TRACE(c.id);
    std::string whole, decimals;
    gridNumberText(c.value, whole, decimals);
    EXPECT_EQ(whole, c.whole);
    EXPECT_EQ(decimals, c.decimals);
  }
}

// At 1:1000 the lines are 100 m apart: the view over x 70..170, y 90..170
// has one vertical line (x 100, column 30) and one horizontal (y 100, row 70).
TEST(LayersStack, GridLinesOfTheLiveLayer) {
  LsSheet s("ls-grid");
  Tlayers& ls = s.layers;
  Tlayer live;
  live.showGrid = true;
  ls.livelayer = &live;
  s.v.centrex = 120;
  s.v.centrey = 130;
  ls.Draw(s.v);
  EXPECT_EQ(s.px(30, 10), 0xCCCCCCu);
  EXPECT_EQ(s.px(60, 70), 0xCCCCCCu);
  EXPECT_EQ(s.px(30, 70), 0xA3A3A3u); // faded twice where they cross
  EXPECT_EQ(s.count(0xCCCCCC) + 1, 80 + 100 - 1);

  // Not while printing, nor without a grid.
  s.bm.fillWhite();
  ls.printing = true;
  ls.Draw(s.v);
  ls.printing = false;
  live.showGrid = false;
  ls.Draw(s.v);
  EXPECT_EQ(s.count(lsWhite), 100 * 80);
}

// Attribution at the lower left: a size of 0 draws at 2.6 mm (10 points at
// 4 pixels a millimetre), a long line shrinks until it fits, and a view too
// narrow for any size stops at the smallest size instead of shrinking on.
TEST(LayersStack, AttributionFitsTheView) {
  LsSheet s("ls-copyright");
  Tlayers& ls = s.layers;
  ls.Draw(s.v);
  EXPECT_EQ(s.count(lsWhite), 100 * 80); // no lines, nothing drawn

  struct Case {
    const char* id;
    const char* text;
    int32_t viewWidth;
    bool shrinks;
  };
  const Case cases[] = {
      {"att-1 short at 2.6 mm", "(c) Crown", 100, false},
      {"att-2 long shrinks", "(c) Crown copyright 2026|(c) OSM", 100, true},
      {"att-3 narrower than the margin", "(c) Crown", 8, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    s.bm.fillWhite();
    s.v.box = TRect{0, 0, c.viewWidth, 80};
    ls.copyrightmessages = c.text;
    ls.copyrightFontSizeMM = 0;
    ls.Draw(s.v);
    EXPECT_DOUBLE_EQ(ls.copyrightFontSizeMM, 2.6);
    if (!c.shrinks) {
      EXPECT_EQ(ls.copyrightPoints, 10);
    }
    if (c.shrinks) {
      EXPECT_LT(ls.copyrightPoints, 10);
    }
    if (c.shrinks && c.viewWidth == 100) {
      EXPECT_GT(ls.copyrightPoints, attributionMinPoints);
    }
    EXPECT_GE(ls.copyrightPoints, attributionMinPoints);
    if (c.viewWidth == 100) {
      // The panel and text lie in the lower part of the view.
      int32_t marked = 0, outside = 0;
      for (int32_t y = 0; y < 80; ++y)
        for (int32_t x = 0; x < 100; ++x) {
          const bool mark = s.px(x, y) != lsWhite;
          marked += mark;
          outside += mark && y < 40;
        }
      EXPECT_GT(marked, 20);
      EXPECT_EQ(outside, 0);
    }
  }
  EXPECT_EQ(ls.copyrightPoints, attributionMinPoints);
}

// An image whose left half is white, over a red layer: with white as
// transparent the red shows through the white half; without, it does not.
TEST(LayersStack, WhiteIsTransparentShowsTheLayersBeneath) {
  LsSheet s("ls-white");
  Tbitmap img(40, 20);
  img.Dib().fill(0xFFFFFF);
  img.Canvas().Brush.Color = 0x00FF00;
  img.Canvas().FillRect(TRect{20, 0, 40, 20});
  ASSERT_TRUE(imageManGet().saveAs(img, 10, 50, 1, s.dir + "w.bmp"));
  Tlayers& ls = s.layers;
  ASSERT_EQ(ls.add(s.square("red.dra", 0, 0, 100, 80, 5)), 0);
  ASSERT_EQ(ls.add(s.dir + "w.bmp"), 1);
  Tmask& mask = *ls.getLayer(1)->mask;
  for (bool transparent : {false, true}) {
    SCOPED_TRACE(transparent ? "white transparent" : "opaque");
    mask.m.whiteIsTransparent = transparent;
    s.bm.fillWhite();
    ls.Draw(s.v);
    // World (10..30, 50..70) is the white half: pixels (10..30, 10..30).
    EXPECT_EQ(s.px(20, 20), transparent ? lsRed : lsWhite);
    EXPECT_EQ(s.px(40, 20), lsGreen);
  }
}

TEST(LayersStack, FolderListsAndQueryLayers) {
  LsSheet s("ls-list");
  Tlayers& ls = s.layers;
  s.square("a.dra", 10, 10, 20, 20, 5);
  s.square("b.dra", 30, 10, 40, 20, 5);
  ASSERT_TRUE(kvtest::writeFile(s.dir + "bad.wms", "[wms]\nurl=https://example.invalid/wms\n"));
  EXPECT_EQ(ls.add(s.dir, "bad.wms"), -1);
  EXPECT_EQ(ls.add(s.dir, ""), -1);
  ASSERT_EQ(ls.add(s.dir, "a.dra|bad.wms|b.dra"), 0);
  EXPECT_EQ(ls.count(), 1);
  EXPECT_EQ(ls.getLayer(0)->fileCount(), 2);
  ASSERT_EQ(ls.addEx(s.dir + "a.dra", "ignored"), 1);
  ASSERT_EQ(ls.add(s.dir + "b.dra"), 2);
  ls.getLayer(2)->name = "Bee";

  // Query layers: vector layers of one file, shown, not read-only; top first.
  TidStrings list;
  ls.doNeedQueryLayers(list);
  EXPECT_TRUE(list.empty()); // no view drawn yet
  ls.Draw(s.v);
  ls.doNeedQueryLayers(list);
  EXPECT_EQ(list, (TidStrings{{"Bee", 2}, {"a", 1}}));
  ls.getLayer(2)->fhidden = true;
  ls.getLayer(1)->readOnly = true;
  ls.doNeedQueryLayers(list);
  EXPECT_TRUE(list.empty());
}

TEST(LayersStack, VectorExtractOfTheShownLayers) {
  LsSheet s("ls-extract");
  Tlayers& ls = s.layers;
  TgobArray g;
  for (double x : {10.0, 1000.0}) {
    const int32_t k = g.add(o_polyGon, Txyvalues{{x, 10}, {x + 5, 10}, {x + 5, 15}, {x, 10}});
    g.getItem(k)->fcaption = "at " + std::to_string(int32_t(x));
    g.getItem(k)->styleNumber = 5;
  }
  g.updateBounds();
  ASSERT_TRUE(SaveDraFile(g, s.dir + "two.dra"));
  ASSERT_EQ(ls.add(s.dir + "two.dra"), 0);
  ASSERT_EQ(ls.add(s.square("hidden.dra", 10, 10, 20, 20, 5)), 1);
  ls.getLayer(1)->fhidden = true;
  TgobArray out;
  out.add();
  ls.saveVectorExtract(s.v, out);
  ASSERT_EQ(out.count(), 1);
  EXPECT_EQ(out.getItem(0)->fcaption, "at 10");
  EXPECT_EQ(out.getItem(0)->styleNumber, 5);
  EXPECT_EQ(out.getItem(0)->obType(), o_polyGon);
}
