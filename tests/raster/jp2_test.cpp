// JPEG 2000 through OpenJPEG: GDAL-made files give gdalinfo's georeference
// and lossless windows equal to gdal_translate -srcwin; saved files carry a
// GeoJP2 box gdalinfo reads and keep every pixel; damaged files fail cleanly.
#include <filesystem>

#include "platform/core/pl_error.h"
#include "platform/gdi/dib.h"
#include "platform/imaging/image_codec.h"
#include "platform/imaging/jp2_codec.h"
#include "raster/r_bitMan.h"
#include "tests/common/kvtest.h"
#include "tests/raster/rasterFixtures.h"

using namespace korvane;

namespace {

// A 3-band 97 x 61 image made by GDAL from a PPM, as a lossless JP2.
std::string gdalJp2(const std::string& dir, const std::vector<std::string>& extra) {
  std::string ppm = "P6 97 61 255\n";
  for (int y = 0; y < 61; y++)
    for (int x = 0; x < 97; x++) ppm += {char(x * 2), char(y * 4), char((x * y) & 255)};
  kvtest::writeFile(dir + "src.ppm", ppm);
  std::vector<std::string> a = {"gdal_translate", "-q",  "-of",        "JP2OpenJPEG", "-co",
                                "REVERSIBLE=YES", "-co", "QUALITY=100"};
  a.insert(a.end(), extra.begin(), extra.end());
  a.insert(a.end(), {dir + "src.ppm", dir + "g.jp2"});
  const auto r = kvtest::runTool(a);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  return dir + "g.jp2";
}

bool sameBitmaps(const TdibSection& a, const TdibSection& b) {
  if (a.width() != b.width() || a.height() != b.height()) return false;
  for (int32_t y = 0; y < a.height(); y++)
    for (int32_t x = 0; x < a.width(); x++)
      if (a.pixel(x, y) != b.pixel(x, y)) return false;
  return true;
}

} // namespace

