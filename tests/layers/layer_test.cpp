// The layer: which files it takes and refuses, its scale range and hidden
// states, drawing drawing files, shapefiles, GeoPackage tables and images into
// a view, a folder of drawing files opening readers only for tiles in view,
// and extracts that report a failed write.
#include <chrono>
#include <filesystem>

#include <gtest/gtest.h>

#include "drawing/r_Data.h"
#include "drawing/r_Dra.h"
#include "formats/r_shp.h"
#include "foundation/r_fileTypes.h"
#include "graphics/r_bitmapRaw.h"
#include "graphics/r_view.h"
#include "layers/r_clickAction.h"
#include "layers/r_layer.h"
#include "layers/r_layerFile.h"
#include "layers/r_layerMask.h"
#include "platform/gdi/canvas.h"
#include "raster/r_imageMan.h"
#include "styles/r_microStyle.h"
#include "styles/r_styleCodes.h"
#include "tests/common/kvtest.h"

using namespace korvane;

namespace {

struct LyOs {
  LyOs() { createOs(); }
};

// The stack a layer lives in: the project's style engine and the abort flag.
struct LyHost : TlayerHost {
  TmicroStyle* ms = nullptr;
  bool ab = false;
  bool abort() override { return ab; }
  TmicroStyle* projectMs() override { return ms; }
  double viewScale() override { return 1000; }
  Twebman* webMan() override { return nullptr; }
};

constexpr uint32_t lyRed = 0x0000FF, lyGreen = 0x00FF00, lyWhite = 0xFFFFFF;

// A white 100 x 80 view at 1 m a pixel, scale 1:1000; world (x, y) is
// pixel (x, 80 - y). The project engine has one red polygon style.
struct LySheet : LyOs {
  Tbm24 bm;
  Tview v;
  TmicroStyle ms{""};
  LyHost host;
  uint32_t redUid = 0;
  std::string dir;
  explicit LySheet(const char* name) {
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
    TmicroLibrary& lib = ms.library();
    TmicroLibraryItem* it = lib.getItem(lib.add(o_polyGon));
    it->UserStyleNum = 5;
    it->name = "Red";
    it->setvalue(fill_colour, int32_t(lyRed));
    it->setvalue(fill_opacity, 100);
    it->setvalue(line_colour, int32_t(lyRed));
    redUid = it->uid;
    host.ms = &ms;
    dir = kvtest::freshDir(name);
  }
  uint32_t px(int32_t x, int32_t y) {
    const uint8_t* p = bm.rowPt(y) + 3 * x;
    return uint32_t(p[2]) | uint32_t(p[1]) << 8 | uint32_t(p[0]) << 16;
  }
  // Pixels of the box (right and bottom excluded) of the colour.
  int32_t count(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t colour) {
    int32_t n = 0;
    for (int32_t y = y1; y < y2; ++y)
      for (int32_t x = x1; x < x2; ++x) n += px(x, y) == colour;
    return n;
  }
  int32_t notWhite() { return 100 * 80 - count(0, 0, 100, 80, lyWhite); }
  // A drawing file of one style-5 square over world (x1, y1)-(x2, y2).
  std::string square(const std::string& file, double x1, double y1, double x2, double y2) {
    TgobArray g;
    const int32_t k = g.add(o_polyGon, Txyvalues{{x1, y1}, {x2, y1}, {x2, y2}, {x1, y2}, {x1, y1}});
    g.getItem(k)->styleNumber = 5;
    g.updateBounds();
    TwriteDra w;
    w.logging = false; // a thousand tiles would each log their steps
    EXPECT_TRUE(w.write(g, dir + file)) << w.err();
    return dir + file;
  }
  // Every polygon of the layer in the red style.
  void redPolygons(Tlayer& layer) {
    ASSERT_TRUE(layer.styleChoice);
    layer.styleChoice->option = style_one;
    layer.styleChoice->onePoly = redUid;
  }
};

std::string lyGeoJson(double x1, double y1, double x2, double y2) {
  auto n = [](double d) { return std::to_string(d); };
  return "{\"type\":\"FeatureCollection\",\"features\":[{\"type\":\"Feature\",\"properties\":"
         "{\"name\":\"a\"},\"geometry\":{\"type\":\"Polygon\",\"coordinates\":[[[" +
         n(x1) + "," + n(y1) + "],[" + n(x2) + "," + n(y1) + "],[" + n(x2) + "," + n(y2) + "],[" +
         n(x1) + "," + n(y2) + "],[" + n(x1) + "," + n(y1) + "]]]}}]}";
}

} // namespace

