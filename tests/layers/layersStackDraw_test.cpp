// The layer stack around its layers: grid numbers and the centre cross, hit
// tests, saving the live layer as a layer, and what a draw does besides
// drawing (busy counter, cursor, live report, snap layers).
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <utility>
#include <vector>

#include "drawing/r_Data.h"
#include "drawing/r_Dra.h"
#include "foundation/r_fileTypes.h"
#include "foundation/r_units.h"
#include "formats/r_shp.h"
#include "geometry/r_Geom.h"
#include "graphics/r_bitmapRaw.h"
#include "graphics/r_view.h"
#include "foundation/r_desktop.h"
#include "layers/r_clickAction.h"
#include "layers/r_layerFile.h"
#include "layers/r_layerReport.h"
#include "layers/r_layers_stack.h"
#include "layers/r_styleChoice.h"
#include "platform/vcl/screen.h"
#include "styles/r_microStyle.h"
#include "styles/r_styleCodes.h"
#include "tests/common/kvtest.h"

using namespace korvane;

namespace {

struct LdOs {
  LdOs() { createOs(); }
};

// A white view of w x h pixels at 1 m a pixel centred on (cx, cy).
struct LdSheet : LdOs {
  Tbm24 bm;
  Tview v;
  Tlayers layers;
  std::string dir;
  LdSheet(const char* name, int32_t w, int32_t h, double cx, double cy, double scale = 1000) {
    bm.setsize(w, h);
    bm.fillWhite();
    v.box = TRect{0, 0, w, h};
    v.setppmm(4);
    v.setscale(scale);
    v.setmp(1);
    v.centrex = cx;
    v.centrey = cy;
    v.canvas = bm.canvas();
    v.setbm24(&bm);
    layers.projectStyles = std::make_unique<TmicroStyle>("");
    dir = kvtest::freshDir(name);
  }
  // A test's live layer may go before the stack does.
  ~LdSheet() { layers.livelayer = nullptr; }
  uint32_t px(int32_t x, int32_t y) {
    const uint8_t* p = bm.rowPt(y) + 3 * x;
    return uint32_t(p[2]) | uint32_t(p[1]) << 8 | uint32_t(p[0]) << 16;
  }
  // Tinted toward yellow: red and green well above blue.
  bool yellow(int32_t x, int32_t y) {
    const uint32_t c = px(x, y);
    const int32_t r = c & 0xFF, g = (c >> 8) & 0xFF, bl = (c >> 16) & 0xFF;
    return r > bl + 40 && g > bl + 40;
  }
  int32_t yellowArea(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    int32_t n = 0;
    for (int32_t y = y1; y < y2; ++y)
      for (int32_t x = x1; x < x2; ++x) n += yellow(x, y);
    return n;
  }
  // From the first to the last yellow pixel of a row (or column) between a and b.
  int32_t yellowSpan(bool row, int32_t at, int32_t a, int32_t b) {
    int32_t first = -1, last = -1;
    for (int32_t i = a; i < b; ++i)
      if (row ? yellow(i, at) : yellow(at, i)) {
        if (first < 0) first = i;
        last = i;
      }
    return first < 0 ? 0 : last - first + 1;
  }
  int32_t count(uint32_t colour) {
    int32_t n = 0;
    for (int32_t y = 0; y < bm.height(); ++y)
      for (int32_t x = 0; x < bm.width(); ++x) n += px(x, y) == colour;
    return n;
  }
};

std::string ldDrawing(const std::string& file, TgobArray& g) {
  g.updateBounds();
  EXPECT_TRUE(SaveDraFile(g, file));
  return file;
}

} // namespace

