// GeoTIFF tags and the calibration search: a corpus made by gdal_translate
// read to gdalinfo's extents, the first directory rewritten and judged by
// gdalinfo and tiffinfo, appended directories left unread, and hostile files.
#include "raster/r_geoTiff.h"

#include <filesystem>

#include "graphics/r_georef.h"
#include "platform/core/byte_order.h"
#include "platform/gdi/dib.h"
#include "raster/r_bitMan.h"
#include "tests/common/kvtest.h"
#include "tests/raster/rasterFixtures.h"

using namespace korvane;

namespace {

void expectExtentAsGdal(const std::string& path, int32_t calibType) {
  const rasterfx::GdalInfo g = rasterfx::gdalInfo(path);
  ASSERT_TRUE(g.ok && g.hasGeoTransform);
  int32_t w = 0, h = 0;
  double x1, y1, x2, y2, mp;
  TbitMan& b = getBitman();
  ASSERT_TRUE(b.calibrated(path, w, h, x1, y1, x2, y2, mp)) << b.err();
  EXPECT_EQ(b.calibType, calibType);
  EXPECT_EQ(w, g.width);
  EXPECT_EQ(h, g.height);
  EXPECT_NEAR(x1, g.gt[0], 1e-6);
  EXPECT_NEAR(y2, g.gt[3], 1e-6);
  EXPECT_NEAR(mp, g.gt[1], 1e-9);
  EXPECT_NEAR(x2, g.gt[0] + g.width * g.gt[1], 1e-6);
  EXPECT_NEAR(y1, g.gt[3] + g.height * g.gt[5], 1e-6);
}

} // namespace

// Files georeferenced by GDAL in every way the search reads give gdalinfo's
// extent to 1e-6.
TEST(GeoTiff, corpusExtentsAsGdalinfo) {
  KV_NEED_TOOL("gdal_translate");
  const std::string dir = kvtest::freshDir("corpus");
  const std::vector<std::string> ullr = {"-a_srs", "EPSG:27700", "-a_ullr", "400000.25",
                                         "100200", "400015.25",  "100190"};
  auto with = [&](std::vector<std::string> more) {
    std::vector<std::string> a = ullr;
    a.insert(a.end(), more.begin(), more.end());
    return a;
  };
  const struct {
    const char* id;
    const char* name;
    std::vector<std::string> args;
    int32_t calibType;
  } cases[] = {
      {"geotiff-1.1 area", "area.tif", ullr, calib_geotiff},
      {"geotiff-1.2 point", "point.tif", with({"-mo", "AREA_OR_POINT=Point"}), calib_geotiff},
      {"geotiff-1.3 big-endian tiled", "big.tif",
       with({"-co", "ENDIANNESS=BIG", "-co", "TILED=YES"}), calib_geotiff},
      {"geotiff-1.4 strips of one row", "rows.tif", with({"-co", "BLOCKYSIZE=1"}), calib_geotiff},
      {"geotiff-1.5 geographic",
       "geo.tif",
       {"-a_srs", "EPSG:4326", "-a_ullr", "-2.5", "53.25", "-2.2", "53.05"},
       calib_geotiff},
      // GDAL writes the tags and the world file; the tags win, as in GDAL.
      {"world-2.1 tfw beside tags", "w.tif", with({"-co", "TFW=YES"}), calib_geotiff},
      {"world-2.1b tfw alone", "wb.tif", with({"-co", "TFW=YES", "-co", "PROFILE=BASELINE"}),
       calib_world},
      {"world-2.2 jgw", "w.jpg", with({"-of", "JPEG", "-co", "WORLDFILE=YES"}), calib_world},
      {"world-2.3 png", "w.png", with({"-of", "PNG", "-co", "WORLDFILE=YES"}), calib_world},
      {"world-2.4 bmp", "w.bmp", with({"-of", "BMP", "-co", "WORLDFILE=YES"}), calib_world},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    const std::string p = rasterfx::gdalImage(dir, c.name, c.args);
    ASSERT_FALSE(p.empty());
    expectExtentAsGdal(p, c.calibType);
  }
  {
    SCOPED_TRACE("world-2.5 the image's own world file wins over .wld");
    const std::string p = dir + "w.jpg";
    // GDAL wrote ".wld" beside the JPEG; a ".jgw" placing it elsewhere wins.
    ASSERT_TRUE(std::filesystem::exists(dir + "w.wld"));
    kvtest::writeFile(dir + "w.jgw", "2\n0\n0\n-2\n1001\n2099\n");
    double x1, y1, x2, y2, mp;
    ASSERT_TRUE(getBitman().calibrated(p, x1, y1, x2, y2, mp));
    EXPECT_NEAR(x1, 1000, 1e-9);
    EXPECT_NEAR(y2, 2100, 1e-9);
    EXPECT_NEAR(mp, 2, 1e-12);
  }
}

