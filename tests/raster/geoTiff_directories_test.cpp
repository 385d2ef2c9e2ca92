// GeoTIFFs of several image directories (overviews added by gdaladdo, a
// chain broken after the first directory): the georeference is read from and
// written to the first directory, as gdalinfo reads it, and a file written
// always reads back.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>

#include "graphics/r_georef.h"
#include "graphics/r_imageFiles.h"
#include "platform/core/byte_order.h"
#include "raster/r_geoTiff.h"
#include "tests/common/kvtest.h"
#include "tests/raster/rasterFixtures.h"

using namespace korvane;

namespace {

// A 60 x 40 GeoTIFF at 1 m per pixel with overviews of 30 x 20 and 15 x 10.
std::string geoTiffDirsPyramid(const std::string& dir, const std::string& name) {
  const std::string p = rasterfx::gdalImage(
      dir, name, {"-a_srs", "EPSG:27700", "-a_ullr", "400000", "100200", "400060", "100160"});
  if (p.empty() || kvtest::runTool({"gdaladdo", "-q", p, "2", "4"}).exitCode != 0) return {};
  return p;
}

// What our two readers say of a file, against gdalinfo's geotransform.
void geoTiffDirsExpectAsGdal(const std::string& p) {
  const rasterfx::GdalInfo g = rasterfx::gdalInfo(p);
  ASSERT_TRUE(g.hasGeoTransform);
  TgeoTiff gt;
  double mp = 0, x1 = 0, y2 = 0;
  ASSERT_TRUE(gt.getcalibration(p, mp, x1, y2)) << gt.err();
  EXPECT_EQ(mp, g.gt[1]);
  EXPECT_EQ(x1, g.gt[0]);
  EXPECT_EQ(y2, g.gt[3]);
  EXPECT_EQ(gt.width, g.width);
  EXPECT_EQ(gt.height, g.height);
  EXPECT_EQ(gt.x2, g.gt[0] + g.width * g.gt[1]);
  EXPECT_EQ(gt.y1, g.gt[3] + g.height * g.gt[5]);
  double ax1, ay1, ax2, ay2, amp;
  int32_t w = 0, h = 0;
  std::string desc;
  ASSERT_TRUE(GetGeoTiff(p, ax1, ay1, ax2, ay2, amp, w, h, desc)) << imageFileError();
  EXPECT_EQ(ax1, g.gt[0]);
  EXPECT_EQ(ay2, g.gt[3]);
  EXPECT_EQ(amp, g.gt[1]);
  EXPECT_EQ(w, g.width);
  EXPECT_EQ(ax2, g.gt[0] + g.width * g.gt[1]);
}

TEST(GeoTiffDirectories, overviewsReadTheFirstDirectoryAsGdalinfo) {
  KV_NEED_TOOL("gdaladdo");
  const std::string dir = kvtest::freshDir("geotiff-dirs");
  const std::string p = geoTiffDirsPyramid(dir, "pyramid.tif");
  ASSERT_FALSE(p.empty());
  const auto t = kvtest::runTool({"tiffinfo", p});
  ASSERT_NE(t.out.find("TIFF Directory at offset"), t.out.rfind("TIFF Directory at offset"));
  geoTiffDirsExpectAsGdal(p);
  // Written over: the first directory gets the new place, the overviews stay.
  TgeoTiff gt;
  ASSERT_TRUE(gt.setcalibration(p, 2.5, 300000, 200100, 27700)) << gt.err();
  geoTiffDirsExpectAsGdal(p);
  EXPECT_NEAR(rasterfx::gdalInfo(p).gt[0], 300000, 1e-9);
}

// A chain that runs past the end of the file, or loops, after the first
// directory: what we write there reads back, with our readers and gdalinfo.
TEST(GeoTiffDirectories, writtenFilesReadBackWhateverFollowsTheFirstDirectory) {
  KV_NEED_TOOL("gdaladdo");
  const std::string dir = kvtest::freshDir("geotiff-dirs-back");
  const std::string p = geoTiffDirsPyramid(dir, "base.tif");
  ASSERT_FALSE(p.empty());
  const std::string base = kvtest::readFile(p);
  const TbyteOrder o = base[0] == 'I' ? TbyteOrder::little : TbyteOrder::big;
  const auto* b = reinterpret_cast<const uint8_t*>(base.data());
  const uint32_t first = load32(b + 4, o);
  const uint32_t nextAt = first + 2 + 12 * load16(b + first, o);
  const struct {
    const char* id;
    uint32_t next;
  } cases[] = {{"next past the end", uint32_t(base.size() + 1000)},
               {"next inside an image strip", uint32_t(base.size() - 3)},
               {"next back at the first", first}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    std::string s = base;
    store32(reinterpret_cast<uint8_t*>(s.data()) + nextAt, c.next, o);
    const std::string f = dir + "broken.tif";
    kvtest::writeFile(f, s);
    TgeoTiff gt;
    ASSERT_TRUE(gt.setcalibration(f, 0.5, 250000.5, 650000.25, 27700)) << gt.err();
    double mp = 0, x1 = 0, y2 = 0;
    ASSERT_TRUE(gt.getcalibration(f, mp, x1, y2)) << gt.err();
    EXPECT_EQ(mp, 0.5);
    EXPECT_EQ(x1, 250000.5);
    EXPECT_EQ(y2, 650000.25);
    geoTiffDirsExpectAsGdal(f);
  }
}

// A directory whose entry keeps its values in the header's directory offset,
// or past the end of the file, cannot be given a georeference: the
// directory written would change what they read.
TEST(GeoTiffDirectories, valuesInTheHeaderOrPastTheEndAreRefusedAndTheFileKept) {
  const std::string dir = kvtest::freshDir("geotiff-dirs-header");
  const struct {
    const char* id;
    uint16_t type;    // of ImageLength
    uint32_t count;   // of ImageLength
    uint32_t valueAt; // of ImageLength's values
    const char* error;
  } cases[] = {{"values in the header", 3, 3, 6, "file header"},
               {"values past the end", 4, 2, 8 + 2 + 2 * 12 + 4 + 4, "past the end"}};
  for (const auto& c : cases)
    for (TbyteOrder o : {TbyteOrder::little, TbyteOrder::big}) {
      SCOPED_TRACE(std::string(c.id) +
                   (o == TbyteOrder::little ? ", little-endian" : ", big-endian"));
      std::string s(8 + 2 + 2 * 12 + 4, '\0');
      auto* b = reinterpret_cast<uint8_t*>(s.data());
      s[0] = s[1] = o == TbyteOrder::little ? 'I' : 'M';
      store16(b + 2, 42, o);
      store32(b + 4, 8, o);
      store16(b + 8, 2, o);
      store16(b + 10, 256, o); // ImageWidth 8
      store16(b + 12, 3, o);
      store32(b + 14, 1, o);
      store16(b + 18, 8, o);
      store16(b + 22, 257, o); // ImageLength, too many values for the entry
      store16(b + 24, c.type, o);
      store32(b + 26, c.count, o);
      store32(b + 30, c.valueAt, o);
      const std::string f = dir + "header.tif";
      kvtest::writeFile(f, s);
      TgeoTiff gt;
      EXPECT_FALSE(gt.setcalibration(f, 0.5, 250000.5, 650000.25, 27700));
      EXPECT_NE(gt.err().find(c.error), std::string::npos) << gt.err();
      EXPECT_EQ(kvtest::readFile(f), s);
    }
}

// The key directory's count and values are numbers from the file: a count
// past the keys, below zero or no number, and a raster type no whole number
// holds, are read without converting them unchecked.
TEST(GeoTiffDirectories, keyDirectoryNumbersAreReadChecked) {
  const std::string dir = kvtest::freshDir("geotiff-keys");
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const struct {
    const char* id;
    double count, rasterType;
    double x1; // 0.5 m west of the tie point for a point raster
  } cases[] = {{"keys-1 count past the keys", 1e300, 2, 99.5},
               {"keys-2 count below zero", -5, 2, 100},
               {"keys-3 count no number", nan, 2, 100},
               {"keys-4 raster type past any integer", 1, 1e300, 100}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    // A little-endian TIFF of 10 x 10 pixels: scale, tie point and a key
    // directory (stored as DOUBLE) after a directory of five entries.
    const TbyteOrder o = TbyteOrder::little;
    const uint32_t values = 8 + 2 + 5 * 12 + 4;
    std::string s(values + 8 * (3 + 6 + 8), '\0');
    auto* b = reinterpret_cast<uint8_t*>(s.data());
    s[0] = s[1] = 'I';
    store16(b + 2, 42, o);
    store32(b + 4, 8, o);
    store16(b + 8, 5, o);
    const uint32_t entries[5][4] = {{256, 3, 1, 10},
                                    {257, 3, 1, 10},
                                    {33550, 12, 3, values},
                                    {33922, 12, 6, values + 24},
                                    {34735, 12, 8, values + 72}};
    for (int i = 0; i < 5; ++i) {
      uint8_t* e = b + 10 + 12 * i;
      store16(e, uint16_t(entries[i][0]), o);
      store16(e + 2, uint16_t(entries[i][1]), o);
      store32(e + 4, entries[i][2], o);
      store32(e + 8, entries[i][3], o);
    }
    const double numbers[] = {1, 1, 0, 0,       0,    0, 100, 200,         0,
                              1, 1, 0, c.count, 1025, 0, 1,   c.rasterType};
    std::memcpy(b + values, numbers, sizeof numbers);
    const std::string f = dir + "keys.tif";
    kvtest::writeFile(f, s);
    TgeoTiff gt;
    double mp = 0, x1 = 0, y2 = 0;
    ASSERT_TRUE(gt.getcalibration(f, mp, x1, y2)) << gt.err();
    EXPECT_EQ(mp, 1);
    EXPECT_EQ(x1, c.x1);
  }
}

} // namespace
