// Map boxes, scale bars and north points of a page: their records, their
// drawing at pixels (judged against GDAL's rasterising of the same grid),
// and the georeferenced page read back by GDAL.
#include "page/model/r_mapBox.h"

#include <chrono>
#include <cstring>
#include <map>
#include <cmath>
#include <filesystem>
#include <set>
#include <sstream>

#include <sys/stat.h>

#include "coords/r_LL.h"
#include "coords/r_OStn15.h"
#include "foundation/r_base.h"
#include "foundation/r_ini.h"
#include "foundation/r_units.h"
#include "graphics/r_Font.h"
#include "graphics/r_view.h"
#include "page/model/r_furniture.h"
#include "page/model/r_scaleBar.h"
#include "page/output/r_geoPdf.h"
#include "platform/gdi/canvas.h"
#include "platform/gdi/dib.h"
#include "project/r_macro.h"
#include "tests/common/kvtest.h"
#include "tests/styles/zq3_fixtures.h"

using namespace korvane;

namespace {

TStrings mapboxLines(const std::string& text) {
  TStrings out;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) out.push_back(line);
  return out;
}

std::string mapboxJoin(const TStrings& lines) {
  std::string s;
  for (const std::string& l : lines) s += l + "\n";
  return s;
}

// A page of one map box at (lmm, tmm) of wmm x hmm on A4 landscape.
Tpageitem* mapboxAdd(Tfurniture& f, double lmm, double tmm, double wmm, double hmm) {
  Tpageitem* b = f.root->getItem(f.root->add(t_map));
  b->leftmm = lmm;
  b->topmm = tmm;
  b->fwidth = wmm;
  b->fheight = hmm;
  b->colour = -1;
  return b;
}

uint32_t mapboxPx(const TdibSection& bm, int32_t x, int32_t y) {
  return uint32_t(bm.pixel(x, y)) & 0xFFFFFF;
}

// The columns (or rows) of a pixel rectangle where every pixel has the colour.
std::vector<int32_t> mapboxFullColumns(const TdibSection& bm, const TRect& r, uint32_t colour,
                                       bool columns) {
  std::vector<int32_t> out;
  const int32_t a0 = columns ? r.left : r.top, a1 = columns ? r.right : r.bottom;
  const int32_t b0 = columns ? r.top : r.left, b1 = columns ? r.bottom : r.right;
  for (int32_t a = a0; a < a1; ++a) {
    int32_t n = 0;
    for (int32_t b = b0; b < b1; ++b)
      n += mapboxPx(bm, columns ? a : b, columns ? b : a) == colour ? 1 : 0;
    if (n > (b1 - b0) * 9 / 10) out.push_back(a);
  }
  return out;
}

class TmapboxEnvironment : public ::testing::Environment {
public:
  void SetUp() override {
    createOs();
    epsgDatabasePath() = KV_EPSG_DB;
    // A national grid shift of zero everywhere: the grid's own geometry,
    // which is all that true north and the graticule depend on.
    const std::string folder = kvtest::freshDir("mapbox-flat-ostn");
    const std::string zeros(size_t(701) * 1251 * 2, '\0');
    kvtest::writeFile(folder + "ostn_east_shift_82140", zeros);
    kvtest::writeFile(folder + "ostn_north_shift_-84180", zeros);
    ostn = std::make_unique<Tostn15>(folder);
  }
};
[[maybe_unused]] ::testing::Environment* const mapboxEnvironment =
    ::testing::AddGlobalTestEnvironment(new TmapboxEnvironment);

} // namespace

// ---------------------------------------------------------------- records

TEST(MapBoxRecord, KeysDefaultsAndMends) {
  {
    Tmapdata m;
    TStrings list;
    m.saveToList(list);
    EXPECT_EQ(mapboxJoin(list), "scale=10000.000000\ncentre x=100000.000000\n"
                                "centre y=100000.000000\ncollar type=2\n");
    EXPECT_EQ(m.marginmm(), 3);
  }
  const struct {
    const char* id;
    int32_t version;
    std::string lines;
    int32_t collar;
    double scale, centrex, collarwidth;
    bool preview;
    double margin;
  } cases[] = {
      {"Yes is no", 5, "show preview=Yes\ncollar type=4", c_full, 10000, 100000, 10, false, 13},
      {"yes is yes", 5, "show preview=yes\ncollar type=1", c_single, 10000, 100000, 10, true, 0},
      {"version 3 full", 3, "frame-type=15\nframe-border width=8\nscale=25000", c_full, 10000,
       100000, 8, false, 11},
      {"version 3 other", 3, "frame-type=12", c_simple, 10000, 100000, 10, false, 3},
      {"scale zero keeps", 5, "scale=0\ncentre x=abc", c_simple, 10000, 100000, 10, false, 3},
      {"scale negative keeps", 5, "scale=-5\ncentre x=250.5", c_simple, 10000, 250.5, 10, false, 3},
      {"scale NaN keeps", 5, "scale=nan\ncentre x=inf", c_simple, 10000, 100000, 10, false, 3},
      {"scale read", 5, "scale=25000\ncollar type=5", c_fullll, 25000, 100000, 10, false, 13},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    Tmapdata m;
    m.version = c.version;
    m.loadFromList(mapboxLines(c.lines));
    EXPECT_EQ(m.collarType, c.collar);
    EXPECT_EQ(m.scale, c.scale);
    EXPECT_EQ(m.centrex, c.centrex);
    EXPECT_EQ(m.collarwidth, c.collarwidth);
    EXPECT_EQ(m.showPreview, c.preview);
    EXPECT_EQ(m.marginmm(), c.margin);
  }
  {
    // A centre that rounds to nothing on the negative side is written as 0,
    // so a box read back and saved again writes the same lines.
    Tmapdata tiny, again;
    tiny.loadFromList(mapboxLines("centre x=-1e-300\ncentre y=-0.0000004"));
    TStrings a, b;
    tiny.saveToList(a);
    again.loadFromList(a);
    again.saveToList(b);
    EXPECT_EQ(mapboxJoin(a), mapboxJoin(b));
    EXPECT_NE(mapboxJoin(a).find("centre x=0.000000\ncentre y=0.000000\n"), std::string::npos)
        << mapboxJoin(a);
  }
  Tmapdata m;
  m.loadFromList(mapboxLines("colour=255,0,0\ngrid colour=15386796"));
  EXPECT_EQ(m.collarcolour, 0x0000FF);
  EXPECT_EQ(m.gridcolour, 15386796);
  m.scale = 25000;
  m.centrex = 1000;
  m.centrey = 2000;
  double x1, y1, x2, y2;
  m.getExtent(100, 80, x1, y1, x2, y2);
  EXPECT_DOUBLE_EQ(x2 - x1, 2500);
  EXPECT_DOUBLE_EQ(y2 - y1, 2000);
  EXPECT_DOUBLE_EQ((x1 + x2) / 2, 1000);
  EXPECT_DOUBLE_EQ((y1 + y2) / 2, 2000);
}