// GDAL writes a south-up or rotated geotransform as a model transformation:
// the image is refused with the reason named, never placed at 0,0 as if it
// had no georeference; a pixel scale with a negative height likewise.
TEST(GeoTiff, southUpAndRotatedAreRefusedWithTheReason) {
  KV_NEED_TOOL("gdal_translate");
  const std::string dir = kvtest::freshDir("unplaceable");
  const std::string south = rasterfx::gdalImage(
      dir, "south.tif",
      {"-a_srs", "EPSG:27700", "-a_ullr", "400000", "100160", "400060", "100200"});
  ASSERT_FALSE(south.empty());
  ASSERT_FALSE(
      rasterfx::gdalImage(dir, "north.vrt", {"-of", "VRT", "-a_srs", "EPSG:27700"}).empty());
  std::string vrt = kvtest::readFile(dir + "north.vrt");
  const size_t at = vrt.find("</SRS>");
  ASSERT_NE(at, std::string::npos) << vrt;
  vrt.insert(at + 6, "<GeoTransform>400000, 1, 0.5, 100200, 0.5, -1</GeoTransform>");
  kvtest::writeFile(dir + "rotated.vrt", vrt);
  ASSERT_EQ(
      kvtest::runTool({"gdal_translate", "-q", dir + "rotated.vrt", dir + "rotated.tif"}).exitCode,
      0);
  // a pixel scale of negative height, written by hand over a plain file
  const std::string plain = rasterfx::gdalImage(
      dir, "negative.tif",
      {"-a_srs", "EPSG:27700", "-a_ullr", "400000", "100200", "400060", "100160"});
  ASSERT_FALSE(plain.empty());
  {
    std::string bytes = kvtest::readFile(plain);
    const double want[3] = {1, 1, 0};
    std::string scale(reinterpret_cast<const char*>(want), sizeof want);
    const size_t s = bytes.find(scale);
    ASSERT_NE(s, std::string::npos); // little-endian doubles 1, 1, 0
    const double neg = -1;
    bytes.replace(s + 8, 8, std::string(reinterpret_cast<const char*>(&neg), 8));
    kvtest::writeFile(plain, bytes);
  }
  const struct {
    const char* id;
    std::string file;
    const char* reason;
  } cases[] = {
      {"place-1 south-up", south, "south-up"},
      {"place-2 rotated", dir + "rotated.tif", "rotated"},
      {"place-3 negative scale height", plain, "south-up"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    if (std::string(c.id) != "place-3 negative scale height") {
      const rasterfx::GdalInfo g = rasterfx::gdalInfo(c.file);
      ASSERT_TRUE(g.ok && g.hasGeoTransform);
      EXPECT_TRUE(g.gt[5] > 0 || g.gt[2] != 0) << "GDAL reads it placed, not north-up";
    }
    TgeoTiff gt;
    double mp, x1, y2;
    EXPECT_FALSE(gt.getcalibration(c.file, mp, x1, y2));
    EXPECT_TRUE(gt.unplaceable);
    EXPECT_NE(gt.err().find(c.reason), std::string::npos) << gt.err();
    int32_t w = 0, h = 0;
    double x2, y1;
    TbitMan& b = getBitman();
    EXPECT_FALSE(b.calibrated(c.file, w, h, x1, y1, x2, y2, mp));
    EXPECT_NE(b.err().find(c.reason), std::string::npos) << b.err();
  }
}

// Calibration blocks of versions 3 and 4 and British National Grid tile names.
TEST(GeoTiff, blocksAndTileNames) {
  KV_NEED_TOOL("gdal_translate");
  const std::string dir = kvtest::freshDir("blocks");
  TbitMan& b = getBitman();
  double x1, y1, x2, y2, mp;
  {
    SCOPED_TRACE("block-1.1 version 4");
    const std::string p = rasterfx::gdalImage(dir, "v4.png", {"-of", "PNG"});
    ASSERT_TRUE(korvane::ZQcalibrate(p, 60, 40, 1000, 2100, 2.5));
    ASSERT_TRUE(b.calibrated(p, x1, y1, x2, y2, mp));
    EXPECT_EQ(b.calibType, calib_ZQ);
    EXPECT_NEAR(x1, 1000, 1e-6);
    EXPECT_NEAR(y2, 2100, 1e-6);
    EXPECT_NEAR(mp, 2.5, 1e-9);
    EXPECT_NEAR(y1, 2000, 1e-6);
    EXPECT_NEAR(x2, 1150, 1e-6);
  }
  {
    SCOPED_TRACE("block-1.2 version 3: bottom y stored");
    const std::string p = rasterfx::gdalImage(dir, "v3.bmp", {"-of", "BMP"});
    uint8_t blk[22] = {};
    ASSERT_TRUE(toReal48(500, blk));
    ASSERT_TRUE(toReal48(700, blk + 6));
    ASSERT_TRUE(toReal48(0.5 * 300 / 25.4 * 1000, blk + 12));
    storeLe16(blk + 18, 300);
    blk[20] = 3;
    blk[21] = 0xED;
    std::string s = kvtest::readFile(p);
    s.append(reinterpret_cast<const char*>(blk), 22);
    kvtest::writeFile(p, s);
    ASSERT_TRUE(b.calibrated(p, x1, y1, x2, y2, mp));
    EXPECT_EQ(b.calibType, calib_ZQ);
    EXPECT_NEAR(mp, 0.5, 1e-9);
    EXPECT_NEAR(y1, 700, 1e-6);
    EXPECT_NEAR(y2, 720, 1e-6);
  }
  {
    SCOPED_TRACE("block-1.3 version 5 is no block; the tile test runs");
    const std::string p = rasterfx::gdalImage(dir, "v5.bmp", {"-of", "BMP"});
    kvtest::writeFile(p, kvtest::readFile(p) + std::string("\x05\xED", 2));
    EXPECT_FALSE(b.calibrated(p, x1, y1, x2, y2, mp));
    EXPECT_EQ(b.calibType, calib_OS);
    EXPECT_EQ(x2, 60);
    EXPECT_EQ(y2, 40);
    EXPECT_EQ(mp, 1);
  }
  {
    SCOPED_TRACE("tile-1.1 SU1234: a 1 km tile");
    const std::string p = rasterfx::gdalImage(dir, "SU1234.png", {"-of", "PNG"}, 100, 100);
    ASSERT_TRUE(b.calibrated(p, x1, y1, x2, y2, mp)) << b.err();
    EXPECT_EQ(b.calibType, calib_OS);
    EXPECT_NEAR(x1, 412000, 1e-6);
    EXPECT_NEAR(y1, 134000, 1e-6);
    EXPECT_NEAR(mp, 10, 1e-9);
  }
  {
    SCOPED_TRACE("none-1.1 a GIF without a world file is uncalibrated and loads");
    const std::string p = rasterfx::gdalImage(dir, "a.gif", {"-of", "GIF"});
    int32_t w = 7, h = 9;
    EXPECT_FALSE(b.calibrated(p, w, h, x1, y1, x2, y2, mp));
    EXPECT_EQ(w, 60);
    EXPECT_EQ(y2, 40);
    TdibSection bm;
    EXPECT_TRUE(b.GetAsBmp(bm, p)) << b.err();
    EXPECT_EQ(bm.width(), 60);
    EXPECT_EQ(bm.height(), 40);
  }
}

// setcalibration gives the first directory the tags: gdalinfo reads the
// origin, pixel size and coordinate system, tiffinfo reports no error, a
// second write replaces the first, and big-endian files work alike.
TEST(GeoTiff, setcalibrationWritesFirstDirectory) {
  KV_NEED_TOOL("gdalinfo");
  KV_NEED_TOOL("tiffinfo");
  const std::string dir = kvtest::freshDir("setcal");
  const struct {
    const char* id;
    std::vector<std::string> args;
    int32_t epsg;
  } cases[] = {
      {"set-1.1 little-endian", {}, 27700},
      {"set-1.2 big-endian tiled", {"-co", "ENDIANNESS=BIG", "-co", "TILED=YES"}, 27700},
      {"set-1.3 no code", {"-co", "COMPRESS=LZW"}, 0},
      {"set-1.4 geographic", {}, 4326},
  };
  int i = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    const std::string p = rasterfx::gdalImage(dir, "s" + std::to_string(i++) + ".tif", c.args);
    ASSERT_FALSE(p.empty());
    TgeoTiff gt;
    ASSERT_TRUE(gt.setcalibration(p, 7, 1, 2, c.epsg)) << gt.err();
    ASSERT_TRUE(gt.setcalibration(p, 2.5, 400000, 100200, c.epsg)) << gt.err();
    const rasterfx::GdalInfo g = rasterfx::gdalInfo(p);
    ASSERT_TRUE(g.hasGeoTransform);
    EXPECT_NEAR(g.gt[0], 400000, 1e-9);
    EXPECT_NEAR(g.gt[3], 100200, 1e-9);
    EXPECT_NEAR(g.gt[1], 2.5, 1e-12);
    EXPECT_NEAR(g.gt[5], -2.5, 1e-12);
    if (c.epsg > 0) {
      EXPECT_NE(g.wkt.find(std::to_string(c.epsg)), std::string::npos);
    }
    const auto t = kvtest::runTool({"tiffinfo", p});
    EXPECT_EQ(t.exitCode, 0);
    EXPECT_EQ(t.err.find("rror"), std::string::npos) << t.err;
    double mp, x1, y2;
    ASSERT_TRUE(gt.getcalibration(p, mp, x1, y2));
    EXPECT_EQ(mp, 2.5);
    EXPECT_EQ(x1, 400000);
    EXPECT_EQ(y2, 100200);
    EXPECT_EQ(gt.width, 60);
    EXPECT_EQ(gt.height, 40);
    EXPECT_EQ(gt.y1, 100100);
  }
}

