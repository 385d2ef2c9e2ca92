// Windowed shapefile reading: refreshes hold what ogr2ogr -spat finds, the
// box index file's layout and rebuild rule, and the whole-file holder.
#include <chrono>
#include <filesystem>

#include "formats/r_shp.h"
#include "platform/core/byte_order.h"
#include "shp_fixture.h"

namespace korvane {
namespace {

namespace fs = std::filesystem;
using shptest::collection;
using shptest::feature;

std::vector<int64_t> idsOf(TgobArray& g) {
  std::vector<int64_t> ids;
  for (int32_t i = 0; i < g.getcount(); ++i) {
    EXPECT_NE(g.a[size_t(i)], nullptr);
    if (g.a[size_t(i)]) ids.push_back(std::stoll(g.a[size_t(i)]->fid));
  }
  return ids;
}

// A 12 x 12 grid of points or of unit squares (box and shape agree, so a box
// test and a geometry test find the same features), with a null record.
std::string gridSet(const std::string& dir, const std::string& name, bool squares) {
  std::vector<std::string> fs;
  for (int y = 0; y < 12; ++y)
    for (int x = 0; x < 12; ++x) {
      const std::string X = std::to_string(x * 10), Y = std::to_string(y * 10);
      const std::string X2 = std::to_string(x * 10 + 4), Y2 = std::to_string(y * 10 + 4);
      const std::string geom = x == 5 && y == 5 ? "null"
                               : squares
                                   ? "{\"type\":\"Polygon\",\"coordinates\":[[[" + X + "," + Y +
                                         "],[" + X + "," + Y2 + "],[" + X2 + "," + Y2 + "],[" + X2 +
                                         "," + Y + "],[" + X + "," + Y + "]]]}"
                                   : "{\"type\":\"Point\",\"coordinates\":[" + X + "," + Y + "]}";
      fs.push_back(feature(geom, "\"k\":" + std::to_string(y * 12 + x)));
    }
  return shptest::makeSet(dir, name, collection(fs));
}

TEST(ShpWindow, RefreshHoldsWhatOgrSpatialFilterFinds) {
  SHP_NEED_GDAL();
  const std::string dir = kvtest::freshDir("shpwin");
  const struct {
    const char* id;
    double x1, y1, x2, y2;
  } boxes[] = {
      {"win-1.1 corner", -5, -5, 25.5, 15.5},
      {"win-1.2 middle with the null record", 35.5, 35.5, 62.5, 71.5},
      {"win-1.3 thin column", 71.5, -100, 72.5, 300},
      {"win-1.4 everything", -1000, -1000, 1000, 1000},
      {"win-1.5 nothing", 500, 500, 600, 600},
  };
  for (bool squares : {false, true}) {
    const std::string shp = gridSet(dir, squares ? "squares" : "points", squares);
    ASSERT_FALSE(shp.empty());
    TgobArray g;
    TReadShp r;
    ASSERT_TRUE(r.makeIndex(shp)) << r.err();
    ASSERT_TRUE(r.Open(g, shp)) << r.err();
    EXPECT_EQ(g.getcount(), 0);
    for (const auto& b : boxes) {
      SCOPED_TRACE(std::string(b.id) + (squares ? " squares" : " points"));
      ASSERT_TRUE(r.Refresh(b.x1, b.y1, b.x2, b.y2));
      EXPECT_EQ(idsOf(g), shptest::ogrFids(shp, {b.x1, b.y1, b.x2, b.y2}));
      EXPECT_EQ(g.getcount(), int32_t(idsOf(g).size())); // no spare slots
      for (Tgob* ob : g.a) EXPECT_EQ(ob->getcol(0), ob->fid);
    }
  }
}

TEST(ShpWindow, BoxIndexFileLayoutAndRebuildRule) {
  SHP_NEED_GDAL();
  const std::string dir = kvtest::freshDir("shpindex");
  const std::string shp = shptest::makeSet(
      dir, "t",
      collection({feature(R"({"type":"Point","coordinates":[1.5,2.5]})", R"("a":1)"),
                  feature("null", R"("a":2)"),
                  feature(R"({"type":"Point","coordinates":[-3,4]})", R"("a":3)")}));
  ASSERT_FALSE(shp.empty());
  // An index is trusted only when written after the shapefile: one written
  // within the file clock's tick of it (a fast machine) is made again, so
  // the shapefile is dated back first.
  fs::last_write_time(shp, fs::last_write_time(shp) - std::chrono::seconds(10));
  TReadShp r;
  ASSERT_TRUE(r.makeIndex(shp));
  EXPECT_EQ(r.indexFile, dir + "t.index");
  const std::string ix = kvtest::readFile(dir + "t.index");
  ASSERT_EQ(ix.size(), 96u);
  const auto* p = reinterpret_cast<const uint8_t*>(ix.data());
  const double want[12] = {1.5, 2.5, 1.5, 2.5, 0, 0, 0, 0, -3, 4, -3, 4};
  for (int i = 0; i < 12; ++i) EXPECT_EQ(loadLeF64(p + 8 * i), want[i]) << i;

  // unchanged shapefile: the file is not written again
  const auto stamp = fs::last_write_time(dir + "t.index");
  ASSERT_TRUE(r.makeIndex(shp));
  EXPECT_EQ(fs::last_write_time(dir + "t.index"), stamp);
  // a newer shapefile: rebuilt
  fs::last_write_time(shp, stamp + std::chrono::seconds(5));
  kvtest::writeFile(dir + "t.index", std::string(96, '\x7f'));
  fs::last_write_time(dir + "t.index", stamp);
  ASSERT_TRUE(r.makeIndex(shp));
  EXPECT_EQ(kvtest::readFile(dir + "t.index"), ix);
  // an index of another record count is not trusted by the reader
  kvtest::writeFile(dir + "t.index", std::string(64, '\0'));
  fs::last_write_time(dir + "t.index", stamp + std::chrono::seconds(60));
  TgobArray g;
  TReadShp w;
  w.indexFile = dir + "t.index";
  ASSERT_TRUE(w.Open(g, shp));
  ASSERT_EQ(w.bounds.size(), 3u);
  EXPECT_EQ(w.bounds[2].x1, -3);
  EXPECT_EQ(kvtest::readFile(dir + "t.index"), ix); // and written again
  ASSERT_TRUE(w.Refresh(-10, -10, 10, 10));
  EXPECT_EQ(idsOf(g), (std::vector<int64_t>{0, 2}));
  // a box that meets nothing: no objects and no slots
  ASSERT_TRUE(w.Refresh(100, 100, 200, 200));
  EXPECT_EQ(g.getcount(), 0);
}

TEST(ShpWindow, WindowedPolygonShowsItsFirstPolygonOnly) {
  SHP_NEED_GDAL();
  const std::string dir = kvtest::freshDir("shpwinpoly");
  const std::string shp =
      shptest::makeSet(dir, "mp",
                       collection({feature(R"({"type":"MultiPolygon","coordinates":[
                 [[[0,0],[0,10],[10,10],[10,0],[0,0]],[[2,2],[4,2],[4,4],[2,4],[2,2]]],
                 [[[20,0],[20,5],[25,5],[25,0],[20,0]]]]})",
                                           R"("name":"two")")}));
  ASSERT_FALSE(shp.empty());
  TgobArray g;
  TReadShp r;
  ASSERT_TRUE(r.Open(g, shp));
  ASSERT_TRUE(r.Refresh(-1, -1, 100, 100));
  ASSERT_EQ(g.getcount(), 1);
  EXPECT_EQ(g.a[0]->xy.size(), 2u); // the first polygon with its hole
  EXPECT_EQ(g.a[0]->x2, 10);
  TgobArray whole;
  ASSERT_TRUE(TReadShp().Read(whole, shp));
  EXPECT_EQ(whole.getcount(), 2);
}