// Numbers sit on yellow panels just inside the edges at the positions of the
// numbers' own spacing; a position with metres past the kilometre
// (12,345,750) carries ".750" after "12345" and so gets a wider panel than a
// whole kilometre (12,346,000).
TEST(LayersStackDraw, GridNumbersOnPanelsInsideTheEdges) {
  // 600 x 200 pixels over x 12,345,500..12,346,100, y 5150..5350; the view's
  // scale is 1:4000 (1 m a pixel at 4 pixels a millimetre), where the
  // numbers' spacing is 250 m: x 12,345,750 (column 250) and 12,346,000
  // (column 500), y 5250 (row 100).
  LdSheet s("ld-gridnum", 600, 200, 12345800, 5250);
  Tlayer live;
  live.showGrid = true;
  live.showGridNum = true;
  s.layers.livelayer = &live;
  ASSERT_DOUBLE_EQ(units->appropriateGrid(s.v.scale(), 100), 250);
  s.layers.Draw(s.v);
  const int32_t inset = 14; // 3.5 mm at 4 pixels a millimetre
  const int32_t withMetres = s.yellowArea(200, 0, 300, 30);
  const int32_t wholeKm = s.yellowArea(450, 0, 550, 30);
  EXPECT_GT(wholeKm, 100);
  EXPECT_GT(withMetres, wholeKm + 50);
  // The same at the bottom edge; turned ones at the left and right edges,
  // taller than wide.
  EXPECT_EQ(s.yellowArea(450, 170, 550, 200), wholeKm);
  const int32_t left = s.yellowArea(0, 50, 30, 150);
  EXPECT_GT(left, 100);
  EXPECT_EQ(s.yellowArea(570, 50, 600, 150), left);
  EXPECT_GT(s.yellowSpan(false, inset, 50, 150), s.yellowSpan(true, 100, 0, 30));
  EXPECT_EQ(s.yellowArea(100, 40, 500, 160), 0);

  // Without showGridNum only the lines are drawn.
  s.bm.fillWhite();
  live.showGridNum = false;
  s.layers.Draw(s.v);
  EXPECT_EQ(s.yellowArea(0, 0, 600, 200), 0);
}

// The centre cross: red dotted lines 40 pixels each side of the centre, on
// the screen only (a view whose pixels per millimetre differ from the
// screen's is a print or export); shown without the grid too.
TEST(LayersStackDraw, CentreCrossOnTheScreenOnly) {
  LdSheet s("ld-cross", 200, 160, 100, 80);
  Tlayer live;
  live.showCentre = true;
  s.layers.livelayer = &live;
  struct Case {
    const char* id;
    bool screen;
  };
  for (const Case c : {Case{"cross-1 screen", true}, Case{"cross-2 export", false}}) {
    SCOPED_TRACE(c.id);
    s.bm.fillWhite();
    s.v.setppmm(c.screen ? os.getppmm() : os.getppmm() * 2);
    s.layers.Draw(s.v);
    const int32_t red = s.count(0x0000FF);
    if (!c.screen) {
      EXPECT_EQ(red, 0);
      continue;
    }
    // Dotted: about half of the 2 x 81 pixels, all on the centre row and column.
    EXPECT_GT(red, 40);
    EXPECT_LT(red, 2 * 81);
    int32_t off = 0;
    for (int32_t y = 0; y < 160; ++y)
      for (int32_t x = 0; x < 200; ++x) off += s.px(x, y) == 0x0000FF && x != 100 && y != 80;
    EXPECT_EQ(off, 0);
    EXPECT_EQ(s.px(100, 80 - 41), 0xFFFFFFu);
    EXPECT_EQ(s.px(100 + 41, 80), 0xFFFFFFu);
  }
}