TEST(Layer, VisibleAtTheScaleRangeAndHiddenStates) {
  LySheet s("ly-visible");
  const std::string dra = s.square("a.dra", 10, 10, 40, 40);
  Tbitmap img(4, 4);
  img.Dib().fill(0x00FF00);
  ASSERT_TRUE(imageManGet().saveAs(img, 0, 0, 1, s.dir + "i.bmp"));
  struct Case {
    const char* id;
    const char* file; // "dra" or "bmp"
    double scale, magnify;
    bool hidden, labelsWhenHidden;
    int32_t expected;
  };
  const Case cases[] = {
      {"vis-1.1 at drop-in", "dra", 1000, 1, false, false, 1},
      {"vis-1.2 below drop-in", "dra", 999, 1, false, false, 0},
      {"vis-1.3 at drop-out", "dra", 25000, 1, false, false, 0},
      {"vis-1.4 magnified past drop-out", "dra", 12500, 2, false, false, 0},
      {"vis-1.5 magnified into range", "dra", 600, 2, false, false, 1},
      {"vis-2.1 hidden", "dra", 5000, 1, true, false, 0},
      {"vis-2.2 hidden, labels shown", "dra", 5000, 1, true, true, 2},
      {"vis-2.3 hidden image, labels shown", "bmp", 5000, 1, true, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    Tlayer layer;
    layer.layers = &s.host;
    ASSERT_EQ(layer.add(std::string(c.file) == "dra" ? dra : s.dir + "i.bmp"), 0);
    layer.dropIn = 1000;
    layer.dropOut = 25000;
    layer.fhidden = c.hidden;
    layer.fShowLabelsWhenHidden = c.labelsWhenHidden;
    layer.boundsInitialized = false;
    Tview v;
    v.setppmm(4);
    v.setscale(c.scale);
    v.magnify = c.magnify;
    EXPECT_EQ(layer.visible(v), c.expected);
    EXPECT_EQ(layer.boundsInitialized, c.expected != 0);
  }
}

TEST(Layer, FilesTakenRefusedAndReordered) {
  LySheet s("ly-files");
  const std::string a = s.square("a.dra", 10, 10, 40, 40);
  const std::string b = s.square("b.dra", 50, 10, 60, 20);
  const std::string c = s.square("c.dra", -20, -5, 0, 5);
  TgobArray g;
  g.add(o_polyGon, Txyvalues{{0, 0}, {1, 0}, {1, 1}, {0, 0}});
  TwriteSHP shp;
  ASSERT_TRUE(shp.Write(g, s.dir + "s.shp")) << shp.err();

  // A missing first file leaves no type; a first drawing file names the layer.
  Tlayer layer;
  layer.layers = &s.host;
  EXPECT_EQ(layer.add(s.dir + "none.dra"), -1);
  EXPECT_EQ(layer.ftype, 0);
  EXPECT_EQ(layer.fileClass, 0);
  EXPECT_EQ(layer.count(), 0);
  EXPECT_EQ(layer.add(a), 0);
  EXPECT_EQ(layer.name, "a");
  EXPECT_EQ(layer.id, "a");
  EXPECT_EQ(layer.ftype, file_dra);
  EXPECT_EQ(layer.fileClass, file_class_vector);
  ASSERT_TRUE(layer.vecDraw && layer.styleChoice && layer.clickChoice && layer.dataLink);
  EXPECT_EQ(layer.styleChoice->layer, &layer);
  EXPECT_EQ(layer.styleChoice->dataLink, layer.dataLink.get());

  // A shapefile or a missing file leaves a drawing-file layer as it was.
  EXPECT_EQ(layer.add(s.dir + "s.shp"), -1);
  EXPECT_EQ(layer.add(s.dir + "gone.dra"), 0);
  EXPECT_EQ(layer.count(), 1);
  EXPECT_EQ(layer.ftype, file_dra);
  EXPECT_EQ(layer.add(b), 1);
  // Drawing files keep their extent to the centimetre.
  EXPECT_NEAR(layer.x1(), 10, 0.02);
  EXPECT_NEAR(layer.x2(), 60, 0.02);
  EXPECT_NEAR(layer.y2(), 40, 0.02);

  // Moves stop at the ends.
  EXPECT_FALSE(layer.moveUp(0));
  EXPECT_FALSE(layer.moveDown(1));
  EXPECT_EQ(layer.getItem(0)->filename(), a);
  EXPECT_TRUE(layer.moveDown(0));
  EXPECT_EQ(layer.getItem(0)->filename(), b);
  EXPECT_TRUE(layer.moveUp(1));
  EXPECT_EQ(layer.getItem(0)->filename(), a);

  // The same list keeps the very files; a new list drops and adds.
  TlayerFile* keptA = layer.getItem(0);
  layer.changeFiles({a, b});
  EXPECT_EQ(layer.getItem(0), keptA);
  EXPECT_EQ(layer.count(), 2);
  layer.changeFiles({b, c});
  ASSERT_EQ(layer.count(), 2);
  EXPECT_EQ(layer.getItem(0)->filename(), b);
  EXPECT_EQ(layer.getItem(1)->filename(), c);
  EXPECT_NEAR(layer.x1(), -20, 0.02);
  EXPECT_NEAR(layer.x2(), 60, 0.02);

  // clear empties the files and style objects; the mask stays.
  Tmask* mask = layer.mask.get();
  layer.autoIDnext = 7;
  layer.clear();
  EXPECT_EQ(layer.count(), 0);
  EXPECT_FALSE(layer.styleChoice);
  EXPECT_FALSE(layer.vecDraw);
  EXPECT_EQ(layer.mask.get(), mask);
  EXPECT_EQ(layer.autoIDnext, 1);
}

TEST(Layer, GeoPackageTableNamesTheLayer) {
  LySheet s("ly-gpkg");
  KV_NEED_TOOL("ogr2ogr");
  ASSERT_TRUE(kvtest::writeFile(s.dir + "in.geojson", lyGeoJson(60, 45, 90, 75)));
  ASSERT_EQ(kvtest::runTool({"ogr2ogr", "-f", "GPKG", "-a_srs", "EPSG:27700", "-nln", "roads",
                             s.dir + "base.gpkg", s.dir + "in.geojson"})
                .exitCode,
            0);
  Tlayer layer;
  layer.layers = &s.host;
  ASSERT_EQ(layer.add(s.dir + "base.gpkg", "roads"), 0);
  EXPECT_EQ(layer.name, "base [roads]");
  EXPECT_EQ(layer.ftype, file_gpkg);
  s.redPolygons(layer);
  layer.Draw(s.v);
  // World (60..90, 45..75) is pixels (60..90, 5..35).
  EXPECT_GT(s.count(62, 7, 88, 33, lyRed), 26 * 26 * 9 / 10);
  EXPECT_EQ(s.count(0, 40, 100, 80, lyRed), 0);
}

// Each kind draws its file where the view shows it, and only there.
TEST(Layer, DrawsEachKindIntoTheView) {
  LySheet s("ly-draw");
  KV_NEED_TOOL("ogr2ogr");
  const std::string dra = s.square("a.dra", 10, 10, 40, 40);
  ASSERT_TRUE(kvtest::writeFile(s.dir + "in.geojson", lyGeoJson(60, 10, 90, 40)));
  ASSERT_EQ(kvtest::runTool({"ogr2ogr", "-f", "ESRI Shapefile", "-a_srs", "EPSG:27700",
                             s.dir + "b.shp", s.dir + "in.geojson"})
                .exitCode,
            0);
  Tbitmap img(20, 20);
  img.Dib().fill(0x00FF00);
  ASSERT_TRUE(imageManGet().saveAs(img, 10, 50, 1, s.dir + "i.bmp"));

  Tlayer d, sh, im;
  for (Tlayer* l : {&d, &sh, &im}) l->layers = &s.host;
  ASSERT_EQ(d.add(dra), 0);
  ASSERT_EQ(sh.add(s.dir + "b.shp"), 0);
  ASSERT_EQ(im.add(s.dir + "i.bmp"), 0);
  s.redPolygons(sh);
  EXPECT_DOUBLE_EQ(im.mp(), 1);
  EXPECT_FALSE(im.fMonochrome);

  d.Draw(s.v);
  // World (10..40, 10..40) is pixels (10..40, 40..70).
  EXPECT_GT(s.count(12, 42, 38, 68, lyRed), 26 * 26 * 9 / 10);
  EXPECT_EQ(s.notWhite(), s.count(0, 0, 100, 80, lyRed));
  EXPECT_EQ(s.count(50, 0, 100, 80, lyRed), 0);

  sh.Draw(s.v);
  EXPECT_GT(s.count(62, 42, 88, 68, lyRed), 26 * 26 * 9 / 10);

  im.Draw(s.v);
  // World (10..30, 50..70) is pixels (10..30, 10..30).
  EXPECT_EQ(s.count(10, 10, 30, 30, lyGreen), 400);
  EXPECT_EQ(s.count(0, 0, 100, 80, lyGreen), 400);

  // A layer without files draws nothing; so does a view away from the files.
  s.bm.fillWhite();
  Tlayer empty;
  empty.Draw(s.v);
  s.v.centrex = 5000;
  d.Draw(s.v);
  sh.Draw(s.v);
  im.Draw(s.v);
  EXPECT_EQ(s.notWhite(), 0);
}

TEST(Layer, HiddenLayerWithLabelsDrawsNoObjects) {
  LySheet s("ly-hidden");
  Tlayer d;
  d.layers = &s.host;
  ASSERT_EQ(d.add(s.square("a.dra", 10, 10, 40, 40)), 0);
  d.fhidden = true;
  d.fShowLabelsWhenHidden = true;
  ASSERT_EQ(d.visible(s.v), 2);
  d.Draw(s.v);
  EXPECT_EQ(s.count(0, 0, 100, 80, lyRed), 0);
}

// 1,000 drawing files in a row of 20 m squares 100 m apart; a view over two
// of them opens two readers, and panning frees them.
TEST(Layer, FolderOpensReadersOnlyForTilesInView) {
  LySheet s("ly-folder");
  for (int32_t i = 0; i < 1000; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "t%04d.dra", i);
    s.square(name, 100.0 * i, 30, 100.0 * i + 20, 50);
  }
  Tlayer layer;
  layer.layers = &s.host;
  ASSERT_TRUE(layer.addDirectory(s.dir, file_dra, false));
  EXPECT_EQ(layer.count(), 1000);
  EXPECT_EQ(layer.ftype, file_dra);
  EXPECT_NEAR(layer.x2(), 99920, 0.02);
  s.redPolygons(layer);
  EXPECT_FALSE(layer.name.empty());

  // View x from 40 to 240 at 2 m a pixel meets the tiles at 100 and 200.
  s.v.setmp(2);
  s.v.centrex = 140;
  layer.Draw(s.v);
  EXPECT_EQ(layer.openTileReaders(), 2);
  // Tile 100..120 is pixels 30..40, rows 35..45.
  EXPECT_GT(s.count(31, 36, 39, 44, lyRed), 50);

  s.v.centrex = 50150;
  layer.Draw(s.v);
  EXPECT_EQ(layer.openTileReaders(), 2);
  s.v.centrex = 200000;
  layer.Draw(s.v);
  EXPECT_EQ(layer.openTileReaders(), 0);

  // Stopped by the stack before the first tile: no reader is opened.
  s.v.centrex = 140;
  s.host.ab = true;
  layer.Draw(s.v);
  EXPECT_EQ(layer.openTileReaders(), 0);

  Tlayer none;
  EXPECT_FALSE(none.addDirectory(kvtest::freshDir("ly-empty"), file_dra, false));
  EXPECT_FALSE(none.imageDir);
}

