// The 3D terrain section's extracts of the GB terrain library, in its folder
// and database forms, against the library's own stored nodes, and its SRTM
// extract from ".hgt" tiles made by GDAL against gdallocationinfo at the
// nodes' positions converted by cs2cs.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "coords/r_LL.h"
#include "drawing/r_Data.h"
#include "foundation/r_base.h"
#include "graphics/r_bitmapRaw.h"
#include "foundation/r_fileTypes.h"
#include "terrain/r_3d.h"
#include "terrain/r_terLite.h"
#include "terrain/r_terSet.h"
#include "tests/common/kvtest.h"
#include "tests/terrain/terrainFixtures.h"
#include "utilities/terrain/r_terConvert.h"

using namespace korvane;

TEST(TerGB, ExtractsEqualTheLibrarysStoredNodesInBothForms) {
  createOs();
  KV_NEED_GDAL_PYTHON();
  KV_NEED_TOOL("gdal_create");
  const std::string dir = kvtest::freshDir("tergb");
  std::string why;
  ASSERT_TRUE(kvterrain::makeRaster(dir + "gb.tif", 399975, 101975, 40, 40, 50,
                                    "100 + 0.01*(X-400000) + 20*sin((Y-100000)/300.0)", why))
      << why;
  const std::string tiles = dir + "tiles/";
  os.MakeDirectory(tiles);
  ASSERT_TRUE(kvterrain::cutAscii(dir + "gb.tif", tiles + "west.asc", 0, 0, 20, 40));
  ASSERT_TRUE(kvterrain::cutAscii(dir + "gb.tif", tiles + "east.asc", 20, 0, 20, 40));
  {
    TterLite2 t(dir + "GBterrain.db");
    ASSERT_TRUE(t.add(tiles, "terrain50", file_asc)) << t.err();
  }
  TterSet folder(tiles, "asc");
  TterSet db(dir + "GBterrain.db");
  for (TterSet* set : {&folder, &db}) {
    SCOPED_TRACE(set == &folder ? "folder" : "database");
    TterExtractSource s = terSetSource(*set);
    ASSERT_GT(s.k, 0);
    const std::string out = dir + (set == &folder ? "f.ter" : "d.ter");
    ASSERT_TRUE(terMakeExtract(s, out, 400310, 100290, 401420, 101160, why, {}, set)) << why;
    TTerRead t(out);
    ASSERT_TRUE(t.valid()) << t.err();
    EXPECT_EQ(t.minx, 400300);
    EXPECT_EQ(t.miny, 100300);
    EXPECT_EQ(t.cols, 23);
    EXPECT_EQ(t.rows, 18);
    set->initView(t.minx, t.miny, t.maxx, t.maxy);
    int off = 0;
    for (int r = 0; r < t.rows; ++r)
      for (int c = 0; c < t.cols; ++c)
        off +=
            std::fabs(t.getrawz(c, r) - float(set->gridZ(t.minx + c * 50, t.miny + r * 50))) > 1e-3;
    EXPECT_EQ(off, 0);
    // Contours and shading of either form find heights over the box.
    TgobArray g;
    ASSERT_TRUE(terSetContours(*set, 400300, 100300, 401400, 101150, 5, false, false, g, why))
        << why;
    EXPECT_GT(g.count(), 0);
    Tbm24 bm;
    ASSERT_TRUE(terShadeBitmap(nullptr, set, 400300, 100300, 401400, 101150, 110, bm, why)) << why;
    int shaded = 0;
    for (int py = 0; py < bm.height(); ++py)
      for (int px = 0; px < bm.width(); ++px) {
        Tbgr p;
        bm.getPixel(px, py, p);
        shaded += p.red < 255;
      }
    EXPECT_GT(shaded, bm.width() * bm.height() / 2);
    // Either form's nodes are the raster's that GDAL made.
    std::vector<std::pair<double, double>> xy;
    for (int r = 0; r < t.rows; ++r)
      for (int c = 0; c < t.cols; ++c) xy.push_back({t.minx + c * 50, t.miny + r * 50});
    const std::vector<double> gdal = kvterrain::gdalValues(dir + "gb.tif", xy);
    ASSERT_EQ(gdal.size(), xy.size());
    int far = 0;
    for (size_t k = 0; k < xy.size(); ++k)
      if (std::fabs(t.getrawz(int(k % t.cols), int(k / t.cols)) - gdal[k]) > 0.01 && far++ < 4)
        ADD_FAILURE() << xy[k].first << " " << xy[k].second << " ours "
                      << t.getrawz(int(k % t.cols), int(k / t.cols)) << " gdal " << gdal[k];
    EXPECT_EQ(far, 0);
  }
}