// Two layers: a square polygon (0..10, 0..10) and a line (20,0)-(30,0) in
// the lower one, a point at (5, 5) in the upper one.
TEST(LayersStackDraw, HitTestsByKindOverTheHitableLayers) {
  LdSheet s("ld-hit", 100, 80, 50, 40);
  Tlayers& ls = s.layers;
  TgobArray low, up;
  low.add(o_polyGon, Txyvalues{{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}});
  low.add(o_line, Txyvalues{{20, 0}, {30, 0}});
  up.add(o_point, Txyvalues{{5, 5}});
  ASSERT_EQ(ls.add(ldDrawing(s.dir + "low.dra", low)), 0);
  ASSERT_EQ(ls.add(ldDrawing(s.dir + "up.dra", up)), 1);
  for (int32_t i = 0; i < 2; ++i) {
    ls.getLayer(i)->hitable = true;
    ls.getLayer(i)->fvisible = true;
  }
  struct Hit {
    int32_t layer, index;
  };
  struct Case {
    const char* id;
    int32_t kind;
    double x1, y1, x2, y2, radius, tol;
    Txyvalues pts;
    std::vector<Hit> hits; // top layer first
  };
  const Case cases[] = {
      {"hit-1 point on both", 0, 5, 5, 0, 0, 0, 0.5, {}, {{1, 0}, {0, 0}}},
      {"hit-2 point on the line", 0, 25, 0.2, 0, 0, 0, 0.5, {}, {{0, 1}}},
      {"hit-3 point on nothing", 0, 50, 50, 0, 0, 0, 0.5, {}, {}},
      {"hit-4 box corners reversed", 1, 31, 1, 19, -1, 0, 0, {}, {{0, 1}}},
      {"hit-5 circle about x2 y2", 2, 0, 0, 15, 5, 6, 0, {}, {{0, 0}}},
      {"hit-6 polygon",
       3,
       0,
       0,
       0,
       0,
       0,
       0,
       {{18, -2}, {32, -2}, {32, 2}, {18, 2}, {18, -2}},
       {{0, 1}}},
      {"hit-7 line across the square", 4, 0, 0, 0, 0, 0, 0.1, {{-5, 8}, {15, 8}}, {{0, 0}}},
      {"hit-8 too few points", 3, 0, 0, 0, 0, 0, 0, {{0, 0}}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(ls.hit(nullptr, c.kind, c.x1, c.y1, c.x2, c.y2, c.radius, c.tol, c.pts),
              !c.hits.empty());
    ASSERT_EQ(ls.hitList->count(), int32_t(c.hits.size()));
    for (size_t i = 0; i < c.hits.size(); ++i) {
      Thitrec& h = *ls.hitList->getitem(int32_t(i));
      EXPECT_EQ(h.layerIndex, c.hits[i].layer);
      EXPECT_EQ(h.index, c.hits[i].index);
      Tgob* ob = reinterpret_cast<Tgob*>(h.tag);
      ASSERT_NE(ob, nullptr);
      EXPECT_EQ(h.obType, ob->obType());
    }
  }
  // One layer only; layers not hitable or not visible at the start are passed over.
  EXPECT_TRUE(ls.hit(ls.getLayer(0), 0, 5, 5, 0, 0, 0, 0.5, {}));
  EXPECT_EQ(ls.hitList->count(), 1);
  ls.getLayer(1)->hitable = false;
  ls.getLayer(0)->fvisible = false;
  EXPECT_FALSE(ls.hit(nullptr, 0, 5, 5, 0, 0, 0, 0.5, {}));
  EXPECT_EQ(ls.hitList->count(), 0);
}

// The live drawing is written as a drawing file, a shapefile or a GeoPackage
// (judged by ogrinfo) and comes back as a layer whose style choice copies
// the live layer's; a write that fails adds no layer.
TEST(LayersStackDraw, SavesTheLiveLayerAsALayer) {
  LdSheet s("ld-savelive", 100, 80, 50, 40);
  Tlayers& ls = s.layers;
  ls.epsgCode = 27700;
  TgobArray g;
  g.add(o_polyGon, Txyvalues{{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}});
  g.add(o_polyGon, Txyvalues{{20, 0}, {30, 0}, {30, 10}, {20, 0}});
  Tlayer live;
  ASSERT_GE(live.add(ldDrawing(s.dir + "live.dra", g)), 0);
  live.fIsLive = true;
  ASSERT_TRUE(live.styleChoice);
  live.styleChoice->oneLine = 42;
  ls.livelayer = &live;

  const bool haveOgr = kvtest::haveTool("ogrinfo");
  for (const char* name : {"saved.dra", "saved.shp", "saved.gpkg"}) {
    SCOPED_TRACE(name);
    const int32_t before = ls.count();
    const int32_t at = ls.SaveLiveAsLayer(s.dir + name);
    ASSERT_EQ(at, before);
    Tlayer& l = *ls.getLayer(at);
    ASSERT_EQ(l.fileCount(), 1);
    TgobArray* back = l.getItem(0)->viewG(-100, -100, 100, 100);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->count(), 2);
    ASSERT_TRUE(l.styleChoice);
    EXPECT_EQ(l.styleChoice->oneLine, 42);
    if (haveOgr && std::string(name) != "saved.dra") {
      const kvtest::ToolResult r = kvtest::runTool({"ogrinfo", "-so", "-al", s.dir + name});
      EXPECT_NE(r.out.find("Feature Count: 2"), std::string::npos) << r.out;
    }
  }
  const int32_t n = ls.count();
  EXPECT_EQ(ls.SaveLiveAsLayer(s.dir + "nofolder/x.dra"), -1);
  EXPECT_FALSE(ls.err().empty());
  EXPECT_EQ(ls.count(), n);
  Tlayers none;
  EXPECT_EQ(none.SaveLiveAsLayer(s.dir + "x.dra"), -1);
}

