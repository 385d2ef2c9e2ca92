// The resize panel judged by gdalinfo: the factor's ranges, halving an
// image, the names of the copies, an unsupported depth and a batch with a
// bad image; and a tile set made from one GeoTIFF, read back through the
// program's tile-set reader and sqlite3.
#include "utilities/bitmap/r_sizeOptions.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "foundation/r_fileTypes.h"
#include "graphics/r_wic.h"
#include "platform/gdi/canvas.h"
#include "platform/vcl/controls.h"
#include "raster/r_imageMan.h"
#include "raster/r_zqTiles.h"
#include "tests/common/kvtest.h"
#include "tests/graphics/imageFixtures.h"
#include "tests/utilities/bitmap/bitmap_fixtures.h"
#include "ui/controls/r_edit.h"
#include "utilities/bitmap/r_bitmapPanel.h"
#include "utilities/bitmap/r_bmOperations.h"

using namespace korvane;

namespace {

std::string calibratedSO(const std::string& path, int32_t w = 40, int32_t h = 30) {
  Tbitmap bm(w, h);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < 3 * w; ++x) bm.ScanLine(y)[x] = uint8_t(x * 3 + y * 7);
  TBMoperations op;
  EXPECT_TRUE(op.saveas(bm, 1000, 2000, 0.5, path)) << op.err();
  return path;
}

} // namespace

TEST(SizeOptions, FactorsNamesAndHalving) {
  KV_NEED_TOOL("gdalinfo");
  Application().Initialize();
  Tform form;
  const std::string dir = kvtest::freshDir("resize");
  calibratedSO(dir + "a.tif");
  calibratedSO(dir + "b.tiff");
  TsizeOptions p(&form);
  struct Case {
    const char* text;
    bool single, enabled;
  } cases[] = {{"0.5", true, true},   {"5", true, true},    {"6", true, false},
               {"0.01", true, false}, {"abc", true, false}, {"0.5", false, true},
               {"1", false, false},   {"2", false, false}};
  for (const Case& k : cases) {
    SCOPED_TRACE(std::string(k.text) + (k.single ? " single" : " batch"));
    p.setSource(dir, k.single ? std::vector<std::string>{"a.tif"}
                              : std::vector<std::string>{"a.tif", "b.tiff"});
    EXPECT_FALSE(p.saveBut->enabled() && p.okBut->enabled());
    p.multedit->setText(k.text);
    p.doClick(p.multedit);
    EXPECT_EQ((k.single ? p.saveBut : p.okBut)->enabled(), k.enabled);
  }
  {
    SCOPED_TRACE("names");
    p.setSource(dir, {"a.tif", "b.tiff"});
    EXPECT_EQ(p.targetFor(dir + "a.tif", ""), dir + "a(1).tif");
    EXPECT_EQ(p.targetFor(dir + "b.tiff", ""), dir + "b.tif");
    p.formatBox->SetItemIndex(1);
    EXPECT_EQ(p.targetFor(dir + "a.tif", ""), dir + "a.jpg");
    p.formatBox->SetItemIndex(0);
    p.setSource(dir, {"b.tiff"});
    EXPECT_EQ(p.targetFor(dir + "b.tiff", dir + "b.tiff"), dir + "b(1).tif");
  }
  p.setSource(dir, {"a.tif"});
  p.multedit->setText("0.5");
  p.doClick(p.multedit);
  std::string why;
  ASSERT_TRUE(p.resizeOne(dir + "a.tif", dir + "half.tif", why)) << why;
  const fixtures::GdalInfo gi = fixtures::gdalInfo(dir + "half.tif");
  ASSERT_TRUE(gi.ok && gi.hasGeoTransform);
  EXPECT_EQ(gi.width, 20);
  EXPECT_EQ(gi.height, 15);
  EXPECT_NEAR(gi.gt[1], 1.0, 1e-9);
  EXPECT_NEAR(gi.gt[0], 1000, 1e-6);
  EXPECT_NEAR(gi.gt[3] + gi.height * gi.gt[5], 2000, 1e-6) << "the bottom edge stays";
  {
    SCOPED_TRACE("a 4-bit BMP, and a batch whose second image fails");
    kvtest::writeFile(dir + "four.bmp", kvbits::fourBitBmp());
    EXPECT_FALSE(p.resizeOne(dir + "four.bmp", dir + "four(1).tif", why));
    EXPECT_EQ(why, "4 bit depth images not supported");
    const std::string out = kvtest::freshDir("resize-out");
    p.setSource(dir, {"a.tif", "four.bmp", "b.tiff"});
    p.targetdir = out;
    p.multedit->setText("0.5");
    p.doClick(p.multedit);
    const std::vector<std::string> failed = p.resizeAll();
    ASSERT_EQ(failed.size(), 1u);
    EXPECT_NE(failed[0].find("four.bmp"), std::string::npos);
    EXPECT_TRUE(std::filesystem::exists(out + "a.tif"));
    EXPECT_TRUE(std::filesystem::exists(out + "b.tif"));
    EXPECT_TRUE(std::filesystem::exists(out + "b.tfw"));
  }
  imageManGet().clear();
}

TEST(BitmapsSection, TileSetFromOneGeoTiff) {
  Application().Initialize();
  Tform form;
  const std::string dir = kvtest::freshDir("tiles");
  const std::string src = calibratedSO(dir + "big.tif", 1200, 900);
  Tbitmappanel section(&form, nullptr);
  std::vector<std::string> messages;
  section.onMessage = [&](const std::string& m) { messages.push_back(m); };
  ASSERT_TRUE(section.tileSet(file_tif, src, dir + "big.ZQtiles"))
      << (messages.empty() ? "" : messages.back());
  TzqTiles t(dir + "big.ZQtiles");
  ASSERT_TRUE(t.valid());
  EXPECT_FALSE(t.groups().empty());
  // Whole tiles from the top-left corner cover the image.
  EXPECT_NEAR(t.x1(), 1000, 1e-6);
  EXPECT_NEAR(t.y2(), 2000 + 900 * 0.5, 1e-6);
  EXPECT_GE(t.x2(), 1000 + 1200 * 0.5);
  EXPECT_LE(t.y1(), 2000);
  if (kvtest::haveTool("sqlite3")) {
    const auto r = kvtest::runTool({"sqlite3", dir + "big.ZQtiles", "PRAGMA integrity_check;"});
    EXPECT_EQ(r.out, "ok\n") << r.err;
  }
  {
    SCOPED_TRACE("an uncalibrated image is refused with the target named");
    Tbitmap plain(50, 50);
    ASSERT_TRUE(BMsave(plain, dir + "plain.tif"));
    EXPECT_FALSE(section.tileSet(file_tif, dir + "plain.tif", dir + "plain.ZQtiles"));
    ASSERT_FALSE(messages.empty());
    EXPECT_NE(messages.back().find("plain.ZQtiles"), std::string::npos) << messages.back();
  }
}
