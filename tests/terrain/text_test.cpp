// The text grids: ESRI ASCII and x,y,z files written by GDAL read where GDAL
// places them, the header rules, and incomplete or irregular files.
#include <algorithm>
#include <random>
#include <sstream>

#include <gtest/gtest.h>

#include "terrain/r_3d.h"
#include "tests/common/kvtest.h"
#include "tests/terrain/terrainFixtures.h"

using namespace korvane;

namespace {

// A 7 x 5 Float32 raster of cell `cell` whose north-west corner is (x0, y0),
// one pixel -9999 (no data), translated by gdal_translate with `options`.
std::string textRaster(const std::string& dir, const std::string& out, double cell, double x0,
                       double y0, const std::string& options) {
  std::ostringstream s;
  s.precision(17);
  s << "from osgeo import gdal\nimport numpy as np\n"
    << "a = np.fromfunction(lambda j, i: 10 * i - 3 * j + 0.25 * i * j, (5, "
       "7)).astype(np.float32)\n"
    << "a[1, 2] = -9999\n"
    << "d = gdal.GetDriverByName('MEM').Create('', 7, 5, 1, gdal.GDT_Float32)\n"
    << "d.SetGeoTransform((" << x0 << ", " << cell << ", 0, " << y0 << ", 0, " << -cell << "))\n"
    << "d.GetRasterBand(1).SetNoDataValue(-9999)\n"
    << "d.GetRasterBand(1).WriteArray(a)\n"
    << "gdal.Translate('" << dir << out << "', d, " << options << ")\n";
  return kvterrain::runPython(s.str());
}

// Every node of g against gdallocationinfo at its position.
void textAgree(Tgrid& g, const std::string& file, bool nodata) {
  std::vector<std::pair<double, double>> at;
  for (uint32_t r = 0; r < g.rows(); r++)
    for (uint32_t c = 0; c < g.cols(); c++)
      at.push_back({g.minx() + c * g.cellsize(), g.miny() + r * g.cellsize()});
  const std::vector<double> v = kvterrain::gdalValues(file, at);
  ASSERT_EQ(v.size(), at.size());
  for (uint32_t r = 0; r < g.rows(); r++)
    for (uint32_t c = 0; c < g.cols(); c++) {
      SCOPED_TRACE(std::to_string(c) + "," + std::to_string(r));
      const double gd = v[size_t(r) * g.cols() + c];
      EXPECT_EQ(g.getItem(c, r), nodata && gd == -9999 ? g.nullvalue : gd);
    }
}

} // namespace

TEST(ArcGrid, GdalsGridReadsWhereGdalPlacesItsNodes) {
  KV_NEED_GDAL_PYTHON();
  const std::string dir = kvtest::freshDir("arcgdal");
  ASSERT_EQ(textRaster(dir, "a.asc", 25, 1000, 2125, "format='AAIGrid'"), "");
  TArcGrid a;
  ASSERT_TRUE(a.setname(dir + "a.asc")) << a.err();
  ASSERT_TRUE(a.valid());
  EXPECT_EQ(a.cols(), 7u);
  EXPECT_EQ(a.rows(), 5u);
  // The corner keywords name the south-west cell's outer corner.
  EXPECT_EQ(a.minx(), 1012.5);
  EXPECT_EQ(a.miny(), 2000 + 12.5);
  EXPECT_TRUE(a.hasnulls);
  textAgree(a, dir + "a.asc", true);
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0, cell = 0;
  int32_t cols = 0, rows = 0;
  ASSERT_TRUE(TerBounds(dir + "a.asc", x1, y1, x2, y2, cell, cols, rows));
  EXPECT_EQ(x1, 1012.5);
  EXPECT_EQ(x2, 1012.5 + 6 * 25);
  EXPECT_EQ(rows, 5);
  // Saved as a terrain file and read back: the same nodes.
  TTer t;
  ASSERT_TRUE(t.saveAs(a, dir + "a.ter"));
  TTer back;
  ASSERT_TRUE(back.setname(dir + "a.ter"));
  EXPECT_EQ(back.minx(), 1012.5);
  EXPECT_EQ(back.getItem(3, 2), a.getItem(3, 2));
}