// While layers draw the busy counter is up and the hourglass shows; both are
// as before afterwards. The live report is rebuilt by each draw while
// active, and the snap list is gathered afresh.
TEST(LayersStackDraw, DrawKeepsBusyCursorReportAndSnapLayers) {
  LdSheet s("ld-busy", 100, 80, 50, 40);
  Tlayers& ls = s.layers;
  // The desktop the program sets: the busy pointer while the stack draws.
  struct PointerDesktop : Tdesktop {
    int32_t pointer = 7;
    int32_t showBusyPointer() override { return std::exchange(pointer, int32_t(crHourGlass)); }
    void restorePointer(int32_t p) override { pointer = p; }
  } desktop;
  setDesktop(&desktop);
  int32_t busyInside = -1;
  int32_t cursorInside = crDefault;
  drawLibraryLayer = [&](Tlayer&, Tview&) {
    busyInside = appState().busyCnt;
    cursorInside = desktop.pointer;
  };
  ls.add(10);
  const int32_t busyBefore = appState().busyCnt;

  TgobArray g;
  g.add(o_polyGon, Txyvalues{{0, 0}, {10, 0}, {10, 10}, {0, 0}});
  Tlayer live;
  ASSERT_GE(live.add(ldDrawing(s.dir + "live.dra", g)), 0);
  ls.livelayer = &live;
  int32_t rebuilt = 0;
  ls.liveReport->onUpdate = [&](TzqObject*) { ++rebuilt; };
  ls.Draw(s.v);
  drawLibraryLayer = nullptr;
  EXPECT_EQ(busyInside, busyBefore + 1);
  EXPECT_EQ(cursorInside, crHourGlass);
  EXPECT_EQ(appState().busyCnt, busyBefore);
  EXPECT_EQ(desktop.pointer, 7);
  EXPECT_EQ(rebuilt, 0);
  ls.liveReport->active = true;
  ls.Draw(s.v);
  EXPECT_EQ(rebuilt, 1);
  EXPECT_EQ(ls.liveReport->count(), 1);

  setDesktop(nullptr);

  ls.snapLayers.add(&g);
  ls.refreshSnapLayers();
  EXPECT_EQ(ls.snapLayers.count(), 0);
}