TEST(ShpWindow, DamagedRecordInAWindowIsReported) {
  SHP_NEED_GDAL();
  const std::string dir = kvtest::freshDir("shpwindamage");
  const std::string shp = gridSet(dir, "sq", true);
  ASSERT_FALSE(shp.empty());
  std::string bytes = kvtest::readFile(shp);
  const std::string shx = kvtest::readFile(dir + "sq.shx");
  const uint32_t rec3 = loadBe32(reinterpret_cast<const uint8_t*>(shx.data()) + 100 + 3 * 8) * 2;
  storeLe32(reinterpret_cast<uint8_t*>(bytes.data()) + rec3 + 8 + 40, 0x7fffffff); // points
  kvtest::writeFile(shp, bytes);
  TgobArray g;
  TReadShp r;
  ASSERT_TRUE(r.Open(g, shp));
  EXPECT_TRUE(r.Refresh(-1, -1, 55, 5));
  ASSERT_EQ(g.getcount(), 6);
  EXPECT_TRUE(g.a[3]->xy.empty()); // the damaged record holds nothing
  EXPECT_EQ(g.a[4]->xy.size(), 1u);
}

TEST(ShpWindow, HolderFlagsLargeFiles) {
  SHP_NEED_GDAL();
  const std::string dir = kvtest::freshDir("shpholder");
  const std::string shp = gridSet(dir, "h", false);
  ASSERT_FALSE(shp.empty());
  const std::string bytes = kvtest::readFile(shp);
  for (int64_t size : {int64_t(10000000), int64_t(10000001)}) {
    SCOPED_TRACE(size);
    std::string padded = bytes;
    padded.resize(size_t(size), '\0'); // bytes after the last record are never read
    kvtest::writeFile(shp, padded);
    TreadShp2 h;
    ASSERT_TRUE(h.setName(shp)) << h.err();
    EXPECT_EQ(h.largefile(), size > 10000000);
    ASSERT_EQ(h.getG()->getcount(), 143);
    EXPECT_TRUE(h.inView(-1, -1, 1, 1, 0));
    EXPECT_FALSE(h.inView(1, 1, 2, 2, 0));
    EXPECT_TRUE(h.inView(0, 0, 0, 0, 0)); // edges count
    EXPECT_FALSE(h.inView(0, 0, 1, 1, 500));
  }
}

} // namespace
} // namespace korvane
