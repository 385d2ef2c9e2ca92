// SRTM and DTED tiles: names and boxes, tiles written by GDAL read where GDAL
// places their samples, signed-magnitude DTED heights, voids, and terrain
// tiles made from a folder.
#include <cmath>
#include <random>
#include <sstream>

#include <gtest/gtest.h>

#include "coords/r_LL.h"
#include "platform/core/byte_order.h"
#include "terrain/r_3d.h"
#include "terrain/r_srtm.h"
#include "tests/common/kvtest.h"
#include "tests/terrain/terrainFixtures.h"

using namespace korvane;

namespace {

// An SRTM tile of n x n samples of height z (rows from the north).
void srtmWrite(const std::string& path, int n, int16_t z) {
  std::string b(size_t(n) * n * 2, '\0');
  for (size_t i = 0; i < size_t(n) * n; i++)
    storeBe16(reinterpret_cast<uint8_t*>(b.data()) + i * 2, uint16_t(z));
  kvtest::writeFile(path, b);
}

// Samples of the tile against gdallocationinfo at their positions.
void srtmAgree(TdemTile& t, const std::string& file, int count) {
  std::mt19937 rng(11);
  std::vector<std::pair<int, int>> nodes;
  std::vector<std::pair<double, double>> at;
  for (int k = 0; k < count; k++) {
    const int c = int(rng() % uint32_t(t.cols)), r = int(rng() % uint32_t(t.rows));
    nodes.push_back({c, r});
    at.push_back({t.minx + double(c) / (t.cols - 1), t.maxy - double(r) / (t.rows - 1)});
  }
  at.push_back({t.minx + 0.3 / (t.cols - 1), t.maxy - 0.6 / (t.rows - 1)});
  const std::vector<double> v = kvterrain::gdalValues(file, at);
  ASSERT_EQ(v.size(), at.size());
  for (size_t k = 0; k < nodes.size(); k++) {
    if (v[k] == tileVoid) continue; // filled here, a void to GDAL
    SCOPED_TRACE(std::to_string(nodes[k].first) + "," + std::to_string(nodes[k].second));
    double z = 0;
    ASSERT_TRUE(t.getZ(at[k].second, at[k].first, z));
    EXPECT_NEAR(z, v[k], 1e-6);
    EXPECT_EQ(t.getHt(nodes[k].first, nodes[k].second), v[k]);
  }
}

std::string srtmScript(const std::string& path, int cols, int rows, double lon, double lat,
                       const std::string& fill, const std::string& format) {
  std::ostringstream s;
  s.precision(17);
  s << "from osgeo import gdal\nimport numpy as np\n"
    << "a = np.fromfunction(lambda j, i: (i * 7 + j * 3) % 2000 - 300, (" << rows << ", " << cols
    << ")).astype(np.int16)\n"
    << fill << "d = gdal.GetDriverByName('MEM').Create('', " << cols << ", " << rows
    << ", 1, gdal.GDT_Int16)\n"
    << "d.SetGeoTransform((" << lon << " - 0.5 / " << cols - 1 << ", 1.0 / " << cols - 1 << ", 0, "
    << lat + 1 << " + 0.5 / " << rows - 1 << ", 0, -1.0 / " << rows - 1 << "))\n"
    << "d.GetRasterBand(1).WriteArray(a)\n"
    << "gdal.Translate('" << path << "', d, format='" << format << "')\n";
  return s.str();
}

} // namespace