TEST(MapBoxRecord, ProjectCentreOfEachForm) {
  const std::string dir = kvtest::freshDir("mapbox-centre");
  const struct {
    const char* id;
    std::string text;
    double x, y, scale;
  } cases[] = {
      {"version 5", "[Map]\ncentre x=412000.5\ncentre y=301000\nscale=25000\n", 412000.5, 301000,
       25000},
      {"version 4", "[version 4 project]\nx=1\n[map 1]\ncentre x=5\ncentre y=6\nscale=7\n", 5, 6,
       7},
      {"version 3", "[Project]\ntype=3\n[Map]\ncentre x=8\ncentre y=9\nscale=50000\n", 8, 9, 50000},
      {"no keys", "[Map]\nother=1\n", 100000, 100000, 10000},
      {"scale zero", "[Map]\nscale=0\n", 100000, 100000, 10000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    const std::string file = dir + "p.geo";
    ASSERT_TRUE(kvtest::writeFile(file, c.text));
    double x = 0, y = 0, s = 0;
    Tmapdata::getProjectCentre(file, x, y, s);
    EXPECT_EQ(x, c.x);
    EXPECT_EQ(y, c.y);
    EXPECT_EQ(s, c.scale);
  }
  double x = 0, y = 0, s = 0;
  Tmapdata::getProjectCentre(dir + "missing.geo", x, y, s);
  EXPECT_EQ(s, 10000);
}

// The collar's older names set the panel only where the current ones are
// missing, so that saving and reading a page changes nothing.
TEST(MapBoxRecord, OlderNamesRoundTrip) {
  const std::string page = R"([page]
paper width=297.000000
paper height=210.000000
[furniture-1]
parent=0
id=1
left mm=10.000000
top mm=10.000000
width mm=200.000000
height mm=150.000000
line width=0.200000
panel colour=16777215
panel opacity=100
type=map
opacity=30
colour=255
border width=0.7
)";
  Tfurniture f;
  auto ini = TZQini::fromText(page);
  ASSERT_TRUE(f.LoadFromIni(f.root.get(), *ini)) << f.err();
  Tpageitem* b = f.root->getItem(0);
  EXPECT_EQ(b->opacity, 100);
  EXPECT_EQ(b->colour, 0xFFFFFF);
  EXPECT_EQ(b->linewidth, 0.2);
  ASSERT_TRUE(b->mapData);
  EXPECT_EQ(b->mapData->opacity, 30);
  EXPECT_EQ(b->mapData->collarcolour, 255);
  EXPECT_EQ(b->mapData->linewidth, 0.7);
  TStrings once, twice;
  f.SaveToList(f.root.get(), once);
  Tfurniture g;
  auto again = TZQini::fromText(mapboxJoin(once));
  ASSERT_TRUE(g.LoadFromIni(g.root.get(), *again)) << g.err();
  g.SaveToList(g.root.get(), twice);
  EXPECT_EQ(mapboxJoin(once), mapboxJoin(twice));
  EXPECT_EQ(g.root->getItem(0)->opacity, 100);

  // A section of an older version without the current names.
  Tfurniture h;
  auto old = TZQini::fromText("[page]\n[furniture-1]\nparent=0\nid=1\ntype=map\nopacity=40\n"
                              "colour=65280\nborder width=0.9\n");
  ASSERT_TRUE(h.LoadFromIni(h.root.get(), *old)) << h.err();
  EXPECT_EQ(h.root->getItem(0)->opacity, 40);
  EXPECT_EQ(h.root->getItem(0)->colour, 65280);
  EXPECT_EQ(h.root->getItem(0)->linewidth, 0.9);
}

// ---------------------------------------------------------------- texts

TEST(MapBoxText, GridNumbersCornersAndLatLong) {
  const struct {
    double v;
    const char *small, *large, *tail, *shown;
  } grid[] = {
      {345000, "3", "45", "000", "45"},      {300000, "3", "00", "000", "300000"},
      {1234567, "12", "34", "567", "34567"}, {0, "", "0", "", "0"},
      {-200, "", "-", "200", "-200"},        {999.6, "", "1", "000", "1"},
  };
  for (const auto& c : grid) {
    SCOPED_TRACE(c.v);
    std::string s, l, t;
    TmapBox::gridTextParts(c.v, s, l, t);
    EXPECT_EQ(s, c.small);
    EXPECT_EQ(l, c.large);
    EXPECT_EQ(t, c.tail);
    EXPECT_EQ(TmapBox::gridTextShown(c.v, false), c.shown);
  }
  EXPECT_EQ(TmapBox::gridTextShown(TmapBox::snapCorner(345998.7, 100), true), "346000");
  EXPECT_EQ(TmapBox::gridTextShown(TmapBox::snapCorner(345997.9, 100), true), "345998");

  const struct {
    double v;
    int32_t unit;
    bool complete, lat;
    std::string text;
  } ll[] = {
      {52.5, 1, false, true, "30'"},
      {52.5, 1, true, true, "52\xC2\xB0 30' North"},
      {52.0, 1, false, true, "52\xC2\xB0 00'"},
      {-3.25, 1, true, false, "3\xC2\xB0 15' West"},
      {-2, 0, false, false, "2"},
      {52 + 30.0 / 60 + 10.0 / 3600, 2, false, true, "10\""},
      {52 + 30.0 / 60, 2, false, true, "30' 00\""},
      {52, 2, true, true, "52\xC2\xB0 00' 00\" North"},
  };
  for (const auto& c : ll) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(TmapBox::LLtext(c.v, c.unit, c.complete, c.lat), c.text);
  }
  TmapBox m;
  m.scale = 25000;
  std::string seen;
  m.onDetoken = [&](const std::string& s) {
    seen = s;
    std::string r = s;
    const size_t at = r.find("<project title>");
    if (at != std::string::npos) r.replace(at, 15, "Fenland");
    return r;
  };
  EXPECT_EQ(m.marginText("<project title> at <scale>"), "Fenland at " + units->scalestr(25000));
  EXPECT_EQ(seen, "<project title> at " + units->scalestr(25000));
}

// ---------------------------------------------------------------- drawing