TEST(Layer, ExtractsReportTheirWrite) {
  LySheet s("ly-extract");
  Tlayer layer;
  layer.layers = &s.host;
  ASSERT_EQ(layer.add(s.square("a.dra", 10, 10, 40, 40)), 0);
  ASSERT_EQ(layer.add(s.square("b.dra", 1000, 10, 1040, 40)), 1);

  TgobArray g;
  ASSERT_TRUE(layer.saveExtract(s.v, g));
  EXPECT_EQ(g.count(), 1);

  ASSERT_TRUE(layer.saveExtract(s.v, s.dir + "x.dra")) << layer.err();
  TgobArray back;
  ASSERT_TRUE(readDrawingFile(back, s.dir + "x.dra"));
  EXPECT_EQ(back.count(), 1);

  // A write that cannot happen is a failure the caller sees.
  EXPECT_FALSE(layer.saveExtract(s.v, s.dir + "no such folder/x.dra"));
  EXPECT_FALSE(layer.err().empty());
  Tlayer empty;
  EXPECT_FALSE(empty.saveExtract(s.v, s.dir + "y.dra"));

  // An image layer's extract is the view's window at the image's resolution
  // (finer than the view's third is not asked), georeferenced.
  Tbitmap img(20, 20);
  img.Dib().fill(0x00FF00);
  ASSERT_TRUE(imageManGet().saveAs(img, 10, 50, 1, s.dir + "i.bmp"));
  Tlayer im;
  ASSERT_EQ(im.add(s.dir + "i.bmp"), 0);
  ASSERT_TRUE(im.saveExtract(s.v, s.dir + "e.bmp")) << im.err();
  double x1 = -1, y1 = -1, x2 = -1, y2 = -1, mp = 0;
  imageManGet().getbounds(s.dir + "e.bmp", x1, y1, x2, y2, mp);
  EXPECT_NEAR(x1, 0, 1e-6);
  EXPECT_NEAR(y1, 0, 1e-6);
  EXPECT_NEAR(x2, 100, 1e-6);
  EXPECT_NEAR(y2, 80, 1e-6);
  EXPECT_NEAR(mp, 1, 1e-9);
}

