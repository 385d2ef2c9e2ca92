// ZoomStack: rows read through the spatial index by scale band, the same
// data under other key and geometry names, the cache, read-only opening,
// extracts and their themes, and pictures of the fixture.
#include <array>
#include <cmath>
#include <filesystem>
#include <map>
#include <string>

#include <gtest/gtest.h>

#include "drawing/r_Data.h"
#include "formats/r_GeoPackage.h"
#include "graphics/r_bitmapRaw.h"
#include "graphics/r_view.h"
#include "tests/common/kvtest.h"
#include "platform/imaging/image_codec.h"
#include "tests/common/image/kvimage.h"
#include "uk/r_zoomStack.h"
#include "tests/uk/zsFixture.h"

using namespace korvane;

namespace {

// The fixture made once per run, in both namings.
const std::string& zsFixtureDir(const std::string& fid, const std::string& geom) {
  static std::map<std::string, std::string> made;
  std::string& dir = made[fid + "/" + geom];
  if (dir.empty()) {
    const std::string d = kvtest::freshDir("zs_" + fid + "_" + geom);
    std::string why;
    if (zsfix::makeZoomStack(d, fid, geom, true, why))
      dir = d;
    else
      ADD_FAILURE() << why;
  }
  return dir;
}

#define ZS_NEED_FIXTURE()                                                                          \
  KV_NEED_TOOL("ogr2ogr");                                                                         \
  KV_NEED_TOOL("sqlite3");                                                                         \
  if (zsFixtureDir("id", "geom").empty()) GTEST_SKIP() << "no fixture"

// A view of w x h pixels at 96 dpi over its own 24-bit bitmap.
struct ZsView {
  Tbm24 bm;
  Tview view;
  ZsView(int32_t w, int32_t h, double cx, double cy, double scale) {
    bm.setsize(w, h);
    bm.fillWhite();
    view.box = TRect{0, 0, w, h};
    view.setppmm(96 / 25.4);
    view.setscale(scale);
    view.centrex = cx;
    view.centrey = cy;
    view.canvas = bm.canvas();
    view.setbm24(&bm);
  }
  // (red, green, blue) of a pixel, 0 the top row.
  std::array<int, 3> rgb(int32_t x, int32_t y) {
    const uint8_t* p = bm.rowPt(y) + 3 * x;
    return {p[2], p[1], p[0]};
  }
};

std::string zsSql(const std::string& file, const std::string& sql) {
  const kvtest::ToolResult r = kvtest::runTool({"sqlite3", file, sql});
  std::string s = r.out;
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
  return s;
}

int zsCount(TgobArray& g, const std::string& layer) {
  int n = 0;
  for (int32_t i = 0; i < g.count(); i++)
    if (Tgob* ob = g.getItem(i); ob && ob->getid() == layer) n++;
  return n;
}

} // namespace

TEST(ZoomStack, ObjectsLoadedAreTheIndexRowsOfTheScaleBand) {
  ZS_NEED_FIXTURE();
  const std::string file = zsFixtureDir("id", "geom") + "zoomstack.gpkg";
  struct Case {
    double scale;
    const char* roadsOut;  // road types a draw leaves out
    const char* buildings; // the building layer of the band
  } const cases[] = {
      {25000, "", "local_buildings"},
      {25001, "'Restricted'", "local_buildings"},
      {50000, "'Restricted'", "local_buildings"},
      {50001, "'Restricted','Minor','Local'", "district_buildings"},
      {250000, "'Restricted','Minor','Local'", "district_buildings"},
      {250001, "'Restricted','Minor','Local'", "urban_areas"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scale);
    TzoomStack zs(file);
    ASSERT_TRUE(zs.valid());
    ZsView v(400, 300, 404000, 499500, c.scale);
    zs.Draw(v.view);
    double x1, y1, x2, y2;
    v.view.bounds(x1, y1, x2, y2);
    char where[256];
    snprintf(where, sizeof where,
             "r.minx < %.6f AND r.miny < %.6f AND r.maxx > %.6f AND r.maxy > %.6f", x2, y2, x1, y1);
    const auto rows = [&](const std::string& layer, const std::string& extra) {
      return std::stoi(zsSql(file, "SELECT COUNT(*) FROM rtree_" + layer + "_geom r JOIN " + layer +
                                       " t ON t.id = r.id WHERE " + where + extra));
    };
    for (const char* l : {"land", "foreshore", "greenspace", "surfacewater", "waterlines"})
      EXPECT_EQ(zsCount(*zs.g1, l), rows(l, "")) << l;
    EXPECT_EQ(zsCount(*zs.g1, "contours"), 0); // contours are off
    for (const char* l : {"roads_local", "roads_regional", "roads_national"}) {
      const std::string out =
          *c.roadsOut ? std::string(" AND t.type NOT IN (") + c.roadsOut + ")" : "";
      EXPECT_EQ(zsCount(*zs.g2, l), rows(l, out)) << l;
    }
    EXPECT_EQ(zsCount(*zs.g3, c.buildings), rows(c.buildings, ""));
    EXPECT_EQ(zsCount(*zs.g3, "names"), rows("names", ""));
    for (const char* b : {"local_buildings", "district_buildings", "urban_areas"})
      if (std::string(b) != c.buildings) {
        EXPECT_EQ(zsCount(*zs.g3, b), 0) << b;
      }
  }
}