// The stack's drawn lines hold what the latest draw drew, whatever the draws
// before it held: each line and each ring of a polygon, one line each;
// fewer, more and the same again as layers leave and enter the view.
TEST(LayersStackDraw, DrawnLinesHoldTheLatestDrawOnly) {
  LdSheet s("ld-lines", 100, 80, 50, 40);
  Tlayers& ls = s.layers;
  using Tshape = std::vector<std::pair<double, double>>;
  auto shapes = [](TgobArray& g) {
    g.makeNotedLines(); // as the brush tools ask for them
    std::vector<Tshape> out;
    for (int32_t i = 0; i < g.getcount(); ++i) {
      Tgob* ob = g.getItem(i);
      if (!ob) continue;
      EXPECT_EQ(ob->obType(), o_line);
      EXPECT_EQ(ob->xy.size(), 1u);
      for (const Txyvalues& part : ob->xy) {
        Tshape sh;
        for (const xyrec& p : part) sh.push_back({p.x, p.y});
        out.push_back(sh);
      }
    }
    std::sort(out.begin(), out.end());
    return out;
  };
  const Txyvalues near1{{10, 10}, {40, 30}}, near2{{20, 50}, {60, 50}, {70, 70}};
  const Txyvalues outer{{30, 20}, {80, 20}, {80, 60}, {30, 20}},
      hole{{60, 30}, {70, 30}, {70, 40}, {60, 30}};
  TgobArray a;
  a.add(o_line, near1);
  a.add(o_line, near2);
  a.add(o_polyGon, TpolyXyValues{outer, hole});
  TgobArray b;
  for (int32_t k = 0; k < 3; ++k)
    b.add(o_line, Txyvalues{{1010.0 + 10 * k, 1010}, {1020.0 + 10 * k, 1060}});
  ASSERT_GE(ls.add(ldDrawing(s.dir + "a.dra", a)), 0);
  ASSERT_GE(ls.add(ldDrawing(s.dir + "b.dra", b)), 0);
  std::vector<Tshape> nearOnly;
  for (const Txyvalues* xy : {&near1, &near2, &outer, &hole}) {
    Tshape sh;
    for (const xyrec& p : *xy) sh.push_back({p.x, p.y});
    nearOnly.push_back(sh);
  }
  std::sort(nearOnly.begin(), nearOnly.end());
  std::vector<Tshape> both = nearOnly;
  for (int32_t i = 0; i < b.getcount(); ++i) {
    Tshape sh;
    for (const xyrec& p : b.getItem(i)->xy[0]) sh.push_back({p.x, p.y});
    both.push_back(sh);
  }
  std::sort(both.begin(), both.end());
  auto drawAt = [&](double cx, double cy, double mp) {
    s.v.setmp(mp);
    s.v.centrex = cx;
    s.v.centrey = cy;
    s.bm.fillWhite();
    ls.Draw(s.v);
    return shapes(*ls.allLines);
  };
  EXPECT_EQ(drawAt(500, 500, 20), both);
  EXPECT_EQ(drawAt(50, 40, 1), nearOnly);
  EXPECT_EQ(drawAt(500, 500, 20), both);
  EXPECT_EQ(drawAt(500, 500, 20), both);
  EXPECT_EQ(drawAt(5000, 5000, 1), std::vector<Tshape>{});

  // The lines of a layer removed after the draw are not made from its freed
  // objects: the slots stay empty, the others keep their lines.
  s.v.setmp(20);
  s.v.centrex = 500;
  s.v.centrey = 500;
  ls.Draw(s.v);
  ls.delete_(0);
  std::vector<Tshape> bOnly(both.begin(), both.end());
  bOnly.erase(std::remove_if(bOnly.begin(), bOnly.end(),
                             [&](const Tshape& sh) {
                               return std::find(nearOnly.begin(), nearOnly.end(), sh) !=
                                      nearOnly.end();
                             }),
              bOnly.end());
  EXPECT_EQ(shapes(*ls.allLines), bOnly);
}

