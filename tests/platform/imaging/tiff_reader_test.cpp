// TIFF tags by number, pages, and windows of tiled files that decode only
// the tiles they touch.
#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/core/pl_error.h"
#include "platform/imaging/image_codec.h"
#include "tests/common/kvtest.h"
#include "tests/platform/imaging/imaging_corpus.h"

using namespace korvane;

namespace {

bool sameAsPattern(const TdibSection& d, int left, int top, std::string& where) {
  for (int y = 0; y < d.height(); ++y)
    for (int x = 0; x < d.width(); ++x)
      if (d.pixel(x, y) != RGB(kvimg::srcR(left + x, top + y), kvimg::srcG(left + x, top + y),
                               kvimg::srcB(left + x, top + y))) {
        where = std::to_string(x) + "," + std::to_string(y);
        return false;
      }
  return true;
}

} // namespace

TEST(TiffReader, GeoTiffTagsWrittenByGdal) {
  KV_NEED_TOOL("gdal_translate");
  const std::string path = kvimg::corpusFile("t_geo.tif");
  ASSERT_FALSE(path.empty()) << kvimg::lastToolError();
  TtiffReader r;
  ASSERT_TRUE(r.open(path)) << platform::lastError();
  EXPECT_EQ(r.pageCount(), 1);
  EXPECT_EQ(r.info().width, kvimg::kW);
  EXPECT_TRUE(r.info().tiled);
  EXPECT_EQ(r.tileWidth(), 32);
  EXPECT_EQ(r.tileHeight(), 16);

  std::vector<double> v;
  ASSERT_TRUE(r.tagNumbers(33550, v)) << platform::lastError();
  EXPECT_EQ(v, (std::vector<double>{1, 1, 0}));
  ASSERT_TRUE(r.tagNumbers(33922, v));
  EXPECT_EQ(v, (std::vector<double>{0, 0, 0, 400000, 200000, 0}));
  ASSERT_TRUE(r.tagNumbers(34735, v));
  ASSERT_GE(v.size(), 4u);
  EXPECT_EQ(v[0], 1); // key directory version
  EXPECT_EQ(v.size(), size_t(4 + 4 * v[3]));
  ASSERT_TRUE(r.tagNumbers(256, v));
  EXPECT_EQ(v, (std::vector<double>{kvimg::kW}));

  const auto tags = r.tags();
  EXPECT_TRUE(std::is_sorted(tags.begin(), tags.end()));
  EXPECT_TRUE(r.hasTag(322));
  std::string text;
  EXPECT_FALSE(r.tagText(33550, text)); // numbers are not text
  EXPECT_FALSE(r.tagNumbers(999, v));
  EXPECT_NE(platform::lastError().find("999"), std::string::npos);
}