// The grid lines of a numbered collar at 1:25000, printed at 10 pixels per
// mm, lie where gdal_rasterize burns lines at every 1000 m into a raster of
// the map rectangle's extent.
TEST(MapBoxDraw, GridLinesWhereGdalBurnsThem) {
  KV_NEED_TOOL("gdal_rasterize");
  KV_NEED_TOOL("ogr2ogr");
  KV_NEED_TOOL("gdal_translate");
  const std::string dir = kvtest::freshDir("mapbox-grid");
  for (double cx : {412345.0, 800.0}) { // the second has negative eastings at its left
    SCOPED_TRACE(cx);
    Tfurniture f;
    int32_t calls = 0;
    f.onDrawMap = [&](Tview&, const TRect&, const TRect&, double, double, double, TmapCore*) {
      ++calls;
    };
    Tpageitem* b = mapboxAdd(f, 20, 20, 180, 140);
    Tmapdata& m = *b->mapData;
    m.collarType = c_numbered;
    m.withGrid = true;
    m.gridOpacity = 100;
    m.specifyCentre = m.specifyScale = true;
    m.scale = 25000;
    m.centrex = cx;
    m.centrey = 298765;
    TdibSection bm;
    ASSERT_TRUE(f.saveToBitmap(bm, 2970)) << f.err();
    EXPECT_EQ(calls, 1);
    // The map rectangle: the box less the 3 mm frame.
    const TRect r{230, 230, 1970, 1570};
    const double mp = 2.5; // metres per pixel
    const double x1 = cx - (r.right - r.left) / 2.0 * mp,
                 y2 = 298765 + (r.bottom - r.top) / 2.0 * mp;
    const double x2 = x1 + (r.right - r.left) * mp, y1 = y2 - (r.bottom - r.top) * mp;
    std::string csv = "id,WKT\n";
    int id = 0;
    for (double x = std::ceil(x1 / 1000) * 1000; x < x2; x += 1000)
      csv += std::to_string(++id) + ",\"LINESTRING(" + std::to_string(x) + " " +
             std::to_string(y1) + "," + std::to_string(x) + " " + std::to_string(y2) + ")\"\n";
    for (double y = std::ceil(y1 / 1000) * 1000; y < y2; y += 1000)
      csv += std::to_string(++id) + ",\"LINESTRING(" + std::to_string(x1) + " " +
             std::to_string(y) + "," + std::to_string(x2) + " " + std::to_string(y) + ")\"\n";
    ASSERT_TRUE(kvtest::writeFile(dir + "grid.csv", csv));
    std::filesystem::remove_all(dir + "grid.shp");
    ASSERT_EQ(kvtest::runTool({"ogr2ogr", "-f", "ESRI Shapefile", dir + "grid.shp",
                               dir + "grid.csv", "-oo", "GEOM_POSSIBLE_NAMES=WKT"})
                  .exitCode,
              0);
    ASSERT_EQ(
        kvtest::runTool({"gdal_rasterize", "-q", "-burn", "1", "-ot", "Byte", "-init", "0", "-te",
                         std::to_string(x1), std::to_string(y1), std::to_string(x2),
                         std::to_string(y2), "-ts", std::to_string(r.right - r.left),
                         std::to_string(r.bottom - r.top), dir + "grid.shp", dir + "grid.tif"})
            .exitCode,
        0);
    const auto xyz =
        kvtest::runTool({"gdal_translate", "-q", "-of", "XYZ", dir + "grid.tif", "/vsistdout/"});
    ASSERT_EQ(xyz.exitCode, 0);
    std::map<int32_t, int32_t> colCount, rowCount;
    std::istringstream in(xyz.out);
    double gx, gy, v;
    while (in >> gx >> gy >> v)
      if (v > 0) {
        ++colCount[int32_t(std::floor((gx - x1) / mp))];
        ++rowCount[int32_t(std::floor((y2 - gy) / mp))];
      }
    std::vector<int32_t> gdalCols, gdalRows;
    for (auto [c, n] : colCount)
      if (n > (r.bottom - r.top) / 2) gdalCols.push_back(r.left + c);
    for (auto [c, n] : rowCount)
      if (n > (r.right - r.left) / 2) gdalRows.push_back(r.top + c);
    const uint32_t blue = RGB(0, 0, 128) & 0xFFFFFF;
    const std::vector<int32_t> ours = mapboxFullColumns(bm, r, blue, true);
    const std::vector<int32_t> oursRows = mapboxFullColumns(bm, r, blue, false);
    ASSERT_EQ(ours.size(), gdalCols.size());
    ASSERT_EQ(oursRows.size(), gdalRows.size());
    ASSERT_GE(ours.size(), 3u);
    for (size_t i = 0; i < ours.size(); ++i) EXPECT_NEAR(ours[i], gdalCols[i], 1);
    for (size_t i = 0; i < oursRows.size(); ++i) EXPECT_NEAR(oursRows[i], gdalRows[i], 1);
  }
}

// A stored grid step of 1 m on a 1:1,000,000 map would be far below a pixel:
// such lines are left out and the page is drawn at once.
// The grid numbers of the left and right sides read along their sides,
// centred on their ticks, as far out as the top numbers and in the same
// shortened form.
TEST(MapBoxDraw, SideGridNumbersMatchTheTopOnes) {
  Tfurniture f;
  f.onDrawMap = [](Tview&, const TRect&, const TRect&, double, double, double, TmapCore*) {};
  Tpageitem* b = mapboxAdd(f, 20, 20, 180, 140);
  Tmapdata& m = *b->mapData;
  m.collarType = c_numbered;
  m.withGrid = true;
  m.specifyCentre = m.specifyScale = true;
  m.scale = 25000;
  m.centrex = 412345;
  m.centrey = 298765;
  TdibSection bm;
  ASSERT_TRUE(f.saveToBitmap(bm, 2970));
  const TRect r{230, 230, 1970, 1570}; // the map rectangle, 2.5 m a pixel
  // The ink of the numbers (dark blue, unlike the black collar) in a rectangle.
  auto inkBox = [&](const TRect& w) {
    TRect out{w.right, w.bottom, w.left, w.top};
    for (int32_t y = w.top; y < w.bottom; ++y)
      for (int32_t x = w.left; x < w.right; ++x) {
        const uint32_t px = mapboxPx(bm, x, y);
        if (int32_t((px >> 16) & 255) > int32_t(px & 255) + 60) {
          out.left = std::min(out.left, x);
          out.right = std::max(out.right, x + 1);
          out.top = std::min(out.top, y);
          out.bottom = std::max(out.bottom, y + 1);
        }
      }
    return out;
  };
  const double y2 = 298765 + (r.bottom - r.top) / 2.0 * 2.5;
  const int32_t tick = r.top + int32_t(std::nearbyint((y2 - 299000) / 2.5)); // 299000
  const TRect left = inkBox(TRect{r.left - 80, tick - 80, r.left - 1, tick + 80});
  const TRect right = inkBox(TRect{r.right + 1, tick - 80, r.right + 80, tick + 80});
  const double x1 = 412345 - (r.right - r.left) / 2.0 * 2.5;
  const int32_t col = r.left + int32_t(std::nearbyint((412000 - x1) / 2.5));
  const TRect top = inkBox(TRect{col - 80, r.top - 80, col + 80, r.top - 1});
  ASSERT_LT(left.left, left.right);
  ASSERT_LT(right.left, right.right);
  ASSERT_LT(top.left, top.right);
  // "99" and "12": two figures of the same size each
  EXPECT_NEAR((left.top + left.bottom) / 2.0, tick, 2);
  EXPECT_NEAR((right.top + right.bottom) / 2.0, tick, 2);
  EXPECT_NEAR((top.left + top.right) / 2.0, col, 2);
  EXPECT_NEAR(left.bottom - left.top, top.right - top.left, 2);
  EXPECT_NEAR(right.bottom - right.top, top.right - top.left, 2);
  EXPECT_NEAR(r.left - left.left, r.top - top.top, 1);
  EXPECT_NEAR(right.right - r.right, r.top - top.top, 1);
  EXPECT_NEAR(r.left - left.right, r.top - top.bottom, 1);
  EXPECT_NEAR(right.left - r.right, r.top - top.bottom, 1);
}

