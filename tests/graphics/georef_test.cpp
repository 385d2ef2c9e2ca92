// Image georeferencing: world files and GeoTIFFs judged by gdalinfo, the
// calibration block, 48-bit reals, tile names and the search order.
#include "graphics/r_georef.h"

#include <cmath>
#include <filesystem>

#include "graphics/r_imageFiles.h"
#include "tests/common/kvtest.h"
#include "tests/graphics/imageFixtures.h"

using namespace korvane;
using fixtures::TifField;

namespace {

// A 60 x 40 grey BMP made by GDAL from a PGM.
std::string makeImage(const std::string& dir, const std::string& name,
                      const std::vector<std::string>& extra = {}) {
  std::string pgm = "P5 60 40 255\n" + std::string(60 * 40, '\x80');
  kvtest::writeFile(dir + "src.pgm", pgm);
  std::vector<std::string> a = {"gdal_translate", "-q"};
  a.insert(a.end(), extra.begin(), extra.end());
  a.push_back(dir + "src.pgm");
  a.push_back(dir + name);
  EXPECT_EQ(kvtest::runTool(a).exitCode, 0);
  return dir + name;
}

void expectOrigin(const std::string& path, double x1, double y2, double mp) {
  const fixtures::GdalInfo g = fixtures::gdalInfo(path);
  ASSERT_TRUE(g.ok);
  ASSERT_TRUE(g.hasGeoTransform);
  EXPECT_NEAR(g.gt[0], x1, 1e-6);
  EXPECT_NEAR(g.gt[3], y2, 1e-6);
  EXPECT_NEAR(g.gt[1], mp, 1e-6);
  EXPECT_NEAR(g.gt[5], -mp, 1e-6);
}

} // namespace

