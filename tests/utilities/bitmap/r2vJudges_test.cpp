// The converter judged by tools no one here wrote: scikit-image's Zhang-Suen
// skeleton, gdalinfo's geotransform, GDALPolygonize's regions and GEOS's
// equality, validity and Hausdorff distance, on GeoTIFFs that ImageMagick and
// GDAL make (tests/utilities/bitmap/r2v_judge.py).
#include <cmath>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <geos_c.h>
#include <gtest/gtest.h>

#include "drawing/r_Data.h"
#include "platform/gdi/dib.h"
#include "platform/imaging/image_codec.h"
#include "raster/r_bitMan.h"
#include "tests/common/kvtest.h"
#include "tests/geometry/geos_judge.h"
#include "tests/utilities/bitmap/bitmap_fixtures.h"
#include "utilities/bitmap/r_geomBits.h"

using namespace korvane;

namespace {

const char* kPython = "/usr/bin/python3";

std::string judgeScript() {
  return kvtest::sourceDir() + "tests/utilities/bitmap/r2v_judge.py";
}

// Skips unless the judges' packages are installed.
bool haveJudges(std::string& why) {
  if (!std::filesystem::exists(kPython)) {
    why = "no /usr/bin/python3";
    return false;
  }
  const auto r = kvtest::runTool({kPython, "-c", "import skimage, shapely, osgeo, scipy"});
  if (r.exitCode != 0) {
    why = "python3-skimage, python3-shapely or python3-gdal missing: " + r.err;
    return false;
  }
  if (!kvtest::haveTool("gdal_rasterize") || !kvtest::haveTool("gdalinfo")) {
    why = "gdal-bin missing";
    return false;
  }
  return true;
}

#define KV_NEED_JUDGES()                                                                           \
  do {                                                                                             \
    std::string why;                                                                               \
    if (!haveJudges(why)) GTEST_SKIP() << why;                                                     \
  } while (0)

std::vector<std::string> judgeLines(const std::vector<std::string>& args) {
  std::vector<std::string> all{kPython, judgeScript()};
  all.insert(all.end(), args.begin(), args.end());
  const auto r = kvtest::runTool(all);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  std::vector<std::string> out;
  std::istringstream in(r.out);
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) out.push_back(line);
  return out;
}

// A calibrated image of any depth, as the converter gets it.
bool loadAny(const std::string& path, TdibSection& bm, double& left, double& top, double& mp) {
  int32_t w = 0, h = 0, depth = 0;
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  if (!getBitman().calibrated(path, w, h, depth, x1, y1, x2, y2, mp)) return false;
  left = x1;
  top = y2;
  return readImage(path, bm);
}

std::string dumpBits(const TdibSection& bm) {
  std::string s = std::to_string(bm.width()) + " " + std::to_string(bm.height()) + "\n";
  for (int32_t r = 0; r < bm.height(); r++) {
    for (int32_t c = 0; c < bm.width(); c++) s += kvbits::bit(bm, c, r) ? '1' : '0';
    s += '\n';
  }
  return s;
}

struct GdalPoly {
  int64_t colour;
  GEOSGeometry* g;
};

class Judged : public ::testing::Test {
protected:
  kvgeos::Geos geos;
  GEOSWKTReader* reader = nullptr;
  std::vector<GEOSGeometry*> owned;
  void SetUp() override { reader = GEOSWKTReader_create_r(geos.h); }
  void TearDown() override {
    for (GEOSGeometry* g : owned) geos.free(g);
    GEOSWKTReader_destroy_r(geos.h, reader);
  }
  GEOSGeometry* keep(GEOSGeometry* g) {
    owned.push_back(g);
    return g;
  }
  GEOSGeometry* wkt(const std::string& text) {
    return keep(GEOSWKTReader_read_r(geos.h, reader, text.c_str()));
  }
  std::vector<GdalPoly> gdalPolys(const std::string& tif) {
    std::vector<GdalPoly> out;
    for (const std::string& line : judgeLines({"polygonize", tif})) {
      const size_t tab = line.find('\t');
      out.push_back({std::stoll(line.substr(0, tab)), wkt(line.substr(tab + 1))});
    }
    return out;
  }
};

} // namespace

