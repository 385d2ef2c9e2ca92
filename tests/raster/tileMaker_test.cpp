// The tile-set builder: the six levels of a 4 x 4 folder as sqlite3 reads
// them, each level drawn like GDAL's average of the base tiles, the checks,
// the cut sizes, and a single small image built without recursion.
#include "raster/r_tileMaker.h"

#include <cmath>
#include <filesystem>

#include "foundation/r_fileTypes.h"
#include "graphics/r_view.h"
#include "platform/gdi/canvas.h"
#include "platform/gdi/dib.h"
#include "raster/r_bitMan.h"
#include "raster/r_zqTiles.h"
#include "tests/common/kvtest.h"

using namespace korvane;

namespace {

// 4 x 4 tiles of 250 px at 0.5 m from (10000, 20000): a smooth ramp, red
// across and green down the whole 1000 x 1000 pixels.
std::string tmFolder(const std::string& tag, int32_t n = 4, int32_t cell = 250) {
  const std::string dir = kvtest::freshDir(tag) + "tiles/";
  std::filesystem::create_directories(dir);
  const int32_t all = n * cell;
  for (int32_t ty = 0; ty < n; ty++)
    for (int32_t tx = 0; tx < n; tx++) {
      TdibSection d;
      d.create(cell, cell, 24);
      for (int32_t y = 0; y < cell; y++)
        for (int32_t x = 0; x < cell; x++) {
          const int32_t gx = tx * cell + x, gy = ty * cell + y;
          d.setPixel(x, y, RGB(gx * 255 / (all - 1), gy * 255 / (all - 1), 128));
        }
      const double x1 = 10000 + tx * cell * 0.5, y1 = 20000 + (n - 1 - ty) * cell * 0.5;
      EXPECT_TRUE(getBitman().savetofile(
          d, dir + "t" + std::to_string(ty) + std::to_string(tx) + ".bmp", x1, y1, 0.5));
    }
  return dir;
}

std::string tmSql(const std::string& file, const std::string& sql) {
  const auto r = kvtest::runTool({"sqlite3", file, sql});
  return r.exitCode == 0 ? r.out : "error: " + r.err;
}

} // namespace

TEST(TileMaker, sixLevelsFromAFolder) {
  KV_NEED_TOOL("sqlite3");
  const std::string dir = tmFolder("tmsix");
  const std::string file = dir + "../set.ZQtiles";
  TtileMaker m;
  ASSERT_TRUE(m.makeFile(dir, file, file_bmp)) << m.lastError();
  EXPECT_EQ(tmSql(file, "SELECT name,count,dropin,dropout FROM datasets ORDER BY rowid"),
            "0.5m|16|0.0|0.999\n1m|4|1.0|1.999\n2m|1|2.0|3.999\n4m|1|4.0|7.999\n"
            "8m|1|8.0|15.999\n16m|1|16.0|9999999.0\n");
  EXPECT_EQ(tmSql(file, "SELECT minx,miny,maxx,maxy FROM datasets WHERE name='2m'"),
            "10000.0|20000.0|10500.0|20500.0\n");
  EXPECT_EQ(tmSql(file, "SELECT minx,maxx,miny,maxy,columns FROM `4m_index`"),
            "10000.0|11000.0|20000.0|21000.0|250\n");
}

// Each coarser level drawn at its own resolution is the GDAL average of the
// base tiles (gdalbuildvrt + gdal_translate -r average) within 2 on average.
TEST(TileMaker, levelsDrawLikeGdal) {
  KV_NEED_TOOL("gdalbuildvrt");
  KV_NEED_TOOL("gdal_translate");
  const std::string dir = tmFolder("tmgdal");
  const std::string file = dir + "../set.ZQtiles";
  TtileMaker m;
  ASSERT_TRUE(m.makeFile(dir, file, file_bmp)) << m.lastError();
  std::vector<std::string> args = {"gdalbuildvrt", "-q", dir + "../all.vrt"};
  for (const auto& e : std::filesystem::directory_iterator(dir))
    if (e.path().extension() == ".bmp") args.push_back(e.path().string());
  ASSERT_EQ(kvtest::runTool(args).exitCode, 0);
  TzqTiles t(file);
  for (double mp : {1.0, 2.0, 4.0}) {
    SCOPED_TRACE(mp);
    const int32_t n = int32_t(500 / mp);
    const std::string ref = dir + "../ref" + std::to_string(n) + ".bmp";
    ASSERT_EQ(kvtest::runTool({"gdal_translate", "-q", "-of", "BMP", "-r", "average", "-outsize",
                               std::to_string(n), std::to_string(n), dir + "../all.vrt", ref})
                  .exitCode,
              0);
    TdibSection want;
    ASSERT_TRUE(getBitman().GetAsBmp(want, ref));
    Tbitmap out(n, n);
    out.Dib().fill(0);
    Tview v;
    v.box = TRect{0, 0, n, n};
    v.setppmm(1);
    v.setmp(mp);
    v.setbm(&out);
    v.centrex = 10250, v.centrey = 20250;
    ASSERT_TRUE(t.Draw(v, TzqTiles::levelName(mp)));
    double sum = 0;
    for (int32_t y = 0; y < n; y++)
      for (int32_t x = 0; x < n; x++) {
        const TColorRef a = out.Dib().pixel(x, y), b = want.pixel(x, y);
        for (int k = 0; k < 3; k++)
          sum += std::abs(int((a >> (8 * k)) & 255) - int((b >> (8 * k)) & 255));
      }
    EXPECT_LT(sum / (3.0 * n * n), 2.0);
  }
}

