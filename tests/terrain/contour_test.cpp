// Contours of grids: the triangle cases, straight lines on a plane, a hill
// against gdal_contour (judged with GEOS), the map window form, every level
// at once, and the indexed joining against the line engine's.
#include <cmath>
#include <map>
#include <random>
#include <sstream>

#include <gtest/gtest.h>

#include "geometry/r_Geom.h"
#include "terrain/r_3d.h"
#include "terrain/r_3d_internal.h"
#include "tests/common/kvtest.h"
#include "tests/geometry/geos_judge.h"
#include "tests/terrain/terrainFixtures.h"

using namespace korvane;

namespace {

double contourHill(double c, double r) {
  return 200 * std::exp(-((c - 30) * (c - 30) + (r - 26) * (r - 26)) / 300.0) + 0.5 * c;
}

double contourLength(const TpolyXyValues& lines) {
  double s = 0;
  for (const Txyvalues& l : lines)
    for (size_t i = 1; i < l.size(); i++) s += std::hypot(l[i].x - l[i - 1].x, l[i].y - l[i - 1].y);
  return s;
}

} // namespace

TEST(Contour, CellCasesOnSmallGrids) {
  Tgrid g(2, 2, 0, 0, 10);
  g.setItem(0, 0, 0);
  g.setItem(0, 1, 10);
  g.setItem(1, 1, 10);
  g.setItem(1, 0, 0);
  TpolyXyValues xy;
  ASSERT_TRUE(g.GetContour(5, xy));
  ASSERT_EQ(xy.size(), 1u);
  const Txyvalues expect{{0, 5}, {10, 5}};
  const Txyvalues reversed{{10, 5}, {0, 5}};
  EXPECT_TRUE(xy[0] == expect || xy[0] == reversed);

  // An isolated peak at the greatest height, taken a nudge above the level
  // as gdal_contour takes it, rings itself with a line of no length to see.
  Tgrid peak(3, 3, 0, 0, 1);
  for (uint32_t r = 0; r < 3; r++)
    for (uint32_t c = 0; c < 3; c++) peak.setItem(c, r, c == 1 && r == 1 ? 9 : 1);
  xy = {{{1, 1}}};
  ASSERT_TRUE(peak.GetContour(9, xy));
  ASSERT_EQ(xy.size(), 1u);
  EXPECT_EQ(xy[0].front(), xy[0].back());
  EXPECT_LT(contourLength(xy), 1e-5);
  for (const xyrec& p : xy[0]) EXPECT_NEAR(std::hypot(p.x - 1, p.y - 1), 0, 1e-6);
  // Outside the extremes, or an empty window: false and untouched.
  xy = {{{1, 1}, {2, 2}}};
  EXPECT_FALSE(peak.GetContour(10, xy));
  EXPECT_FALSE(peak.GetContour(5, 1, 0, 1, 2, xy));
  EXPECT_EQ(xy.size(), 1u);

  // Terraces 0 | 1 | 2 by columns: the edge of nodes at 1 is one line, of
  // the cells below it alone, in every form; the lowest height gives none.
  Tgrid steps(5, 3, 0, 0, 10);
  const double col[5] = {0, 0, 1, 2, 2};
  for (uint32_t r = 0; r < 3; r++)
    for (uint32_t c = 0; c < 5; c++) steps.setItem(c, r, col[c]);
  ASSERT_TRUE(steps.GetContour(1, xy));
  EXPECT_EQ(xy.size(), 1u);
  EXPECT_NEAR(contourLength(xy), 20, 1e-9);
  std::vector<TpolyXyValues> all;
  ASSERT_TRUE(steps.GetContours({0, 1, 2}, all));
  EXPECT_TRUE(all[0].empty());
  EXPECT_NEAR(contourLength(all[1]), 20, 1e-9);
  EXPECT_NEAR(contourLength(all[2]), 20, 1e-9);
}