// Refusals leave the file as it was.
TEST(GeoTiff, setcalibrationRefuses) {
  KV_NEED_TOOL("gdal_translate");
  const std::string dir = kvtest::freshDir("refuse");
  const std::string big = rasterfx::gdalImage(dir, "big.tif", {"-co", "BIGTIFF=YES"});
  kvtest::writeFile(dir + "text.tif", "not a tiff at all");
  const struct {
    const char* id;
    std::string path;
    double mp;
  } cases[] = {
      {"refuse-1.1 BigTIFF", big, 1},
      {"refuse-1.2 no TIFF", dir + "text.tif", 1},
      {"refuse-1.3 missing", dir + "none.tif", 1},
      {"refuse-1.4 mp 0", big, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    const std::string before = kvtest::readFile(c.path);
    TgeoTiff gt;
    EXPECT_FALSE(gt.setcalibration(c.path, c.mp, 0, 0));
    EXPECT_FALSE(gt.err().empty());
    EXPECT_EQ(kvtest::readFile(c.path), before);
    EXPECT_FALSE(std::filesystem::exists(c.path + ".part"));
  }
}

// A directory appended after the image's is not read: the first directory's
// georeference counts, as for gdalinfo.
TEST(GeoTiff, appendedDirectoryIsNotRead) {
  KV_NEED_TOOL("gdal_translate");
  const std::string dir = kvtest::freshDir("append");
  for (const bool bigEndian : {false, true}) {
    SCOPED_TRACE(bigEndian ? "append-1.2 big-endian" : "append-1.1 little-endian");
    const std::string p =
        rasterfx::gdalImage(dir, bigEndian ? "b.tif" : "l.tif",
                            bigEndian ? std::vector<std::string>{"-a_ullr", "0", "40", "60", "0",
                                                                 "-co", "ENDIANNESS=BIG"}
                                      : std::vector<std::string>{"-a_ullr", "0", "40", "60", "0"});
    std::string s = kvtest::readFile(p);
    const TbyteOrder o = s[0] == 'I' ? TbyteOrder::little : TbyteOrder::big;
    // Walk to the last directory's next-offset field.
    uint32_t off = load32(reinterpret_cast<const uint8_t*>(s.data()) + 4, o);
    uint32_t field = 0;
    while (off) {
      const uint16_t n = load16(reinterpret_cast<const uint8_t*>(s.data()) + off, o);
      field = off + 2 + 12 * n;
      off = load32(reinterpret_cast<const uint8_t*>(s.data()) + field, o);
    }
    while (s.size() % 2) s += '\0';
    const uint32_t at = uint32_t(s.size());
    std::string d(102, '\0');
    auto* q = reinterpret_cast<uint8_t*>(d.data());
    store16(q, 2, o);
    store16(q + 2, 33550, o), store16(q + 4, 12, o), store32(q + 6, 3, o),
        store32(q + 10, at + 30, o);
    store16(q + 14, 33922, o), store16(q + 16, 12, o), store32(q + 18, 6, o),
        store32(q + 22, at + 54, o);
    const double v[9] = {3, 3, 0, 0, 0, 0, 5000, 9000, 0};
    for (int i = 0; i < 9; i++) store64(q + 30 + 8 * i, std::bit_cast<uint64_t>(v[i]), o);
    store32(reinterpret_cast<uint8_t*>(s.data()) + field, at, o);
    kvtest::writeFile(p, s + d);
    TgeoTiff gt;
    double mp, x1, y2;
    ASSERT_TRUE(gt.getcalibration(p, mp, x1, y2)) << gt.err();
    const rasterfx::GdalInfo g = rasterfx::gdalInfo(p);
    ASSERT_TRUE(g.hasGeoTransform);
    EXPECT_EQ(x1, g.gt[0]);
    EXPECT_EQ(y2, g.gt[3]);
    EXPECT_EQ(mp, g.gt[1]);
    EXPECT_EQ(gt.x2, 60);
    EXPECT_EQ(gt.y1, 0);
  }
}

// Hostile TIFFs: every cut of a georeferenced file, a directory chain that
// loops, counts far beyond the file and no numbers all fail cleanly.
TEST(GeoTiff, hostileFilesFailCleanly) {
  KV_NEED_TOOL("gdal_translate");
  const std::string dir = kvtest::freshDir("hostile");
  const std::string p = rasterfx::gdalImage(dir, "g.tif", {"-a_ullr", "0", "40", "60", "0"}, 8, 4);
  const std::string s = kvtest::readFile(p);
  TgeoTiff gt;
  double mp, x1, y2;
  ASSERT_TRUE(gt.getcalibration(p, mp, x1, y2));
  const std::string cut = dir + "cut.tif";
  for (size_t n = 0; n < s.size(); n++) {
    kvtest::writeFile(cut, s.substr(0, n));
    gt.getcalibration(cut, mp, x1, y2); // true only when the tags lie before the cut
    TgeoTiff w;
    w.setcalibration(cut, 1, 0, 0);
  }
  {
    // The chain after the first directory is never walked.
    SCOPED_TRACE("hostile-1.1 loop");
    std::string l = s;
    const TbyteOrder o = TbyteOrder::little;
    const uint32_t first = loadLe32(reinterpret_cast<const uint8_t*>(l.data()) + 4);
    const uint16_t n = loadLe16(reinterpret_cast<const uint8_t*>(l.data()) + first);
    store32(reinterpret_cast<uint8_t*>(l.data()) + first + 2 + 12 * n, first, o);
    kvtest::writeFile(cut, l);
    EXPECT_TRUE(gt.getcalibration(cut, mp, x1, y2)) << gt.err();
    EXPECT_EQ(y2, 40);
  }
  {
    SCOPED_TRACE("hostile-1.2 counts beyond the file");
    std::string l = s;
    const uint32_t first = loadLe32(reinterpret_cast<const uint8_t*>(l.data()) + 4);
    const uint16_t n = loadLe16(reinterpret_cast<const uint8_t*>(l.data()) + first);
    for (uint16_t i = 0; i < n; i++)
      storeLe32(reinterpret_cast<uint8_t*>(l.data()) + first + 2 + 12 * i + 4, 0x7FFFFFF0);
    kvtest::writeFile(cut, l);
    EXPECT_FALSE(gt.getcalibration(cut, mp, x1, y2));
    EXPECT_EQ(mp, 1);
  }
}

// Calibration blocks cut short or lying about themselves: the search stays
// uncalibrated, never reading outside the file.
TEST(GeoTiff, hostileBlocksFailCleanly) {
  const std::string dir = kvtest::freshDir("blocks-bad");
  TbitMan& b = getBitman();
  const struct {
    const char* id;
    std::string bytes;
  } cases[] = {
      {"zq-1.1 marker alone", std::string("\x04\xED", 2)},
      {"zq-1.2 version 3 cut", std::string(10, '\0') + std::string("\x03\xED", 2)},
      {"zq-1.3 version 4 no dpi", std::string(30, '\0') + std::string("\x04\xED", 2)},
      {"zq-1.4 version 0", std::string(60, '\x11') + std::string("\x00\xED", 2)},
      {"zq-1.5 empty file", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    kvtest::writeFile(dir + "z.png", c.bytes);
    double x1, y1, x2, y2, mp;
    EXPECT_FALSE(b.calibrated(dir + "z.png", x1, y1, x2, y2, mp));
    EXPECT_EQ(mp, 1);
    TdibSection bm;
    EXPECT_FALSE(b.GetAsBmp(bm, dir + "z.png"));
  }
  TdibSection bm;
  bm.create(10, 10, 1);
  ASSERT_TRUE(b.savetofile(bm, dir + "m.bmp", 0, 0, 2.5));
  EXPECT_EQ(b.InfoStr(dir + "m.bmp"),
            "10 x 10 pixels, monochrome\rcalibrated  2.5 metres per pixel");
  EXPECT_TRUE(b.isMono(dir + "m.bmp"));
}