TEST(TileMaker, checksAndCutSizes) {
  const std::string root = kvtest::freshDir("tmchecks");
  TtileMaker m;
  std::filesystem::create_directories(root + "empty");
  EXPECT_FALSE(m.makeFile(root + "empty", root + "a.ZQtiles", file_bmp));
  EXPECT_EQ(m.lastError(), "no files found");

  const std::string mixed = root + "mixed/";
  std::filesystem::create_directories(mixed);
  TdibSection d;
  d.create(10, 10, 24);
  ASSERT_TRUE(getBitman().savetofile(d, mixed + "a.bmp", 0, 0, 1));
  ASSERT_TRUE(getBitman().savetofile(d, mixed + "b.bmp", 10, 0, 2));
  kvtest::writeFile(root + "b.ZQtiles", "keep");
  EXPECT_FALSE(m.makeFile(mixed, root + "b.ZQtiles", file_bmp));
  EXPECT_EQ(m.lastError(), "the tiles differ in size and/or resolution");
  EXPECT_EQ(kvtest::readFile(root + "b.ZQtiles"), "keep");
  ASSERT_TRUE(getBitman().savetofile(d, mixed + "c.bmp"));
  std::filesystem::remove(mixed + "b.bmp");
  std::filesystem::remove(mixed + "c.bpw");
  EXPECT_FALSE(m.makeFile(mixed, root + "b.ZQtiles", file_bmp));
  EXPECT_EQ(m.lastError(), "uncalibrated file found (c.bmp)");

  const struct {
    int32_t w, h, ts;
  } cuts[] = {{12000, 1000, 1000}, {6000, 2000, 500}, {2400, 2000, 250}, {100, 60, 250}};
  for (const auto& c : cuts) EXPECT_EQ(TtileMaker::cutSize(c.w, c.h), c.ts) << c.w << "x" << c.h;
}

// One small image: cut into a single 250 px tile, whose folder is built
// directly as the base level instead of being cut again.
TEST(TileMaker, singleSmallImage) {
  KV_NEED_TOOL("sqlite3");
  const std::string root = kvtest::freshDir("tmsingle");
  TdibSection d;
  d.create(200, 120, 24);
  d.fill(RGB(10, 200, 30));
  ASSERT_TRUE(getBitman().savetofile(d, root + "one.tif", 500, 600, 2));
  TtileMaker m;
  ASSERT_TRUE(m.makeFile(root + "one.tif", root + "one.ZQtiles"));
  EXPECT_EQ(
      tmSql(root + "one.ZQtiles", "SELECT name,count,minx,maxy FROM datasets WHERE name='2m'"),
      "2m|1|500.0|840.0\n");
  EXPECT_EQ(tmSql(root + "one.ZQtiles", "SELECT count(*) FROM datasets"), "6\n");
  // A folder of that one tile builds the same way.
  std::filesystem::create_directories(root + "f");
  d.create(250, 250, 24);
  ASSERT_TRUE(getBitman().savetofile(d, root + "f/t.bmp", 0, 0, 1));
  EXPECT_TRUE(m.makeFile(root + "f", root + "f.ZQtiles", file_bmp));
  EXPECT_EQ(tmSql(root + "f.ZQtiles", "SELECT count FROM datasets WHERE name='1m'"), "1\n");
}