// A GeoPackage layer's objects are read again for each box asked for (a hit
// test's too): the lines its draw collected stay those drawn.
TEST(LayersStackDraw, DrawnLinesOfAGeoPackageOutliveItsNextRead) {
  LdSheet s("ld-gpkglines", 100, 80, 50, 40);
  Tlayers& ls = s.layers;
  TgobArray g;
  for (int32_t k = 0; k < 3; ++k)
    g.add(o_line, Txyvalues{{10.0 + 30 * k, 10}, {20.0 + 30 * k, 60}});
  ls.epsgCode = 27700;
  Tlayer live;
  ASSERT_GE(live.add(ldDrawing(s.dir + "live.dra", g)), 0);
  live.fIsLive = true;
  ls.livelayer = &live;
  const int32_t li = ls.SaveLiveAsLayer(s.dir + "lines.gpkg");
  ASSERT_GE(li, 0);
  ls.livelayer = nullptr;
  s.v.setmp(1);
  s.v.centrex = 50;
  s.v.centrey = 40;
  ls.Draw(s.v);
  ls.allLines->makeNotedLines();
  ASSERT_EQ(ls.allLines->getcount(), 3);
  // A box around the first line only, as a click there reads it.
  TgobArray* again = ls.getLayer(li)->getItem(0)->viewG(5, 5, 25, 65);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->count(), 1);
  int32_t made = 0;
  for (int32_t i = 0; i < ls.allLines->getcount(); ++i)
    if (Tgob* ob = ls.allLines->getItem(i); ob && ob->xy.size() == 1 && ob->xy[0].size() == 2)
      ++made;
  EXPECT_EQ(made, 3);
}

// A fill without an outline covers the pixels whose centres lie inside the
// polygon, on the left and right edges alike, from a shapefile and from a
// drawing file. At 200 m a pixel with the view's left edge at x 0, a box from
// x 20,000 to 40,000 fills columns 100 to 199; edges a quarter pixel either
// side of a boundary stay on the side of their nearest centre.
TEST(LayersStackDraw, FillWithoutOutlineCoversThePixelsWhoseCentresAreInside) {
  struct Case {
    const char* id;
    double x1, x2, y1, y2;          // metres
    int32_t col1, col2, row1, row2; // first and last painted
  };
  const Case cases[] = {
      {"fill-1 whole pixels", 20000, 40000, 4000, 16000, 100, 199, 20, 79},
      {"fill-2 quarter in", 20050, 39950, 4050, 15950, 100, 199, 20, 79},
      {"fill-3 three quarters in", 20150, 39850, 4150, 15850, 101, 198, 21, 78},
  };
  for (const Case& c : cases) {
    for (const char* ext : {".shp", ".dra"}) {
      SCOPED_TRACE(std::string(c.id) + " " + ext);
      LdSheet s("ld-fill", 300, 100, 30000, 10000);
      s.v.setmp(200);
      TmicroLibrary& lib = s.layers.projectStyles->library();
      TmicroLibraryItem* fill = lib.getItem(lib.add(o_polyGon));
      ASSERT_TRUE(fill);
      fill->setvalue(fill_colour, 0x00FFFF); // yellow, as BGR
      fill->setvalue(fill_opacity, 100);
      fill->setvalue(line_type, l_none);
      TgobArray g;
      g.add(o_polyGon,
            Txyvalues{{c.x1, c.y1}, {c.x1, c.y2}, {c.x2, c.y2}, {c.x2, c.y1}, {c.x1, c.y1}});
      g.updateBounds();
      const std::string file = s.dir + "box" + ext;
      ASSERT_TRUE(std::string(ext) == ".shp" ? SaveVectorFile(g, 27700, file)
                                             : SaveDraFile(g, file));
      const int32_t li = s.layers.add(file);
      ASSERT_GE(li, 0);
      TstyleChoice* sc = s.layers.getLayer(li)->styleChoice.get();
      ASSERT_TRUE(sc);
      sc->option = style_one;
      sc->onePoly = fill->uid;
      s.layers.Draw(s.v);
      int32_t col1 = -1, col2 = -1, row1 = -1, row2 = -1;
      for (int32_t y = 0; y < 100; ++y)
        for (int32_t x = 0; x < 300; ++x)
          if (s.yellow(x, y)) {
            if (col1 < 0 || x < col1) col1 = x;
            col2 = std::max(col2, x);
            if (row1 < 0) row1 = y;
            row2 = y;
          }
      EXPECT_EQ(col1, c.col1);
      EXPECT_EQ(col2, c.col2);
      EXPECT_EQ(row1, c.row1);
      EXPECT_EQ(row2, c.row2);
      EXPECT_EQ(s.yellowArea(0, 0, 300, 100), (c.col2 - c.col1 + 1) * (c.row2 - c.row1 + 1));
    }
  }
}