TEST(MapBoxDraw, FineGridStepsAreLeftOut) {
  Tfurniture f;
  Tpageitem* b = mapboxAdd(f, 20, 20, 250, 170);
  Tmapdata& m = *b->mapData;
  m.collarType = c_fullll;
  m.withGrid = true;
  m.gridStep = 1;
  m.specifyCentre = m.specifyScale = true;
  m.scale = 1000000;
  m.centrex = 400000;
  m.centrey = 400000;
  TdibSection bm;
  const auto t0 = std::chrono::steady_clock::now();
  ASSERT_TRUE(f.saveToBitmap(bm, 2970));
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(20));
}

TEST(MapBoxDraw, PlaceholderCacheAndLocations) {
  // A box of 100 x 300 pixels shows the diagonals and never asks for the map.
  {
    Tfurniture f;
    int32_t calls = 0;
    f.onDrawMap = [&](Tview&, const TRect&, const TRect&, double, double, double, TmapCore*) {
      ++calls;
    };
    Tpageitem* b = mapboxAdd(f, 50, 20, 10, 30);
    b->mapData->collarType = c_none;
    b->mapData->showPreview = true;
    TdibSection bm;
    ASSERT_TRUE(f.saveToBitmap(bm, 2970));
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(mapboxPx(bm, 500 + 50, 200 + 150), 0xC0C0C0u) << "the diagonals cross mid-box";
  }
  // On screen the preview is reused while the metres per pixel and size stay.
  {
    Tfurniture f;
    int32_t calls = 0;
    f.onDrawMap = [&](Tview& v, const TRect& box, const TRect&, double, double, double, TmapCore*) {
      ++calls;
      v.canvas->Brush.Color = 0x00FF00;
      v.canvas->FillRect(box);
    };
    Tpageitem* b = mapboxAdd(f, 20, 20, 100, 80);
    b->mapData->collarType = c_none;
    b->mapData->showPreview = true;
    TdibSection bm(1485, 1050, 24);
    Tcanvas canvas(&bm);
    Tview view;
    view.box = TRect{0, 0, 1485, 1050};
    view.setppmm(5);
    view.setscale(1);
    view.centrex = 297 / 2000.0;
    view.centrey = 210 / 2000.0;
    view.canvas = &canvas;
    f.pageBm = &bm;
    f.Draw(view, false);
    f.Draw(view, false);
    EXPECT_EQ(calls, 1) << "the second draw copies the preview";
    EXPECT_EQ(mapboxPx(bm, 200, 200), 0x00FF00u);
    EXPECT_EQ(mapboxPx(bm, 350, 300), 0xFFFFFFu) << "the drag handle's white middle";
    view.setppmm(6);
    f.Draw(view, false);
    EXPECT_EQ(calls, 2) << "another resolution draws again";
    f.printing = true;
    f.Draw(view, false);
    EXPECT_EQ(calls, 3) << "printing never uses the preview";
    f.pageBm = nullptr;
  }
  // A location map marks the other map's extent.
  {
    Tfurniture f;
    f.onDrawMap = [](Tview&, const TRect&, const TRect&, double, double, double, TmapCore*) {};
    Tpageitem* a = mapboxAdd(f, 20, 20, 150, 150);
    a->mapData->collarType = c_none;
    a->mapData->asLocation = true;
    a->mapData->specifyCentre = a->mapData->specifyScale = true;
    a->mapData->scale = 100000;
    a->mapData->centrex = a->mapData->centrey = 500000;
    a->mapData->locColour = 0x0000FF;
    Tpageitem* o = mapboxAdd(f, 200, 20, 80, 60);
    o->mapData->collarType = c_none;
    o->mapData->specifyCentre = o->mapData->specifyScale = true;
    o->mapData->scale = 25000;
    o->mapData->centrex = 502000;
    o->mapData->centrey = 499000;
    TdibSection bm;
    ASSERT_TRUE(f.saveToBitmap(bm, 2970));
    // The other map covers 2000 x 1500 m centred 2000 m east and 1000 m
    // south of the location map's centre: at 10 m per pixel, columns
    // 950 + 200 - 100 .. +100, rows 950 + 100 - 75 .. +75.
    EXPECT_EQ(mapboxPx(bm, 1050, 1000), 0x0000FFu) << "left side";
    EXPECT_EQ(mapboxPx(bm, 1250, 1000), 0x0000FFu) << "right side";
    EXPECT_EQ(mapboxPx(bm, 1150, 975), 0x0000FFu) << "top side";
    EXPECT_EQ(mapboxPx(bm, 1150, 1125), 0x0000FFu) << "bottom side";
    EXPECT_EQ(mapboxPx(bm, 1150, 1050), 0xFFFFFFu) << "inside";
  }
}

// ---------------------------------------------------------------- scale bars

TEST(ScaleBar, LengthsAtEachScale) {
  const struct {
    const char* id;
    std::string lines;
    double scale, ppmm;
    int32_t type, maxwidth;
    bool drawn;
    int32_t n, width;
    const char *step, *total;
  } cases[] = {
      {"1:25000", "scale type=2", 25000, 10, sc_bar, 600, true, 1, 400, "1km", "1km"},
      {"1:25000 wide", "scale type=2", 25000, 10, sc_bar, 2500, true, 5, 2000, "1km", "5km"},
      {"1:50000", "scale type=0", 50000, 10, sc_simple, 1200, true, 5, 1000, "1km", "5km"},
      {"1:1000000 tenfold", "step=100000\nmax=500000\nscale type=1", 1000000, 10, sc_wiggle, 800,
       true, 5, 500, "10km", "50km"},
      {"1:1000000 kilometres", "scale type=3", 1000000, 10, sc_twinbar, 800, true, 5, 50, "1km",
       "5km"},
      {"simplest fills", "max=100000\nstep=1000", 25000, 10, sc_simplest, 1000, true, 0, 800, "1km",
       "2km"},
      {"simplest one step", "max=100000\nstep=1000", 25000, 10, sc_simplest, 500, true, 0, 400,
       "1km", "1km"},
      {"step zero keeps", "step=0\nmax=-1\nscale type=2", 25000, 10, sc_bar, 2500, true, 5, 2000,
       "1km", "5km"},
      {"tiny step, long max", "step=0.01\nmax=1e12\nscale type=0", 25000, 10, sc_simple, 0, false,
       0, 0, "", ""},
      // More steps than a double counts one by one: a step taken from the
      // total no longer changes it.
      {"max beyond counting", "max=1e63\nscale type=0", 25000, 10, sc_simple, 0, false, 0, 0, "",
       ""},
      {"max beyond counting, bar", "max=1e63\nstep=1\nscale type=2", 25000, 10, sc_bar, 400, true,
       0, 0, "", ""},
      {"simplest, step beyond counting", "max=1e300\nstep=1e-300", 25000, 10, sc_simplest, 500,
       true, 0, 0, "", ""},
      {"feet enlarged to 20 mm", "step=10000500\nmax=10005280\nscale type=2", 25000, 10, sc_bar, 0,
       true, 10, 0, "5000ft", "10 miles"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    TscaleBar b;
    b.loadFromList(mapboxLines(c.lines));
    const auto t0 = std::chrono::steady_clock::now();
    const TscaleLayout l = b.layout(c.scale, c.ppmm, c.type, c.maxwidth);
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(1));
    EXPECT_EQ(l.drawn, c.drawn);
    if (!c.drawn || !c.step[0]) continue;
    if (c.type != sc_simplest && c.n) {
      EXPECT_EQ(l.n, c.n);
    }
    if (c.width) {
      EXPECT_EQ(l.width, c.width);
    }
    EXPECT_EQ(l.stepText, c.step);
    EXPECT_EQ(l.totalText, c.total);
  }
  // The step reduced tenfold: 100 km steps in a bar of 80 pixels (8 km) become 1 km.
  TscaleBar r;
  r.loadFromList(mapboxLines("step=100000\nmax=500000"));
  const TscaleLayout l = r.layout(1000000, 10, sc_bar, 80);
  EXPECT_TRUE(l.drawn);
  EXPECT_EQ(l.stepText, "1km") << "the step shrinks while it is longer than the bar";
  EXPECT_EQ(l.totalText, "5km");

  TscaleData d;
  TStrings list;
  d.saveToList(list);
  EXPECT_EQ(mapboxJoin(list), "scale type=4\nmax=5000.00\nstep=1000.00\n");
  d.fontsizeMM = 2.5;
  list.clear();
  d.saveToList(list);
  EXPECT_NE(mapboxJoin(list).find("font size=2.50"), std::string::npos);
}

