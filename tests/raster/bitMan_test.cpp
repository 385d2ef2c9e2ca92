// The raster manager: saving each type with its calibration judged by
// gdalinfo and tiffinfo over ten rounds, the written values, the cache,
// magnified loading and sampling.
#include "raster/r_bitMan.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <set>

#include "foundation/r_fileTypes.h"
#include "foundation/r_os_files.h"
#include "graphics/r_georef.h"
#include "platform/gdi/dib.h"
#include "platform/imaging/image_codec.h"
#include "raster/r_tile.h"
#include "tests/common/kvtest.h"
#include "tests/raster/rasterFixtures.h"

using namespace korvane;

namespace {

void fillPattern(TdibSection& bm, int32_t w, int32_t h) {
  bm.create(w, h, 24);
  for (int32_t y = 0; y < h; y++)
    for (int32_t x = 0; x < w; x++) bm.setPixel(x, y, RGB(uint8_t(x * 5), uint8_t(y * 3), 128));
}

std::vector<double> worldLines(const std::string& path) {
  std::vector<double> v;
  const std::string s = kvtest::readFile(path);
  for (size_t p = 0; p < s.size();) {
    const size_t e = s.find("\r\n", p);
    if (e == std::string::npos) break;
    EXPECT_EQ(e - p, 20u);
    v.push_back(std::strtod(s.substr(p, e - p).c_str(), nullptr));
    p = e + 2;
  }
  return v;
}

} // namespace

