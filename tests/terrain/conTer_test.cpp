// Terrain from contours: shapefiles made by ogr2ogr and gdal_contour become
// grids; a closed contour, a node on a line, decimal commas, a tiny extent,
// repeatable probes, heights below sea level, the raster bound, and a cone
// rebuilt from its own contours.
#include <algorithm>
#include <cmath>
#include <sstream>
#include <sys/resource.h>

#include <gtest/gtest.h>

#include "drawing/r_Data.h"
#include "terrain/r_3d.h"
#include "terrain/r_conTer.h"
#include "tests/common/kvtest.h"

using namespace korvane;

namespace {

// A shapefile of the CSV rows (a "WKT" column and text columns) through ogr2ogr.
std::string conTerShapes(const std::string& name, const std::string& csv) {
  const std::string dir = kvtest::freshDir(name);
  EXPECT_TRUE(kvtest::writeFile(dir + name + ".csv", csv));
  const kvtest::ToolResult r = kvtest::runTool(
      {"ogr2ogr", "-f", "ESRI Shapefile", dir + name + ".shp", dir + name + ".csv"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  return dir + name + ".shp";
}

int32_t conTerColumn(TconTer& t, const std::string& name) {
  return t.g && t.g->fcolumns ? t.g->fcolumns->indexOf(name) : -1;
}

long conTerPeakKb() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss;
}

} // namespace

TEST(ConTer, HeightTexts) {
  struct Case {
    const char* text;
    bool ok;
    double z;
  };
  const Case cases[] = {{"12,5", true, 12.5}, {"12.5", true, 12.5}, {" -20 ", true, -20},
                        {"100", true, 100},   {"", false, 0},       {"abc", false, 0},
                        {"nan", false, 0},    {"1e999", false, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    double z = 0;
    EXPECT_EQ(conTerHeight(c.text, z), c.ok);
    if (c.ok) {
      EXPECT_DOUBLE_EQ(z, c.z);
    }
  }
}

TEST(ConTer, ClosedContourNodeOnLineAndNoData) {
  KV_NEED_TOOL("ogr2ogr");
  const std::string shp = conTerShapes(
      "square", "WKT,H\n\"LINESTRING (400 400,600 400,600 600,400 600,400 400)\",\"100,004\"\n");
  TconTer t;
  ASSERT_TRUE(t.setFile(shp)) << t.err();
  t.dataCol = conTerColumn(t, "H");
  ASSERT_GE(t.dataCol, 0);
  ASSERT_TRUE(t.make(10)) << t.err();
  TTer* g = t.ter();
  ASSERT_NE(g, nullptr);
  ASSERT_EQ(g->cols(), 21u);
  ASSERT_EQ(g->rows(), 21u);
  EXPECT_EQ(t.linesPainted, 1);
  // Probes reach 50 m (a quarter of the raster's side): the centre meets nothing.
  EXPECT_EQ(g->getItem(10, 10), -999);
  EXPECT_GT(t.nodesWithoutData, 0);
  // On the line, and within reach of it only: 100 (rounded to the centimetre).
  EXPECT_NEAR(g->getItem(0, 10), 100, 1e-9);
  EXPECT_NEAR(g->getItem(2, 10), 100, 1e-9);
  EXPECT_NEAR(g->getItem(17, 3), 100, 1e-9);
}

TEST(ConTer, SameSeedSameGridNegativeHeightsAndATinyExtent) {
  KV_NEED_TOOL("ogr2ogr");
  std::ostringstream csv;
  csv << "WKT,ELEV\n";
  for (int k = 1; k <= 4; k++) {
    const double r = 40.0 * k;
    csv << "\"LINESTRING (";
    for (int i = 0; i <= 72; i++)
      csv << (i ? "," : "") << 500 + r * std::cos(i * M_PI / 36) << " "
          << 500 + r * std::sin(i * M_PI / 36);
    csv << ")\"," << -10.0 * (5 - k) << "\n";
  }
  const std::string shp = conTerShapes("pit", csv.str());
  TconTer a, b;
  ASSERT_TRUE(a.setFile(shp));
  ASSERT_TRUE(b.setFile(shp));
  a.dataCol = b.dataCol = conTerColumn(a, "ELEV");
  ASSERT_TRUE(a.make(10));
  ASSERT_TRUE(b.make(10));
  ASSERT_EQ(a.ter()->gmem, b.ter()->gmem) << "the same seed gives the same grid";
  b.seed = 99;
  ASSERT_TRUE(b.make(10));
  EXPECT_NE(a.ter()->gmem, b.ter()->gmem);
  // Heights below sea level read back as such: -40 m inside, -10 m outside.
  const TTer* g = a.ter();
  const double mid = g->getItem(int64_t(g->cols() / 2), int64_t(g->rows() / 2));
  EXPECT_LT(mid, -30);
  EXPECT_GT(mid, -41);
  EXPECT_LT(g->maxz(), 0) << "no node reads above sea level";
  EXPECT_EQ(a.linesOutOfRange, 0);

  // A drawing smaller than one cell: one column and one row.
  const std::string tiny =
      conTerShapes("tiny", "WKT,ELEV\n\"LINESTRING (400003 100003,400008 100004)\",5\n");
  TconTer c;
  ASSERT_TRUE(c.setFile(tiny));
  c.dataCol = conTerColumn(c, "ELEV");
  ASSERT_TRUE(c.make(10)) << c.err();
  EXPECT_EQ(c.ter()->cols(), 1u);
  EXPECT_EQ(c.ter()->rows(), 1u);

  // Heights beyond the encodable range are left out and counted.
  const std::string deep =
      conTerShapes("deep", "WKT,ELEV\n\"LINESTRING (0 0,100 100)\",-20000\n\"LINESTRING (0 100,100 "
                           "0)\",5\n\"LINESTRING (0 50,100 50)\",x\n");
  TconTer d;
  ASSERT_TRUE(d.setFile(deep));
  d.dataCol = conTerColumn(d, "ELEV");
  ASSERT_TRUE(d.make(10));
  EXPECT_EQ(d.linesOutOfRange, 1);
  EXPECT_EQ(d.linesWithoutHeight, 1);
  EXPECT_EQ(d.linesPainted, 1);
  EXPECT_EQ(d.ter()->minz(), 5);
}

TEST(ConTer, ARasterAboveTheBoundIsRefusedBeforeAnythingIsMade) {
  KV_NEED_TOOL("ogr2ogr");
  const std::string shp = conTerShapes("wide", "WKT,ELEV\n\"LINESTRING (0 0,100000 100000)\",10\n");
  TconTer t;
  ASSERT_TRUE(t.setFile(shp));
  t.dataCol = conTerColumn(t, "ELEV");
  const long before = conTerPeakKb();
  EXPECT_FALSE(t.make(1)); // 10^6 x 10^6 pixels
  EXPECT_LT(conTerPeakKb() - before, 20 * 1024) << "kB of peak memory taken";
  EXPECT_EQ(t.ter(), nullptr);
  EXPECT_NE(t.err().find("above the 256 MB bound; the finest cell that fits is "),
            std::string::npos)
      << t.err();
  // The named cell fits, and one a little finer does not.
  const double fits = std::stod(t.err().substr(t.err().rfind(' ') + 1));
  EXPECT_LE(t.rasterBytes(fits), TconTer::maxRasterBytes);
  EXPECT_GT(t.rasterBytes(fits - 0.02), TconTer::maxRasterBytes);
}

TEST(ConTer, ConeFromGdalContoursWithinHalfAnInterval) {
  KV_NEED_TOOL("gdal_contour");
  // A cone 200 m high and 1000 m across, in an ESRI ASCII grid of 10 m cells.
  const std::string dir = kvtest::freshDir("cone");
  auto cone = [](double x, double y) {
    return std::max(0.0, 200 - std::hypot(x - 500, y - 500) * 0.4);
  };
  std::ostringstream asc;
  asc << "ncols 101\nnrows 101\nxllcorner -5\nyllcorner -5\ncellsize 10\n";
  for (int r = 100; r >= 0; r--) {
    for (int c = 0; c <= 100; c++) asc << (c ? " " : "") << cone(c * 10.0, r * 10.0);
    asc << "\n";
  }
  ASSERT_TRUE(kvtest::writeFile(dir + "cone.asc", asc.str()));
  const kvtest::ToolResult r = kvtest::runTool(
      {"gdal_contour", "-q", "-i", "10", "-a", "ELEV", dir + "cone.asc", dir + "cone.shp"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  TconTer t;
  ASSERT_TRUE(t.setFile(dir + "cone.shp")) << t.err();
  t.dataCol = conTerColumn(t, "ELEV");
  ASSERT_GE(t.dataCol, 0);
  ASSERT_TRUE(t.make(20)) << t.err();
  const TTer* g = t.ter();
  std::vector<double> err;
  for (uint32_t row = 0; row < g->rows(); row++)
    for (uint32_t col = 0; col < g->cols(); col++) {
      const double x = g->minx() + col * 20, y = g->miny() + row * 20;
      if (cone(x, y) <= 10) continue; // outside the outer contour
      err.push_back(std::fabs(g->getItem(col, row) - cone(x, y)));
    }
  ASSERT_GT(err.size(), 500u);
  std::sort(err.begin(), err.end());
  double mean = 0;
  for (double e : err) mean += e;
  mean /= double(err.size());
  const double p95 = err[size_t(err.size() * 0.95)];
  std::printf("cone from contours: %zu nodes, mean error %.2f m, 95th percentile %.2f m\n",
              err.size(), mean, p95);
  EXPECT_LT(p95, 5) << "half the contour interval";
  EXPECT_LT(mean, 2.5);
}