// The stack drawn as the window's map redraw draws it (keeping its picture,
// shifting the kept one when `mayShift`), and the w x h pixels it left.
static std::vector<uint8_t> windowDraw(LdSheet& s, bool mayShift, int32_t w, int32_t h) {
  s.bm.fillWhite();
  s.v.keepsPicture = true;
  s.v.mayShift = mayShift;
  s.layers.Draw(s.v);
  s.v.keepsPicture = s.v.mayShift = false;
  std::vector<uint8_t> pixels;
  for (int32_t y = 0; y < h; ++y) pixels.insert(pixels.end(), s.bm.rowPt(y), s.bm.rowPt(y) + 3 * w);
  return pixels;
}

// After whole-pixel pans the stack's shifted picture and its lines are those
// of the same view drawn whole, over lines, rings and points crossing the
// redrawn edges; a pan too large for any kept pixel draws whole.
TEST(LayersStackDraw, AShiftedPanEqualsTheWholeDrawOfItsView) {
  LdSheet s("ld-shift", 300, 240, 600, 500);
  Tlayers& ls = s.layers;
  TgobArray g;
  std::mt19937 rng(5);
  std::uniform_real_distribution<double> px(-400, 1600), py(-300, 1300), d(-120, 120);
  for (int32_t i = 0; i < 600; ++i) {
    const double x = px(rng), y = py(rng);
    if (i % 3 == 0) {
      g.addPoint(x, y);
      continue;
    }
    Txyvalues pts;
    for (int k = 0; k < 3 + i % 4; ++k) pts.push_back({x + d(rng), y + d(rng)});
    if (i % 3 == 1) pts.push_back(pts.front()); // closed rings, drawn as lines
    g.add(o_line, pts);
  }
  ASSERT_GE(ls.add(ldDrawing(s.dir + "shift.dra", g)), 0);
  s.v.setmp(2.5);
  auto lines = [&] {
    std::vector<std::vector<double>> out;
    for (int32_t i = 0; i < ls.allLines->getcount(); ++i) {
      std::vector<double> l;
      for (const Txyvalues& part : ls.allLines->getItem(i)->xy)
        for (const xyrec& p : part) l.insert(l.end(), {p.x, p.y});
      out.push_back(l);
    }
    std::sort(out.begin(), out.end());
    return out;
  };
  auto draw = [&](bool mayShift) { return windowDraw(s, mayShift, 300, 240); };
  draw(false);
  for (auto [dx, dy] : {std::pair{40, 30},
                        {-73, 11},
                        {5, -57},
                        {-1, 0},
                        {0, 1},
                        {290, 10},
                        {-120, -90},
                        {17, -9}}) {
    s.v.panPixels(dx, dy);
    const std::vector<uint8_t> shifted = draw(true);
    const auto shiftedLines = lines();
    const std::vector<uint8_t> whole = draw(false);
    size_t differ = 0;
    for (size_t k = 0; k < whole.size(); ++k) differ += shifted[k] != whole[k];
    EXPECT_EQ(differ, 0u) << dx << "," << dy;
    EXPECT_EQ(shiftedLines, lines()) << dx << "," << dy;
    EXPECT_GT(std::count(whole.begin(), whole.end(), 0), 100) << "the view shows objects";
  }
}