// A 1000 m line drawn by the map's layers is as long as the bar's 1 km step.
TEST(ScaleBar, StepMatchesTheMapsKilometre) {
  Tfurniture f;
  f.onDrawMap = [](Tview& v, const TRect& box, const TRect&, double cx, double cy, double mp,
                   TmapCore*) {
    // a black line from the centre 1000 m east, as the layers would draw it
    const int32_t x0 = (box.left + box.right) / 2, y0 = (box.top + box.bottom) / 2;
    (void)cx;
    (void)cy;
    v.canvas->Pen.Color = 0;
    v.canvas->Pen.Width = 1;
    v.canvas->MoveTo(x0, y0);
    v.canvas->LineTo(x0 + int32_t(std::lround(1000 / mp)), y0);
  };
  Tpageitem* m = mapboxAdd(f, 10, 10, 200, 150);
  m->mapData->collarType = c_none;
  m->mapData->specifyCentre = m->mapData->specifyScale = true;
  m->mapData->scale = 25000;
  Tpageitem* s = f.root->getItem(f.root->add(t_scale));
  s->leftmm = 220;
  s->topmm = 10;
  s->fwidth = 70;
  s->fheight = 20;
  s->colour = -1;
  s->scaleData->option = sc_bar;
  s->scaleData->showNumericScale = false;
  s->scaleData->max = 1000;
  TdibSection bm;
  ASSERT_TRUE(f.saveToBitmap(bm, 2970));
  // The map's line on its row through the box centre.
  int32_t lineLen = 0;
  for (int32_t x = 100; x < 2100; ++x) lineLen += mapboxPx(bm, x, 850) == 0 ? 1 : 0;
  // The bar's filled first tenth ... its outline runs over the whole kilometre.
  int32_t barLeft = -1, barRight = -1;
  for (int32_t y = 100; y < 300 && barLeft < 0; ++y)
    for (int32_t x = 2200; x < 2900; ++x)
      if (mapboxPx(bm, x, y) == 0) {
        int32_t e = x;
        while (e < 2900 && mapboxPx(bm, e, y) == 0) ++e;
        if (e - x > 50) {
          barLeft = x;
          barRight = e;
          break;
        }
      }
  ASSERT_GT(barLeft, 0) << "the bar's outline";
  EXPECT_NEAR(barRight - barLeft, lineLen, 2);
  EXPECT_NEAR(lineLen, 400, 1);
}

// ---------------------------------------------------------------- north points

TEST(NorthPoint, DesignsAtPixels) {
  auto draw = [](Tnorth& n, int32_t type) {
    TdibSection bm(200, 200, 24);
    bm.fill(RGB(255, 255, 255));
    Tcanvas cv(&bm);
    n.Draw(cv, type, TRect{10, 10, 190, 190}, 10);
    return bm;
  };
  auto ink = [](const TdibSection& bm, const TRect& r) {
    int32_t n = 0;
    for (int32_t y = r.top; y < r.bottom; ++y)
      for (int32_t x = r.left; x < r.right; ++x) n += mapboxPx(bm, x, y) != 0xFFFFFF ? 1 : 0;
    return n;
  };
  const TRect all{0, 0, 200, 200};
  Tnorth n;
  EXPECT_EQ(ink(draw(n, 13), all), 0) << "type 13";
  const TdibSection none = draw(n, n_bmp);
  EXPECT_EQ(mapboxPx(none, 10, 100), 0xC0C0C0u) << "the silver placeholder";
  EXPECT_EQ(ink(none, TRect{20, 20, 180, 180}), 0);
  for (int32_t t = 0; t <= n_rose7; ++t) EXPECT_GT(ink(draw(n, t), all), 200) << "type " << t;
  EXPECT_GT(ink(draw(n, n_font), all), 100);

  // true north 0: "show true north" changes nothing
  Tnorth upright;
  const TdibSection a = draw(upright, n_rose0);
  upright.showTrueNorth = true;
  const TdibSection b = draw(upright, n_rose0);
  EXPECT_EQ(std::memcmp(a.bits(), b.bits(), a.sizeBytes()), 0);
  // turned: the rose changes, and the letter N becomes the wider TRUE NORTH
  upright.trueNorth = 20;
  const TdibSection c = draw(upright, n_rose0);
  EXPECT_NE(std::memcmp(a.bits(), c.bits(), a.sizeBytes()), 0);
  const TRect top{0, 0, 200, 30};
  Tnorth other;
  other.trueNorth = 20;
  other.showTrueNorth = true;
  other.NESWstring = "XESW";
  EXPECT_GT(ink(c, top), ink(draw(other, n_rose0), top));

  Tnorthdata d;
  const std::string def = d.fontname;
  d.loadFromList(mapboxLines("north type=5\nfont=No Such Font At All\nsymbol=65"));
  EXPECT_EQ(d.fontname, def);
  EXPECT_EQ(d.option, 5);
  TStrings list;
  d.option = n_font;
  d.ch = 66;
  d.saveToList(list);
  EXPECT_EQ(mapboxJoin(list), "north type=14\nsymbol=66\n");
}