TEST(TerSrtm, ExtractNodesAreTheTilesHeightsAtTheirPositions) {
  createOs();
  KV_NEED_GDAL_PYTHON();
  KV_NEED_TOOL("cs2cs");
  epsgDatabasePath() = KV_EPSG_DB;
  const std::string dir = kvtest::freshDir("tersrtm");
  const std::string hgt = dir + "hgt/";
  os.MakeDirectory(hgt);
  // A 3-arc-second tile, heights rising gently east and north.
  const std::string err = kvterrain::makeSrtmTile(hgt + "N51W002.hgt");
  ASSERT_TRUE(err.empty()) << err;
  std::string why;
  const double x1 = 410000, y1 = 150000, x2 = 412000, y2 = 151500;
  ASSERT_TRUE(terSrtmExtract(hgt, dir + "s.ter", p_UKgrid, 27700, x1, y1, x2, y2, why)) << why;
  TTerRead t(dir + "s.ter");
  ASSERT_TRUE(t.valid()) << t.err();
  EXPECT_EQ(t.cellsize, 50);
  EXPECT_EQ(t.cols, 41);
  EXPECT_EQ(t.rows, 31);
  std::string in;
  for (int r = 0; r < t.rows; ++r)
    for (int c = 0; c < t.cols; ++c)
      in += std::to_string(x1 + c * 50) + " " + std::to_string(y1 + r * 50) + "\n";
  const auto cs = kvtest::runTool({"cs2cs", "-f", "%.9f", "EPSG:27700", "EPSG:4326"}, in);
  ASSERT_EQ(cs.exitCode, 0) << cs.err;
  std::istringstream lines(cs.out);
  std::vector<std::pair<double, double>> lonlat;
  double lat = 0, lon = 0, h = 0;
  while (lines >> lat >> lon >> h) lonlat.push_back({lon, lat});
  ASSERT_EQ(lonlat.size(), size_t(t.cols * t.rows));
  std::string q;
  for (const auto& [lo, la] : lonlat) q += std::to_string(lo) + " " + std::to_string(la) + "\n";
  const auto gl =
      kvtest::runTool({"gdallocationinfo", "-valonly", "-wgs84", hgt + "N51W002.hgt"}, q);
  ASSERT_EQ(gl.exitCode, 0) << gl.err;
  std::istringstream vals(gl.out);
  // The tile's nearest sample against its bilinear height, positions a few
  // metres apart (both convert without the OSTN15 shifts): within 1 m.
  int off = 0, n = 0;
  double v = 0;
  while (vals >> v) {
    const double ours = t.getrawz(n % t.cols, n / t.cols);
    if (!(std::fabs(ours - v) <= 1.0) && off++ < 4)
      ADD_FAILURE() << n << " ours " << ours << " gdal " << v << " at " << lonlat[size_t(n)].first
                    << " " << lonlat[size_t(n)].second;
    ++n;
  }
  EXPECT_EQ(n, t.cols * t.rows);
  EXPECT_EQ(off, 0);
  // An empty box and a folder without tiles are refused.
  EXPECT_FALSE(terSrtmExtract(hgt, dir + "e.ter", p_UKgrid, 27700, x2, y1, x1, y2, why));
  EXPECT_FALSE(terSrtmExtract(dir, dir + "e.ter", p_UKgrid, 27700, x1, y1, x2, y2, why));
}

