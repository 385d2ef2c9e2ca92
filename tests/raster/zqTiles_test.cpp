// Raster tile-set files: level names, the catalogue and tables as sqlite3
// reads them, scale ranges, overlap queries, and levels with awkward names.
#include <filesystem>

#include "foundation/r_fileTypes.h"
#include "graphics/r_view.h"
#include "graphics/r_wic.h"
#include "platform/gdi/canvas.h"
#include "platform/gdi/dib.h"
#include "raster/r_bitMan.h"
#include "raster/r_zqTiles.h"
#include "tests/common/kvtest.h"

using namespace korvane;

namespace {

std::string sqlite(const std::string& file, const std::string& sql) {
  const auto r = kvtest::runTool({"sqlite3", file, sql});
  return r.exitCode == 0 ? r.out : "error: " + r.err;
}

// A solid tile of size x size pixels at mp with its bottom-left corner at (x1, y1).
void zqtSolidTile(const std::string& name, int32_t size, double x1, double y1, double mp,
                  uint32_t colour) {
  TdibSection d;
  ASSERT_TRUE(d.create(size, size, 24));
  d.fill(colour);
  ASSERT_TRUE(getBitman().savetofile(d, name, x1, y1, mp));
}

// Four 50 px tiles at 0.5 m in 2 x 2 from (1000, 2000), each its own colour,
// and one tile at 1 m that a 0.5 m level skips.
const uint32_t zqtColours[4] = {RGB(200, 0, 0), RGB(0, 200, 0), RGB(0, 0, 200), RGB(200, 200, 0)};
std::string zqtFolder(const std::string& tag) {
  const std::string dir = kvtest::freshDir(tag) + "tiles/";
  std::filesystem::create_directories(dir);
  for (int i = 0; i < 4; i++)
    zqtSolidTile(dir + "t" + std::to_string(i) + ".bmp", 50, 1000 + 25 * (i % 2),
                 2000 + 25 * (i / 2), 0.5, zqtColours[i]);
  zqtSolidTile(dir + "z_coarse.bmp", 50, 1000, 2000, 1, RGB(9, 9, 9));
  return dir;
}

struct ZqtView {
  Tbitmap out{40, 40};
  Tview v;
  ZqtView(double cx, double cy, double mp) {
    out.Dib().fill(RGB(1, 2, 3));
    v.box = TRect{0, 0, 40, 40};
    v.setppmm(1);
    v.setmp(mp);
    v.setbm(&out);
    v.centrex = cx, v.centrey = cy;
  }
  uint32_t at(int32_t x, int32_t y) { return out.Dib().pixel(x, y); }
};

} // namespace

TEST(ZqTiles, levelNames) {
  const struct {
    double mp;
    const char* name;
  } cases[] = {{0.5, "0.5m"}, {2, "2m"}, {1.25, "1.25m"}, {1.0 / 3, "0.333m"}, {16, "16m"}};
  for (const auto& c : cases) EXPECT_EQ(TzqTiles::levelName(c.mp), c.name) << c.mp;
}

