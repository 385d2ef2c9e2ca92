// The WMS image export against the loopback WMS, whose GetMap answers are
// GDAL's warp of a GeoTIFF: single images in TIFF, JPEG and BMP placed where
// gdalinfo reads their world files and ".prj", with the pixels of
// gdal_translate's cut of the same GeoTIFF; the format asked of the server;
// the panel's limits; a failing square; the temporary folder; the tile set.
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "drawing/r_Dra.h"
#include "graphics/r_bitmapRaw.h"
#include "graphics/r_view.h"
#include "platform/gdi/dib.h"
#include "platform/imaging/image_codec.h"
#include "raster/r_zqTiles.h"
#include "platform/vcl/controls.h"
#include "ui/controls/r_edit.h"
#include "tests/common/kvtest.h"
#include "tests/platform/vcl/vcl_test_util.h"
#include "tests/web/web_env.h"
#include "web/r_wms.h"
#include "web/ui/r_wmsTileCtrl.h"

namespace korvane {
namespace {

namespace fs = std::filesystem;

// One layer over British National Grid from 1:25,000; @FORMATS@ are the
// GetMap formats offered.
const char* const kWmsExportCaps = R"XML(<?xml version="1.0" encoding="UTF-8"?>
<WMS_Capabilities version="1.3.0" xmlns="http://www.opengis.net/wms" xmlns:xlink="http://www.w3.org/1999/xlink">
<Service><Name>WMS</Name><Title>Loopback</Title><OnlineResource xlink:href="@URL@"/></Service>
<Capability><Request>
<GetCapabilities><Format>text/xml</Format><DCPType><HTTP><Get><OnlineResource xlink:href="@URL@"/></Get></HTTP></DCPType></GetCapabilities>
<GetMap>@FORMATS@<DCPType><HTTP><Get><OnlineResource xlink:href="@URL@"/></Get></HTTP></DCPType></GetMap>
</Request><Exception><Format>XML</Format></Exception>
<Layer><Title>All</Title><CRS>EPSG:27700</CRS>
<BoundingBox CRS="EPSG:27700" minx="247000" miny="247000" maxx="253000" maxy="253000"/>
<Layer queryable="0"><Name>roads</Name><Title>Roads</Title>
<MinScaleDenominator>25000</MinScaleDenominator><MaxScaleDenominator>50000</MaxScaleDenominator></Layer>
</Layer></Capability></WMS_Capabilities>
)XML";

struct WmsExport : kvweb::WebTest {
  void SetUp() override {
    kvweb::WebTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    KV_NEED_TOOL("gdal_translate");
    KV_NEED_TOOL("gdalwarp");
    KV_NEED_TOOL("gdalinfo");
    KV_NEED_TOOL("gdalsrsinfo");
    // The exports run without a display, as a script runs them.
    for (const char* v : {"DISPLAY", "WAYLAND_DISPLAY"})
      if (const char* was = std::getenv(v)) displays.emplace_back(v, was), unsetenv(v);
    Application().Initialize();
    // 300 x 300 pixels of 20 m from (247000, 253000), squares of 200 m in
    // colours naming them.
    std::string ppm = "P6\n300 300\n255\n";
    for (int y = 0; y < 300; ++y)
      for (int x = 0; x < 300; ++x) {
        const int cell = (y / 10) * 30 + x / 10;
        ppm += char(20 + (cell * 3) % 200);
        ppm += char(30 + (cell * 7) % 190);
        ppm += char(60 + (cell * 13) % 160);
      }
    ASSERT_TRUE(kvtest::writeFile(out + "map.ppm", ppm));
    tif = srv.root + "wmsx.tif";
    const auto t = kvtest::runTool({"gdal_translate", "-q", "-a_srs", "EPSG:27700", "-a_ullr",
                                    "247000", "253000", "253000", "247000", out + "map.ppm", tif});
    ASSERT_EQ(t.exitCode, 0) << t.err;
    serveCaps("<Format>image/png</Format><Format>image/tiff</Format><Format>image/jpeg</Format>");
    wmsFile = out + "roads.wms";
    ASSERT_TRUE(kvtest::writeFile(wmsFile, "[wms]\nurl=" + srv.base + "/wmsx?\nlayer=Roads\n"));
    form = std::make_unique<Tform>();
    form->SetBounds(0, 0, 900, 700);
  }
  void TearDown() override {
    form.reset();
    kvweb::WebTest::TearDown();
    for (const auto& [v, was] : displays) setenv(v.c_str(), was.c_str(), 1);
  }
  std::vector<std::pair<std::string, std::string>> displays; // unset for the test
  void serveCaps(const std::string& formats) {
    std::string caps = kWmsExportCaps;
    for (size_t at; (at = caps.find("@URL@")) != std::string::npos;)
      caps.replace(at, 5, srv.base + "/wmsx?");
    caps.replace(caps.find("@FORMATS@"), 9, formats);
    ASSERT_TRUE(srv.serve("wmsx.xml", caps));
  }
  // A panel on the file, cut to the box (x1, y1)-(x2, y2) at mp.
  TwmsTileCtrl* panel(bool single, double x1, double y1, double x2, double y2, double mp) {
    auto* p = new TwmsTileCtrl(form.get());
    p->setSingle(single);
    p->setName(wmsFile);
    p->xc = (x1 + x2) / 2;
    p->yc = (y1 + y2) / 2;
    p->wid = x2 - x1;
    p->hei = y2 - y1;
    p->mp = mp;
    p->recalc();
    return p;
  }
  std::string tif, wmsFile;
  std::unique_ptr<Tform> form;
};

std::string wmsExportInfo(const std::string& file) {
  return kvtest::runTool({"gdalinfo", "-json", file}).out;
}

// The normalised RMSE ImageMagick finds between two pictures.
double wmsExportRmse(const std::string& a, const std::string& b) {
  const auto r = kvtest::runTool({"compare", "-metric", "RMSE", a, b, "null:"});
  const size_t open = r.err.find('(');
  return open == std::string::npos ? 1.0 : std::stod(r.err.substr(open + 1));
}

TEST_F(WmsExport, SingleImagesLieWhereGdalReadsThemWithTheServersPixels) {
  KV_NEED_TOOL("compare");
  // 4,000 m at 10 m a pixel in squares of 150 pixels: 3 x 3 squares, the
  // last row and column cut.
  const std::string ref = out + "ref.png";
  const auto g =
      kvtest::runTool({"gdal_translate", "-q", "-of", "PNG", "-r", "nearest", "-projwin", "248000",
                       "252000", "252000", "248000", "-outsize", "400", "400", tif, ref});
  ASSERT_EQ(g.exitCode, 0) << g.err;
  struct Case {
    const char* file;
    double rmse;
  } cases[] = {{"x.tif", 0.02}, {"x.jpg", 0.08}, {"x.bmp", 0.02}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    TwmsTileCtrl* p = panel(true, 248000, 248000, 252000, 252000, 10);
    p->edge = 150;
    p->recalc();
    ASSERT_EQ(p->cols, 3);
    ASSERT_EQ(p->px, 400);
    const std::string f = out + c.file;
    ASSERT_TRUE(p->saveAs(f)) << p->err();
    EXPECT_FALSE(p->lastTempDir.empty());
    EXPECT_FALSE(fs::exists(p->lastTempDir)) << "the squares' folder is gone";
    const std::string info = wmsExportInfo(f);
    EXPECT_NE(info.find("\"geoTransform\":[\n    248000.0,\n    10.0,\n    0.0,\n    252000.0,\n   "
                        " 0.0,\n    -10.0\n  ]"),
              std::string::npos)
        << info;
    // GDAL names the ".prj"'s system (its raster drivers read world files only).
    const std::string prj = fs::path(f).replace_extension(".prj").string();
    EXPECT_NE(kvtest::runTool({"gdalsrsinfo", "-e", prj}).out.find("EPSG:27700"),
              std::string::npos);
    EXPECT_LT(wmsExportRmse(f, ref), c.rmse);
    delete p;
  }
  // The server lists image/tiff: every square asked for it.
  const std::string log = srv.requestLog();
  EXPECT_NE(log.find("FORMAT=image/tiff"), std::string::npos);
  EXPECT_EQ(log.find("FORMAT=image/png"), std::string::npos);
}

TEST_F(WmsExport, AServerOfPngOnlyIsAskedForPng) {
  serveCaps("<Format>image/png</Format>");
  TwmsTileCtrl* p = panel(true, 248000, 248000, 250000, 250000, 10);
  ASSERT_TRUE(p->saveAs(out + "png.tif")) << p->err();
  EXPECT_NE(srv.requestLog().find("FORMAT=image/png"), std::string::npos);
  EXPECT_EQ(srv.requestLog().find("FORMAT=image/tiff"), std::string::npos);
  delete p;
}

TEST_F(WmsExport, TheLimitsOfTheExport) {
  // The layer's minimum scale of 25,000: 6.25 m a pixel, 15,625 m across for
  // one image (2,500 pixels), 25,000 m for a tile set (8 x 8 squares).
  auto* single = new TwmsTileCtrl(form.get());
  single->setSingle(true);
  single->setName(wmsFile);
  EXPECT_DOUBLE_EQ(single->mp, 6.25);
  EXPECT_DOUBLE_EQ(single->wid, 15625);
  auto* set = new TwmsTileCtrl(form.get());
  set->setSingle(false);
  set->setName(wmsFile);
  EXPECT_DOUBLE_EQ(set->wid, 25000);
  EXPECT_EQ(set->EPSGcode, 27700);
  // Sizes against the limits, on a layer extent wide enough for them.
  struct Case {
    const char* id;
    bool single;
    double w, h, mp;
    int32_t edge;
    bool ok;
    int32_t cols;
  } cases[] = {
      {"pixels-3001x3000", true, 3001, 3000, 1, 500, false, 7},
      {"pixels-3000x3000", true, 3000, 3000, 1, 500, true, 6},
      {"squares-15x14", false, 7500, 7000, 1, 500, false, 15},
      {"squares-14x14", false, 7000, 7000, 1, 500, true, 14},
      {"cols-1001", true, 1001, 500, 1, 500, true, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    TwmsTileCtrl* p = c.single ? single : set;
    p->x1 = 0, p->y1 = 0, p->x2 = 1e6, p->y2 = 1e6;
    p->xc = 500000, p->yc = 500000, p->wid = c.w, p->hei = c.h, p->mp = c.mp, p->edge = c.edge;
    p->recalc();
    EXPECT_EQ(p->canSave(), c.ok);
    EXPECT_EQ(p->cols, c.cols);
  }
  // A box wholly outside the layer's extent.
  single->setName(wmsFile);
  single->xc = 100000;
  single->recalc();
  EXPECT_LE(single->px, 0);
  EXPECT_FALSE(single->canSave());
  EXPECT_EQ(single->statusText(), "INVALID SETTINGS");
  delete single;
  delete set;
}

// "Define extent from DRA file": the drawing's centre rounded to whole
// units, its size rounded to whole pixels of the resolution, cut to the
// layer's extent.
TEST_F(WmsExport, ADrawingsExtentGivesTheCentreAndTheSize) {
  TgobArray g;
  g.add(o_line, TpolyXyValues{{{248000, 248500}, {250345.6, 249000.4}}});
  const std::string dra = out + "extent.dra";
  ASSERT_TRUE(SaveDraFile(g, dra));
  TwmsTileCtrl* p = panel(true, 248000, 248000, 250000, 250000, 6.25);
  p->askDrawing = [&](std::string& f) { return f = dra, true; };
  p->doClick(p->extentBut);
  EXPECT_DOUBLE_EQ(p->xc, 249173);
  EXPECT_DOUBLE_EQ(p->yc, 248750);
  EXPECT_DOUBLE_EQ(p->wid, 375 * 6.25); // 2,345.6 / 6.25 = 375.3
  EXPECT_DOUBLE_EQ(p->hei, 80 * 6.25);  // 500.4 / 6.25 = 80.06
  EXPECT_EQ(p->xedit->text(), "249173");
  EXPECT_EQ(p->wedit->text(), "2344");
  EXPECT_EQ(p->px, 375);
  EXPECT_EQ(p->py, 80);
  EXPECT_TRUE(p->canSave());
  delete p;
}

TEST_F(WmsExport, AMissingSquareFailsTheExportAndLeavesTheTargetAlone) {
  const std::string f = out + "kept.tif";
  ASSERT_TRUE(kvtest::writeFile(f, "old"));
  // Squares of 150 pixels: 3 x 3; the ninth is refused.
  ASSERT_TRUE(srv.serve("wmsx.failafter", "8"));
  TwmsTileCtrl* p = panel(true, 248000, 248000, 252000, 252000, 10);
  p->edge = 150;
  p->recalc();
  EXPECT_FALSE(p->saveAs(f));
  EXPECT_NE(p->err().find("1 of 9 squares"), std::string::npos) << p->err();
  EXPECT_EQ(kvtest::readFile(f), "old");
  EXPECT_FALSE(fs::exists(out + "kept.tfw"));
  EXPECT_FALSE(fs::exists(p->lastTempDir));
  delete p;
}

TEST_F(WmsExport, ATileSetHoldsTheSquares) {
  KV_NEED_TOOL("sqlite3");
  TwmsTileCtrl* p = panel(false, 248000, 248000, 252000, 252000, 10);
  p->edge = 200;
  p->recalc();
  ASSERT_EQ(p->cols, 2);
  const std::string f = out + "set.ZQtiles";
  ASSERT_TRUE(p->saveAs(f)) << p->err();
  EXPECT_FALSE(fs::exists(p->lastTempDir));
  const auto t =
      kvtest::runTool({"sqlite3", f, "SELECT count(*) FROM sqlite_master WHERE type='table'"});
  EXPECT_EQ(t.exitCode, 0) << t.err;
  EXPECT_GT(std::stoi(t.out.empty() ? "0" : t.out), 1) << t.out;
  // Our raster reader opens it; its 10 m level, drawn over the box, shows
  // the single image's pixels of the same box and resolution.
  TwmsTileCtrl* one = panel(true, 248000, 248000, 252000, 252000, 10);
  one->edge = 200;
  one->recalc();
  ASSERT_TRUE(one->saveAs(out + "one.bmp")) << one->err();
  delete one;
  TzqTiles set(f);
  ASSERT_TRUE(set.valid());
  std::string level;
  for (const TzqTileGroup& g : set.groups())
    if (set.metresperPixel(g.s) == 10) level = g.s;
  ASSERT_FALSE(level.empty()) << set.groups().size() << " levels";
  EXPECT_DOUBLE_EQ(set.x1(), 248000);
  EXPECT_DOUBLE_EQ(set.y2(), 252000);
  Tbm24 drawn;
  drawn.setsize(400, 400);
  drawn.fillWhite();
  Tview v;
  v.box = TRect{0, 0, 400, 400};
  v.centrex = 250000;
  v.centrey = 250000;
  v.setmp(10);
  v.setbm24(&drawn);
  ASSERT_TRUE(set.Draw(v, level));
  TdibSection single;
  TimageReadOptions o;
  o.force24 = true;
  ASSERT_TRUE(readImage(out + "one.bmp", single, &o));
  ASSERT_EQ(single.width(), 400);
  int64_t same = 0;
  for (int32_t y = 0; y < 400; ++y)
    for (int32_t x = 0; x < 400; ++x) {
      uint8_t r = 0, g = 0, b = 0;
      drawn.getPixel(x, y, r, g, b);
      const uint8_t* q = single.scanLine(y) + size_t(x) * 3;
      same += std::abs(r - q[2]) <= 8 && std::abs(g - q[1]) <= 8 && std::abs(b - q[0]) <= 8;
    }
  EXPECT_GE(same, 400 * 400 * 99 / 100);
  delete p;
}

TEST(WmsAddress, FileAddressesAndLocalPathsAreRefused) {
  struct Case {
    const char* address;
    bool ok;
  } cases[] = {{"https://maps.example/wms?", true},
               {"http://h:8080/wms", true},
               {"maps.example/wms", true},
               {"localhost:8080/wms", true},
               {"file:///etc/passwd", false},
               {"FILE:/etc/passwd", false},
               {"/etc/passwd", false},
               {"./maps.xml", false},
               {"ftp://h/x", false},
               {"C:\\maps\\x.xml", false},
               {"", false}};
  for (const Case& c : cases) EXPECT_EQ(Twms2::webAddress(c.address), c.ok) << c.address;
}

} // namespace
} // namespace korvane