// GeoTIFFs from gdal_translate -a_ullr, area and point rasters, give
// gdalinfo's origin and pixel size.
TEST(Georef, geoTiffAgreesWithGdalinfo) {
  KV_NEED_TOOL("gdal_translate");
  const std::string dir = kvtest::freshDir("geotiff");
  const struct {
    const char* id;
    std::vector<std::string> args;
  } cases[] = {
      {"area", {"-a_srs", "EPSG:27700", "-a_ullr", "400000", "100200", "400015", "100190"}},
      {"point",
       {"-a_srs", "EPSG:27700", "-a_ullr", "400000", "100200", "400015", "100190", "-mo",
        "AREA_OR_POINT=Point"}},
      {"big-endian",
       {"-a_srs", "EPSG:27700", "-a_ullr", "1.5", "2000.75", "31.5", "1980.75", "-co",
        "ENDIANNESS=BIG", "-co", "TILED=YES"}},
      {"bigtiff",
       {"-a_srs", "EPSG:27700", "-a_ullr", "400000", "100200", "400015", "100190", "-co",
        "BIGTIFF=YES", "-co", "TILED=YES"}},
      {"bigtiff-big-endian",
       {"-a_ullr", "1.5", "2000.75", "31.5", "1980.75", "-co", "BIGTIFF=YES", "-co",
        "ENDIANNESS=BIG", "-co", "TILED=YES"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    const std::string path = makeImage(dir, std::string(c.id) + ".tif", c.args);
    const fixtures::GdalInfo g = fixtures::gdalInfo(path);
    ASSERT_TRUE(g.hasGeoTransform);
    double x1, y1, x2, y2, mp;
    int32_t w = 0, h = 0;
    ASSERT_TRUE(getCalibration(path, x1, y1, x2, y2, mp, w, h));
    EXPECT_EQ(w, 60);
    EXPECT_EQ(h, 40);
    EXPECT_NEAR(x1, g.gt[0], 1e-6);
    EXPECT_NEAR(y2, g.gt[3], 1e-6);
    EXPECT_NEAR(mp, g.gt[1], 1e-6);
    EXPECT_NEAR(x2, x1 + 60 * mp, 1e-6);
    EXPECT_NEAR(y1, y2 - 40 * mp, 1e-6);
    EXPECT_EQ(lastDepth, 8);
    int32_t tw = 0, th = 0, td = 0;
    ASSERT_TRUE(GetTifSize(path, tw, th, td));
    EXPECT_EQ(tw, g.width);
    EXPECT_EQ(th, g.height);
    EXPECT_EQ(td, 8);
  }
}

// World files: ours read by gdalinfo, GDAL's read by us, to 1e-6.
TEST(Georef, worldFilesAgreeWithGdal) {
  KV_NEED_TOOL("gdal_translate");
  const std::string dir = kvtest::freshDir("world");
  // Ours: 1000 x 800 pixels (only the height matters) at bottom-left
  // (400000, 100000), mp 0.25: top edge 100200.
  const std::string bmp = makeImage(dir, "ours.bmp", {"-of", "BMP"});
  ASSERT_TRUE(MakeWorldFile(bmp, 60, 40, 400000, 100190, 0.25));
  const std::string wf = kvtest::readFile(dir + "ours.bpw");
  EXPECT_EQ(wf, "          0.25000000\r\n          0.00000000\r\n          0.00000000\r\n"
                "         -0.25000000\r\n     400000.12500000\r\n     100199.87500000\r\n");
  expectOrigin(bmp, 400000, 100200, 0.25);
  double x1, y1, x2, y2, mp;
  int32_t w = 0, h = 0;
  ASSERT_TRUE(getCalibration(bmp, x1, y1, x2, y2, mp, w, h));
  EXPECT_NEAR(x1, 400000, 1e-9);
  EXPECT_NEAR(y1, 100190, 1e-9);
  EXPECT_NEAR(x2, 400015, 1e-9);
  EXPECT_NEAR(y2, 100200, 1e-9);

  // GDAL's: TIFF with TFW=YES and JPEG with WORLDFILE=YES.
  const std::string tif = makeImage(
      dir, "gdal.tif", {"-a_ullr", "500000", "200040", "500120", "200000", "-co", "TFW=YES"});
  const std::string jpg =
      makeImage(dir, "gdal.jpg",
                {"-of", "JPEG", "-a_ullr", "10.5", "90.5", "40.5", "70.5", "-co", "WORLDFILE=YES"});
  // GDAL names a JPEG's world file ".wld"; the program looks for ".jgw".
  std::filesystem::rename(dir + "gdal.wld", dir + "gdal.jgw");
  for (const std::string& p : {tif, jpg}) {
    SCOPED_TRACE(p);
    const fixtures::GdalInfo g = fixtures::gdalInfo(p);
    ASSERT_TRUE(getWorldFile(worldFileName(p), x1, y2, mp));
    EXPECT_NEAR(x1, g.gt[0], 1e-6);
    EXPECT_NEAR(y2, g.gt[3], 1e-6);
    EXPECT_NEAR(mp, g.gt[1], 1e-6);
  }
}

TEST(Georef, worldFileReading) {
  const std::string dir = kvtest::freshDir("wf");
  const struct {
    const char* id;
    const char* text;
    const char* prj; // nullptr: none
    bool ok;
    double x1, y2, mp;
  } cases[] = {
      {"plain", "2\n0\n0\n-2\n101\n199\n", nullptr, true, 100, 200, 2},
      {"mp-zero", "0\n0\n0\n-1\n100.5\n199.5\n", nullptr, true, 100, 200, 1},
      {"mp-negative", "-3\n0\n0\n0\n100.5\n199.5\n", nullptr, true, 100, 200, 1},
      {"us-feet", "2\n0\n0\n-2\n101\n199\n", "UNIT[\"Feet_US\",0.3048006096012192]", true,
       100 * 0.304800609, 200 * 0.304800609, 2 * 0.304800609},
      {"feet", "2\n0\n0\n-2\n101\n199\n", "UNIT[\"Feet\",0.3048]", true, 30.48, 60.96, 0.6096},
      {"metres", "2\n0\n0\n-2\n101\n199\n", "UNIT[\"metre\",1]", true, 100, 200, 2},
      {"blanks-crlf", "  2  \r\n0\r\n0\r\n-2\r\n  101\r\n199   \r\n", nullptr, true, 100, 200, 2},
      {"five-lines", "2\n0\n0\n-2\n101\n", nullptr, false, 0, 0, 0},
      {"not-a-number", "2\n0\n0\n-2\n1o1\n199\n", nullptr, false, 0, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    const std::string wf = dir + c.id + ".tfw";
    kvtest::writeFile(wf, c.text);
    std::filesystem::remove(dir + c.id + ".prj");
    if (c.prj) kvtest::writeFile(dir + c.id + ".prj", c.prj);
    double x1 = -7, y2 = -7, mp = -7;
    EXPECT_EQ(getWorldFile(wf, x1, y2, mp), c.ok);
    if (c.ok) {
      EXPECT_NEAR(x1, c.x1, 1e-9);
      EXPECT_NEAR(y2, c.y2, 1e-9);
      EXPECT_NEAR(mp, c.mp, 1e-12);
    } else {
      EXPECT_EQ(x1, -7);
      EXPECT_FALSE(imageFileError().empty());
    }
  }
  double a, b, m;
  EXPECT_FALSE(getWorldFile(dir + "missing.tfw", a, b, m));
  EXPECT_FALSE(MakeWorldFile(dir + "x.png", 1, 1, 0, 0, 1)); // no world file for PNG
}

TEST(Georef, real48) {
  const double values[] = {0, 1, -1, 0.5, 400000.123, -1234.5678, 5905.511811023622, 1e30, 1e-38};
  for (double v : values) {
    SCOPED_TRACE(v);
    uint8_t b[6];
    ASSERT_TRUE(toReal48(v, b));
    EXPECT_NEAR(fromReal48(b), v, std::fabs(v) * 2e-12);
  }
  uint8_t b[6];
  ASSERT_TRUE(toReal48(1e-60, b)); // below the range: stored as 0
  EXPECT_EQ(b[0], 0);
  EXPECT_EQ(fromReal48(b), 0);
  EXPECT_FALSE(toReal48(1e300, b));
  ASSERT_TRUE(toReal48(1.0, b)); // exponent 129, fraction 0
  EXPECT_EQ(b[0], 129);
  EXPECT_EQ(b[5], 0);
}

TEST(Georef, calibrationBlock) {
  const std::string dir = kvtest::freshDir("block");
  const std::string img = dir + "img.bmp";
  // A 4 x 3 24-bit BMP header and pixels.
  std::string bmp(54 + 3 * 12, '\0');
  bmp[0] = 'B', bmp[1] = 'M', bmp[10] = 54, bmp[14] = 40, bmp[18] = 4, bmp[22] = 3, bmp[26] = 1,
  bmp[28] = 24;
  kvtest::writeFile(img, bmp);
  ASSERT_TRUE(ZQcalibrate(img, 4, 3, 412000, 135000, 0.5));
  EXPECT_EQ(kvtest::readFile(img).size(), bmp.size() + 50);
  ASSERT_TRUE(ZQcalibrate(img, 4, 3, 412001, 135001, 0.5)); // replaces, no growth
  EXPECT_EQ(kvtest::readFile(img).size(), bmp.size() + 50);
  double x1, y1, x2, y2, mp;
  int32_t w = 0, h = 0;
  ASSERT_TRUE(getCalibration(img, x1, y1, x2, y2, mp, w, h));
  EXPECT_NEAR(x1, 412001, 1e-6);
  EXPECT_NEAR(y2, 135001, 1e-6);
  EXPECT_NEAR(mp, 0.5, 1e-9);
  EXPECT_NEAR(y1, 135001 - 1.5, 1e-6);
  if (kvtest::haveTool("gdalinfo")) {
    EXPECT_TRUE(fixtures::gdalInfo(img).ok);
  }
  // A world file wins over the block.
  ASSERT_TRUE(MakeWorldFile(img, 4, 3, 10, 20, 2));
  ASSERT_TRUE(getCalibration(img, x1, y2, mp));
  EXPECT_NEAR(x1, 10, 1e-9);
  EXPECT_NEAR(y2, 26, 1e-9);
  std::filesystem::remove(dir + "img.bpw");

  // A version-3 block stores the bottom edge; a new block follows it and wins.
  std::string v3 = bmp;
  uint8_t blk[22] = {};
  ASSERT_TRUE(toReal48(1000, blk));
  ASSERT_TRUE(toReal48(2000, blk + 6)); // bottom edge
  ASSERT_TRUE(toReal48(2.0 * 300 / 25.4 * 1000, blk + 12));
  blk[18] = 300 & 0xFF, blk[19] = 300 >> 8, blk[20] = 3, blk[21] = 0xED;
  v3.append(reinterpret_cast<char*>(blk), 22);
  kvtest::writeFile(img, v3);
  ASSERT_TRUE(getZQcalibration(img, x1, y2, mp));
  EXPECT_NEAR(x1, 1000, 1e-6);
  EXPECT_NEAR(y2, 2000 + 3 * 2, 1e-6);
  EXPECT_NEAR(mp, 2, 1e-9);
  ASSERT_TRUE(ZQcalibrate(img, 4, 3, 5, 6, 0.25));
  EXPECT_EQ(kvtest::readFile(img).size(), v3.size() + 50);
  ASSERT_TRUE(getZQcalibration(img, x1, y2, mp));
  EXPECT_NEAR(x1, 5, 1e-9);
  EXPECT_NEAR(mp, 0.25, 1e-9);

  // dpi 0 is no block; a missing file is never created.
  std::string nodpi = v3;
  nodpi[nodpi.size() - 4] = 0, nodpi[nodpi.size() - 3] = 0;
  kvtest::writeFile(img, nodpi);
  EXPECT_FALSE(getZQcalibration(img, x1, y2, mp));
  EXPECT_FALSE(ZQcalibrate(dir + "none.bmp", 1, 1, 0, 0, 1));
  EXPECT_FALSE(std::filesystem::exists(dir + "none.bmp"));
  for (size_t n = 0; n < 30; ++n) { // short files read as no block
    kvtest::writeFile(img, std::string(n, '\xED'));
    getZQcalibration(img, x1, y2, mp);
  }
}

TEST(Georef, tileNames) {
  const struct {
    const char* name;
    bool ok;
    double x1, y1, side;
  } cases[] = {
      {"SU", true, 400000, 100000, 100000},
      {"SU1234", true, 412000, 134000, 1000},
      {"su1234ne", true, 412500, 134500, 500},
      {"HP", true, 400000, 1200000, 100000},
      {"SU12345", true, 412000, 134000, 500},
      {"SU12343", true, 412500, 134500, 500},
      {"SU123421", true, 412500, 134250, 250},
      {"SU12", true, 410000, 120000, 10000},
      {"SU12NE", true, 415000, 125000, 5000},
      {"SUNE", true, 450000, 150000, 50000},
      {"41231345", true, 412300, 134500, 1000},
      {"SU1234_scan", true, 412000, 134000, 1000},
      {"TQ", true, 500000, 100000, 100000},
      {"NT", true, 300000, 600000, 100000},
      {"OV12", false, 0, 0, 0},
      {"JA12", false, 0, 0, 0},
      {"SU1X", false, 0, 0, 0},
      {"SUN", false, 0, 0, 0},
      {"SI", false, 0, 0, 0},
      {"1234", false, 0, 0, 0},
      {"SUNX", false, 0, 0, 0},
      {"", false, 0, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0, mp = 0;
    const std::string path = std::string("/maps/") + c.name + ".png";
    EXPECT_EQ(OScalibration(path, 200, 200, x1, y1, x2, y2, mp), c.ok);
    if (!c.ok) continue;
    EXPECT_EQ(x1, c.x1);
    EXPECT_EQ(y1, c.y1);
    EXPECT_EQ(x2, c.x1 + c.side);
    EXPECT_EQ(y2, c.y1 + c.side);
    EXPECT_EQ(mp, c.side / 200);
  }
  // A tile-named PNG whose width cannot be read is not calibrated by its name.
  const std::string dir = kvtest::freshDir("tiles");
  kvtest::writeFile(dir + "SU1234.png", "not a png");
  double x1, y1, x2, y2, mp;
  EXPECT_FALSE(getCalibration(dir + "SU1234.png", x1, y1, x2, y2, mp));
  EXPECT_TRUE(OScalibration(dir + "SU1234.png", x1, y1, x2, y2)); // box only
}

// GeoTIFF tags of hand-made files: raster position of the tie point, a zero
// scale falling through, later directories, loops and lying offsets.
TEST(Georef, geoTiffTags) {
  const std::string dir = kvtest::freshDir("tags");
  const std::vector<TifField> base = {
      {256, 3, {100}}, {257, 3, {50}}, {258, 3, {8}}, {277, 3, {1}}, {270, 2, {}, "Scan"}};
  auto with = [&](std::vector<TifField> extra) {
    std::vector<TifField> d = base;
    d.insert(d.end(), extra.begin(), extra.end());
    return d;
  };
  const TifField scale{33550, 12, {2, 2, 0}};
  const TifField tie{33922, 12, {10, 5, 0, 1000, 2000, 0}}; // pixel (10, 5) lies at (1000, 2000)
  double x1, y1, x2, y2, mp;
  int32_t w, h;
  std::string desc;
  for (bool big : {false, true}) {
    SCOPED_TRACE(big ? "MM" : "II");
    kvtest::writeFile(dir + "t.tif", fixtures::makeTiff(big, {with({scale, tie})}));
    ASSERT_TRUE(GetGeoTiff(dir + "t.tif", x1, y1, x2, y2, mp, w, h, desc));
    EXPECT_EQ(desc, "Scan");
    EXPECT_EQ(x1, 980);
    EXPECT_EQ(y2, 2010);
    EXPECT_EQ(x2, 1180);
    EXPECT_EQ(y1, 1910);
    EXPECT_EQ(lastDepth, 8);
  }
  // Tags in a second directory only (an overview's) are not read, as by any
  // GeoTIFF reader: the first directory's place and size count.
  kvtest::writeFile(dir + "t.tif",
                    fixtures::makeTiff(false, {base, {{256, 3, {10}}, {257, 3, {5}}, scale, tie}}));
  EXPECT_FALSE(GetGeoTiff(dir + "t.tif", x1, y1, x2, y2, mp, w, h, desc));
  EXPECT_EQ(w, 100);
  EXPECT_EQ(x2, 100);
  const TifField otherTie{33922, 12, {0, 0, 0, 5000, 9000, 0}};
  kvtest::writeFile(dir + "t.tif",
                    fixtures::makeTiff(false, {with({scale, tie}),
                                               {{256, 3, {10}}, {257, 3, {5}}, scale, otherTie}}));
  ASSERT_TRUE(GetGeoTiff(dir + "t.tif", x1, y1, x2, y2, mp, w, h, desc));
  EXPECT_EQ(w, 100);
  EXPECT_EQ(x1, 980);
  EXPECT_EQ(x2, 1180);
  // A zero scale is no calibration; the search goes on to the block.
  kvtest::writeFile(dir + "t.tif",
                    fixtures::makeTiff(false, {with({{33550, 12, {0, 0, 0}}, tie})}));
  EXPECT_FALSE(GetGeoTiff(dir + "t.tif", x1, y1, x2, y2, mp));
  EXPECT_EQ(x2, 100);
  ASSERT_TRUE(ZQcalibrate(dir + "t.tif", 100, 50, 7, 8, 1));
  ASSERT_TRUE(getCalibration(dir + "t.tif", x1, y2, mp));
  EXPECT_NEAR(x1, 7, 1e-9);
  // A directory chain that loops after the first directory is not walked:
  // the first directory reads.
  kvtest::writeFile(dir + "t.tif", fixtures::makeTiff(false, {with({scale, tie}), base}, 0));
  ASSERT_TRUE(GetGeoTiff(dir + "t.tif", x1, y1, x2, y2, mp));
  EXPECT_EQ(x1, 980);
  // Every prefix of a GeoTIFF fails cleanly or reads what is there.
  const std::string full = fixtures::makeTiff(true, {with({scale, tie})});
  for (size_t n = 0; n < full.size(); n += 3) {
    kvtest::writeFile(dir + "c.tif", full.substr(0, n));
    GetGeoTiff(dir + "c.tif", x1, y1, x2, y2, mp, w, h, desc);
  }
}

// Non-square pixels from a world file and from GeoTIFF tags sit where
// gdalinfo's geotransform puts them; rotated ones (world file, GeoTIFF model
// transformation) are refused with a clear cause instead of being placed as
// if unrotated. Judged by gdalinfo.
TEST(Georef, nonSquareAndRotatedAgreeWithGdal) {
  KV_NEED_TOOL("gdal_translate");
  const std::string dir = kvtest::freshDir("nonsquare");
  const struct {
    const char* id;
    const char* tfw;               // world file beside a plain TIFF; nullptr: GeoTIFF tags
    std::vector<std::string> args; // gdal_translate options for the image
    bool ok;
  } cases[] = {
      {"tags-nonsquare", nullptr, {"-a_ullr", "400000", "100200", "400015", "100180"}, true},
      {"tags-nonsquare-point",
       nullptr,
       {"-a_ullr", "400000", "100200", "400015", "100180", "-mo", "AREA_OR_POINT=Point"},
       true},
      {"world-nonsquare", "0.25\n0\n0\n-0.5\n400000.125\n100199.75\n", {}, true},
      {"world-rotated", "0.25\n0.05\n0.05\n-0.25\n400000.125\n100199.75\n", {}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    const std::string path = makeImage(dir, std::string(c.id) + ".tif", c.args);
    if (c.tfw) kvtest::writeFile(dir + c.id + ".tfw", c.tfw);
    const fixtures::GdalInfo g = fixtures::gdalInfo(path);
    ASSERT_TRUE(g.hasGeoTransform);
    double x1, y1, x2, y2, mp;
    int32_t w = 0, h = 0;
    EXPECT_EQ(getCalibration(path, x1, y1, x2, y2, mp, w, h), c.ok);
    if (!c.ok) {
      EXPECT_NE(g.gt[2], 0); // GDAL sees the rotation too
      EXPECT_NE(imageFileError().find("rotated"), std::string::npos) << imageFileError();
      EXPECT_EQ(mp, 1); // left in pixels, not placed
      EXPECT_EQ(x2, 60);
      continue;
    }
    EXPECT_NEAR(x1, g.gt[0], 1e-6);
    EXPECT_NEAR(y2, g.gt[3], 1e-6);
    EXPECT_NEAR(mp, g.gt[1], 1e-9);
    EXPECT_NEAR(x2, g.gt[0] + 60 * g.gt[1], 1e-6);
    EXPECT_NEAR(y1, g.gt[3] + 40 * g.gt[5], 1e-6);
  }
  // A rotated GeoTIFF (model transformation) made by GDAL from the rotated
  // world file is refused too.
  const std::string rot = dir + "rot-tags.tif";
  ASSERT_EQ(kvtest::runTool({"gdal_translate", "-q", dir + "world-rotated.tif", rot}).exitCode, 0);
  std::filesystem::remove(dir + "rot-tags.tfw");
  ASSERT_NE(fixtures::gdalInfo(rot).gt[2], 0);
  double x1, y1, x2, y2, mp;
  EXPECT_FALSE(getCalibration(rot, x1, y1, x2, y2, mp));
  EXPECT_NE(imageFileError().find("rotated"), std::string::npos) << imageFileError();
  // A model transformation without rotation places the image.
  kvtest::writeFile(
      dir + "mt.tif",
      fixtures::makeTiff(false,
                         {{{256, 3, {100}},
                           {257, 3, {50}},
                           {34264, 12, {2, 0, 0, 1000, 0, -3, 0, 2000, 0, 0, 0, 0, 0, 0, 0, 1}}}}));
  ASSERT_TRUE(GetGeoTiff(dir + "mt.tif", x1, y1, x2, y2, mp));
  EXPECT_EQ(x1, 1000);
  EXPECT_EQ(y2, 2000);
  EXPECT_EQ(mp, 2);
  EXPECT_EQ(x2, 1200);
  EXPECT_EQ(y1, 1850);
}

// Projection-file units: every spelling of feet converts, metres and degrees
// keep the numbers, and a unit that is not known is reported.
TEST(Georef, prjUnits) {
  const std::string dir = kvtest::freshDir("prj");
  const double us = 0.304800609, ft = 0.3048;
  const struct {
    const char* id;
    const char* prj;
    bool ok;
    double k;
  } cases[] = {
      {"us-survey-foot",
       "PROJCS[\"x\",GEOGCS[\"g\",UNIT[\"degree\",0.0174532925199433]],"
       "UNIT[\"US survey foot\",0.304800609601219]]",
       true, us},
      {"foot-us", "PROJCS[\"x\",GEOGCS[\"g\",UNIT[\"Degree\",0.017]],UNIT[\"Foot_US\",0.3048006]]",
       true, us},
      {"foot", "PROJCS[\"x\",GEOGCS[\"g\",UNIT[\"degree\",0.017]],UNIT[\"foot\",0.3048]]", true,
       ft},
      {"metre", "PROJCS[\"x\",GEOGCS[\"g\",UNIT[\"degree\",0.017]],UNIT[\"metre\",1]]", true, 1},
      {"geographic", "GEOGCS[\"WGS 84\",UNIT[\"degree\",0.0174532925199433]]", true, 1},
      {"unknown", "PROJCS[\"x\",UNIT[\"furlong\",201.168]]", false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    const std::string wf = dir + c.id + ".tfw";
    kvtest::writeFile(wf, "2\n0\n0\n-2\n101\n199\n");
    kvtest::writeFile(dir + c.id + ".prj", c.prj);
    double x1 = -7, y2 = -7, mp = -7;
    EXPECT_EQ(getWorldFile(wf, x1, y2, mp), c.ok);
    if (!c.ok) {
      EXPECT_NE(imageFileError().find("furlong"), std::string::npos) << imageFileError();
      EXPECT_EQ(x1, -7);
      continue;
    }
    EXPECT_NEAR(x1, 100 * c.k, 1e-9);
    EXPECT_NEAR(y2, 200 * c.k, 1e-9);
    EXPECT_NEAR(mp, 2 * c.k, 1e-12);
  }
}
