// The 3D terrain section's conversions without the running program, judged
// by GDAL: an ESRI ASCII grid's nodes, spot heights gridded against
// gdal_grid's linear interpolation, extracts, contours against gdal_contour,
// and the shaded bitmap's size and georeference against gdalinfo.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <sstream>
#include <tuple>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "coords/r_LL.h"
#include "drawing/r_Data.h"
#include "foundation/r_base.h"
#include "foundation/r_fileTypes.h"
#include "foundation/r_ini.h"
#include "ui/controls/r_edit_combo.h"
#include "platform/vcl/controls.h"
#include "graphics/r_bitmapRaw.h"
#include "graphics/r_view.h"
#include "terrain/r_3d.h"
#include "terrain/r_terLite.h"
#include "terrain/r_terSet.h"
#include "terrain/r_tri.h"
#include "tests/common/kvtest.h"
#include "tests/terrain/terrainFixtures.h"
#include "utilities/terrain/r_terConvert.h"
#include "utilities/terrain/r_terPanel.h"

using namespace korvane;

namespace {

// A terrain file of cols x rows nodes from (left, bottom), height c * 1000 + r.
std::string numberedTerTC(const std::string& file, int cols, int rows, double left, double bottom,
                          double cell) {
  TTerWrite w(file, uint32_t(cols), uint32_t(rows), left, bottom, cell);
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < cols; ++c) w.setZ(c, r, c * 1000 + r);
  return file;
}

} // namespace

TEST(TerConvert, AscImportHoldsTheGridsNodesAndItsNoDataCells) {
  createOs();
  KV_NEED_TOOL("gdallocationinfo");
  const std::string dir = kvtest::freshDir("terasc");
  // Corner-registered, one cell holding the file's no-data value.
  const std::string asc = dir + "hill.asc";
  kvtest::writeFile(asc, "ncols 4\nnrows 3\nxllcorner 401000\nyllcorner 102000\ncellsize 10\n"
                         "NODATA_value -9999\n"
                         "12.5 13 14.25 15\n"
                         "11 -9999 13.5 14\n"
                         "10 11.75 12 13.125\n");
  std::string why;
  ASSERT_TRUE(terImportAsc(asc, dir + "hill.ter", why)) << why;
  TTerRead t(dir + "hill.ter");
  ASSERT_TRUE(t.valid()) << t.err();
  EXPECT_EQ(t.cols, 4);
  EXPECT_EQ(t.rows, 3);
  std::vector<std::pair<double, double>> xy;
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 4; ++c) xy.push_back({401005.0 + c * 10, 102005.0 + r * 10});
  const std::vector<double> gdal = kvterrain::gdalValues(asc, xy);
  ASSERT_EQ(gdal.size(), xy.size());
  for (size_t k = 0; k < xy.size(); ++k) {
    const int c = int(k % 4), r = int(k / 4);
    const double want = gdal[k] == -9999 ? -999 : gdal[k];
    EXPECT_EQ(t.getrawz(c, r), want) << c << " " << r;
  }
  // A file that is no grid is refused and leaves nothing.
  kvtest::writeFile(dir + "bad.asc", "not a grid\n");
  EXPECT_FALSE(terImportAsc(dir + "bad.asc", dir + "bad.ter", why));
  EXPECT_FALSE(std::filesystem::exists(dir + "bad.ter"));
  for (const auto& e : std::filesystem::directory_iterator(dir))
    EXPECT_EQ(e.path().filename().string().find(".part"), std::string::npos) << e.path();
}