TEST(Contour, LinesOnAPlaneAreStraightAndExact) {
  Tgrid g(30, 20, 1000, 2000, 5);
  for (uint32_t r = 0; r < 20; r++)
    for (uint32_t c = 0; c < 30; c++) g.setItem(c, r, 2.0 * c + 3.0 * r);
  for (double z : {7.3, 20.0, 51.5}) {
    SCOPED_TRACE(z);
    TpolyXyValues xy;
    ASSERT_TRUE(g.GetContour(z, xy));
    ASSERT_EQ(xy.size(), 1u);
    // Exact, but for a level through nodes (20), which the line passes a
    // nudge beside.
    for (const xyrec& p : xy[0])
      EXPECT_NEAR(2.0 * (p.x - 1000) / 5 + 3.0 * (p.y - 2000) / 5, z, z == 20 ? 2e-6 : 1e-9);
  }
  // The curved sub-cells and the map window lie on the same plane.
  TpolyXyValues fine, window;
  ASSERT_TRUE(g.GetContour(33.3, 2, 2, 20, 15, 3, fine));
  ASSERT_TRUE(g.GetContour(1010.0, 2010.0, 1100.0, 2070.0, 33.3, 2.5, window));
  for (const TpolyXyValues* l : {&fine, &window}) {
    ASSERT_EQ(l->size(), 1u);
    for (const xyrec& p : (*l)[0])
      EXPECT_NEAR(2.0 * (p.x - 1000) / 5 + 3.0 * (p.y - 2000) / 5, 33.3, 1e-6);
  }
}

TEST(Contour, TheMapWindowFormAddsToWhatTheListHolds) {
  Tgrid g(30, 20, 0, 0, 1);
  for (uint32_t r = 0; r < 20; r++)
    for (uint32_t c = 0; c < 30; c++) g.setItem(c, r, 1.0 * c);
  TpolyXyValues xy;
  ASSERT_TRUE(g.GetContour(0.0, 0.0, 29.0, 10.0, 10.5, 1.0, xy));
  ASSERT_TRUE(g.GetContour(0.0, 10.0, 29.0, 19.0, 10.5, 1.0, xy));
  // The two halves of the line x = 10.5 joined into one.
  ASSERT_EQ(xy.size(), 1u);
  EXPECT_NEAR(contourLength(xy), 19, 1e-9);
  EXPECT_FALSE(g.GetContour(0.0, 0.0, 29.0, 19.0, 100.0, 1.0, xy));
  EXPECT_EQ(xy.size(), 1u);
}