// A drawing file changed on disk since it was read is read again before the
// layer draws: written a day later, and written again within the 2-second
// step of its reading (the file's times set to 0.1 s and 0.9 s into one step).
TEST(Layer, DrawsTheFileAsItIsOnDisk) {
  namespace fs = std::filesystem;
  using namespace std::chrono;
  for (const bool sameStep : {false, true}) {
    SCOPED_TRACE(sameStep ? "within the step" : "a day later");
    LySheet s(sameStep ? "ly-reload-step" : "ly-reload");
    const auto stepStart = floor<seconds>(system_clock::now()) - seconds(10);
    const auto step = stepStart - seconds(stepStart.time_since_epoch().count() % 2);
    const auto at = [&](milliseconds ms) { return file_clock::from_sys(step + ms); };
    Tlayer d;
    d.layers = &s.host;
    const std::string file = s.square("a.dra", 10, 10, 40, 40);
    if (sameStep) fs::last_write_time(file, at(milliseconds(100)));
    ASSERT_EQ(d.add(file), 0);
    if (!sameStep) d.getItem(0)->datewhenloaded -= 1; // read a day before its last write
    s.square("a.dra", 60, 10, 90, 40);
    if (sameStep) fs::last_write_time(file, at(milliseconds(900)));
    d.Draw(s.v);
    EXPECT_GT(s.count(62, 42, 88, 68, lyRed), 26 * 26 * 9 / 10);
    EXPECT_EQ(s.count(12, 42, 38, 68, lyRed), 0);
  }
}

