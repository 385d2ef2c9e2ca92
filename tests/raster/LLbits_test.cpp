// Raster reprojection: identical systems, progress, cells whose corners do
// not convert, and a 4000-pixel image from EPSG:4326 to EPSG:27700 compared
// with gdalwarp pixel by pixel.
#include "raster/r_LLbits.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "coords/r_LL.h"
#include "coords/r_OStn15.h"
#include "foundation/r_object.h"
#include "foundation/r_os_files.h"
#include "platform/gdi/dib.h"
#include "platform/imaging/image_codec.h"
#include "raster/r_bitMan.h"
#include "tests/common/kvtest.h"
#include "tests/raster/rasterFixtures.h"

using namespace korvane;

namespace {

bool haveEpsgDb() {
  epsgDatabasePath() = KV_EPSG_DB;
  return osFiles().FileExists(KV_EPSG_DB);
}

} // namespace

// Between two identical systems the target has the source's size and extent
// and every pixel comes from itself; progress runs 0..50, 50..100, then 0.
TEST(LLbits, identicalSystemsKeepTheImage) {
  TlatLong2 a, b;
  a.setEpsg(4326);
  b.setEpsg(4326);
  TdibSection src;
  rasterfx::positionBitmap(src, 300, 200);
  TLLbits r;
  r.sLL = &a;
  r.tLL = &b;
  std::vector<int32_t> pcs;
  r.onPercent = [&](TzqObject*) { pcs.push_back(r.percent()); };
  ASSERT_TRUE(r.setsource(&src, -3, 50, 0.01));
  ASSERT_EQ(r.target()->width(), 300);
  ASSERT_EQ(r.target()->height(), 200);
  EXPECT_NEAR(r.tx1, -3, 1e-9);
  EXPECT_NEAR(r.ty2, 52, 1e-9);
  EXPECT_NEAR(r.tmp, 0.01, 1e-12);
  r.convert();
  int32_t moved = 0;
  for (int32_t y = 0; y < 200; y++)
    for (int32_t x = 0; x < 300; x++)
      moved += std::memcmp(r.target()->scanLine(y) + 3 * x, src.scanLine(y) + 3 * x, 3) != 0;
  EXPECT_EQ(moved, 0);
  ASSERT_FALSE(pcs.empty());
  EXPECT_EQ(pcs.back(), 0);
  EXPECT_EQ(pcs.front(), 0);
  EXPECT_TRUE(std::find(pcs.begin(), pcs.end(), 50) != pcs.end());
  EXPECT_EQ(*std::max_element(pcs.begin(), pcs.end()), 98);
  EXPECT_TRUE(std::is_sorted(pcs.begin(), pcs.end() - 1));
  EXPECT_EQ(r.cellsSkipped, 0);
}

// Without a source convert does nothing; bad sources are refused.
TEST(LLbits, refusals) {
  TlatLong2 a;
  a.setEpsg(4326);
  TLLbits r;
  r.convert();
  EXPECT_FALSE(r.saveToFile(kvtest::freshDir("none") + "x.png"));
  TdibSection empty, src;
  src.create(4, 4, 24);
  EXPECT_FALSE(r.setsource(&src, 0, 0, 1)); // no systems
  r.sLL = r.tLL = &a;
  EXPECT_FALSE(r.setsource(&empty, 0, 0, 1));
  EXPECT_FALSE(r.setsource(&src, 0, 0, 0));
  EXPECT_EQ(r.target(), nullptr);
}