// Our thinning (options 1 and 2) and skimage's Zhang-Suen skeleton have the
// same 8-connected components and holes, and the pixels of each lie within
// one pixel of the other's but on the spurs at line ends, on letters, lines of
// 1 to 9 pixels at five angles, rings and road crossings; straight strokes 1
// to 5 pixels wide every 7 degrees and on both diagonals each thin to one
// connected line whose ends lie within a pixel of those of skimage's thinning.
TEST_F(Judged, ThinningAgreesWithSkimage) {
  KV_NEED_JUDGES();
  const std::string dir = kvtest::freshDir("thin");
  const auto files = judgeLines({"thin-fixtures", dir});
  ASSERT_GE(files.size(), 9u);
  for (const std::string& f : files) {
    SCOPED_TRACE(f);
    Tr2v r2v;
    double left = 0, top = 0, mp = 0;
    TdibSection* bm = r2v.Open(f, left, top, mp);
    ASSERT_NE(bm, nullptr) << r2v.message;
    EXPECT_DOUBLE_EQ(mp, 2);
    r2v.Thin(*bm, 1);
    r2v.Thin(*bm, 2);
    const std::string ours = f + ".ours.txt";
    ASSERT_TRUE(kvtest::writeFile(ours, dumpBits(*bm)));
    const auto verdict = judgeLines({"skeleton", f, ours});
    ASSERT_EQ(verdict.size(), 1u);
    EXPECT_EQ(verdict[0], "OK") << f;
  }
}