TEST(TiffReader, WindowsDecodeOnlyTheTilesTheyTouch) {
  KV_NEED_TOOL("gdal_translate");
  const std::string path = kvimg::corpusFile("t_geo.tif"); // 97 x 61 in 32 x 16 tiles
  ASSERT_FALSE(path.empty()) << kvimg::lastToolError();
  TtiffReader r;
  ASSERT_TRUE(r.open(path)) << platform::lastError();
  const struct {
    const char* id;
    TRect window;
    int blocks;
    TRect clamped;
  } cases[] = {
      {"win-1", {40, 20, 60, 30}, 1, {40, 20, 60, 30}},
      {"win-2", {20, 10, 70, 40}, 9, {20, 10, 70, 40}},
      {"win-3", {96, 60, 200, 100}, 1, {96, 60, 97, 61}},
      {"win-4", {-10, -10, 5, 5}, 1, {0, 0, 5, 5}},
      {"win-5", {0, 0, 0, 0}, 16, {0, 0, 97, 61}}, // empty: the whole page
      {"win-6", {31, 15, 33, 17}, 4, {31, 15, 33, 17}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    TdibSection d;
    ASSERT_TRUE(r.readWindow(c.window, d)) << platform::lastError();
    EXPECT_EQ(r.lastBlocksRead(), c.blocks);
    ASSERT_EQ(d.width(), c.clamped.width());
    ASSERT_EQ(d.height(), c.clamped.height());
    std::string where;
    EXPECT_TRUE(sameAsPattern(d, c.clamped.left, c.clamped.top, where)) << where;
  }
  TdibSection d;
  EXPECT_FALSE(r.readWindow(TRect{100, 0, 120, 10}, d));
  EXPECT_FALSE(d.ok());
}

// 24-bit windows decoded straight into caller rows equal readWindow's, write
// exactly width x 3 bytes of each row, decode each block once, and pages
// that are not 24-bit colour or windows off the page are refused.
TEST(TiffReader, WindowsIntoCallerRows) {
  KV_NEED_TOOL("gdal_translate");
  const struct {
    const char* id;
    const char* file;
    TRect window;
    int blocks; // -1: not checked
    bool as24;  // the page reads as 24-bit colour
    bool ok;
  } cases[] = {
      {"bgr-1.1", "t_geo.tif", {20, 10, 70, 40}, 9, true, true},   // 32 x 16 tiles
      {"bgr-1.2", "t_geo.tif", {96, 60, 97, 61}, 1, true, true},   // the last pixel
      {"bgr-1.3", "t_tiled.tif", {0, 0, 97, 61}, 16, true, true},  // deflated tiles
      {"bgr-1.4", "t_lzw.tif", {5, 7, 90, 50}, -1, true, true},    // strips
      {"bgr-1.5", "t_planar.tif", {3, 3, 40, 20}, -1, true, true}, // one plane a colour
      {"bgr-1.6", "t_jpeg.tif", {10, 9, 60, 33}, -1, true, true},  // YCbCr to RGB
      {"bgr-2.1", "t_pal.tif", {0, 0, 10, 10}, -1, false, false},  // 8-bit
      {"bgr-2.2", "t_rgba.tif", {0, 0, 10, 10}, -1, false, false}, // 32-bit
      {"bgr-2.3", "t_geo.tif", {90, 50, 98, 61}, -1, true, false}, // leaves the page
      {"bgr-2.4", "t_geo.tif", {10, 10, 10, 20}, -1, true, false}, // empty
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    const std::string path = kvimg::corpusFile(c.file);
    ASSERT_FALSE(path.empty()) << kvimg::lastToolError();
    TtiffReader r;
    ASSERT_TRUE(r.open(path)) << platform::lastError();
    const int32_t w = std::max(c.window.width(), 0), h = std::max(c.window.height(), 1);
    const int64_t stride = int64_t(w) * 3 + 5; // 5 bytes past each row stay untouched
    std::vector<uint8_t> rows(size_t(stride) * size_t(h), 0xA5);
    EXPECT_EQ(r.readsAs24(), c.as24);
    if (!c.ok) {
      EXPECT_FALSE(r.readWindowBgr(c.window, rows.data(), stride));
      EXPECT_FALSE(platform::lastError().empty());
      continue;
    }
    ASSERT_TRUE(r.readWindowBgr(c.window, rows.data(), stride)) << platform::lastError();
    if (c.blocks >= 0) {
      EXPECT_EQ(r.lastBlocksRead(), c.blocks);
    }
    TdibSection d;
    ASSERT_TRUE(r.readWindow(c.window, d)) << platform::lastError();
    ASSERT_EQ(d.bitCount(), 24);
    for (int32_t y = 0; y < h; ++y) {
      const uint8_t* row = rows.data() + size_t(y) * size_t(stride);
      ASSERT_EQ(std::memcmp(row, d.scanLine(y), size_t(w) * 3), 0) << "row " << y;
      for (int i = 0; i < 5; ++i) ASSERT_EQ(row[w * 3 + i], 0xA5) << "row " << y;
    }
  }
}

TEST(TiffReader, SixteenBitTiledBigEndianWindow) {
  KV_NEED_TOOL("gdal_translate");
  const std::string path = kvimg::corpusFile("t_g16tbe.tif");
  ASSERT_FALSE(path.empty()) << kvimg::lastToolError();
  TtiffReader r;
  ASSERT_TRUE(r.open(path)) << platform::lastError();
  TdibSection d;
  ASSERT_TRUE(r.readWindow(TRect{17, 33, 50, 47}, d)) << platform::lastError();
  EXPECT_EQ(r.lastBlocksRead(), 3 * 1);
  ASSERT_EQ(d.bitCount(), 8);
  for (int y = 0; y < d.height(); ++y)
    for (int x = 0; x < d.width(); ++x)
      ASSERT_EQ(d.scanLine(y)[x], kvimg::srcGrey16(17 + x, 33 + y) >> 8) << x << "," << y;
}

TEST(TiffReader, PagesAndMemory) {
  KV_NEED_TOOL("convert");
  const std::string dir = kvtest::freshDir("tiff-pages");
  const std::string p8g = kvimg::corpusFile("p8g.png");
  ASSERT_FALSE(p8g.empty()) << kvimg::lastToolError();
  auto res = kvtest::runTool({"convert", kvimg::corpusFile("src.ppm"), p8g, dir + "two.tif"});
  ASSERT_EQ(res.exitCode, 0) << res.err;
  TimageInfo probe;
  ASSERT_TRUE(probeImage(dir + "two.tif", probe)) << platform::lastError();
  EXPECT_EQ(probe.pages, 2);

  const std::string bytes = kvtest::readFile(dir + "two.tif");
  TtiffReader r;
  ASSERT_TRUE(r.openMemory(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()))
      << platform::lastError();
  ASSERT_EQ(r.pageCount(), 2);
  EXPECT_EQ(r.info().colour, TimageColour::rgb);
  ASSERT_TRUE(r.setPage(1));
  EXPECT_EQ(r.page(), 1);
  EXPECT_EQ(r.info().colour, TimageColour::grey);
  TdibSection d;
  ASSERT_TRUE(r.read(d)) << platform::lastError();
  EXPECT_EQ(d.bitCount(), 8);
  EXPECT_FALSE(r.setPage(2));
  EXPECT_EQ(r.page(), 1);
  r.close();
  EXPECT_FALSE(r.isOpen());
  EXPECT_FALSE(r.read(d));
  EXPECT_FALSE(r.open(dir + "missing.tif"));
}

TEST(TiffReader, ExtraTagsWeWriteReachGdal) {
  const std::string dir = kvtest::freshDir("tiff-tags");
  TimageWriteOptions o;
  o.tiffTags = {
      {33550, TtiffTagType::doubleFloat, {2, 2, 0}, ""},
      {33922, TtiffTagType::doubleFloat, {0, 0, 0, 400000, 200000, 0}, ""},
      {34735,
       TtiffTagType::shortInt,
       {1, 1, 0, 3, 1024, 0, 1, 1, 1025, 0, 1, 1, 3072, 0, 1, 27700},
       ""},
      {34737, TtiffTagType::ascii, {}, "OSGB 1936 / British National Grid|"},
      {305, TtiffTagType::ascii, {}, "Korvane5"},
      {40001, TtiffTagType::longInt, {4000000000.0, 7}, ""},
  };
  ASSERT_TRUE(writeTiff(dir + "geo.tif", kvimg::patternBitmap(24), &o)) << platform::lastError();

  TtiffReader r;
  ASSERT_TRUE(r.open(dir + "geo.tif")) << platform::lastError();
  std::vector<double> v;
  std::string s;
  ASSERT_TRUE(r.tagNumbers(33922, v));
  EXPECT_EQ(v, o.tiffTags[1].numbers);
  ASSERT_TRUE(r.tagNumbers(34735, v));
  EXPECT_EQ(v, o.tiffTags[2].numbers);
  ASSERT_TRUE(r.tagNumbers(40001, v));
  EXPECT_EQ(v, o.tiffTags[5].numbers);
  ASSERT_TRUE(r.tagText(34737, s));
  EXPECT_EQ(s, o.tiffTags[3].text);
  ASSERT_TRUE(r.tagText(305, s));
  EXPECT_EQ(s, "Korvane5");

  KV_NEED_TOOL("gdalinfo");
  const auto info = kvtest::runTool({"gdalinfo", "-json", dir + "geo.tif"});
  ASSERT_EQ(info.exitCode, 0) << info.err;
  std::string flat;
  for (char c : info.out)
    if (!isspace(static_cast<unsigned char>(c))) flat += c;
  EXPECT_NE(flat.find("\"geoTransform\":[400000.0,2.0,0.0,200000.0,0.0,-2.0]"), std::string::npos)
      << flat;
  EXPECT_NE(flat.find("27700"), std::string::npos);
}