// The southern hemisphere in longitude and latitude to web Mercator: the
// south pole does not convert (the converter leaves its outputs as they
// were), so the cells touching it stay white; every drawn pixel comes from
// within two source pixels of where it belongs, none from a stale corner.
TEST(LLbits, cellsWithFailedCornersStayUndrawn) {
  TlatLong2 a, b;
  a.setEpsg(4326);
  b.setEpsg(3857);
  TdibSection src;
  rasterfx::positionBitmap(src, 360, 90);
  TLLbits r;
  r.sLL = &a;
  r.tLL = &b;
  ASSERT_TRUE(r.setsource(&src, -180, -90, 1)) << r.err();
  r.convert();
  // Pass 1 (19 a side) and pass 2 (20 a side) each lose their southern row.
  EXPECT_EQ(r.cellsSkipped, 19 + 20);
  const TdibSection& t = *r.target();
  int64_t drawn = 0, wrong = 0;
  for (int32_t y = 0; y < t.height(); y++)
    for (int32_t x = 0; x < t.width(); x++) {
      int32_t ox, oy;
      if (!rasterfx::positionOf(t.scanLine(y) + 3 * x, ox, oy)) continue;
      drawn++;
      double lon, lat;
      ASSERT_TRUE(b.getLL(r.tx1 + (x + 0.5) * r.tmp, r.ty2 - (y + 0.5) * r.tmp, lon, lat));
      const double ex = lon + 180, ey = 0 - lat; // source pixels from the top-left
      if (std::fabs(ox + 0.5 - ex) > 2 || std::fabs(oy + 0.5 - ey) > 2) wrong++;
    }
  EXPECT_GT(drawn, int64_t(t.width()) * t.height() * 9 / 10);
  EXPECT_EQ(wrong, 0);
}

// A 4000 x 4000 image in EPSG:4326 to the British National Grid (OSTN15 off,
// the EPSG:1314 shift on both sides) keeps its width and lies within one
// source pixel of gdalwarp -r near on the same target grid; the saved GeoTIFF
// carries the grid for gdalinfo.
TEST(LLbits, wgs84ToBritishGridAsGdalwarp) {
  KV_NEED_TOOL("gdalwarp");
  if (!haveEpsgDb()) GTEST_SKIP() << "epsg.db was not built";
  const std::string dir = kvtest::freshDir("warp");
  const int32_t N = 4000;
  TdibSection src;
  rasterfx::positionBitmap(src, N, N);
  const double x1 = -3.0, y1 = 52.0, mp = 1.0 / N; // one degree square
  TbitMan& bm = getBitman();
  bm.epsgCode = 4326;
  ASSERT_TRUE(bm.savetofile(src, dir + "src.tif", x1, y1, mp)) << bm.err();
  bm.epsgCode = 0;
  TlatLong2 a, b;
  a.setEpsg(4326);
  b.setEpsg(27700);
  TLLbits r;
  r.sLL = &a;
  r.tLL = &b;
  ASSERT_TRUE(r.setsource(&src, x1, y1, mp)) << r.err();
  r.convert();
  EXPECT_EQ(r.cellsSkipped, 0);
  const TdibSection& t = *r.target();
  ASSERT_EQ(t.width(), N);
  ASSERT_TRUE(r.saveToFile(dir + "ours.tif")) << r.err();
  const rasterfx::GdalInfo gi = rasterfx::gdalInfo(dir + "ours.tif");
  ASSERT_TRUE(gi.hasGeoTransform);
  EXPECT_NEAR(gi.gt[0], r.tx1, 1e-6);
  EXPECT_NEAR(gi.gt[3], r.ty2, 1e-6);
  EXPECT_NEAR(gi.gt[1], r.tmp, 1e-9);
  EXPECT_NE(gi.wkt.find("27700"), std::string::npos);

  char te[4][32];
  std::snprintf(te[0], 32, "%.9f", r.tx1);
  std::snprintf(te[1], 32, "%.9f", r.targetBottom());
  std::snprintf(te[2], 32, "%.9f", r.tx2);
  std::snprintf(te[3], 32, "%.9f", r.ty2);
  const std::string osgb =
      "+proj=tmerc +lat_0=49 +lon_0=-2 +k=0.9996012717 +x_0=400000 +y_0=-100000 "
      "+ellps=airy +towgs84=446.448,-125.157,542.06,0.15,0.247,0.842,-20.489 +units=m +no_defs";
  const auto w = kvtest::runTool({"gdalwarp",
                                  "-q",
                                  "-overwrite",
                                  "-r",
                                  "near",
                                  "-s_srs",
                                  "+proj=longlat +datum=WGS84 +no_defs",
                                  "-t_srs",
                                  osgb,
                                  "-te",
                                  te[0],
                                  te[1],
                                  te[2],
                                  te[3],
                                  "-ts",
                                  std::to_string(N),
                                  std::to_string(t.height()),
                                  "-dstalpha",
                                  dir + "src.tif",
                                  dir + "gdal.tif"});
  ASSERT_EQ(w.exitCode, 0) << w.err;
  TdibSection g;
  TimageReadOptions o;
  ASSERT_TRUE(readImage(dir + "gdal.tif", g, &o));
  ASSERT_EQ(g.width(), N);
  ASSERT_EQ(g.height(), t.height());
  ASSERT_EQ(g.bitCount(), 32);
  int64_t compared = 0, far = 0, coverage = 0;
  for (int32_t y = 0; y < t.height(); y++) {
    const uint8_t* ours = t.scanLine(y);
    const uint8_t* theirs = g.scanLine(y);
    for (int32_t x = 0; x < N; x++) {
      int32_t ox, oy, gx, gy;
      const bool o1 = rasterfx::positionOf(ours + 3 * x, ox, oy);
      const bool g1 = theirs[4 * x + 3] != 0 && rasterfx::positionOf(theirs + 4 * x, gx, gy);
      if (o1 != g1) {
        coverage++;
        continue;
      }
      if (!o1) continue;
      compared++;
      if (std::abs(ox - gx) > 1 || std::abs(oy - gy) > 1) far++;
    }
  }
  EXPECT_GT(compared, int64_t(N) * t.height() * 9 / 10);
  EXPECT_EQ(far, 0);
  // Pixels one of the two leaves empty lie only along the image's edge.
  EXPECT_LT(coverage, int64_t(8) * (N + t.height()));
}