TEST(ArcGrid, HeaderRulesAndShortData) {
  const std::string dir = kvtest::freshDir("arcrules");
  struct {
    const char* id;
    const char* text;
    bool ok;
    double minx, miny;
    double z01, z20; // node (0, 1) and node (2, 0)
    bool nulls;
  } cases[] = {
      {"plain", "ncols 3\nnrows 2\ncellsize 10\nxllcorner 0\nyllcorner 0\n1 2 3\n4 5 6\n", true, 5,
       5, 1, 6, false},
      {"capitals and tabs",
       "NCOLS\t3\r\nNROWS 2\r\nCELLSIZE 10\r\nXLLCORNER 0\r\nYLLCORNER 0\r\n1 2 3\r\n4 5 6\r\n",
       true, 5, 5, 1, 6, false},
      {"centre", "ncols 3\nnrows 2\ncellsize 10\nxllcenter 1025\nyllcenter 7\n1 2 3\n4 5 6\n", true,
       1025, 7, 1, 6, false},
      {"no final line end",
       "ncols 3\nnrows 2\ncellsize 10\nxllcenter 0\nyllcenter 0\n1 2 3\n4 5 66", true, 0, 0, 1, 66,
       false},
      {"nodata",
       "ncols 3\nnrows 2\ncellsize 10\nxllcenter 0\nyllcenter 0\nNODATA_value -9999\n1 2 3\n4 5 "
       "-9999\n",
       true, 0, 0, 1, -999, true},
      {"-999 without keyword",
       "ncols 3\nnrows 2\ncellsize 10\nxllcenter 0\nyllcenter 0\n1 2 3\n4 5 -999\n", true, 0, 0, 1,
       -999, true},
      {"data end early", "ncols 3\nnrows 2\ncellsize 10\nxllcenter 0\nyllcenter 0\n1 2 3\n4\n",
       true, 0, 0, 1, -999, true},
      {"no columns", "ncols 0\nnrows 2\ncellsize 10\n1 2\n", false, 0, 0, 0, 0, false},
      {"no cell", "ncols 2\nnrows 1\nxllcorner 0\n1 2\n", false, 0, 0, 0, 0, false},
      {"count beyond the bytes", "ncols 100000\nnrows 100000\ncellsize 1\n1 2 3\n", false, 0, 0, 0,
       0, false},
      {"word for a number", "ncols three\nnrows 1\ncellsize 1\n1 2 3\n", false, 0, 0, 0, 0, false},
      // Nodes beyond the range of numbers, or that the corner's size swallows.
      {"huge corner and cell", "ncols 2\nnrows 1\ncellsize 1e308\nxllcorner 1e308\n1 2\n", false, 0,
       0, 0, 0, false},
      {"cell lost in the corner", "ncols 2\nnrows 1\ncellsize 1\nxllcorner 1e300\n1 2\n", false, 0,
       0, 0, 0, false},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.id);
    kvtest::writeFile(dir + "g.asc", k.text);
    TArcGrid g;
    EXPECT_EQ(g.setname(dir + "g.asc"), k.ok) << g.err();
    EXPECT_EQ(g.valid(), k.ok);
    double x1 = -1, y1 = -1, x2 = 0, y2 = 0, cell = 0;
    EXPECT_EQ(g.getBounds(dir + "g.asc", x1, y1, x2, y2, cell), k.ok);
    if (!k.ok) {
      EXPECT_FALSE(g.err().empty());
      EXPECT_EQ(g.lastcols, 0);
      continue;
    }
    EXPECT_EQ(g.minx(), k.minx);
    EXPECT_EQ(g.miny(), k.miny);
    EXPECT_EQ(x1, k.minx);
    EXPECT_EQ(x2, k.minx + 20);
    EXPECT_EQ(g.getItem(0, 1), k.z01);
    EXPECT_EQ(g.getItem(2, 0), k.z20);
    EXPECT_EQ(g.hasnulls, k.nulls);
  }
  // A grid of nulls alone has no height anywhere, nor slope.
  kvtest::writeFile(dir + "null.asc", "ncols 3\nnrows 2\ncellsize 10\nxllcorner 0\nyllcorner 0\n"
                                      "NODATA_value -9999\n-9999 -9999 -9999\n-9999 -9999 -9999\n");
  TArcGrid nulls;
  ASSERT_TRUE(nulls.setname(dir + "null.asc")) << nulls.err();
  double z = 1, slope = 0, bearing = 0;
  EXPECT_FALSE(nulls.GetZ(10, 5, z));
  EXPECT_FALSE(nulls.GetZ(10, 5, z, slope, bearing));
  EXPECT_FALSE(nulls.holdsSlope(10, 5));
}