// Each type saved at (1000, 2000) with 2 m pixels: gdalinfo gives origin
// (1000, 2000 + h x 2) and pixel size (2, -2); a TIFF passes tiffinfo; ten
// rounds of reading and saving again move nothing.
TEST(BitMan, savedTypesReadByGdalAndStayPut) {
  KV_NEED_TOOL("gdalinfo");
  KV_NEED_TOOL("tiffinfo");
  const std::string dir = kvtest::freshDir("save");
  TbitMan& b = getBitman();
  const struct {
    const char* id;
    const char* name;
    bool zq;
  } cases[] = {
      {"save-1.1 bmp", "a.bmp", false},      {"save-1.2 tif", "a.tif", false},
      {"save-1.3 jpg", "a.jpg", false},      {"save-1.4 png", "a.png", false},
      {"save-1.5 bmp block", "z.bmp", true}, {"save-1.6 tif block", "z.tif", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    TdibSection bm;
    fillPattern(bm, 100, 50);
    const std::string p = dir + c.name;
    ASSERT_TRUE(b.savetofile(bm, p, 1000, 2000, 2, c.zq)) << b.err();
    if (!c.zq || c.name[2] == 'b') {
      // GDAL reads world files and GeoTIFF tags, not the calibration block.
      const rasterfx::GdalInfo g = rasterfx::gdalInfo(p);
      if (!c.zq) {
        ASSERT_TRUE(g.hasGeoTransform);
        EXPECT_NEAR(g.gt[0], 1000, 1e-6);
        EXPECT_NEAR(g.gt[3], 2100, 1e-6);
        EXPECT_NEAR(g.gt[1], 2, 1e-9);
        EXPECT_NEAR(g.gt[5], -2, 1e-9);
      }
    }
    if (std::string(c.name).ends_with(".tif")) {
      const auto t = kvtest::runTool({"tiffinfo", p});
      EXPECT_EQ(t.exitCode, 0);
      EXPECT_EQ(t.err.find("rror"), std::string::npos) << t.err;
    }
    for (int round = 0; round < 10; round++) {
      TdibSection r;
      double x1 = 0, y1 = 0, mp = 0;
      ASSERT_TRUE(b.GetAsBmp(r, p, x1, y1, mp)) << b.err();
      ASSERT_NE(b.calibType, calib_none);
      EXPECT_NEAR(x1, 1000, 1e-6);
      EXPECT_NEAR(y1, 2000, 1e-6);
      EXPECT_NEAR(mp, 2, 1e-9);
      ASSERT_TRUE(b.savetofile(r, p, x1, y1, mp, c.zq)) << b.err();
    }
    EXPECT_FALSE(std::filesystem::exists(p + ".part"));
  }
}

// The values written: world-file lines, the calibration block in place of a
// world file, and what convertFile adds.
TEST(BitMan, writtenCalibrationValues) {
  const std::string dir = kvtest::freshDir("values");
  TbitMan& b = getBitman();
  TdibSection bm;
  fillPattern(bm, 100, 50);
  {
    SCOPED_TRACE("world-1.1 jgw: centre of the top-left pixel");
    ASSERT_TRUE(b.savetofile(bm, dir + "a.jpg", 1000, 2000, 2));
    EXPECT_EQ(worldLines(dir + "a.jgw"), (std::vector<double>{2, 0, 0, -2, 1001, 2099}));
    EXPECT_EQ(kvtest::readFile(dir + "a.jgw").substr(0, 22),
              std::string(10, ' ') + "2.00000000\r\n");
    double x1, y2, mp;
    EXPECT_FALSE(getZQcalibration(dir + "a.jpg", x1, y2, mp));
  }
  {
    SCOPED_TRACE("world-1.2 centre form, rotation 0");
    kvtest::writeFile(dir + "c.png", "");
    ASSERT_TRUE(b.MakeWorldFile(dir + "c.png", 10, 20, 100, 200, 1, 0));
    EXPECT_EQ(worldLines(dir + "c.pgw"), (std::vector<double>{1, 0, 0, -1, 95.5, 209.5}));
  }
  {
    SCOPED_TRACE("world-1.3 no world file for other types, mp 0 or no size");
    EXPECT_FALSE(b.MakeWorldFile(dir + "c.ecw", 10, 20, 100, 200, 1, 0));
    EXPECT_FALSE(b.MakeWorldFile(dir + "c", 10, 20, 100, 200, 1, 0));
    EXPECT_FALSE(b.MakeWorldFile(dir + "c.png", 10, 20, 100, 200, 0, 0));
    EXPECT_FALSE(b.MakeWorldFile(dir + "c.png", 0, 20, 100, 200, 1, 0));
    EXPECT_FALSE(std::filesystem::exists(dir + "c.eww"));
  }
  {
    SCOPED_TRACE("block-2.1 bmp with the block: no world file, outer corner");
    ASSERT_TRUE(b.savetofile(bm, dir + "z.bmp", 1000, 2000, 2, true));
    EXPECT_FALSE(std::filesystem::exists(dir + "z.bpw"));
    double x1, y2, mp;
    ASSERT_TRUE(getZQcalibration(dir + "z.bmp", x1, y2, mp));
    EXPECT_NEAR(x1, 1000, 1e-6);
    EXPECT_NEAR(y2, 2100, 1e-6);
    EXPECT_NEAR(mp, 2, 1e-9);
    const auto size = std::filesystem::file_size(dir + "z.bmp");
    ASSERT_TRUE(b.ZQcalibrate(dir + "z.bmp", 100, 50, 1000, 2100, 2));
    EXPECT_EQ(std::filesystem::file_size(dir + "z.bmp"), size);
  }
  {
    SCOPED_TRACE("save-2.1 without calibration: no world file");
    ASSERT_TRUE(b.savetofile(bm, dir + "u.png"));
    EXPECT_FALSE(std::filesystem::exists(dir + "u.pgw"));
  }
  {
    SCOPED_TRACE("convert-1.1 tif to png: world file, no block");
    ASSERT_TRUE(b.savetofile(bm, dir + "s.tif", 1000, 2000, 2));
    ASSERT_TRUE(b.convertFile(dir + "s.tif", dir + "s.png")) << b.err();
    EXPECT_EQ(worldLines(dir + "s.pgw"), (std::vector<double>{2, 0, 0, -2, 1001, 2099}));
    double x1, y2, mp;
    EXPECT_FALSE(getZQcalibration(dir + "s.png", x1, y2, mp));
    ASSERT_TRUE(b.convertFile(dir + "s.tif", dir + "s.bmp")) << b.err();
    ASSERT_TRUE(getZQcalibration(dir + "s.bmp", x1, y2, mp));
    EXPECT_NEAR(y2, 2100, 1e-6);
  }
  {
    SCOPED_TRACE("save-2.2 refused types write nothing");
    for (const char* n : {"r.ecw", "r.xyz"}) {
      EXPECT_FALSE(b.savetofile(bm, dir + n, 1000, 2000, 2));
      EXPECT_FALSE(b.err().empty());
      EXPECT_FALSE(std::filesystem::exists(dir + n));
    }
    TdibSection empty;
    EXPECT_FALSE(b.savetofile(empty, dir + "e.png", 0, 0, 1));
  }
}

// A rotated world file: gdalinfo's geotransform puts the image centre at
// (cx, cy) and turns it clockwise.
TEST(BitMan, rotatedWorldFileCentre) {
  KV_NEED_TOOL("gdalinfo");
  const std::string dir = kvtest::freshDir("rotated");
  TbitMan& b = getBitman();
  TdibSection bm;
  fillPattern(bm, 40, 30);
  ASSERT_TRUE(b.savetofile(bm, dir + "r.png", 5000, 6000, 2, 30, false));
  const rasterfx::GdalInfo g = rasterfx::gdalInfo(dir + "r.png");
  ASSERT_TRUE(g.hasGeoTransform);
  const double X = g.gt[0] + 20 * g.gt[1] + 15 * g.gt[2];
  const double Y = g.gt[3] + 20 * g.gt[4] + 15 * g.gt[5];
  EXPECT_NEAR(X, 5000, 1e-6);
  EXPECT_NEAR(Y, 6000, 1e-6);
  // Clockwise: the image's x axis points down to the right.
  EXPECT_NEAR(std::atan2(g.gt[4], g.gt[1]) * 180 / M_PI, -30, 1e-6);
}

// The cache: uids drawn until free, current objects found again, a file
// changed after caching replaced, unknown uids ignored.
TEST(BitMan, cacheFindOrAdd) {
  const std::string dir = kvtest::freshDir("cache");
  TbitMan b;
  TdibSection bm;
  fillPattern(bm, 10, 10);
  ASSERT_TRUE(b.savetofile(bm, dir + "a.png", 0, 0, 1));
  const uint32_t u = b.findOrAdd(dir + "a.png");
  ASSERT_NE(b.find(u), nullptr);
  EXPECT_EQ(b.find(u)->width, 10);
  EXPECT_TRUE(b.find(u)->calibrated);
  EXPECT_EQ(b.findOrAdd(dir + "a.png"), u);
  EXPECT_EQ(b.tileCount(), 1u);
  // Changed after it was cached.
  std::filesystem::last_write_time(dir + "a.png", std::filesystem::file_time_type::clock::now() +
                                                      std::chrono::hours(1));
  const uint32_t v = b.findOrAdd(dir + "a.png");
  EXPECT_NE(v, u);
  EXPECT_EQ(b.find(u), nullptr);
  EXPECT_EQ(b.tileCount(), 1u);
  EXPECT_EQ(b.find(12345), nullptr);
  b.freeTile(12345);
  EXPECT_EQ(b.tileCount(), 1u);
  b.freeTile(v);
  EXPECT_EQ(b.tileCount(), 0u);
  // Many objects: every uid distinct.
  std::set<uint32_t> uids;
  for (int i = 0; i < 200; i++) uids.insert(b.findOrAdd(dir + "f" + std::to_string(i) + ".png"));
  EXPECT_EQ(uids.size(), 200u);
}

// Magnified loading: mp follows, smoothing reports after every row and then
// null, shrinking reports twice.
TEST(BitMan, magnifiedLoading) {
  const std::string dir = kvtest::freshDir("magnify");
  TbitMan b;
  TdibSection bm;
  fillPattern(bm, 8, 10);
  ASSERT_TRUE(b.savetofile(bm, dir + "m.png", 100, 200, 4));
  std::vector<bool> calls;
  b.onPreview = [&](TdibSection* p) {
    calls.push_back(p != nullptr);
    return true;
  };
  const struct {
    const char* id;
    double magnify;
    bool smooth;
    int32_t w, h;
    double mp;
    size_t calls;
  } cases[] = {
      {"magnify-1.1 x2 smoothed", 2, true, 16, 20, 2, 21},
      {"magnify-1.2 half", 0.5, true, 4, 5, 8, 2},
      {"magnify-1.3 x2 stretched", 2, false, 16, 20, 2, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    calls.clear();
    TdibSection r;
    double x1, y1, mp;
    ASSERT_TRUE(b.GetAsBmp(r, dir + "m.png", x1, y1, mp, c.magnify, c.smooth)) << b.err();
    EXPECT_EQ(r.width(), c.w);
    EXPECT_EQ(r.height(), c.h);
    EXPECT_EQ(r.bitCount(), 24);
    EXPECT_NEAR(mp, c.mp, 1e-12);
    EXPECT_NEAR(x1, 100, 1e-9);
    ASSERT_EQ(calls.size(), c.calls);
    EXPECT_FALSE(calls.back());
  }
  TdibSection box;
  ASSERT_TRUE(b.GetAsBmp(box, dir + "m.png", TRect{2, 3, 6, 8}));
  EXPECT_EQ(box.width(), 4);
  EXPECT_EQ(box.height(), 5);
  EXPECT_EQ(box.pixel(0, 0), bm.pixel(2, 3));
}

// Sampling, resizing, masks and the height ramp.
TEST(BitMan, samplingAndRamps) {
  TbitMan b;
  TdibSection row;
  row.create(4, 1, 24);
  for (int x = 0; x < 4; x++) row.setPixel(x, 0, x % 2 ? 0xFFFFFF : 0);
  const struct {
    const char* id;
    double x;
    bool texture;
    int32_t colour;
  } cases[] = {
      {"sample-1.1 between 2 and 3", 2.5, false, 0x808080},
      {"sample-1.2 outside", -0.1, false, 0xFFFFFF},
      {"sample-1.3 clamped right edge", 3.5, false, 0xFFFFFF},
      {"sample-1.4 texture wraps to column 0", 3.5, true, 0x808080},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    const int32_t got =
        c.texture ? b.SmoothenTextureColour(row, c.x, 0) : b.SmoothenColour(row, c.x, 0);
    EXPECT_EQ(got, c.colour);
  }
  TdibSection mono;
  mono.create(5, 3, 1);
  ASSERT_TRUE(b.Smoothen(mono, 2));
  EXPECT_EQ(mono.bitCount(), 8);
  EXPECT_EQ(mono.width(), 10);
  EXPECT_EQ(mono.height(), 6);
  TdibSection m;
  b.makemask(m, row, 0xFFFFFF);
  EXPECT_EQ(m.bitCount(), 1);
  EXPECT_EQ(m.scanLine(0)[0], 0x50);
  EXPECT_EQ(b.defaultZcolour(0), int32_t(RGB(0, 128, 0)));
  EXPECT_EQ(b.defaultZcolour(2000), int32_t(RGB(208, 188, 144)));
  EXPECT_EQ(b.defaultZcolour(-2000), int32_t(RGB(128, 128, 255)));
}

// GIF: a world file GDAL reads; a bitmap of at most 256 colours keeps every
// pixel, one of more colours is reduced to 256 close ones.
TEST(BitMan, gifSavedWithWorldFile) {
  KV_NEED_TOOL("gdalinfo");
  const std::string dir = kvtest::freshDir("gif");
  TbitMan& b = getBitman();
  const struct {
    const char* id;
    int32_t colours; // distinct colours in the bitmap
    int32_t tolerance;
  } cases[] = {{"gif-1.1 16 colours exact", 16, 0}, {"gif-1.2 4000 colours reduced", 4000, 48}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    TdibSection bm;
    bm.create(100, 50, 24);
    for (int32_t y = 0; y < 50; y++)
      for (int32_t x = 0; x < 100; x++) {
        const int32_t k = (y * 100 + x) % c.colours;
        bm.setPixel(x, y, RGB(uint8_t(k * 37), uint8_t(k / 16 * 16), uint8_t(k % 16 * 16)));
      }
    const std::string p = dir + std::to_string(c.colours) + ".gif";
    ASSERT_TRUE(b.savetofile(bm, p, 1000, 2000, 2)) << b.err();
    const rasterfx::GdalInfo g = rasterfx::gdalInfo(p);
    ASSERT_TRUE(g.hasGeoTransform);
    EXPECT_EQ(g.width, 100);
    EXPECT_NEAR(g.gt[0], 1000, 1e-6);
    EXPECT_NEAR(g.gt[3], 2100, 1e-6);
    EXPECT_NEAR(g.gt[1], 2, 1e-9);
    double x1, y1, x2, y2, mp;
    ASSERT_TRUE(b.calibrated(p, x1, y1, x2, y2, mp));
    EXPECT_EQ(b.calibType, calib_world);
    EXPECT_NEAR(y1, 2000, 1e-6);
    TdibSection back;
    TimageReadOptions o;
    o.force24 = true;
    ASSERT_TRUE(readImage(p, back, &o));
    int32_t worst = 0;
    for (int32_t y = 0; y < 50; y++)
      for (int32_t x = 0; x < 100; x++) {
        const TColorRef a = bm.pixel(x, y), d = back.pixel(x, y);
        worst = std::max({worst, std::abs(GetRValue(a) - GetRValue(d)),
                          std::abs(GetGValue(a) - GetGValue(d)),
                          std::abs(GetBValue(a) - GetBValue(d))});
      }
    EXPECT_LE(worst, c.tolerance);
  }
}

// Images held in memory load through a temporary file that is deleted after.
TEST(BitMan, memoryImages) {
  TbitMan b;
  TdibSection src;
  fillPattern(src, 12, 8);
  std::vector<uint8_t> png;
  ASSERT_TRUE(encodeImage(TimageFormat::png, src, png));
  TdibSection bm, part;
  ASSERT_TRUE(b.GetAsBmp(bm, file_png, png)) << b.err();
  EXPECT_EQ(bm.pixel(5, 6), src.pixel(5, 6));
  ASSERT_TRUE(b.GetAsBmp(part, file_png, png, TRect{2, 2, 6, 4}));
  EXPECT_EQ(part.width(), 4);
  EXPECT_EQ(part.pixel(0, 0), src.pixel(2, 2));
  EXPECT_FALSE(std::filesystem::exists(osFiles().tempdir() + "tempbitmap.png"));
  EXPECT_FALSE(b.GetAsBmp(bm, file_png, std::vector<uint8_t>{}));
}