// A 1000 x 500 world image into a zone or national grid: the target covers
// the system's valid area, not every far-off point the projection still
// gives numbers for (the British grid once made it 1000 x 175,220 pixels);
// a target past the size bound is refused with the sizes before any memory
// is taken.
TEST(LLbits, worldImageIsClippedToTheTargetsValidArea) {
  if (!haveEpsgDb()) GTEST_SKIP() << "epsg.db was not built";
  TdibSection src;
  rasterfx::positionBitmap(src, 1000, 500);
  TlatLong2 a, utm, bng;
  a.setEpsg(4326);
  utm.setProj(30); // UTM zone 30 north on WGS 84
  bng.setEpsg(27700);
  TLLbits r;
  r.sLL = &a;
  r.tLL = &utm;
  ASSERT_TRUE(r.setsource(&src, -180, -90, 0.36)) << r.err();
  // Within the zone's band of longitude, between the poles.
  EXPECT_GT(r.tx1, -5e5);
  EXPECT_LT(r.tx2, 1.5e6);
  EXPECT_GT(r.ty1, -1e7);
  EXPECT_LT(r.ty2, 1e7);
  // The British grid, with its OSTN15 shift files where the shared data
  // holds them and without: within the grid's valid area either way.
  std::string shared = std::getenv("KORVANE_SHARED_DATA") ? std::getenv("KORVANE_SHARED_DATA")
                                                          : KORVANE_SOURCE_DIR "/../shared/data";
  const std::string folders[] = {kvtest::freshDir("no-ostn"), shared + "/ostn15/"};
  for (const std::string& folder : folders) {
    ostn = std::make_unique<Tostn15>(folder);
    if (folder != folders[0] && !ostn->valid()) {
      std::printf("OSTN15 is not in %s: the British grid is judged without it only\n",
                  folder.c_str());
      break;
    }
    SCOPED_TRACE(folder);
    bng.setEpsg(27700);
    r.tLL = &bng;
    ASSERT_TRUE(r.setsource(&src, -180, -90, 0.36)) << r.err();
    EXPECT_GE(r.tx1, 0);
    EXPECT_LE(r.tx2, 700000);
    EXPECT_GE(r.ty1, 0);
    EXPECT_LE(r.ty2, 1250000);
    EXPECT_LT(int64_t(r.target()->width()) * r.target()->height(), int64_t(1) << 22);
  }
  ostn.reset();
}