TEST(XyzGrid, GdalsFileWithDecimalCellsIsAGridInAnyOrderButNotWithANodeMissingOrTwice) {
  KV_NEED_GDAL_PYTHON();
  const std::string dir = kvtest::freshDir("xyzgdal");
  ASSERT_EQ(textRaster(dir, "a.xyz", 0.1, 3.0, 8.5,
                       "format='XYZ', creationOptions=['COLUMN_SEPARATOR=,']"),
            "");
  std::string text = kvtest::readFile(dir + "a.xyz");
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);)
    if (!l.empty()) lines.push_back(l);
  ASSERT_EQ(lines.size(), 35u);
  std::mt19937 rng(7);
  std::shuffle(lines.begin(), lines.end(), rng);
  auto join = [](const std::vector<std::string>& v) {
    std::string s;
    for (const std::string& l : v) s += l + "\n";
    return s + "\n"; // a blank line at the end
  };
  kvtest::writeFile(dir + "s.xyz", join(lines));
  TxyzGrid g;
  ASSERT_TRUE(g.setname(dir + "s.xyz")) << g.err();
  EXPECT_EQ(g.cols(), 7u);
  EXPECT_EQ(g.rows(), 5u);
  EXPECT_NEAR(g.cellsize(), 0.1, 1e-12);
  EXPECT_NEAR(g.minx(), 3.05, 1e-9);
  textAgree(g, dir + "a.xyz", false);
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0, cell = 0;
  int32_t cols = 0, rows = 0;
  EXPECT_TRUE(TerBounds(dir + "s.xyz", x1, y1, x2, y2, cell, cols, rows));
  EXPECT_EQ(cols, 7);

  std::vector<std::string> missing(lines.begin() + 1, lines.end());
  std::vector<std::string> doubled = lines;
  doubled[0] = doubled[1];
  for (const auto& [id, v] : {std::pair{"missing", missing}, std::pair{"doubled", doubled}}) {
    SCOPED_TRACE(id);
    kvtest::writeFile(dir + "b.xyz", join(v));
    TxyzGrid b;
    EXPECT_FALSE(b.setname(dir + "b.xyz"));
    EXPECT_FALSE(b.valid());
    EXPECT_FALSE(b.err().empty());
    EXPECT_EQ(b.cols(), 0u);
  }
}

TEST(XyzGrid, IrregularFilesAreNoGrids) {
  const std::string dir = kvtest::freshDir("xyzrules");
  struct {
    const char* id;
    const char* text;
    bool ok;
  } cases[] = {
      {"3 x 3 shuffled",
       "10,0,5\n0,0,1\n20,20,9\n0,10,4\n20,0,3\n10,10,2\n0,20,7\n10,20,8\n20,10,6\n", true},
      {"x moved", "10.001,0,5\n0,0,1\n20,20,9\n0,10,4\n20,0,3\n10,10,2\n0,20,7\n10,20,8\n20,10,6\n",
       false},
      {"y spaced apart", "0,0,1\n10,0,2\n0,20,3\n10,20,4\n", false},
      {"one column", "0,0,1\n0,10,2\n", false},
      {"not x,y,z", "0,0,1\n10,0\n0,10,3\n10,10,4\n", false},
      {"empty", "\n\n", false},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.id);
    kvtest::writeFile(dir + "g.xyz", k.text);
    TxyzGrid g;
    EXPECT_EQ(g.setname(dir + "g.xyz"), k.ok) << g.err();
    if (k.ok) {
      EXPECT_EQ(g.getItem(1, 0), 5);
      EXPECT_EQ(g.getItem(2, 1), 6);
      EXPECT_EQ(g.minz(), 1);
      EXPECT_EQ(g.maxz(), 9);
      EXPECT_EQ(g.cellsize(), 10);
    }
  }
}