// The edges drawn again and the kept rectangle cover the box once each.
TEST(LayersStackDraw, ShiftStripsCoverTheBoxOnce) {
  struct Case {
    int32_t w, h, dx, dy, reach;
    bool ok;
    TRect inner;
  };
  const Case cases[] = {
      {100, 80, 10, -5, 4, true, {14, 4, 96, 71}}, {100, 80, -10, 5, 0, true, {0, 5, 90, 80}},
      {100, 80, 0, 0, 4, true, {4, 4, 96, 76}},    {100, 80, 91, 0, 4, true, {95, 4, 96, 76}},
      {100, 80, 92, 0, 4, false, {0, 0, 0, 0}},   // nothing kept exact
      {100, 80, -100, 0, 0, false, {0, 0, 0, 0}}, // the move as wide as the box
      {100, 80, 0, 80, 0, false, {0, 0, 0, 0}},    {100, 80, 0, -200, 0, false, {0, 0, 0, 0}},
      {0, 80, 1, 1, 0, false, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    TRect inner;
    std::vector<TRect> strips;
    ASSERT_EQ(shiftStrips(c.w, c.h, c.dx, c.dy, c.reach, inner, strips), c.ok)
        << c.dx << "," << c.dy;
    EXPECT_EQ(inner, c.inner) << c.dx << "," << c.dy;
    if (!c.ok) {
      EXPECT_TRUE(strips.empty());
      continue;
    }
    std::vector<int> cover(size_t(c.w * c.h), 0);
    strips.push_back(inner);
    for (const TRect& r : strips)
      for (int32_t y = r.top; y < r.bottom; ++y)
        for (int32_t x = r.left; x < r.right; ++x) ++cover[size_t(y * c.w + x)];
    EXPECT_TRUE(std::all_of(cover.begin(), cover.end(), [](int n) { return n == 1; }))
        << c.dx << "," << c.dy;
  }
}

// Styles reaching well past the old fixed edge: wide lines with back lines
// and large point symbols set off their points, crossing the edges drawn
// again; the pans' pictures equal the whole draws. With dashed lines
// (whose pixels are not bounded so) the pans draw whole, and still equal.
TEST(LayersStackDraw, AShiftedPanOfWideStylesEqualsTheWholeDraw) {
  const std::vector<TPoint> wide = {{line_type, 20},     {line_width, 250},
                                    {line_withback, 1},  {line_backextrawidth, 200},
                                    {line_colour, 0xC0}, {line_backcolour, 0x808080}};
  const std::vector<TPoint> symbol = {
      {symbol_type, 3}, {symbol_size, 1600}, {symbol_insertionx, 60}, {symbol_colour, 0xA000}};
  const std::vector<TPoint> dashed = {{line_type, 21}, {line_width, 150}, {line_colour, 0xC000C0}};
  for (const bool withDashes : {false, true}) {
    SCOPED_TRACE(withDashes ? "with dashed lines" : "wide lines and symbols");
    LdSheet s("ld-shift-wide", 800, 600, 1000, 800);
    Tlayers& ls = s.layers;
    TgobArray g;
    std::mt19937 rng(9);
    std::uniform_real_distribution<double> px(500, 1500), py(400, 1200), d(-90, 90);
    for (int32_t i = 0; i < 160; ++i) {
      const double x = px(rng), y = py(rng);
      if (i % 2 == 0) {
        g.addPoint(x, y);
        continue;
      }
      Txyvalues pts;
      for (int k = 0; k < 3; ++k) pts.push_back({x + d(rng), y + d(rng)});
      g.add(o_line, pts);
    }
    ASSERT_GE(ls.add(ldDrawing(s.dir + "wide.dra", g)), 0);
    // The layer's default styles of lines and points.
    TmicroLibrary& lib = ls.getLayer(0)->styleChoice->getms()->library();
    lib.defaultStyle(o_line)->codes = withDashes ? dashed : wide;
    lib.defaultStyle(o_point)->codes = symbol;
    auto draw = [&](bool mayShift) { return windowDraw(s, mayShift, 800, 600); };
    draw(false);
    for (auto [dx, dy] : {std::pair{40, 30}, {-23, 61}, {7, -5}, {-66, -48}}) {
      s.v.panPixels(dx, dy);
      const std::vector<uint8_t> shifted = draw(true), whole = draw(false);
      size_t differ = 0;
      for (size_t k = 0; k < whole.size(); ++k) differ += shifted[k] != whole[k];
      EXPECT_EQ(differ, 0u) << dx << "," << dy;
      EXPECT_GT(std::count(whole.begin(), whole.end(), 0xC0), 1000) << "the styles show";
    }
  }
}