TEST(Jp2, gdalMadeGeoreferenceAndWindows) {
  KV_NEED_TOOL("gdal_translate");
  const std::string dir = kvtest::freshDir("jp2");
  const std::string p =
      gdalJp2(dir, {"-a_srs", "EPSG:27700", "-a_ullr", "400000.5", "100244", "400194.5", "100122"});
  const rasterfx::GdalInfo g = rasterfx::gdalInfo(p);
  ASSERT_TRUE(g.hasGeoTransform);
  TbitMan& b = getBitman();
  int32_t w = 0, h = 0;
  double x1, y1, x2, y2, mp;
  ASSERT_TRUE(b.calibrated(p, w, h, x1, y1, x2, y2, mp)) << b.err();
  EXPECT_EQ(b.calibType, calib_integral);
  EXPECT_EQ(w, 97);
  EXPECT_EQ(h, 61);
  EXPECT_NEAR(x1, g.gt[0], 1e-6);
  EXPECT_NEAR(y2, g.gt[3], 1e-6);
  EXPECT_NEAR(mp, g.gt[1], 1e-9);
  EXPECT_NEAR(y1, g.gt[3] + 61 * g.gt[5], 1e-6);
  const struct {
    const char* id;
    TRect box;
  } cases[] = {
      {"window-1.1 whole", {0, 0, 97, 61}},
      {"window-1.2 inner", {13, 7, 60, 50}},
      {"window-1.3 one pixel", {96, 60, 97, 61}},
      {"window-1.4 a column", {40, 0, 41, 61}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    TdibSection ours, theirs;
    ASSERT_TRUE(b.GetAsBmp(ours, p, c.box)) << b.err();
    const auto r =
        kvtest::runTool({"gdal_translate", "-q", "-srcwin", std::to_string(c.box.left),
                         std::to_string(c.box.top), std::to_string(c.box.right - c.box.left),
                         std::to_string(c.box.bottom - c.box.top), p, dir + "win.tif"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    TimageReadOptions o;
    o.force24 = true;
    ASSERT_TRUE(readImage(dir + "win.tif", theirs, &o));
    EXPECT_TRUE(sameBitmaps(ours, theirs));
  }
  TdibSection none;
  EXPECT_FALSE(readJp2Window(p, TRect{200, 0, 300, 61}, 0, none));
  EXPECT_FALSE(none.ok());
}

// Saved JPEG 2000: gdalinfo's origin and pixel size, every pixel kept, ten
// rounds in place; a world file beside it wins over the box.
TEST(Jp2, savedWithGeoJp2Box) {
  KV_NEED_TOOL("gdal_translate");
  const std::string dir = kvtest::freshDir("jp2save");
  TbitMan& b = getBitman();
  TdibSection bm;
  rasterfx::positionBitmap(bm, 300, 170);
  const std::string p = dir + "o.jp2";
  b.epsgCode = 27700;
  ASSERT_TRUE(b.savetofile(bm, p, 1000, 2000, 2)) << b.err();
  b.epsgCode = 0;
  const rasterfx::GdalInfo g = rasterfx::gdalInfo(p);
  ASSERT_TRUE(g.hasGeoTransform);
  EXPECT_NEAR(g.gt[0], 1000, 1e-6);
  EXPECT_NEAR(g.gt[3], 2340, 1e-6);
  EXPECT_NEAR(g.gt[1], 2, 1e-9);
  EXPECT_NEAR(g.gt[5], -2, 1e-9);
  EXPECT_NE(g.wkt.find("27700"), std::string::npos);
  ASSERT_EQ(kvtest::runTool({"gdal_translate", "-q", p, dir + "o.tif"}).exitCode, 0);
  TdibSection theirs;
  TimageReadOptions o;
  o.force24 = true;
  ASSERT_TRUE(readImage(dir + "o.tif", theirs, &o));
  EXPECT_TRUE(sameBitmaps(bm, theirs));
  for (int round = 0; round < 10; round++) {
    TdibSection r;
    double x1, y1, mp;
    ASSERT_TRUE(b.GetAsBmp(r, p, x1, y1, mp)) << b.err();
    EXPECT_NEAR(x1, 1000, 1e-6);
    EXPECT_NEAR(y1, 2000, 1e-6);
    EXPECT_NEAR(mp, 2, 1e-9);
    ASSERT_TRUE(b.savetofile(r, p, x1, y1, mp)) << b.err();
  }
  // Reduced resolution: half the size, rounded up, each pixel from its block.
  Tjp2Info pi;
  ASSERT_TRUE(probeJp2(p, pi));
  EXPECT_GE(pi.levels, 2);
  TdibSection half;
  ASSERT_TRUE(readJp2Window(p, TRect{0, 0, 300, 170}, 1, half)) << platform::lastError();
  EXPECT_EQ(half.width(), 150);
  EXPECT_EQ(half.height(), 85);
  EXPECT_FALSE(readJp2Window(p, TRect{0, 0, 300, 170}, pi.levels + 1, half));
  kvtest::writeFile(dir + "o.j2w", "5\r\n0\r\n0\r\n-5\r\n102.5\r\n197.5\r\n");
  double x1, y1, x2, y2, mp;
  ASSERT_TRUE(b.calibrated(p, x1, y1, x2, y2, mp));
  EXPECT_EQ(b.calibType, calib_world);
  EXPECT_NEAR(x1, 100, 1e-9);
  EXPECT_NEAR(y2, 200, 1e-9);
}

// Damaged files: every cut of a small file and a box claiming more than the
// file fail or read what is there, never more.
TEST(Jp2, damagedFilesFailCleanly) {
  const std::string dir = kvtest::freshDir("jp2bad");
  TdibSection bm;
  rasterfx::positionBitmap(bm, 40, 30);
  Tjp2Georef geo;
  geo.present = true;
  geo.x1 = 10, geo.y2 = 20, geo.mpx = geo.mpy = 1;
  ASSERT_TRUE(writeJp2(dir + "s.jp2", bm, geo));
  const std::string s = kvtest::readFile(dir + "s.jp2");
  Tjp2Info info;
  ASSERT_TRUE(probeJp2(dir + "s.jp2", info));
  EXPECT_TRUE(info.geo.present);
  for (size_t n = 0; n < s.size(); n += std::max<size_t>(1, s.size() / 150)) {
    kvtest::writeFile(dir + "cut.jp2", s.substr(0, n));
    TdibSection out;
    if (probeJp2(dir + "cut.jp2", info))
      readJp2Window(dir + "cut.jp2", TRect{0, 0, 40, 30}, 0, out);
  }
  std::string big = s;
  big[3] = '\x7F'; // the signature box claims far more than the file
  kvtest::writeFile(dir + "big.jp2", big);
  EXPECT_FALSE(probeJp2(dir + "big.jp2", info));
  kvtest::writeFile(dir + "text.jp2", "not a JPEG 2000 image at all");
  EXPECT_FALSE(probeJp2(dir + "text.jp2", info));
  TbitMan b;
  EXPECT_FALSE(b.calibrated(dir + "text.jp2"));
}