TEST(TerConvert, SpotHeightLinesAreReadOrCountedAsSkipped) {
  struct Case {
    const char* name;
    const char* text;
    bool header;
    const char *x, *y, *z;
    bool ok;
    size_t points;
    int64_t blank, bad;
    double lastZ;
  };
  const Case cases[] = {
      {"csv by names", "E,N,X,Y,Z\n1,2,10,20,5\n3,4,30,40,6\n5,6,50,60,7\n", true, "X", "Y", "Z",
       true, 3, 0, 0, 7},
      {"quoted header and fields", "\"x\",\"y\",\"height\"\n\"1\",2,3\n4,5,6\n7,8,\"9.5\"\r\n",
       true, "x", "y", "height", true, 3, 0, 0, 9.5},
      {"blank and non-numeric lines", "X,Y,Z\n1,1,1\n\n  \n2,abc,2\n3,3,\n4,4,4\n5,5,5\n", true,
       "X", "Y", "Z", true, 3, 2, 2, 5},
      {"NaN, inf and huge exponents", "X,Y,Z\n1,1,nan\n2,2,inf\n3,3,1e999\n4,4,4\n5,5,5\n6,6,6\n",
       true, "X", "Y", "Z", true, 3, 0, 3, 6},
      {"a header without the z field", "X,Y,H\n1,1,1\n2,2,2\n3,3,3\n", true, "X", "Y", "Z", false,
       0, 0, 0, 0},
      {"xyz with commas", "1,2,3\n4,5,6\n7,8,9\n", false, "", "", "", true, 3, 0, 0, 9},
      {"xyz with blanks and tabs", "1 2 3\n4\t5  6\n\n7 8 9 extra\n10 11\n", false, "", "", "",
       true, 3, 1, 1, 9},
      {"too few points", "1 2 3\n", false, "", "", "", false, 1, 0, 0, 3},
  };
  for (const Case& c : cases) {
    TspotHeights s;
    EXPECT_EQ(readSpotHeights(c.text, c.header, c.x, c.y, c.z, s), c.ok) << c.name << ": " << s.why;
    EXPECT_EQ(s.points.size(), c.points) << c.name;
    EXPECT_EQ(s.blank, c.blank) << c.name;
    EXPECT_EQ(s.bad, c.bad) << c.name;
    if (!s.points.empty()) {
      EXPECT_EQ(s.points.back().z, c.lastZ) << c.name;
    }
    if (!c.ok) {
      EXPECT_FALSE(s.why.empty()) << c.name;
    }
  }
  TspotHeights s;
  readSpotHeights("X,Y,Z\n1,1,1\n\n2,x,2\n3,3,3\n4,4,4\n", true, "X", "Y", "Z", s);
  EXPECT_EQ(s.skippedText(), "1 blank and 1 non-numeric lines were skipped");
  // The field lists' choice: X, Y and Z in any case, else the first name.
  EXPECT_EQ(spotFieldIndex({"E", "N", "x", "y", "z"}, "Z"), 4);
  EXPECT_EQ(spotFieldIndex({"east", "north", "h"}, "X"), 0);
}