TEST(DemTile, NamesGiveTheBoxesAndBadNamesOrSizesGiveNoTile) {
  struct {
    const char* name;
    bool dted, ok;
    double lat, lon;
  } names[] = {{"S01W001", false, true, -1, -1},
               {"S45E170", false, true, -45, 170},
               {"N51W001", false, true, 51, -1},
               {"n51_w001_1arc_v3", true, true, 51, -1},
               {"s45_e170_1arc_v3", true, true, -45, 170},
               {"X51W001", false, false, 0, 0},
               {"N5xW001", false, false, 0, 0},
               {"N51", false, false, 0, 0},
               {"n51w001", true, false, 0, 0}};
  for (const auto& k : names) {
    SCOPED_TRACE(k.name);
    double lat = 0, lon = 0;
    EXPECT_EQ(tileName(k.name, k.dted, lat, lon), k.ok);
    if (k.ok) {
      EXPECT_EQ(lat, k.lat);
      EXPECT_EQ(lon, k.lon);
    }
  }
  EXPECT_EQ(Tdt2::linesAt(55), 1801);
  EXPECT_EQ(Tdt2::linesAt(49), 3601);
  EXPECT_EQ(Tdt2::linesAt(-51), 1801);

  const std::string dir = kvtest::freshDir("srtmbad");
  srtmWrite(dir + "S01W001.hgt", 1201, 42);
  Thgt t;
  ASSERT_TRUE(t.setname(dir + "S01W001.hgt"));
  EXPECT_EQ(t.minx, -1);
  EXPECT_EQ(t.maxx, 0);
  EXPECT_EQ(t.miny, -1);
  EXPECT_TRUE(t.inTile(-0.5, -0.5));
  double z = 0;
  EXPECT_TRUE(t.getZ(0, 0, z)); // the north-east corner itself
  EXPECT_EQ(z, 42);
  kvtest::writeFile(dir + "N10E010.hgt", std::string(1200 * 1200 * 2, '\0'));
  kvtest::writeFile(dir + "bad.hgt", std::string(1201 * 1201 * 2, '\0'));
  kvtest::writeFile(dir + "n55_w004_1arc_v3.dt2", std::string(3428 + 1800 * 7214, '\0'));
  for (const char* f : {"N10E010.hgt", "bad.hgt", "missing.hgt"}) {
    SCOPED_TRACE(f);
    Thgt h;
    EXPECT_FALSE(h.setname(dir + f));
    EXPECT_FALSE(h.err().empty());
    EXPECT_FALSE(h.getZ(10.5, 10.5, z));
  }
  Tdt2 d;
  EXPECT_FALSE(d.setname(dir + "n55_w004_1arc_v3.dt2"));
}

TEST(DemTile, SrtmTilesFromGdalReadWhereGdalPlacesThemAndFillVoids) {
  KV_NEED_GDAL_PYTHON();
  const std::string dir = kvtest::freshDir("srtmgdal");
  const std::string fill = "a[600, 600] = -32768\na[100:115, 100:115] = -32768\n";
  ASSERT_EQ(
      kvterrain::runPython(srtmScript(dir + "N51W001.hgt", 1201, 1201, -1, 51, fill, "SRTMHGT")),
      "");
  Thgt t;
  ASSERT_TRUE(t.setname(dir + "N51W001.hgt")) << t.err();
  EXPECT_EQ(t.cols, 1201);
  srtmAgree(t, dir + "N51W001.hgt", 400);
  // A lone void takes the height of its neighbours; one deep in a block of
  // voids has none.
  const int16_t filled = t.getHt(600, 600);
  EXPECT_GE(filled, std::min(t.getHt(599, 600), t.getHt(601, 600)) - 5);
  EXPECT_LE(filled, std::max(t.getHt(599, 600), t.getHt(601, 600)) + 5);
  EXPECT_EQ(t.getHt(107, 107), tileVoid);
  EXPECT_NE(t.getHt(100, 100), tileVoid);
  double z = 0;
  EXPECT_FALSE(t.getZ(52 - 107.5 / 1200, -1 + 107.5 / 1200, z));
  // A terrain tile over the block keeps -999 where no height was found.
  Tsrtm s;
  s.setDirH(dir);
  s.isArcSecond = true;
  EXPECT_FALSE(s.makeTile(dir + "v.ter", 3, 3, -1 + 106.0 / 1200, 52 - 108.0 / 1200, 1.0 / 1200));
  TTer v;
  ASSERT_TRUE(v.setname(dir + "v.ter"));
  EXPECT_EQ(v.getItem(1, 1), -999);
  EXPECT_TRUE(v.hasnulls);
}