// The older designs are black whatever the colour, and each has its own
// marks at the places its outline gives.
TEST(NorthPoint, OlderDesignsInBlack) {
  // The box 200 x 200 at (0, 0): centre (100, 100), R = 100.
  struct Mark {
    int32_t x, y;
    uint32_t colour;
  };
  const struct {
    int32_t type;
    std::vector<Mark> marks;
  } cases[] = {
      // circle edge, inside the triangle, under it (white), the north text's band
      {n_old0, {{0, 100, 0}, {50, 90, 0}, {100, 105, 0xFFFFFF}}},
      // the stem, inside the head, beside the head
      {n_old0 + 1, {{100, 180, 0}, {100, 40, 0}, {60, 40, 0xFFFFFF}}},
      // a long tick at 0 degrees (down), the ring inside, the cross, the triangle
      {n_old0 + 2, {{100, 190, 0}, {100, 80, 0}, {40, 100, 0}, {100, 55, 0}, {130, 80, 0xFFFFFF}}},
      // the north point's white and grey halves
      {n_old3, {{97, 70, 0xFFFFFF}, {103, 70, 0x808080}, {130, 103, 0x808080}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    Tnorth n;
    n.colour = 0x0000FF; // red: never used by these designs
    TdibSection bm(200, 200, 24);
    bm.fill(RGB(255, 255, 255));
    Tcanvas cv(&bm);
    n.Draw(cv, c.type, TRect{0, 0, 200, 200}, 10);
    int32_t red = 0, ink = 0;
    for (int32_t y = 0; y < 200; ++y)
      for (int32_t x = 0; x < 200; ++x) {
        const uint32_t px = mapboxPx(bm, x, y);
        ink += px != 0xFFFFFF;
        const int32_t r = px & 255, g = (px >> 8) & 255, b = (px >> 16) & 255;
        red += r > g + 40 && r > b + 40;
      }
    EXPECT_GT(ink, 300);
    EXPECT_EQ(red, 0);
    for (const Mark& m : c.marks) EXPECT_EQ(mapboxPx(bm, m.x, m.y), m.colour) << m.x << "," << m.y;
  }
}

// Metafile pictures are read from the file, copied with the record and drawn
// centred at their aspect without painting under them; a symbol of a font
// the desktop lacks is drawn as the table's symbol.
TEST(NorthPoint, MetafilePicturesAndSymbolFonts) {
  const std::string dir = kvtest::freshDir("north-pictures");
  zq3test::Emf e(40, 20); // 2:1
  e.brush(1, 0x0000FF).select(1).pen(2, 0x0000FF).select(2).rectangle(0, 0, 40, 20);
  const zq3test::Bytes bytes = e.bytes();
  kvtest::writeFile(dir + "pic.emf", std::string(bytes.begin(), bytes.end()));
  kvtest::writeFile(dir + "bad.emf", "not a metafile");
  Tnorthdata d;
  d.loadFromList(mapboxLines("north type=0\nfilename=" + dir + "pic.emf"));
  EXPECT_EQ(d.option, n_emf);
  EXPECT_EQ(d.meta.size(), bytes.size());
  TStrings list;
  d.saveToList(list);
  EXPECT_EQ(mapboxJoin(list), "north type=16\nfilename=" + dir + "pic.emf\n");
  Tnorthdata bad;
  bad.loadFromList(mapboxLines("north type=3\nfilename=" + dir + "bad.emf"));
  EXPECT_EQ(bad.option, 3);
  EXPECT_TRUE(bad.meta.empty());
  // A pipe or a folder of a picture's name is not read (opening the pipe
  // would wait for a writer for ever).
  ASSERT_EQ(::mkfifo((dir + "pipe.emf").c_str(), 0600), 0);
  std::filesystem::create_directory(dir + "folder.bmp");
  for (const char* name : {"pipe.emf", "folder.bmp"}) {
    Tnorthdata p;
    p.option = 3;
    p.loadImage(dir + name);
    EXPECT_EQ(p.option, 3) << name;
    EXPECT_TRUE(p.meta.empty() && !p.fbm) << name;
  }

  Tnorth n;
  n.assign(d);
  TdibSection bm(200, 200, 24);
  bm.fill(RGB(0, 255, 0));
  Tcanvas cv(&bm);
  n.Draw(cv, n_emf, TRect{0, 0, 200, 200}, 10);
  EXPECT_EQ(mapboxPx(bm, 100, 100), 0x0000FFu); // the picture, 200 x 100 in the middle
  EXPECT_EQ(mapboxPx(bm, 12, 60), 0x0000FFu);
  EXPECT_EQ(mapboxPx(bm, 100, 30), 0x00FF00u); // above it, untouched
  EXPECT_EQ(mapboxPx(bm, 100, 170), 0x00FF00u);
  // copying a record without a picture leaves the drawer without one
  n.assign(Tnorthdata{});
  EXPECT_TRUE(n.meta.empty());
  bm.fill(RGB(255, 255, 255));
  n.Draw(cv, n_emf, TRect{10, 10, 190, 190}, 10);
  EXPECT_EQ(mapboxPx(bm, 10, 100), 0xC0C0C0u);

  // Wingdings is not installed: its arrow 233 is drawn as U+1F879 in Symbola,
  // and a code the table lacks as that character of the label font.
  ASSERT_FALSE(fontman->installed("Wingdings"));
  auto drawn = [](Tnorth& nn) {
    TdibSection b(120, 120, 24);
    b.fill(RGB(255, 255, 255));
    Tcanvas c(&b);
    nn.Draw(c, n_font, TRect{0, 0, 120, 120}, 10);
    return b;
  };
  auto direct = [](const std::string& text, const std::string& face) {
    TdibSection b(120, 120, 24);
    b.fill(RGB(255, 255, 255));
    Tcanvas c(&b);
    fontman->drawCharInBox(c, text, face, TRect{12, 12, 108, 108});
    return b;
  };
  auto same = [](const TdibSection& a, const TdibSection& b) {
    return std::memcmp(a.bits(), b.bits(), a.sizeBytes()) == 0;
  };
  Tnorth sym;
  sym.ch = 233;
  const TdibSection arrow = drawn(sym);
  EXPECT_TRUE(same(arrow, direct("\U0001F879", "Symbola")));
  sym.ch = 'Q';
  EXPECT_TRUE(same(drawn(sym), direct("Q", sym.fontname)));
  sym.symbolfont = "DejaVu Sans"; // installed: its own character
  sym.ch = 0x21E7;
  EXPECT_TRUE(same(drawn(sym), direct("\u21E7", "DejaVu Sans")));
}

// True north at a map centre agrees with the bearing of a meridian through it.
TEST(NorthPoint, TrueNorthAgreesWithProj) {
  KV_NEED_TOOL("cs2cs");
  TlatLong ll;
  ll.setcode(p_UKgrid);
  const double x = 250000, y = 650000;
  double lon = 0, lat = 0;
  ll.getLL(x, y, lon, lat);
  const std::string in = std::to_string(lat - 0.0045) + " " + std::to_string(lon) + "\n" +
                         std::to_string(lat + 0.0045) + " " + std::to_string(lon) + "\n";
  const auto r = kvtest::runTool({"cs2cs", "-f", "%.4f", "EPSG:4326", "EPSG:27700"}, in);
  ASSERT_EQ(r.exitCode, 0);
  std::istringstream out(r.out);
  double e1, n1, z1, e2, n2, z2;
  ASSERT_TRUE(out >> e1 >> n1 >> z1 >> e2 >> n2 >> z2);
  const double bearing = std::atan2(e2 - e1, n2 - n1) * 180 / 3.14159265358979323846;
  EXPECT_NEAR(ll.TrueNorthBearing(x, y), bearing, 0.01);
}

// ---------------------------------------------------------------- georeferenced pages

namespace {

struct MapboxGeo {
  std::vector<double> gcps; // pixel, line, x, y of each
  std::string wkt, neatline, err;
};

MapboxGeo mapboxGdalinfo(const std::string& file) {
  MapboxGeo g;
  const auto r = kvtest::runTool({"gdalinfo", file});
  std::istringstream in(r.out);
  std::string line;
  while (std::getline(in, line)) {
    double a, b, c, d;
    if (std::sscanf(line.c_str(), " (%lf,%lf) -> (%lf,%lf", &a, &b, &c, &d) == 4)
      g.gcps.insert(g.gcps.end(), {a, b, c, d});
    if (line.find("NEATLINE=") != std::string::npos) g.neatline = line;
  }
  g.wkt = r.out;
  g.err = r.err;
  return g;
}

} // namespace

TEST(GeoPdf, PrintedPagesCarryTheirGround) {
  KV_NEED_TOOL("gdalinfo");
  KV_NEED_TOOL("qpdf");
  const std::string dir = kvtest::freshDir("mapbox-geopdf");
  const struct {
    const char* id;
    int32_t code;
    double cx, cy;
    const char* name;
    bool whole;
  } cases[] = {
      {"bng", p_UKgrid, 412000, 301000, "British National Grid", false},
      {"bng whole page", p_UKgrid, 412000, 301000, "British National Grid", true},
      {"irish grid", p_irish, 300000, 250000, "Irish Grid", false},
      {"itm", p_irishtm, 600000, 750000, "Irish Transverse Mercator", false},
      {"utm 30 south", 230, 500000, 7000000, "UTM zone 30S", false},
      {"lambert one parallel", 62, 700000, 6600000, "Lambert Conic Conformal (1SP)", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    Tfurniture f;
    f.projectionCode = c.code;
    if (c.code == 62) {
      f.pageLL().fp->singleParallel = true;
      f.pageLL().fp->parallelNorth = 46.5;
      f.pageLL().fp->reflatitude = 46.5;
      f.pageLL().fp->reflongitude = 3;
      f.pageLL().fp->scaling = 0.99;
      f.pageLL().fp->refeasting = 700000;
      f.pageLL().fp->refnorthing = 6600000;
    }
    f.onDrawMap = [](Tview& v, const TRect& box, const TRect&, double, double, double, TmapCore*) {
      // a marker at the map's centre
      const int32_t x = (box.left + box.right) / 2, y = (box.top + box.bottom) / 2;
      v.canvas->Brush.Color = 0;
      v.canvas->FillRect(TRect{x - 2, y - 2, x + 3, y + 3});
    };
    Tpageitem* b = c.whole ? mapboxAdd(f, 0, 0, 297, 210) : mapboxAdd(f, 20, 15, 200, 150);
    Tmapdata& m = *b->mapData;
    m.collarType = c.whole ? c_none : c_numbered;
    m.specifyCentre = m.specifyScale = true;
    m.scale = 25000;
    m.centrex = c.cx;
    m.centrey = c.cy;
    TmacroRec mr;
    mr.command = cm_print;
    mr.filename = dir + "page.pdf";
    ASSERT_TRUE(f.doMacro(mr)) << f.err();
    EXPECT_EQ(kvtest::runTool({"qpdf", "--check", mr.filename}).exitCode, 0);
    const MapboxGeo g = mapboxGdalinfo(mr.filename);
    EXPECT_NE(g.wkt.find(c.name), std::string::npos) << g.wkt.substr(0, 600);
    if (c.code == 62) {
      EXPECT_NE(g.wkt.find("Latitude of natural origin\",46.5"), std::string::npos) << g.wkt;
      EXPECT_NE(g.wkt.find("False easting\",700000"), std::string::npos);
      EXPECT_NE(kvtest::readFile(mr.filename).find("/StandardParallel "), std::string::npos);
    }
    if (c.code == p_UKgrid) {
      EXPECT_NE(g.wkt.find("OSGB"), std::string::npos);
      EXPECT_EQ(g.wkt.find("\"WGS 84\",DATUM"), std::string::npos);
    }
    if (c.whole) {
      EXPECT_TRUE(g.neatline.empty()) << g.neatline;
    } else {
      // The map rectangle: 23..217 mm across, 18..162 mm down.
      EXPECT_NE(g.neatline.find("POLYGON"), std::string::npos) << g.wkt.substr(1500);
      EXPECT_EQ(g.err.find("Non closed ring"), std::string::npos) << g.err;
    }
    // The two ground control points are the page's corners: the page's
    // picture fills the media box of whole points (842 x 595 for the
    // 841.9 x 595.3 of A4), so its far corner is the paper's, 297 x 210 mm.
    ASSERT_EQ(g.gcps.size(), 8u);
    const double k = 25000 / 1000.0;
    const double fx = c.whole ? 148.5 : 120, fy = c.whole ? 105 : 120; // frame centre, y up
    const double gx1 = c.cx - fx * k, gy1 = c.cy - fy * k;
    const double gx2 = gx1 + 297 * k;
    const double gy2 = gy1 + 210 * k;
    std::set<std::pair<double, double>> grounds{{g.gcps[2], g.gcps[3]}, {g.gcps[6], g.gcps[7]}};
    EXPECT_EQ(grounds.size(), 2u);
    for (auto [x, y] : grounds) {
      const bool first = std::fabs(x - gx1) < std::fabs(x - gx2);
      EXPECT_NEAR(x, first ? gx1 : gx2, 1e-6);
      EXPECT_NEAR(y, first ? gy1 : gy2, 1e-6);
    }
    // gdal_translate to GeoTIFF at 10 pixels per mm: the marker's ground
    // point, carried through the two points, lands on the marker's pixel.
    ASSERT_EQ(kvtest::runTool({"gdal_translate", "-q", "--config", "GDAL_PDF_DPI", "254",
                               mr.filename, dir + "page.tif"})
                  .exitCode,
              0);
    const MapboxGeo t = mapboxGdalinfo(dir + "page.tif");
    ASSERT_EQ(t.gcps.size(), 8u);
    const double px =
        t.gcps[0] + (c.cx - t.gcps[2]) / (t.gcps[6] - t.gcps[2]) * (t.gcps[4] - t.gcps[0]);
    const double py =
        t.gcps[1] + (c.cy - t.gcps[3]) / (t.gcps[7] - t.gcps[3]) * (t.gcps[5] - t.gcps[1]);
    const double mx = c.whole ? 148.5 : 120, my = c.whole ? 105 : 90; // marker, mm from top left
    EXPECT_NEAR(px, mx * 10, 1.5);
    EXPECT_NEAR(py, my * 10, 1.5);
    const auto value = kvtest::runTool({"gdallocationinfo", "-valonly", "-b", "1", dir + "page.tif",
                                        std::to_string(int(px)), std::to_string(int(py))});
    EXPECT_EQ(value.out, "0\n") << "the marker's pixel is black";
  }
  // Over the printer's largest bitmap the georeferenced page is still drawn
  // at its own resolution, with the same ground points; a page that cannot
  // be built fails with its cause and writes nothing.
  {
    Tfurniture f;
    f.onDrawMap = [](Tview&, const TRect&, const TRect&, double, double, double, TmapCore*) {};
    Tpageitem* b = mapboxAdd(f, 20, 15, 200, 150);
    b->mapData->specifyCentre = b->mapData->specifyScale = true;
    b->mapData->scale = 25000;
    b->mapData->centrex = 412000;
    b->mapData->centrey = 301000;
    Tfurniture::bitmapLimit = [] { return int64_t(4000000); };
    TmacroRec mr;
    mr.command = cm_print;
    mr.filename = dir + "small.pdf";
    const bool ok = f.doMacro(mr);
    Tfurniture::bitmapLimit = nullptr;
    ASSERT_TRUE(ok) << f.err();
    const MapboxGeo g = mapboxGdalinfo(mr.filename);
    ASSERT_EQ(g.gcps.size(), 8u);
    EXPECT_TRUE(std::fabs(g.gcps[2] - 409000) < 1e-6 || std::fabs(g.gcps[6] - 409000) < 1e-6);
    KV_NEED_TOOL("pdfimages");
    const std::string list = kvtest::runTool({"pdfimages", "-list", mr.filename}).out;
    // Saved in bands, the page keeps its width whatever the bitmap limit.
    EXPECT_NE(list.find(" 2970  2100 "), std::string::npos) << list;

    mr.filename = dir + "none.pdf";
    TgeoPdf geo;
    TgeoFrame fr{0, 10, 10, 0};
    EXPECT_FALSE(geo.startPage(TgeoProjection{}, 297, 210, fr, 0, 0, 0));
    EXPECT_NE(geo.err().find("no scale"), std::string::npos) << geo.err();
    EXPECT_FALSE(geo.saveToFile(TdibSection(10, 10, 24), mr.filename));
    EXPECT_FALSE(std::filesystem::exists(mr.filename));
  }
  // A page without a map box is a plain page.
  Tfurniture plain;
  TmacroRec mr;
  mr.command = cm_print;
  mr.filename = dir + "plain.pdf";
  ASSERT_TRUE(plain.doMacro(mr)) << plain.err();
  EXPECT_EQ(kvtest::readFile(mr.filename).find("LGIDict"), std::string::npos);
}

// The latitude/longitude ticks of a c_fullll collar lie where PROJ puts the
// meridians (the national grid over the flat shift files is the transverse
// Mercator of GRS80 latitudes and longitudes moved by the files' base
// shifts, 82.14 m east and 84.18 m south).
TEST(MapBoxDraw, GraticuleTicksWhereProjPutsTheMeridians) {
  KV_NEED_TOOL("cs2cs");
  const std::string tm = "+proj=tmerc +lat_0=49 +lon_0=-2 +k=0.9996012717 +x_0=400082.14 "
                         "+y_0=-100084.18 +ellps=GRS80 +units=m +no_defs";
  for (int32_t code : {p_UKgrid, p_latlong_wgs84}) {
    SCOPED_TRACE(code);
    Tfurniture f;
    f.projectionCode = code;
    f.onDrawMap = [](Tview&, const TRect&, const TRect&, double, double, double, TmapCore*) {};
    Tpageitem* b = mapboxAdd(f, 20, 20, 250, 170);
    Tmapdata& m = *b->mapData;
    m.collarType = c_fullll;
    m.specifyCentre = m.specifyScale = true;
    m.scale = 50000;
    m.centrex = 412345;
    m.centrey = 301234;
    m.LLgridcolour = 0x0000C8; // red 200, found nowhere else
    TdibSection bm;
    ASSERT_TRUE(f.saveToBitmap(bm, 2970));
    // The outer collar's edge is the box's: top 200, left 200, right 2700.
    std::vector<int32_t> ticks;
    for (int32_t x = 200; x < 2700; ++x)
      if (mapboxPx(bm, x, 202) == 0x0000C8u) ticks.push_back(x);
    if (code != p_UKgrid) {
      EXPECT_TRUE(ticks.empty()) << "no labels on a latitude/longitude map";
      continue;
    }
    ASSERT_GE(ticks.size(), 2u);
    // The northing of the top edge, and where each ticked meridian meets it.
    const double fmp = 5, ytop = 301234 + (1050 - 200) * fmp; // 850 pixels above the centre
    int32_t unit = 0;
    const double interval = f.pageLL().appropriateGrid(50000, unit);
    const double step = unit == 0 ? interval : unit == 1 ? interval / 60 : interval / 3600;
    const auto inv = kvtest::runTool({"cs2cs", "-f", "%.9f", tm, "+to", "EPSG:4326"},
                                     std::to_string(412345.0) + " " + std::to_string(ytop) + "\n");
    double lat0 = 0, lon0 = 0;
    ASSERT_EQ(std::sscanf(inv.out.c_str(), "%lf %lf", &lat0, &lon0), 2) << inv.out << inv.err;
    std::vector<double> expected;
    for (double lon = std::floor((lon0 - 0.3) / step) * step; lon < lon0 + 0.3; lon += step) {
      const std::string in = std::to_string(lat0 - 0.01) + " " + std::to_string(lon) + "\n" +
                             std::to_string(lat0 + 0.01) + " " + std::to_string(lon) + "\n";
      const auto r = kvtest::runTool({"cs2cs", "-f", "%.4f", "EPSG:4326", "+to", tm}, in);
      double e1, n1, z1, e2, n2, z2;
      std::istringstream out(r.out);
      ASSERT_TRUE(out >> e1 >> n1 >> z1 >> e2 >> n2 >> z2) << r.out << r.err;
      const double e = e1 + (ytop - n1) / (n2 - n1) * (e2 - e1);
      const double sx = 1450 + (e - 412345) / fmp;
      if (sx >= 330 && sx <= 2570) expected.push_back(sx);
    }
    ASSERT_EQ(ticks.size(), expected.size());
    for (size_t i = 0; i < ticks.size(); ++i) EXPECT_NEAR(ticks[i], expected[i], 1);
  }
}

// A callout arrow with a ground point takes its offset from where the main
// map shows the point; without a map box it keeps its millimetres.
TEST(MapBoxDraw, ArrowsFollowTheirGroundPoint) {
  Tfurniture f;
  f.onDrawMap = [](Tview&, const TRect&, const TRect&, double, double, double, TmapCore*) {};
  Tpageitem* m = mapboxAdd(f, 20, 20, 200, 100);
  m->mapData->specifyCentre = m->mapData->specifyScale = true;
  m->mapData->scale = 10000; // 2000 x 1000 m
  m->mapData->centrex = 5000;
  m->mapData->centrey = 8000;
  Tpageitem* t = f.root->getItem(f.root->add(t_blank));
  t->leftmm = 240;
  t->topmm = 20;
  t->fwidth = 40;
  t->fheight = 20;
  t->arrowUsed = true;
  t->arrowx = 4500; // 50 mm from the map's left edge
  t->arrowy = 8250; // 25 mm above its centre, 25 mm below its top
  t->arrowxmm = 1;
  t->arrowymm = 2;
  TdibSection bm;
  ASSERT_TRUE(f.saveToBitmap(bm, 2970));
  // The point lies at page x 70 mm and page y 190 - 25 = 165 mm; the box's
  // centre at x 260 mm, y 190 - 10 = 180 mm.
  EXPECT_NEAR(t->arrowxmm, 70 - 260, 1e-9);
  EXPECT_NEAR(t->arrowymm, 165 - 180, 1e-9);
  Tfurniture none;
  Tpageitem* u = none.root->getItem(none.root->add(t_blank));
  u->arrowUsed = true;
  u->arrowx = 4500;
  u->arrowxmm = 7;
  ASSERT_TRUE(none.saveToBitmap(bm, 297));
  EXPECT_EQ(u->arrowxmm, 7);
}