TEST(Contour, AHillAgreesWithGdalContour) {
  KV_NEED_GDAL_PYTHON();
  KV_NEED_TOOL("gdal_contour");
  const std::string dir = kvtest::freshDir("contourgdal");
  constexpr int cols = 64, rows = 52;
  constexpr double cell = 10;
  Tgrid g(cols, rows, 500000 + cell / 2, 200000 + cell / 2, cell);
  std::ostringstream a;
  a.precision(17);
  for (int j = 0; j < rows; j++) {
    a << "[";
    for (int i = 0; i < cols; i++) a << contourHill(i, rows - 1 - j) << ",";
    a << "],";
  }
  for (int r = 0; r < rows; r++)
    for (int c = 0; c < cols; c++) g.setItem(c, r, contourHill(c, r));
  const std::string script = "from osgeo import gdal\nimport numpy as np\n"
                             "a = np.array([" +
                             a.str() +
                             "], dtype=np.float64)\n"
                             "d = gdal.GetDriverByName('GTiff').Create('" +
                             dir + "h.tif', " + std::to_string(cols) + ", " + std::to_string(rows) +
                             ", 1, gdal.GDT_Float64)\n"
                             "d.SetGeoTransform((500000, 10, 0, " +
                             std::to_string(200000 + rows * 10) +
                             ", 0, -10))\n"
                             "d.GetRasterBand(1).WriteArray(a)\n";
  ASSERT_EQ(kvterrain::runPython(script), "");
  const kvtest::ToolResult r =
      kvtest::runTool({"gdal_contour", "-q", "-i", "10", "-a", "z", "-f", "CSV", "-lco",
                       "GEOMETRY=AS_WKT", dir + "h.tif", dir + "c.csv"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // Each line of the CSV: "WKT",ID,z
  const std::string csv = kvtest::readFile(dir + "c.csv");
  kvgeos::Geos geos;
  GEOSWKTReader* reader = GEOSWKTReader_create_r(geos.h);
  std::map<double, std::vector<GEOSGeometry*>> byLevel;
  std::istringstream in(csv);
  std::string line;
  std::getline(in, line);
  while (std::getline(in, line)) {
    const size_t q = line.find('"', 1);
    if (line.empty() || q == std::string::npos) continue;
    const double z = std::stod(line.substr(line.rfind(',') + 1));
    byLevel[z].push_back(GEOSWKTReader_read_r(geos.h, reader, line.substr(1, q - 1).c_str()));
  }
  GEOSWKTReader_destroy_r(geos.h, reader);
  ASSERT_GE(byLevel.size(), 15u);
  for (auto& [z, geoms] : byLevel) {
    SCOPED_TRACE(z);
    // GDAL carries its lines on to the raster's outer edge, half a cell
    // beyond the outermost nodes: compare within the nodes' rectangle.
    GEOSGeometry* full = GEOSGeom_createCollection_r(geos.h, GEOS_GEOMETRYCOLLECTION, geoms.data(),
                                                     unsigned(geoms.size()));
    GEOSGeometry* all = GEOSClipByRect_r(geos.h, full, g.minx(), g.miny(), g.maxx(), g.maxy());
    geos.free(full);
    ASSERT_NE(all, nullptr);
    TpolyXyValues xy;
    ASSERT_TRUE(g.GetContour(z, xy));
    const double theirs = geos.length(all);
    EXPECT_NEAR(contourLength(xy), theirs, theirs * 0.005);
    double worst = 0;
    for (const Txyvalues& l : xy)
      for (const xyrec& p : l) {
        GEOSGeometry* pt = geos.point(p.x, p.y);
        worst = std::max(worst, geos.distance(pt, all));
        geos.free(pt);
      }
    EXPECT_LT(worst, 1e-6);
    geos.free(all);
  }
}

TEST(Contour, EveryLevelAtOnceEqualsEachLevelAlone) {
  Tgrid g(90, 70, 0, 0, 10);
  std::mt19937 rng(3);
  std::uniform_real_distribution<double> noise(-2, 2);
  for (uint32_t r = 0; r < 70; r++)
    for (uint32_t c = 0; c < 90; c++) g.setItem(c, r, contourHill(c * 0.7, r * 0.8) + noise(rng));
  g.setItem(40, 30, 100); // a node exactly at a level
  std::vector<double> levels;
  for (double z = 0; z <= 240; z += 20) levels.push_back(z);
  levels.push_back(-50); // below the grid
  std::vector<TpolyXyValues> all;
  ASSERT_TRUE(g.GetContours(levels, all));
  ASSERT_EQ(all.size(), levels.size());
  for (size_t i = 0; i < levels.size(); i++) {
    SCOPED_TRACE(levels[i]);
    TpolyXyValues one;
    g.GetContour(levels[i], one);
    EXPECT_EQ(all[i], one);
  }
  EXPECT_TRUE(all.back().empty());
}

TEST(Contour, IndexedJoiningEqualsTheLineEngines) {
  // Pieces of random segments on a coarse lattice, so that many ends meet
  // in twos and threes, and contour pieces of a noisy grid.
  std::mt19937 rng(5);
  for (int round = 0; round < 40; round++) {
    SCOPED_TRACE(round);
    TpolyXyValues pieces;
    const int n = 20 + int(rng() % 200);
    for (int k = 0; k < n; k++) {
      Txyvalues l;
      const int len = 2 + int(rng() % 3);
      for (int i = 0; i < len; i++) {
        xyrec p{double(rng() % 9), double(rng() % 9)};
        if (!l.empty() && l.back() == p) p.x += 0.5;
        l.push_back(p);
      }
      pieces.push_back(l);
    }
    TpolyXyValues a = pieces, b = pieces;
    getLineman().StitchLines(a, getTrig().equality);
    terrain::stitchPieces(b, getTrig().equality);
    EXPECT_EQ(a, b);
  }
  Tgrid g(40, 30, 0, 0, 1);
  std::uniform_int_distribution<int> h(0, 4);
  for (uint32_t r = 0; r < 30; r++)
    for (uint32_t c = 0; c < 40; c++) g.setItem(c, r, h(rng));
  for (double z : {1.0, 2.0, 2.5}) {
    TpolyXyValues pieces;
    for (uint32_t r = 0; r + 1 < 30; r++)
      for (uint32_t c = 0; c + 1 < 40; c++) {
        g.doTri(z, c, r, g.getItem(c, r), c, r + 1, g.getItem(c, r + 1), c + 1, r + 1,
                g.getItem(c + 1, r + 1), pieces);
        g.doTri(z, c, r, g.getItem(c, r), c + 1, r + 1, g.getItem(c + 1, r + 1), c + 1, r,
                g.getItem(c + 1, r), pieces);
      }
    TpolyXyValues a = pieces, b = pieces;
    getLineman().StitchLines(a);
    terrain::stitchPieces(b, getTrig().equality);
    EXPECT_EQ(a, b);
  }
}