// A level from a folder: only files of the level's resolution become tiles,
// the catalogue and the tables read right in sqlite3, and a reopened set
// reports its levels, extent and resolution range.
TEST(ZqTiles, addLevelFromFolder) {
  KV_NEED_TOOL("sqlite3");
  const std::string dir = zqtFolder("zqtadd");
  const std::string file = dir + "../set.ZQtiles";
  {
    TzqTiles t(file);
    ASSERT_TRUE(t.valid());
    EXPECT_TRUE(t.groups().empty());
    ASSERT_TRUE(t.add("0.5m", dir, file_bmp, 0.5, 0, 0.999));
    ASSERT_TRUE(
        t.add("1m", std::vector<std::string>{dir + "z_coarse.bmp"}, file_bmp, 1, 1, 9999999));
    EXPECT_EQ(t.fileFormat("0.5m"), file_bmp);
    EXPECT_EQ(t.metresperPixel("1m"), 1);
    EXPECT_EQ(t.fileFormat("none"), 0);
    EXPECT_EQ(t.metresperPixel("none"), 0);
  }
  EXPECT_EQ(sqlite(file, "SELECT name,count,minx,miny,maxx,maxy,format,mp,dropin,dropout "
                         "FROM datasets"),
            "0.5m|4|1000.0|2000.0|1050.0|2050.0|bmp|0.5|0.0|0.999\n"
            "1m|1|1000.0|2000.0|1050.0|2050.0|bmp|1.0|1.0|9999999.0\n");
  EXPECT_EQ(sqlite(file, "SELECT group_concat(name || ':' || type || ':' || dflt_value, ',') "
                         "FROM pragma_table_info('0.5m_index')"),
            "id:INTEGER:0,minx:DOUBLE:0,maxx:DOUBLE:0,miny:DOUBLE:0,maxy:DOUBLE:0,"
            "columns:INTEGER:0,rows:INTEGER:0\n");
  EXPECT_EQ(sqlite(file, "SELECT id,minx,maxx,miny,maxy,columns,rows FROM `0.5m_index` "
                         "WHERE id=4"),
            "4|1025.0|1050.0|2025.0|2050.0|50|50\n");
  EXPECT_EQ(sqlite(file, "SELECT pk FROM pragma_table_info('0.5m') WHERE name='id'"), "1\n");
  EXPECT_EQ(sqlite(file, "SELECT hex(substr(tile,1,2)),length(tile)>7500 FROM `0.5m` WHERE id=1"),
            "424D|1\n");

  TzqTiles t(file);
  ASSERT_EQ(t.groups().size(), 2u);
  EXPECT_EQ(t.groups()[1].s, "1m");
  EXPECT_EQ(t.groups()[1].id, file_bmp);
  EXPECT_EQ(t.x1(), 1000);
  EXPECT_EQ(t.y2(), 2050);
  EXPECT_EQ(t.mp1(), 0.5);
  EXPECT_EQ(t.mp2(), 1);
}

// The level drawn is the one whose dropin <= mp < dropout; a level's tiles lie
// where their boxes say; a tile that only touches the view is not read.
TEST(ZqTiles, drawByScaleAndOverlap) {
  const std::string dir = zqtFolder("zqtdraw");
  TzqTiles t(dir + "../set.ZQtiles");
  ASSERT_TRUE(t.add("0.5m", dir, file_bmp, 0.5, 0, 0.999));
  ASSERT_TRUE(t.add("1m", std::vector<std::string>{dir + "z_coarse.bmp"}, file_bmp, 1, 1, 9999999));
  {
    SCOPED_TRACE("scale-1 base level at 0.5: four quadrants");
    ZqtView w(1025, 2025, 0.5); // 20 m square about the centre
    ASSERT_TRUE(t.Draw(w.v));
    EXPECT_EQ(t.lastDrawn().size(), 4u);
    EXPECT_EQ(w.at(5, 35), zqtColours[0]); // south-west
    EXPECT_EQ(w.at(35, 35), zqtColours[1]);
    EXPECT_EQ(w.at(5, 5), zqtColours[2]);
    EXPECT_EQ(w.at(35, 5), zqtColours[3]);  // north-east
    EXPECT_EQ(w.at(19, 20), zqtColours[0]); // x 1024.75, y 2024.75
    EXPECT_EQ(w.at(20, 19), zqtColours[3]);
  }
  const struct {
    const char* id;
    double mp;
    bool drawn;
    uint32_t colour;
  } scales[] = {{"scale-2 dropout of the base excluded", 0.999, false, RGB(1, 2, 3)},
                {"scale-3 in the gap", 0.9995, false, RGB(1, 2, 3)},
                {"scale-4 dropin of the coarse level", 1.0, true, RGB(9, 9, 9)},
                {"scale-5 dropout of the coarsest level", 9999999, false, RGB(1, 2, 3)}};
  for (const auto& s : scales) {
    SCOPED_TRACE(s.id);
    ZqtView w(1025, 2025, s.mp);
    EXPECT_EQ(t.Draw(w.v), s.drawn);
    EXPECT_EQ(w.at(20, 20), s.colour);
  }
  {
    SCOPED_TRACE("overlap-1 a view whose left edge is the tiles' right edge");
    ZqtView w(1050 + 10, 2025, 0.5);
    EXPECT_FALSE(t.Draw(w.v, "0.5m"));
    EXPECT_TRUE(t.lastDrawn().empty());
    EXPECT_EQ(w.at(0, 20), RGB(1, 2, 3));
  }
  {
    SCOPED_TRACE("overlap-2 only the two eastern tiles are read");
    ZqtView w(1050, 2025, 0.5);
    EXPECT_TRUE(t.Draw(w.v, "0.5m"));
    EXPECT_EQ(t.lastDrawn(), (std::vector<int32_t>{4, 2}));
    EXPECT_EQ(w.at(25, 20), RGB(1, 2, 3));
  }
}