TEST(TerConvert, TriangulatedSpotHeightsMatchGdalGridLinearInsideTheHull) {
  createOs();
  KV_NEED_TOOL("gdal_grid");
  KV_NEED_TOOL("gdallocationinfo");
  TterGridBox g;
  std::string why;
  // The box is taken outward to whole cells, negative edges too.
  ASSERT_TRUE(terSnapGrid(-120, 10, 130, 60, 50, g, why)) << why;
  EXPECT_EQ(g.left, -150);
  EXPECT_EQ(g.right, 150);
  EXPECT_EQ(g.cols, 7);
  EXPECT_EQ(g.bottom, 0);
  EXPECT_EQ(g.rows, 3);
  for (auto [x1, x2, cell] : {std::tuple{0.0, 0.0, 50.0},
                              {10.0, 0.0, 50.0},
                              {0.0, 100.0, 0.0},
                              {0.0, 100.0, -5.0},
                              {0.0, 1e9, 1.0}})
    EXPECT_FALSE(terSnapGrid(x1, 0, x2, 100, cell, g, why)) << x1 << " " << x2 << " " << cell;

  const std::string dir = kvtest::freshDir("terspot");
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> u(0, 1);
  std::string csv = "X,Y,Z\n";
  Txyzvalues pts;
  for (int i = 0; i < 300; ++i) {
    const double x = 400000 + 1000 * u(rng), y = 100000 + 800 * u(rng);
    const double z = 50 + 0.05 * (x - 400000) + 30 * std::sin((y - 100000) / 150);
    char b[128];
    std::snprintf(b, sizeof b, "%.6f,%.6f,%.6f\n", x, y, z);
    csv += b;
  }
  kvtest::writeFile(dir + "spots.csv", csv);
  TspotHeights s;
  ASSERT_TRUE(readSpotHeightsFile(dir + "spots.csv", "X", "Y", "Z", s)) << s.why;
  Ttri tri;
  tri.setXYZ(s.points);
  ASSERT_TRUE(terTriToTer(tri, dir + "spots.ter", tri.minx - 120, tri.miny - 120, tri.maxx + 120,
                          tri.maxy + 120, 50, why))
      << why;
  TTerRead t(dir + "spots.ter");
  ASSERT_TRUE(t.valid());
  const double cell = 50;
  // gdal_grid with its pixel centres on the terrain file's nodes.
  kvtest::writeFile(dir + "spots.vrt",
                    "<OGRVRTDataSource><OGRVRTLayer name=\"spots\"><SrcDataSource>" + dir +
                        "spots.csv</SrcDataSource><GeometryType>wkbPoint</GeometryType>"
                        "<GeometryField encoding=\"PointFromColumns\" x=\"X\" y=\"Y\" z=\"Z\"/>"
                        "</OGRVRTLayer></OGRVRTDataSource>\n");
  const double x0 = t.minx, y0 = t.miny;
  const int cols = t.cols, rows = t.rows;
  auto f = [](double v) {
    char b[64];
    std::snprintf(b, sizeof b, "%.6f", v);
    return std::string(b);
  };
  const auto run = kvtest::runTool(
      {"gdal_grid", "-q", "-a", "linear:radius=0:nodata=-999", "-ot", "Float64", "-txe",
       f(x0 - cell / 2), f(x0 + (cols - 0.5) * cell), "-tye", f(y0 + (rows - 0.5) * cell),
       f(y0 - cell / 2), "-outsize", std::to_string(cols), std::to_string(rows), "-l", "spots",
       dir + "spots.vrt", dir + "grid.tif"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  std::vector<std::pair<double, double>> xy;
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < cols; ++c) xy.push_back({x0 + c * cell, y0 + r * cell});
  const std::vector<double> gdal = kvterrain::gdalValues(dir + "grid.tif", xy);
  ASSERT_EQ(gdal.size(), xy.size());
  int inside = 0, outside = 0, off = 0;
  for (size_t k = 0; k < xy.size(); ++k) {
    const double ours = t.getrawz(int(k % cols), int(k / cols));
    if (gdal[k] == -999) {
      ++outside;
      off += ours != -999;
    } else {
      ++inside;
      // The file keeps 32-bit floats.
      off += std::fabs(ours - float(gdal[k])) > 1e-6 * std::max(1.0, std::fabs(gdal[k]));
    }
  }
  EXPECT_EQ(off, 0);
  EXPECT_GT(inside, 200);
  EXPECT_GT(outside, 5);
}

TEST(TerConvert, ExtractsAreSnappedClippedOrRefused) {
  createOs();
  const std::string dir = kvtest::freshDir("terextract");
  numberedTerTC(dir + "src.ter", 20, 10, 1000, 5000, 50);
  TTerRead src(dir + "src.ter");
  ASSERT_TRUE(src.valid());
  TterExtractSource s = terFileSource(src);
  EXPECT_EQ(s.right, 1000 + 19 * 50);
  EXPECT_EQ(s.top, 5000 + 9 * 50);
  std::string why;
  // Reaching past the left and bottom edges: the source's edges; the right
  // and top snapped to the nearest node.
  ASSERT_TRUE(terMakeExtract(s, dir + "a.ter", 880, 4900, 1330, 5180, why)) << why;
  TTerRead a(dir + "a.ter");
  ASSERT_TRUE(a.valid());
  EXPECT_EQ(a.minx, 1000);
  EXPECT_EQ(a.miny, 5000);
  EXPECT_EQ(a.cols, 8); // 1000 .. 1350
  EXPECT_EQ(a.rows, 5); // 5000 .. 5200
  // Inside: the source's nodes, clipped and snapped.
  ASSERT_TRUE(terMakeExtract(s, dir + "b.ter", 1124, 5076, 1416, 5226, why)) << why;
  TTerRead b(dir + "b.ter");
  ASSERT_TRUE(b.valid());
  EXPECT_EQ(b.minx, 1100);
  EXPECT_EQ(b.miny, 5100);
  EXPECT_EQ(b.cols, 7);
  EXPECT_EQ(b.rows, 4);
  int off = 0;
  for (int r = 0; r < b.rows; ++r)
    for (int c = 0; c < b.cols; ++c) off += b.getrawz(c, r) != (c + 2) * 1000 + (r + 2);
  EXPECT_EQ(off, 0);
  // Empty, inverted and outside boxes are refused and write nothing.
  for (auto [x1, y1, x2, y2] : {std::tuple{1100.0, 5100.0, 1100.0, 5200.0},
                                {1300.0, 5100.0, 1100.0, 5200.0},
                                {1100.0, 5300.0, 1300.0, 5100.0},
                                {9000.0, 5100.0, 9500.0, 5200.0},
                                {1100.0, 1000.0, 1300.0, 2000.0}}) {
    EXPECT_FALSE(terMakeExtract(s, dir + "c.ter", x1, y1, x2, y2, why)) << x1 << " " << y1;
    EXPECT_FALSE(why.empty());
    EXPECT_FALSE(std::filesystem::exists(dir + "c.ter"));
  }
}

TEST(TerConvert, ContoursAreReplacedAndTheirLengthsMatchGdalContour) {
  createOs();
  KV_NEED_GDAL_PYTHON();
  KV_NEED_TOOL("gdal_contour");
  const std::string dir = kvtest::freshDir("tercontour");
  std::string why;
  ASSERT_TRUE(kvterrain::makeRaster(dir + "hill.tif", 400000, 101500, 60, 60, 25,
                                    "80 + 60*exp(-((X-400750)**2 + (Y-100750)**2)/200000.0)", why))
      << why;
  ASSERT_TRUE(kvterrain::cutAscii(dir + "hill.tif", dir + "hill.asc", 0, 0, 60, 60));
  ASSERT_TRUE(terImportAsc(dir + "hill.asc", dir + "hill.ter", why)) << why;
  TTerRead t(dir + "hill.ter");
  ASSERT_TRUE(t.valid());
  TgobArray g;
  ASSERT_TRUE(terFileContours(t, 10, false, false, g, why)) << why;
  const int32_t first = g.count();
  ASSERT_GT(first, 0);
  ASSERT_TRUE(terFileContours(t, 10, false, false, g, why)) << why;
  EXPECT_EQ(g.count(), first);
  for (double bad : {0.0, -10.0, std::nan("")})
    EXPECT_FALSE(terFileContours(t, bad, false, false, g, why));
  EXPECT_EQ(g.count(), first);
  // Per-level lengths against gdal_contour's lines of the same grid.
  std::map<long, double> ours;
  for (int32_t i = 0; i < g.count(); ++i) {
    Tgob* ob = g.getItem(i);
    double len = 0;
    for (const Txyvalues& part : ob->xy)
      for (size_t k = 1; k < part.size(); ++k)
        len += std::hypot(part[k].x - part[k - 1].x, part[k].y - part[k - 1].y);
    ours[std::lround(ob->z)] += len;
  }
  const auto run = kvtest::runTool(
      {"gdal_contour", "-q", "-a", "elev", "-i", "10", dir + "hill.asc", dir + "c.shp"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const std::string err = kvterrain::runPython(
      "from osgeo import ogr\nds=ogr.Open('" + dir +
      "c.shp')\nl=ds.GetLayer(0)\nd={}\n"
      "for f in l:\n  z=int(round(f.GetField('elev')))\n  "
      "d[z]=d.get(z,0)+f.GetGeometryRef().Length()\n"
      "open('" +
      dir + "gdal.txt','w').write(''.join('%d %.6f\\n'%(k,v) for k,v in sorted(d.items())))\n");
  ASSERT_TRUE(err.empty()) << err;
  std::istringstream in(kvtest::readFile(dir + "gdal.txt"));
  long z = 0;
  double len = 0;
  int levels = 0;
  while (in >> z >> len) {
    ++levels;
    ASSERT_TRUE(ours.count(z)) << z;
    EXPECT_NEAR(ours[z], len, 0.01 * len) << "level " << z;
  }
  EXPECT_GE(levels, 4);
}

namespace {

// The points of gdal_contour's lines in g.gpkg by ogrinfo, each line's in turn.
std::vector<std::vector<std::pair<double, double>>> gdalLinePoints(const std::string& gpkg) {
  std::vector<std::vector<std::pair<double, double>>> out;
  const auto info = kvtest::runTool({"ogrinfo", "-al", "-q", gpkg});
  std::istringstream in(info.out);
  std::string line;
  while (std::getline(in, line)) {
    const size_t at = line.find("LINESTRING (");
    if (at == std::string::npos) continue;
    std::string xy = line.substr(at + 12);
    for (char& c : xy)
      if (c == ',' || c == ')') c = ' ';
    std::istringstream p(xy);
    out.emplace_back();
    double x = 0, y = 0;
    while (p >> x >> y) out.back().push_back({x, y});
  }
  return out;
}

// The pixels of a mask of w x h (view's left lx, top ty, mpp metres a pixel)
// that the lines pass through, sampled every tenth of a pixel.
std::vector<uint8_t> linePixels(const std::vector<std::vector<std::pair<double, double>>>& lines,
                                int w, int h, double lx, double ty, double mpp) {
  std::vector<uint8_t> m(size_t(w) * h, 0);
  for (const auto& l : lines)
    for (size_t k = 1; k < l.size(); ++k) {
      const double len = std::hypot(l[k].first - l[k - 1].first, l[k].second - l[k - 1].second);
      const int n = std::max(1, int(len / mpp * 10));
      for (int i = 0; i <= n; ++i) {
        const double u = double(i) / n;
        const double x = l[k - 1].first + u * (l[k].first - l[k - 1].first);
        const double y = l[k - 1].second + u * (l[k].second - l[k - 1].second);
        const long c = std::lround((x - lx) / mpp - 0.5), r = std::lround((ty - y) / mpp - 0.5);
        if (c >= 0 && c < w && r >= 0 && r < h) m[size_t(r) * w + c] = 1;
      }
    }
  return m;
}

// How many set pixels of `a` have no set pixel of `b` within one pixel.
int pixelsAlone(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, int w, int h) {
  int alone = 0;
  for (int r = 0; r < h; ++r)
    for (int c = 0; c < w; ++c) {
      if (!a[size_t(r) * w + c]) continue;
      bool near = false;
      for (int dr = -1; dr <= 1 && !near; ++dr)
        for (int dc = -1; dc <= 1 && !near; ++dc) {
          const int rr = r + dr, cc = c + dc;
          near = rr >= 0 && rr < h && cc >= 0 && cc < w && b[size_t(rr) * w + cc];
        }
      alone += !near;
    }
  return alone;
}

} // namespace

// Every road that traces contours over a grid whose nodes are cell centres
// (an ESRI grid of OS Terrain 50's layout) traces at the grid's nodes and
// joins a saddle's crossings as gdal_contour does: "Generate contours" from
// a terrain file, from a folder of tiles and from the terrain database give
// its lines per level, of the same length, and the contours a terrain layer
// draws lie on its lines. A terraced grid puts nodes on the levels; a noisy
// one makes saddles; a saddle either way round shows which corners it
// joins.
TEST(TerConvert, ContoursOfCellCentredGridsAreGdalContours) {
  createOs();
  KV_NEED_GDAL_PYTHON();
  KV_NEED_TOOL("gdal_contour");
  KV_NEED_TOOL("ogrinfo");
  const std::string dir = kvtest::freshDir("tercontours");
  std::mt19937 random(7);
  std::uniform_real_distribution<double> noise(0, 20);
  const struct {
    const char* id;
    int n;
    double step;
    std::function<double(int, int)> z; // column, row from the south
  } cases[] = {
      {"terraced", 40, 10,
       [](int c, int r) {
         return 100 + 10 * std::floor((30 * std::sin(c / 6.0) + 25 * std::cos(r / 7.0) + 60) / 10);
       }},
      {"noisy", 40, 5, [&](int, int) { return 100 + std::nearbyint(noise(random) * 100) / 100; }},
      // North-west and south-east high, north-east and south-west low.
      {"saddle nw-se", 4, 6,
       [](int c, int r) {
         return c == 1 && r == 2                           ? 10.0
                : c == 2 && r == 1                         ? 7.0
                : (c == 1 || c == 2) && (r == 1 || r == 2) ? 0.0
                                                           : 5.0;
       }},
      // A node on the level between two above it and two below: the lines
      // pass beside it, one ring round the three high nodes.
      {"node on a level", 5, 6,
       [](int c, int r) {
         return r == 2 && c == 2 ? 6.0 : r == 2 && (c == 1 || c == 3) ? 12.0 : 0.0;
       }},
      // The other way round.
      {"saddle ne-sw", 4, 6,
       [](int c, int r) {
         return c == 2 && r == 2                           ? 10.0
                : c == 1 && r == 1                         ? 7.0
                : (c == 1 || c == 2) && (r == 1 || r == 2) ? 0.0
                                                           : 5.0;
       }},
  };
  int k = 0;
  for (const auto& g : cases) {
    SCOPED_TRACE(g.id);
    const std::string tiles = dir + "tiles" + std::to_string(k) + "/";
    const std::string db = dir + "terrain" + std::to_string(k++) + ".db";
    std::filesystem::create_directories(tiles);
    std::string asc = "ncols " + std::to_string(g.n) + "\nnrows " + std::to_string(g.n) +
                      "\nxllcorner 400000\nyllcorner 100000\ncellsize 50\nNODATA_value -9999\n";
    for (int r = g.n - 1; r >= 0; --r) {
      for (int c = 0; c < g.n; ++c) {
        char v[32];
        std::snprintf(v, sizeof v, "%s%.2f", c ? " " : "", g.z(c, r));
        asc += v;
      }
      asc += "\n";
    }
    ASSERT_TRUE(kvtest::writeFile(tiles + "g.asc", asc));
    std::string why;
    ASSERT_TRUE(terImportAsc(tiles + "g.asc", dir + "g.ter", why)) << why;
    {
      TterLite2 t(db);
      ASSERT_TRUE(t.add(tiles, "terrain50", file_asc)) << t.err();
    }
    TTerRead t(dir + "g.ter");
    ASSERT_TRUE(t.valid()) << t.err();
    EXPECT_EQ(t.minx, 400025);
    const double first = 400025, last = first + 50.0 * (g.n - 1);
    const std::map<long, kvterrain::TlevelLines> gdal = kvterrain::gdalContourLines(
        tiles + "g.asc", dir, g.step, first, first - 300000, last, last - 300000, why);
    ASSERT_TRUE(why.empty()) << why;
    ASSERT_FALSE(gdal.empty());
    TterSet folder(tiles, "asc"), base(db);
    std::unique_ptr<TterSet> onFile = TterSet::overFile(t);
    const std::pair<const char*, TterSet*> roads[] = {
        {"terrain file", nullptr}, {"folder", &folder}, {"database", &base}};
    for (const auto& [road, set] : roads) {
      SCOPED_TRACE(road);
      TgobArray lines;
      ASSERT_TRUE(set ? terSetContours(*set, first, first - 300000, last, last - 300000, g.step,
                                       false, false, lines, why)
                      : terFileContours(t, g.step, false, false, lines, why))
          << why;
      std::map<long, kvterrain::TlevelLines> ours = kvterrain::levelLines(lines);
      for (const auto& [z, l] : gdal) {
        SCOPED_TRACE("level " + std::to_string(z));
        EXPECT_EQ(ours[z].lines, l.lines);
        EXPECT_NEAR(ours[z].length, l.length, 0.005 * l.length);
      }
      for (const auto& [z, l] : ours)
        EXPECT_TRUE(gdal.count(z)) << "level " << z << " is ours alone";
    }
    // The contours a terrain layer draws at 10 m a pixel (a cell is five
    // pixels, where lines a half cell out would lie 2.5 pixels off):
    // every pixel drawn lies on gdal_contour's lines, and they are drawn
    // wherever those run, within a pixel.
    const double mpp = 10;
    const int w = int((last - first) / mpp), h = w;
    const auto gdalPts = gdalLinePoints(dir + "g.gpkg");
    ASSERT_FALSE(gdalPts.empty());
    for (const auto& [road, set] : {std::pair<const char*, TterSet*>{"terrain file", onFile.get()},
                                    {"folder", &folder},
                                    {"database", &base}}) {
      SCOPED_TRACE(std::string("drawn, ") + road);
      Tbm24 bm;
      bm.setsize(w, h);
      bm.fillAll(Tbgr{255, 255, 255});
      Tview view;
      view.box = TRect{0, 0, w, h};
      view.setppmm(96 / 25.4);
      view.setmp(mpp);
      view.centrex = (first + last) / 2;
      view.centrey = (first + last) / 2 - 300000;
      view.setbm24(&bm);
      ASSERT_GE(view.scale(), 25000); // one square a cell
      TterLayerStyle style;
      style.shading = false;
      style.contours = true;
      style.contourStep = g.step;
      set->drawLayer(view, style);
      ASSERT_EQ(set->bm8w, w);
      ASSERT_EQ(set->bm8h, h);
      std::vector<uint8_t> drawn(set->bm8.size());
      for (size_t i = 0; i < drawn.size(); ++i) drawn[i] = set->bm8[i] != 0;
      const std::vector<uint8_t> theirs = linePixels(gdalPts, w, h, view.leftx(), view.topy(), mpp);
      // gdal_contour's lines run on to the raster's edge, past the nodes.
      std::vector<uint8_t> inside = theirs;
      for (int r = 0; r < h; ++r)
        for (int c = 0; c < w; ++c)
          if (r < 1 || c < 1 || r >= h - 1 || c >= w - 1) inside[size_t(r) * w + c] = 0;
      int lit = 0;
      for (uint8_t v : drawn) lit += v;
      EXPECT_GT(lit, 0);
      EXPECT_EQ(pixelsAlone(drawn, theirs, w, h), 0);
      EXPECT_EQ(pixelsAlone(inside, drawn, w, h), 0);
    }
  }
}

TEST(TerConvert, ShadedBitmapsAreSizedOrRefusedAndSavedWithTheirGeoreference) {
  createOs();
  KV_NEED_TOOL("gdalinfo");
  int32_t h = 0;
  std::string why;
  // A 1 m wide, 100 km tall strip at 1000 pixels is refused with its size.
  EXPECT_FALSE(terBitmapSize(1000, 0, 0, 1, 100000, h, why));
  EXPECT_NE(why.find("1000 x 1e+08"), std::string::npos) << why;
  for (int64_t w : {0L, -5L, 20001L}) EXPECT_FALSE(terBitmapSize(w, 0, 0, 100, 100, h, why)) << w;
  EXPECT_FALSE(terBitmapSize(100, 0, 0, 0, 100, h, why));
  EXPECT_FALSE(terBitmapSize(20000, 0, 0, 100, 100, h, why)); // beyond the memory limit
  ASSERT_TRUE(terBitmapSize(800, 0, 0, 1000, 650, h, why)) << why;
  EXPECT_EQ(h, 520);

  const std::string dir = kvtest::freshDir("terbitmap");
  {
    TTerWrite w(dir + "slope.ter", 30, 20, 400000, 100000, 50);
    for (int r = 0; r < 20; ++r)
      for (int c = 0; c < 30; ++c) w.setZ(c, r, 100 + c * 20.0 + std::sin(r) * 10);
  }
  TTerRead t(dir + "slope.ter");
  ASSERT_TRUE(t.valid());
  Tbm24 bm;
  ASSERT_TRUE(terShadeBitmap(&t, nullptr, t.minx, t.miny, t.maxx, t.maxy, 800, bm, why)) << why;
  const int32_t wantH = int32_t(std::nearbyint(800 * (t.maxy - t.miny) / (t.maxx - t.minx)));
  EXPECT_EQ(bm.height(), wantH);
  ASSERT_TRUE(terSaveBitmap(bm, dir + "shade.tif", t.minx, t.miny, t.maxx, p_UKgrid, 27700, why))
      << why;
  EXPECT_TRUE(std::filesystem::exists(dir + "shade.tfw"));
  EXPECT_TRUE(std::filesystem::exists(dir + "shade.prj"));
  const auto info = kvtest::runTool({"gdalinfo", dir + "shade.tif"});
  ASSERT_EQ(info.exitCode, 0) << info.err;
  EXPECT_NE(info.out.find("Size is 800, " + std::to_string(wantH)), std::string::npos) << info.out;
  const double mp = (t.maxx - t.minx) / 800;
  char origin[128], pixel[128];
  std::snprintf(origin, sizeof origin, "Origin = (%.15f,%.15f)", t.minx, t.miny + mp * wantH);
  std::snprintf(pixel, sizeof pixel, "Pixel Size = (%.15f,%.15f)", mp, -mp);
  EXPECT_NE(info.out.find(origin), std::string::npos) << origin << "\n" << info.out;
  EXPECT_NE(info.out.find(pixel), std::string::npos) << pixel << "\n" << info.out;
  const auto srs = kvtest::runTool({"gdalsrsinfo", "-e", dir + "shade.prj"});
  EXPECT_NE(srs.out.find("EPSG:27700"), std::string::npos) << srs.out << srs.err;
  // A refused format writes nothing.
  EXPECT_FALSE(terSaveBitmap(bm, dir + "shade.png", t.minx, t.miny, t.maxx, p_UKgrid, 27700, why));
  EXPECT_FALSE(std::filesystem::exists(dir + "shade.png"));
}

TEST(TerConvert, FocusTextAndTheSystemsCodes) {
  createOs();
  EXPECT_EQ(terFocusText(300000.4, 600000, 310000, 610000.6), "300000,600000,310000,610001");
  double a = 0, b = 0, c = 0, d = 0;
  ASSERT_TRUE(terParseFocus("300000,600000,310000,610001", a, b, c, d));
  EXPECT_EQ(d, 610001);
  EXPECT_FALSE(terParseFocus("", a, b, c, d));
  EXPECT_FALSE(terParseFocus("1,2,3", a, b, c, d));
  // A listed system brings its own code whatever the EPSG code was.
  const std::pair<int32_t, int32_t> systems[] = {{p_UKgrid, 27700},       {p_irish, 29902},
                                                 {p_irishtm, 2157},       {69, 3857},
                                                 {p_latlong_wgs84, 4326}, {p_genericXY, 0}};
  for (auto [type, code] : systems) EXPECT_EQ(terSystemEpsg(type, 32630), code) << type;
  EXPECT_EQ(terSystemEpsg(p_epsg, 32630), 32630);
}

TEST(TerOptions, PanelHeightsAndVisibilityByOption) {
  createOs();
  auto form = std::make_unique<Tcontrol>();
  auto* o = new TterOptions(form.get());
  const int32_t ext = o->extentPanel->Height();
  struct Case {
    int32_t option;
    bool gb;
    bool extent;
    int32_t base;
  };
  const Case cases[] = {{ter_opSpot, false, false, 60},         {ter_opExtract, false, true, 28},
                        {ter_opContours, false, false, 104},    {ter_opContours, true, true, 104},
                        {ter_opTerraform, true, false, 60},     {ter_opSrtm, false, true, 200},
                        {ter_opFromContours, false, false, 90}, {ter_optFields, false, false, 120}};
  for (const Case& c : cases) {
    o->isGB = c.gb;
    o->setOption(c.option);
    EXPECT_EQ(o->extentPanel->Visible(), c.extent) << c.option;
    EXPECT_EQ(o->Height(), os.gp(c.base) + (c.extent ? ext : 0)) << c.option;
    EXPECT_EQ(o->saveBut->Visible(), c.option != ter_optFields && c.option != ter_opTerraform)
        << c.option;
  }
  // Option 7: the extent panel lies below the projection panel.
  o->isGB = false;
  o->setOption(ter_opSrtm);
  ASSERT_TRUE(o->po);
  EXPECT_GE(o->extentPanel->Top(), o->po->Top() + o->po->Height());
  // "Irish Grid" chosen after an EPSG code brings its own code, and the
  // stored name reads back as that system.
  TprojOptions* po = o->po;
  po->projType = p_epsg;
  po->epsgCode = 32630;
  po->projBox->setselid(p_irish);
  po->doClick(po->projBox);
  EXPECT_EQ(po->projType, p_irish);
  EXPECT_EQ(po->epsgCode, 29902);
  int32_t type = -5, code = -5;
  projCode(settings().readString("preferences", "projection", ""), type, code);
  EXPECT_EQ(type, p_irish);
  po->projType = 0;
  po->epsgCode = 0;
  po->load();
  EXPECT_EQ(po->projType, p_irish);
  EXPECT_EQ(po->epsgCode, 29902);
  // Centre and width give the edges.
  TextentPanel* e = o->extentPanel;
  e->setExtent(0, 0, 10, 10);
  e->xEdit->setText("1000");
  e->widEdit->setText("200");
  e->doClick(e->xEdit);
  EXPECT_EQ(e->x1(), 900);
  EXPECT_EQ(e->x2(), 1100);
}