// Tiles in OS Terrain 50's layout (10 km squares, nodes at the cell centres
// 25 m inside them), as ESRI grids and imported: the extract of a folder,
// the folder's own heights and one tile opened alone, at every node, are
// gdallocationinfo's of the mosaic; a tile alone answers over GDAL's box of
// its cells, and nothing answers beyond the data.
TEST(TerOsTiles, HeightsAtEveryNodeAreGdalsOnCellCentredTiles) {
  createOs();
  KV_NEED_GDAL_PYTHON();
  KV_NEED_TOOL("gdal_create");
  const std::string dir = kvtest::freshDir("terostiles");
  std::string why;
  ASSERT_TRUE(kvterrain::makeRaster(
      dir + "m.tif", 400000, 120000, 400, 400, 50,
      "100 + 0.002*(X-400000) + 30*sin((Y-100000)/700.0) + 20*cos((X-400000)/900.0)", why))
      << why;
  ASSERT_TRUE(kvterrain::writeTerQuarters(dir + "m.tif", dir + "ter/", why)) << why;
  os.MakeDirectory(dir + "asc/");
  for (const auto& [name, x, y] :
       {std::tuple{"SU00", 0, 200}, {"SU10", 200, 200}, {"SU01", 0, 0}, {"SU11", 200, 0}})
    ASSERT_TRUE(kvterrain::cutAscii(dir + "m.tif", dir + "asc/" + name + ".asc", x, y, 200, 200));
  for (const std::string ext : {"ter", "asc"}) {
    SCOPED_TRACE(ext);
    TterSet set(dir + ext + "/", ext);
    TterExtractSource s = terSetSource(set);
    EXPECT_EQ(s.left, 400025);
    EXPECT_EQ(s.bottom, 100025);
    EXPECT_EQ(s.right, 419975);
    EXPECT_EQ(s.top, 119975);
    // Across both seams.
    ASSERT_TRUE(
        terMakeExtract(s, dir + ext + ".ter", 404010, 106010, 412990, 113990, why, {}, &set))
        << why;
    TTerRead t(dir + ext + ".ter");
    ASSERT_TRUE(t.valid()) << t.err();
    EXPECT_EQ(t.minx, 404025);
    EXPECT_EQ(t.miny, 106025);
    std::vector<std::pair<double, double>> xy;
    for (int r = 0; r < t.rows; ++r)
      for (int c = 0; c < t.cols; ++c) xy.push_back({t.minx + c * 50.0, t.miny + r * 50.0});
    // The data's own edges and corners too.
    for (const double e : {400025.0, 419975.0})
      for (const double f : {100025.0, 110025.0, 119975.0}) {
        xy.push_back({e, f});
        xy.push_back({f + 300000, e - 300000});
      }
    const std::vector<double> gdal = kvterrain::gdalValues(dir + "m.tif", xy);
    ASSERT_EQ(gdal.size(), xy.size());
    set.initView(400000, 100000, 420000, 120000);
    int extractOff = 0, setOff = 0;
    const size_t nodes = size_t(t.cols) * t.rows;
    for (const bool smooth : {true, false}) {
      set.smoothen = smooth;
      for (size_t k = 0; k < xy.size(); ++k) {
        if (k < nodes && smooth)
          extractOff += !(std::fabs(t.getrawz(int(k % t.cols), int(k / t.cols)) - gdal[k]) <= 1e-3);
        // The smoothing's diagonal lattices reach beyond the outer nodes,
        // which run on from the data's edge: centimetres there.
        const double within = k >= nodes && smooth ? 0.1 : 1e-3;
        double z = 0;
        const bool got = set.getZ(xy[k].first, xy[k].second, z);
        if (!(got && std::fabs(z - gdal[k]) <= within) && setOff++ < 4)
          ADD_FAILURE() << "set at " << xy[k].first << " " << xy[k].second << ": " << z << " gdal "
                        << gdal[k] << (smooth ? " smoothed" : "");
      }
    }
    EXPECT_EQ(extractOff, 0);
    EXPECT_EQ(setOff, 0);
    double z = 0;
    EXPECT_FALSE(set.getZ(399990, 105000, z));
    EXPECT_FALSE(set.getZ(405000, 120010, z));
  }
  // One imported tile alone: its nodes, and GDAL's box of its cells.
  TTerRead one(dir + "ter/SU00.ter");
  ASSERT_TRUE(one.valid()) << one.err();
  EXPECT_EQ(one.boxx1, 400000);
  EXPECT_EQ(one.boxy1, 100000);
  EXPECT_EQ(one.boxx2, 410000);
  EXPECT_EQ(one.boxy2, 110000);
  const auto file = TterSet::overFile(one);
  EXPECT_EQ(file->x1, 400000);
  EXPECT_EQ(file->y2, 110000);
  std::vector<std::pair<double, double>> xy;
  for (int r = 0; r < one.rows; r += 7)
    for (int c = 0; c < one.cols; c += 7) xy.push_back({400025 + c * 50.0, 100025 + r * 50.0});
  const std::vector<double> gdal = kvterrain::gdalValues(dir + "m.tif", xy);
  ASSERT_EQ(gdal.size(), xy.size());
  int off = 0;
  for (size_t k = 0; k < xy.size(); ++k) {
    double z = 0;
    off += !(file->getZ(xy[k].first, xy[k].second, z) && std::fabs(z - gdal[k]) <= 1e-3);
  }
  EXPECT_EQ(off, 0);
  double z = 0;
  EXPECT_TRUE(file->getZ(400001, 109999, z));
  EXPECT_FALSE(file->getZ(410030, 105000, z));
  EXPECT_FALSE(file->getZ(405000, 110030, z));
}