// A vector layer's click choice reads the layer's own columns (letter case
// ignored) for the command's tokens; an unknown column fails the command.
TEST(Layer, ClickChoiceTokensReadTheLayersColumns) {
  LySheet s("ly-click");
  TgobArray g;
  g.getColumns().Add(ftString, "owner");
  Tgob* ob = g.getItem(g.addPoint(20, 20));
  ob->fid = "17";
  ob->setdata("owner", "ann");
  ASSERT_TRUE(SaveVectorFile(g, s.dir + "p.dra"));

  Tlayer layer;
  layer.layers = &s.host;
  ASSERT_EQ(layer.add(s.dir + "p.dra"), 0);
  ASSERT_NE(layer.clickChoice, nullptr);
  TgobArray* drawn = layer.a.front()->fg;
  ASSERT_TRUE(drawn && drawn->count() > 0);
  Tgob& first = *drawn->getItem(0);

  TclickChoice& c = *layer.clickChoice;
  c.option = click_web;
  c.commandLine = "http://x.org/?o=<OWNER>&id=<zq_id>";
  EXPECT_EQ(c.getCommand(first), "http://x.org/?o=ann&id=17");
  c.commandLine = "http://x.org/?o=<nobody>";
  EXPECT_EQ(c.getCommand(first), "");
}