// Strokes 2 to 8 pixels wide bent once by 30 to 150 degrees (48 to a seed)
// thin and trace to as many lines as skimage's skeleton of each has once its
// spurs are pruned: one. Neither the spur thinning leaves at a bend's outer
// corner nor a junction its corner pixels mark breaks the line.
TEST_F(Judged, BentStrokesTraceToAsManyLinesAsSkimagesSkeleton) {
  KV_NEED_JUDGES();
  const std::string dir = kvtest::freshDir("bends");
  for (const char* seed : {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11"}) {
    SCOPED_TRACE(std::string("seed ") + seed);
    const auto out = judgeLines({"bends", dir, seed});
    ASSERT_GT(out.size(), 1u);
    Tr2v r2v;
    r2v.deleteDangles = false; // the utility's own default: lines, not faces
    double left = 0, top = 0, mp = 0;
    TdibSection* bm = r2v.Open(out[0], left, top, mp);
    ASSERT_NE(bm, nullptr) << r2v.message;
    TgobArray g;
    ASSERT_TRUE(r2v.convert(*bm, left, top, mp, &g));
    constexpr double kCell = 110;
    std::map<std::pair<int, int>, int> ours;
    for (int32_t i = 0; i < g.count(); i++) {
      const xyrec p = g.getItem(i)->xy[0][0];
      ours[{int((p.x - left) / mp / kCell), int((top - p.y) / mp / kCell)}]++;
    }
    int wrong = 0;
    for (size_t k = 1; k < out.size(); k++) {
      std::istringstream in(out[k]);
      int cx = 0, cy = 0, lines = 0;
      in >> cx >> cy >> lines;
      const int mine = ours[{cx, cy}];
      if (mine != lines) {
        wrong++;
        ADD_FAILURE() << "stroke in cell (" << cx << "," << cy << "): " << mine
                      << " lines, skimage " << lines;
      }
    }
    EXPECT_EQ(wrong, 0);
  }
}

// A one-pixel ring at known columns and rows traces to the pixel centres that
// gdalinfo's geotransform gives; the file path refuses an uncalibrated image
// and a 70,000-pixel-wide one, saying its size.
TEST_F(Judged, TracedPointsLieAtTheCentresGdalGives) {
  KV_NEED_JUDGES();
  const std::string dir = kvtest::freshDir("centres");
  const std::string tif = dir + "ring.tif";
  const auto made =
      kvtest::runTool({kPython, "-c",
                       "import numpy as np, sys\n"
                       "sys.path.insert(0, '" +
                           kvtest::sourceDir() +
                           "tests/utilities/bitmap')\n"
                           "import r2v_judge as j\n"
                           "a = np.zeros((30, 41), np.uint8)\n"
                           "a[4, 5:31] = 1; a[20, 5:31] = 1; a[4:21, 5] = 1; a[4:21, 30] = 1\n"
                           "j.LEFT, j.TOP, j.MP = 512345.25, 187654.5, 0.75\n"
                           "j.write_tif('" +
                           tif +
                           "', a, nbits=1)\n"
                           "b = np.zeros((10, 70000), np.uint8); b[5, 3:9] = 1\n"
                           "j.write_tif('" +
                           dir +
                           "wide.tif', b, nbits=1)\n"
                           "from osgeo import gdal\n"
                           "ds = gdal.GetDriverByName('GTiff').Create('" +
                           dir +
                           "plain.tif', 8, 8, 1, gdal.GDT_Byte, ['NBITS=1'])\n"
                           "ds = None\n"});
  ASSERT_EQ(made.exitCode, 0) << made.err;
  const auto info = kvtest::runTool({"gdalinfo", "-json", tif});
  ASSERT_EQ(info.exitCode, 0);
  // "geoTransform":[left, mp, 0, top, 0, -mp]
  const size_t at = info.out.find("\"geoTransform\"");
  ASSERT_NE(at, std::string::npos);
  std::string nums = info.out.substr(info.out.find('[', at) + 1);
  nums = nums.substr(0, nums.find(']'));
  for (char& ch : nums)
    if (ch == ',' || ch == '\n') ch = ' ';
  std::istringstream in(nums);
  double gt[6] = {};
  for (double& v : gt) in >> v;
  Tr2v r2v;
  r2v.tidyLines = false;
  TgobArray g;
  ASSERT_TRUE(r2v.convert(tif, g)) << r2v.message;
  ASSERT_EQ(g.count(), 1);
  int points = 0;
  for (const xyrec& p : g.getItem(0)->xy[0]) {
    const double c = std::round((p.x - gt[0]) / gt[1] - 0.5);
    const double r = std::round((p.y - gt[3]) / gt[5] - 0.5);
    EXPECT_NEAR(p.x, gt[0] + (c + 0.5) * gt[1], 1e-9);
    EXPECT_NEAR(p.y, gt[3] + (r + 0.5) * gt[5], 1e-9);
    EXPECT_TRUE(c == 5 || c == 30 || r == 4 || r == 20) << c << "," << r;
    points++;
  }
  EXPECT_GE(points, 4);
  {
    SCOPED_TRACE("70,000 x 10 refused with its size");
    TgobArray h;
    EXPECT_FALSE(r2v.convert(dir + "wide.tif", h));
    EXPECT_EQ(r2v.error, err_toolarge);
    EXPECT_NE(r2v.message.find("70000 x 10"), std::string::npos) << r2v.message;
  }
  {
    SCOPED_TRACE("uncalibrated");
    TgobArray h;
    EXPECT_FALSE(r2v.convert(dir + "plain.tif", h));
    EXPECT_EQ(r2v.error, err_notcalibrated);
    EXPECT_EQ(r2v.reason(), "file must be calibrated");
  }
}

// With withBounds and asPolys our polygons equal GDALPolygonize's one for
// one, each valid, with GDAL's value mapped through the palette as "colour"
// and the same area per colour; without withBounds the regions left open at
// the edge give no polygon.
TEST_F(Judged, RegionsEqualGdalPolygonize) {
  KV_NEED_JUDGES();
  const std::string dir = kvtest::freshDir("regions");
  const auto files = judgeLines({"region-fixtures", dir});
  ASSERT_EQ(files.size(), 3u);
  for (const std::string& f : files) {
    SCOPED_TRACE(f);
    TdibSection bm;
    double left = 0, top = 0, mp = 0;
    ASSERT_TRUE(loadAny(f, bm, left, top, mp));
    const auto ref = gdalPolys(f);
    Tr2v r2v;
    r2v.asPolys = true;
    r2v.withBounds = true;
    TgobArray g;
    ASSERT_TRUE(r2v.simple(bm, left, top, mp, g)) << r2v.message;
    EXPECT_EQ(g.count(), int32_t(ref.size()));
    std::map<int64_t, double> oursArea, refArea;
    std::vector<bool> used(ref.size(), false);
    for (const GdalPoly& p : ref) refArea[p.colour] += geos.area(p.g);
    for (int32_t i = 0; i < g.count(); i++) {
      Tgob* ob = g.getItem(i);
      GEOSGeometry* ours = keep(geos.polygon(ob->xy));
      EXPECT_TRUE(geos.valid(ob->xy)) << "polygon " << i;
      const int64_t colour = std::stoll(ob->getdata("colour"));
      oursArea[colour] += geos.area(ours);
      bool matched = false;
      for (size_t k = 0; k < ref.size() && !matched; k++)
        if (!used[k] && GEOSEquals_r(geos.h, ours, ref[k].g) == 1) {
          used[k] = matched = true;
          EXPECT_EQ(colour, ref[k].colour) << "polygon " << i;
        }
      EXPECT_TRUE(matched) << "polygon " << i << " has no equal in GDAL's";
    }
    EXPECT_EQ(oursArea, refArea);
    // Without the bounds only the regions that touch no edge are closed.
    Tr2v open;
    open.asPolys = true;
    open.withBounds = false;
    TdibSection bm2;
    ASSERT_TRUE(loadAny(f, bm2, left, top, mp));
    TgobArray h;
    open.simple(bm2, left, top, mp, h);
    const double x2 = left + bm.width() * mp, y1 = top - bm.height() * mp;
    int inner = 0;
    for (const GdalPoly& p : ref) {
      double minx, miny, maxx, maxy;
      GEOSGeom_getXMin_r(geos.h, p.g, &minx);
      GEOSGeom_getYMin_r(geos.h, p.g, &miny);
      GEOSGeom_getXMax_r(geos.h, p.g, &maxx);
      GEOSGeom_getYMax_r(geos.h, p.g, &maxy);
      if (minx > left && maxx < x2 && miny > y1 && maxy < top) inner++;
    }
    EXPECT_EQ(h.count(), inner);
    for (int32_t i = 0; i < h.count(); i++) {
      const Tgob* ob = h.getItem(i);
      EXPECT_TRUE(ob->x1 > left && ob->x2 < x2 && ob->y1 > y1 && ob->y2 < top);
    }
  }
}

// Thinned polygons of a scan of one-pixel Voronoi boundaries: each lies
// within 2.5 pixels of the cell that holds its seed (Hausdorff distance), and
// smallestPolyPixels absorbs the small ones into a neighbour.
TEST_F(Judged, ThinnedPolygonsFollowAVoronoiCoverage) {
  KV_NEED_JUDGES();
  const std::string dir = kvtest::freshDir("voronoi");
  const auto lines = judgeLines({"voronoi", dir, "14", "5"});
  ASSERT_GE(lines.size(), 2u);
  const std::string tif = lines[0];
  std::vector<std::pair<xyrec, GEOSGeometry*>> cells;
  for (size_t i = 1; i < lines.size(); i++) {
    std::istringstream in(lines[i]);
    xyrec s;
    in >> s.x >> s.y;
    cells.push_back({s, wkt(lines[i].substr(lines[i].find('\t') + 1))});
  }
  Tr2v r2v;
  r2v.asPolys = true;
  r2v.withBounds = true;
  r2v.tidyLines = false;
  TgobArray g;
  ASSERT_TRUE(r2v.convert(tif, g)) << r2v.message;
  EXPECT_EQ(g.count(), int32_t(cells.size()));
  std::vector<double> areas;
  const double mp = 2;
  for (int32_t i = 0; i < g.count(); i++) {
    Tgob* ob = g.getItem(i);
    g.getseed(*ob);
    GEOSGeometry* ours = keep(geos.polygon(ob->xy));
    GEOSGeometry* seed = keep(geos.point(ob->seedx, ob->seedy));
    GEOSGeometry* cell = nullptr;
    for (auto& c : cells)
      if (GEOSContains_r(geos.h, c.second, seed) == 1) cell = c.second;
    ASSERT_NE(cell, nullptr) << "polygon " << i;
    double d = 0;
    ASSERT_EQ(GEOSHausdorffDistance_r(geos.h, ours, cell, &d), 1);
    // Thinning cuts the frame's corners (1.4 pixels from the cell's corner)
    // and moves junctions of crossing one-pixel lines by up to 2 pixels.
    EXPECT_LE(d, 2.5 * mp) << "polygon " << i;
    EXPECT_NEAR(geos.area(ours), geos.area(cell), 3 * mp * std::sqrt(geos.area(cell)))
        << "polygon " << i;
    areas.push_back(geos.area(ours));
  }
  ASSERT_FALSE(areas.empty());
  std::sort(areas.begin(), areas.end());
  // A threshold just above the smallest polygon absorbs it and nothing else.
  const double cut = areas.size() > 1 ? (areas[0] + areas[1]) / 2 : areas[0] * 2;
  Tr2v small;
  small.asPolys = true;
  small.withBounds = true;
  small.tidyLines = false;
  small.smallestPolyPixels = int32_t(cut / (mp * mp));
  TgobArray h;
  ASSERT_TRUE(small.convert(tif, h)) << small.message;
  int below = 0;
  for (double a : areas) below += a < small.smallestPolyPixels * mp * mp;
  EXPECT_GE(below, 1);
  EXPECT_EQ(h.count(), int32_t(areas.size()) - below);
  double total = 0, totalAfter = 0;
  for (double a : areas) total += a;
  for (int32_t i = 0; i < h.count(); i++)
    totalAfter += geos.area(keep(geos.polygon(h.getItem(i)->xy)));
  EXPECT_NEAR(totalAfter, total, total * 1e-9) << "absorbed, not dropped";
}