// Names with a quote and a backquote reach SQL only quoted: the level is
// added, drawn and replaced, and moves to the end of the catalogue.
TEST(ZqTiles, awkwardLevelNames) {
  KV_NEED_TOOL("sqlite3");
  const std::string dir = zqtFolder("zqtnames");
  const std::string file = dir + "../set.ZQtiles";
  const std::string odd = "it's `odd`";
  const std::string hostile = "x`; DROP TABLE datasets; --";
  TzqTiles t(file);
  std::vector<std::string> two = {dir + "t0.bmp", dir + "t1.bmp"};
  ASSERT_TRUE(t.add(odd, two, file_bmp, 0.5, 0, 0.75));
  ASSERT_TRUE(t.add("later", std::vector<std::string>{dir + "t3.bmp"}, file_bmp, 0.5, 0.75, 1));
  ASSERT_TRUE(t.add(hostile, two, file_bmp, 0.5, 5, 6));
  {
    ZqtView w(1025, 2012.5, 0.5);
    ASSERT_TRUE(t.Draw(w.v, odd));
    EXPECT_EQ(w.at(5, 20), zqtColours[0]);
    EXPECT_EQ(w.at(35, 20), zqtColours[1]);
  }
  ASSERT_TRUE(t.add(odd, std::vector<std::string>{dir + "t2.bmp"}, file_bmp, 0.5, 0, 0.75));
  ASSERT_EQ(t.groups().size(), 3u);
  EXPECT_EQ(t.groups()[2].s, odd);
  {
    ZqtView w(1012.5, 2037.5, 0.5);
    ASSERT_TRUE(t.Draw(w.v));
    EXPECT_EQ(w.at(20, 20), zqtColours[2]);
  }
  EXPECT_EQ(sqlite(file, "SELECT name,count FROM datasets ORDER BY rowid"),
            "later|1\n" + hostile + "|2\n" + odd + "|1\n");
  EXPECT_EQ(sqlite(file, "SELECT count(*) FROM `it's ``odd``_index`"), "1\n");
}

// A folder without files of the format leaves two empty tables and no
// catalogue row; files of another resolution give a row of count 0.
TEST(ZqTiles, emptyAndSkippedLevels) {
  KV_NEED_TOOL("sqlite3");
  const std::string dir = zqtFolder("zqtempty");
  const std::string file = dir + "../set.ZQtiles";
  {
    TzqTiles t(file);
    ASSERT_TRUE(t.add("jpegs", dir, file_jpeg, 0.5, 0, 1));
    EXPECT_EQ(t.fileFormat("jpegs"), 0);
    ASSERT_TRUE(t.add("2m", dir, file_bmp, 2, 0, 1));
    EXPECT_EQ(t.fileFormat("2m"), file_bmp);
  }
  EXPECT_EQ(sqlite(file, "SELECT name,count,minx,maxy FROM datasets"), "2m|0|0.0|0.0\n");
  EXPECT_EQ(sqlite(file, "SELECT (SELECT count(*) FROM jpegs)+(SELECT count(*) FROM jpegs_index)"),
            "0\n");
}