TEST(DemTile, DtedTilesFromGdalDecodeSignedMagnitude) {
  KV_NEED_GDAL_PYTHON();
  const std::string dir = kvtest::freshDir("dtedgdal");
  const std::string fill = "a[100, 200] = -5\na[3000, 17] = -1234\n";
  ASSERT_EQ(kvterrain::runPython(
                srtmScript(dir + "n55_w004_1arc_v3.dt2", 1801, 3601, -4, 55, fill, "DTED")),
            "");
  Tdt2 t;
  ASSERT_TRUE(t.setname(dir + "n55_w004_1arc_v3.dt2")) << t.err();
  EXPECT_EQ(t.cols, 1801);
  EXPECT_EQ(t.rows, 3601);
  EXPECT_EQ(t.getHt(200, 100), -5);
  EXPECT_EQ(t.getHt(17, 3000), -1234);
  srtmAgree(t, dir + "n55_w004_1arc_v3.dt2", 300);
  // Through the folder: the sample's own position.
  Tsrtm s;
  s.setDirD(dir);
  s.isArcSecond = true;
  double z = 0;
  ASSERT_TRUE(s.getZ(-4 + 200.0 / 1800, 56 - 100.0 / 3600, z));
  EXPECT_NEAR(z, -5, 1e-6);
}

TEST(Srtm, AFolderMakesTerrainTilesAndLeavesUncoveredNodesWithoutHeight) {
  const std::string dir = kvtest::freshDir("srtmfolder");
  srtmWrite(dir + "S01W001.hgt", 1201, 42);
  srtmWrite(dir + "n10e010.hgt", 1201, 7); // the name is matched without regard to case
  Tsrtm s;
  s.setDirH(dir);
  EXPECT_FALSE(s.highRes);
  s.isArcSecond = true;
  double z = 0;
  ASSERT_TRUE(s.getZ(-0.5, -0.5, z));
  EXPECT_EQ(z, 42);
  ASSERT_EQ(s.Hex.size(), 1u);
  EXPECT_EQ(s.Hex[0].x1, -1);
  EXPECT_TRUE(s.getZ(10.5, 10.5, z));
  EXPECT_EQ(z, 7);
  EXPECT_FALSE(s.getZ(5.5, 5.5, z));

  // Columns west of longitude -1 lie outside every tile.
  int percents = 0;
  s.onPercent = [&](TzqObject*) { percents++; };
  EXPECT_FALSE(s.makeTile(dir + "t.ter", 20, 5, -1.5, -0.9, 0.05));
  EXPECT_EQ(percents, 5);
  TTer t;
  ASSERT_TRUE(t.setname(dir + "t.ter"));
  for (uint32_t c = 0; c < 20; c++) {
    SCOPED_TRACE(c);
    EXPECT_EQ(t.getItem(c, 2), -1.5 + c * 0.05 < -1 - 1e-9 ? -999 : 42);
  }
  EXPECT_TRUE(s.makeTile(dir + "u.ter", 4, 4, -0.9, -0.9, 0.1));

  // In the British National Grid: central London lies in N51W001.
  srtmWrite(dir + "N51W001.hgt", 1201, 15);
  epsgDatabasePath() = KV_EPSG_DB;
  Tsrtm bng;
  bng.setDirH(dir);
  bng.ll().acceptNonOSTN = true; // without the OSTN15 shifts the datum's own is close enough
  bng.ll().setEpsg(27700);
  ASSERT_TRUE(bng.getZ(530000, 180000, z));
  EXPECT_EQ(z, 15);
  EXPECT_TRUE(bng.makeTile(dir + "london.ter", 529000.0, 179000.0, 531000.0, 181000.0));
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0, cell = 0;
  int32_t cols = 0, rows = 0;
  ASSERT_TRUE(TerBounds(dir + "london.ter", x1, y1, x2, y2, cell, cols, rows));
  EXPECT_EQ(cell, 50); // 3 arc-second tiles
  EXPECT_EQ(cols, 41);
}