TEST(ZoomStack, NamesAndRoadsByScale) {
  TzoomStack zs("");
  EXPECT_FALSE(zs.valid());
  struct Case {
    double scale;
    const char* feature;
    bool text;
  } const cases[] = {
      {24999, "Hamlet", true},   {24999, "Water", false},    {10000, "Water", true},
      {10000, "Hamlet", true},   {25000, "Town", true},      {25001, "Town", false},
      {25000, "Hamlet", false},  {5000000, "City", true},    {5000000, "Country", true},
      {10000, "Landform", true}, {10001, "Woodland", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(zs.doWantText(c.scale, c.feature), c.text) << c.scale << " " << c.feature;
  zs.wantText = false;
  EXPECT_FALSE(zs.doWantText(1000, "City"));
  EXPECT_TRUE(zs.doWantRoad(25000, "Restricted"));
  EXPECT_FALSE(zs.doWantRoad(25001, "Restricted"));
  EXPECT_TRUE(zs.doWantRoad(50000, "Minor"));
  EXPECT_FALSE(zs.doWantRoad(50001, "Local"));
  EXPECT_TRUE(zs.doWantRoad(1e7, "A Road"));
}

TEST(ZoomStack, AMultipolygonOfThreePartsGivesThreeObjects) {
  ZS_NEED_FIXTURE();
  KV_NEED_TOOL("ogrinfo");
  const std::string file = zsFixtureDir("id", "geom") + "zoomstack.gpkg";
  const kvtest::ToolResult r =
      kvtest::runTool({"ogrinfo", "-ro", "-q", "-dialect", "SQLite", "-sql",
                       "SELECT ST_NumGeometries(geom) AS n FROM woodland", file});
  ASSERT_NE(r.out.find("n (Integer) = 3"), std::string::npos) << r.out;
  TzoomStack zs(file);
  TgobArray g;
  ASSERT_TRUE(zs.MakeExtract(g, "woodland", 390000, 490000, 410000, 510000));
  ASSERT_EQ(g.count(), 3);
  for (int32_t i = 0; i < 3; i++) {
    EXPECT_EQ(g.getItem(i)->getid(), "woodland");
    EXPECT_EQ(g.getItem(i)->obType(), o_polyGon);
    EXPECT_EQ(g.getItem(i)->getcol(0), "wood");
  }
}

TEST(ZoomStack, OtherKeyAndGeometryNamesDrawTheSame) {
  ZS_NEED_FIXTURE();
  const std::string a = zsFixtureDir("id", "geom") + "zoomstack.gpkg";
  ZsView va(500, 400, 403000, 500500, 25000);
  TzoomStack za(a);
  za.Draw(va.view);
  EXPECT_GT(za.g2->count(), 0);
  for (const auto& [fid, geom] :
       {std::pair<const char*, const char*>{"fid", "geom"}, {"fid", "geometry"}}) {
    SCOPED_TRACE(std::string(fid) + " " + geom);
    const std::string dir = zsFixtureDir(fid, geom);
    ASSERT_FALSE(dir.empty());
    TzoomStack zb(dir + "zoomstack.gpkg");
    ZsView vb(500, 400, 403000, 500500, 25000);
    zb.Draw(vb.view);
    EXPECT_EQ(zb.g1->count(), za.g1->count());
    EXPECT_EQ(zb.g2->count(), za.g2->count());
    EXPECT_EQ(zb.g3->count(), za.g3->count());
    EXPECT_EQ(kvtest::countDifferentPixels(*va.bm.bitmap(), *vb.bm.bitmap(), 0), 0);
  }
}

TEST(ZoomStack, TheSameBoxDrawsFromTheCache) {
  ZS_NEED_FIXTURE();
  TzoomStack zs(zsFixtureDir("id", "geom") + "zoomstack.gpkg");
  ZsView v(300, 200, 403000, 500000, 25000);
  zs.Draw(v.view);
  const int64_t first = zs.statements;
  EXPECT_GT(first, 0);
  Tbm24 keep;
  keep.setsize(300, 200);
  for (int32_t r = 0; r < 200; r++) std::copy(v.bm.rowPt(r), v.bm.rowPt(r) + 900, keep.rowPt(r));
  v.view.centrex += 500;
  zs.Draw(v.view);
  const int64_t second = zs.statements;
  EXPECT_GT(second, first);
  v.view.centrex -= 500;
  zs.Draw(v.view);
  const int64_t third = zs.statements;
  EXPECT_GT(third, second);
  zs.Draw(v.view); // back at the cached box: no statement
  EXPECT_EQ(zs.statements, third);
  EXPECT_EQ(kvtest::countDifferentPixels(*keep.bitmap(), *v.bm.bitmap(), 0), 0);
}

TEST(ZoomStack, FilesAreOpenedReadOnlyAndOthersDrawNothing) {
  KV_NEED_TOOL("sqlite3");
  const std::string dir = kvtest::freshDir("zsro");
  // A missing path is never created.
  {
    TzoomStack zs(dir + "missing.gpkg");
    EXPECT_FALSE(zs.valid());
    ZsView v(50, 40, 400000, 500000, 25000);
    zs.Draw(v.view);
    EXPECT_EQ(zs.g1->count() + zs.g2->count() + zs.g3->count(), 0);
  }
  EXPECT_FALSE(std::filesystem::exists(dir + "missing.gpkg"));
  // An SQLite file that is no GeoPackage draws the sea alone.
  const std::string other = dir + "other.gpkg";
  kvtest::runTool({"sqlite3", other, "CREATE TABLE land (id INTEGER PRIMARY KEY, geom BLOB);"});
  const std::string before = kvtest::readFile(other);
  {
    TzoomStack zs(other);
    EXPECT_FALSE(zs.valid());
    ZsView v(50, 40, 400000, 500000, 25000);
    zs.Draw(v.view);
    EXPECT_EQ(v.rgb(25, 20), (std::array<int, 3>{210, 240, 255}));
  }
  EXPECT_EQ(kvtest::readFile(other), before);
  // The fixture is left byte for byte as it was after drawing and extracts.
  if (!kvtest::haveTool("ogr2ogr") || zsFixtureDir("id", "geom").empty()) return;
  const std::string file = zsFixtureDir("id", "geom") + "zoomstack.gpkg";
  const std::string fixture = kvtest::readFile(file);
  {
    TzoomStack zs(file);
    ZsView v(200, 200, 403000, 500000, 25000);
    zs.Draw(v.view);
    TgobArray g;
    zs.MakeExtract(g, "", 390000, 490000, 410000, 510000);
  }
  EXPECT_EQ(kvtest::readFile(file), fixture);
  EXPECT_FALSE(std::filesystem::exists(file + "-journal"));
}

TEST(ZoomStack, ExtractThemesSelectOnlyZoomStackLayers) {
  ZS_NEED_FIXTURE();
  const std::string file = zsFixtureDir("id", "geom") + "zoomstack.gpkg";
  const std::string before = kvtest::readFile(file);
  TzoomStack zs(file);
  TgobArray g;
  ASSERT_TRUE(zs.MakeExtract(g, "roads_local,names", 390000, 490000, 410000, 510000));
  EXPECT_EQ(zsCount(g, "roads_local"), 3);
  EXPECT_EQ(zsCount(g, "names"), 5);
  EXPECT_EQ(g.count(), 8);
  for (const char* theme : {"roads_local,gpkg_contents", "land'; DROP TABLE land; --", "land;",
                            "rtree_land_geom", "`land`", "Land"}) {
    SCOPED_TRACE(theme);
    TgobArray h;
    h.add();
    EXPECT_FALSE(zs.MakeExtract(h, theme, 390000, 490000, 410000, 510000));
    EXPECT_EQ(h.count(), 0);
  }
  EXPECT_EQ(kvtest::readFile(file), before);
  EXPECT_EQ(zsSql(file, "PRAGMA integrity_check"), "ok");
}

TEST(ZoomStack, AnExtractWrittenAsAGeoPackageHoldsTheBoxsRows) {
  ZS_NEED_FIXTURE();
  KV_NEED_TOOL("ogrinfo");
  const std::string file = zsFixtureDir("id", "geom") + "zoomstack.gpkg";
  TzoomStack zs(file);
  TgobArray g;
  const double x1 = 399000, y1 = 496000, x2 = 404000, y2 = 504000;
  ASSERT_TRUE(zs.MakeExtract(g, "", x1, y1, x2, y2));
  const std::string out = kvtest::freshDir("zsx") + "extract.gpkg";
  std::string why;
  ASSERT_TRUE(writeGpkg(&g, 27700, out, false, &why)) << why;
  // Rows of the fixture inside the box, by layer (the woodland row is three
  // parts), against what ogrinfo counts by feature in the written file.
  char where[200];
  snprintf(where, sizeof where,
           "r.minx < %.6f AND r.miny < %.6f AND r.maxx > %.6f AND r.maxy > %.6f", x2, y2, x1, y1);
  long want = 0;
  for (const char* l :
       {"land", "foreshore", "greenspace", "surfacewater", "waterlines", "roads_local",
        "roads_regional", "roads_national", "local_buildings", "names"})
    want += std::stol(zsSql(file, std::string("SELECT COUNT(*) FROM rtree_") + l + "_geom r JOIN " +
                                      l + " t ON t.id = r.id WHERE " + where));
  want += 3 * std::stol(zsSql(
                  file, std::string("SELECT COUNT(*) FROM rtree_woodland_geom r WHERE ") + where));
  EXPECT_EQ(long(g.count()), want);
  const kvtest::ToolResult r = kvtest::runTool({"ogrinfo", "-ro", "-al", "-so", out});
  long features = 0;
  for (size_t at = 0; (at = r.out.find("Layer name: ", at)) != std::string::npos; at += 12) {
    const std::string name = r.out.substr(at + 12, r.out.find('\n', at) - at - 12);
    const size_t c = r.out.find("Feature Count: ", at);
    if (name != "Korvane_metadata" && c != std::string::npos)
      features += std::stol(r.out.substr(c + 15));
  }
  EXPECT_EQ(features, want) << r.out;
}

TEST(ZoomStack, PicturesOfTheFixture) {
  ZS_NEED_FIXTURE();
  const std::string file = zsFixtureDir("id", "geom") + "zoomstack.gpkg";
  struct Case {
    double scale;
    const char* golden;
  } const cases[] = {{10000, "tests/uk/golden/zs_10000.png"},
                     {25000, "tests/uk/golden/zs_25000.png"},
                     {50000, "tests/uk/golden/zs_50000.png"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scale);
    TzoomStack zs(file);
    ZsView v(800, 500, 399000, 500500, c.scale);
    zs.Draw(v.view);
    // Sea west of x = 398000, land east of it.
    int32_t sx = 0, sy = 0, lx = 0, ly = 0;
    v.view.screenXY(398000 - 15 * v.view.mp(), 500700, sx, sy);
    v.view.screenXY(398000 + 15 * v.view.mp(), 500700, lx, ly);
    EXPECT_EQ(v.rgb(sx, sy), (std::array<int, 3>{210, 240, 255}));
    EXPECT_EQ(v.rgb(lx, ly), (std::array<int, 3>{230, 255, 230}));
    const std::string png = "zs_" + std::to_string(int(c.scale));
    kvtest::saveBitmapPng(*v.bm.bitmap(), png);
    const std::string shot = kvtest::freshDir("zspng") + png + ".png";
    ASSERT_TRUE(writePng(shot, *v.bm.bitmap()));
    EXPECT_TRUE(kvtest::matchesReference(shot, c.golden, 0, 0));
    // Road widths across the B road (x = 400000): casing black, infill brown.
    int32_t rx = 0, ry = 0;
    v.view.screenXY(400000, 500700, rx, ry);
    int32_t infill = 0, casing = 0;
    for (int32_t x = rx - 20; x <= rx + 20; x++) {
      const auto p = v.rgb(x, ry);
      if (p == std::array<int, 3>{180, 140, 40}) infill++;
      if (p == std::array<int, 3>{0, 0, 0}) casing++;
    }
    const int32_t want = std::max<int32_t>(1, int32_t(std::lround(10 / v.view.mp())));
    EXPECT_NEAR(infill, want, 1);
    EXPECT_GE(casing, 3);
    // The same view drawn again is identical.
    ZsView again(800, 500, 399000, 500500, c.scale);
    TzoomStack zs2(file);
    zs2.Draw(again.view);
    EXPECT_EQ(kvtest::countDifferentPixels(*v.bm.bitmap(), *again.bm.bitmap(), 0), 0);
  }
}

TEST(ZoomStack, NamesGoWhenTextIsOff) {
  ZS_NEED_FIXTURE();
  const std::string file = zsFixtureDir("id", "geom") + "zoomstack.gpkg";
  TzoomStack zs(file);
  ZsView on(400, 300, 402000, 503000, 10000);
  zs.Draw(on.view);
  zs.wantText = false;
  ZsView off(400, 300, 402000, 503000, 10000);
  const int64_t before = zs.statements;
  zs.Draw(off.view);
  EXPECT_EQ(zs.statements, before); // the switch alone needs no reload
  const int changed = kvtest::countDifferentPixels(*on.bm.bitmap(), *off.bm.bitmap(), 0);
  EXPECT_GT(changed, 20);
  // Only pixels around the name "Korby" at (402000, 503000) change.
  int32_t nx = 0, ny = 0;
  on.view.screenXY(402000, 503000, nx, ny);
  for (int32_t y = 0; y < 300; y++)
    for (int32_t x = 0; x < 400; x++)
      if (on.rgb(x, y) != off.rgb(x, y)) {
        ASSERT_LT(std::abs(x - nx), 60) << x << "," << y;
        ASSERT_LT(std::abs(y - ny), 15) << x << "," << y;
      }
}

// The contours are faded 70 percent towards what lay under them; the water
// lines drawn after them keep their own full colour.
TEST(ZoomStack, TheContourFadeCoversTheContoursAndNotTheWaterAfterThem) {
  ZS_NEED_FIXTURE();
  const std::string file = zsFixtureDir("id", "geom") + "zoomstack.gpkg";
  TzoomStack zs(file);
  zs.wantContours = true;
  ZsView on(800, 500, 401000, 496500, 50000);
  zs.Draw(on.view);
  TzoomStack without(file);
  ZsView off(800, 500, 401000, 496500, 50000);
  without.Draw(off.view);
  const std::array<int, 3> contour{200, 0, 0};
  const std::array<int, 3> waterLine{120, 170, 230};
  int faded = 0, fullContour = 0, linesOn = 0, linesOff = 0;
  for (int32_t y = 0; y < 500; y++)
    for (int32_t x = 0; x < 800; x++) {
      const auto a = on.rgb(x, y), b = off.rgb(x, y);
      if (a == contour) fullContour++;
      if (a == waterLine) linesOn++;
      if (b == waterLine) linesOff++;
      if (a == b) continue;
      faded++;
      // At most 30 percent of the way from the ground to the contour colour.
      for (int c = 0; c < 3; c++) {
        const int towards = contour[c] - b[c], moved = a[c] - b[c];
        ASSERT_LE(std::abs(moved), (3 * std::abs(towards) + 9) / 10 + 1) << x << "," << y;
        ASSERT_GE(moved * towards, 0) << x << "," << y;
      }
    }
  EXPECT_GT(faded, 200);
  EXPECT_EQ(fullContour, 0);
  EXPECT_GT(linesOff, 20);
  EXPECT_EQ(linesOn, linesOff);
}
