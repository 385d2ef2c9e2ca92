// "Merge and/or make extract" judged by GDAL: the extent panel's two forms,
// an extract at the full extent, a box against gdal_translate -projwin, a
// box off the image refused, and four tiles cut by gdal_translate -srcwin
// merged as gdal_merge.py merges them.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "graphics/r_wic.h"
#include "platform/gdi/canvas.h"
#include "platform/vcl/controls.h"
#include "raster/r_imageMan.h"
#include "tests/common/kvtest.h"
#include "tests/graphics/imageFixtures.h"
#include "ui/controls/r_edit.h"
#include "utilities/bitmap/r_bitmapPanel.h"
#include "utilities/bitmap/r_bmOperations.h"
#include "utilities/bitmap/r_extentPanel.h"

using namespace korvane;

namespace {

std::string calibratedEX(const std::string& path) {
  Tbitmap bm(40, 30);
  for (int32_t y = 0; y < 30; ++y)
    for (int32_t x = 0; x < 120; ++x) bm.ScanLine(y)[x] = uint8_t(x * 5 + y * 11);
  TBMoperations op;
  EXPECT_TRUE(op.saveas(bm, 1000, 2000, 0.5, path)) << op.err();
  return path;
}

// Pixels of two images that differ (-1 when sizes differ or one cannot be read).
long differBytesEX(const std::string& a, const std::string& b) {
  Tbitmap x, y;
  if (!BMload(x, a) || !BMload(y, b)) return -1;
  if (x.Width() != y.Width() || x.Height() != y.Height()) return -1;
  if (x.PixelFormat() != pf24bit) x.SetPixelFormat(pf24bit);
  if (y.PixelFormat() != pf24bit) y.SetPixelFormat(pf24bit);
  long n = 0;
  for (int32_t r = 0; r < x.Height(); ++r)
    for (int32_t c = 0; c < x.Width() * 3; ++c) n += x.ScanLine(r)[c] != y.ScanLine(r)[c];
  return n;
}

void expectSameGeo(const std::string& ours, const std::string& theirs) {
  const fixtures::GdalInfo a = fixtures::gdalInfo(ours), b = fixtures::gdalInfo(theirs);
  ASSERT_TRUE(a.ok && a.hasGeoTransform && b.ok && b.hasGeoTransform);
  EXPECT_EQ(a.width, b.width);
  EXPECT_EQ(a.height, b.height);
  for (int i = 0; i < 6; ++i) EXPECT_NEAR(a.gt[i], b.gt[i], 1e-6) << i;
  EXPECT_EQ(differBytesEX(ours, theirs), 0);
}

} // namespace

TEST(ExtentPanel, EdgesAndCentreKeepInStep) {
  Application().Initialize();
  Tform form;
  r_utilityBm::TextentPanel p(&form);
  int changes = 0;
  p.onChanged = [&](void*) { ++changes; };
  p.setExtent(100, 200, 300, 600);
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(p.xEdit->text(), "200");
  EXPECT_EQ(p.yEdit->text(), "400");
  EXPECT_EQ(p.widEdit->text(), "200");
  EXPECT_EQ(p.heiEdit->text(), "400");
  p.widEdit->setText("50");
  p.doClick(p.widEdit);
  EXPECT_DOUBLE_EQ(p.x1(), 175);
  EXPECT_DOUBLE_EQ(p.x2(), 225);
  p.setX1(100.5);
  EXPECT_EQ(p.leftEdit->text(), "100.5");
  EXPECT_EQ(changes, 2) << "writing a property raises nothing";
  std::vector<std::string> messages;
  p.onMessage = [&](const std::string& m) { messages.push_back(m); };
  const std::string dir = kvtest::freshDir("extentdra");
  kvtest::writeFile(dir + "bad.dra", "not a drawing");
  EXPECT_FALSE(p.extentFromDrawing(dir + "bad.dra"));
  EXPECT_EQ(messages.size(), 1u);
  EXPECT_DOUBLE_EQ(p.x1(), 100.5) << "the extent stays";
}

TEST(BitmapsSection, ExtractsAndMergesAgreeWithGdal) {
  KV_NEED_TOOL("gdalinfo");
  KV_NEED_TOOL("gdal_translate");
  Application().Initialize();
  Tform form;
  const std::string dir = kvtest::freshDir("extract");
  const std::string src = calibratedEX(dir + "src.tif");
  Tbitmappanel section(&form, nullptr);
  std::vector<std::string> messages;
  section.onMessage = [&](const std::string& m) { messages.push_back(m); };
  section.mergeExtract({src});
  ASSERT_NE(section.extentPanel, nullptr) << (messages.empty() ? "" : messages.back());
  {
    SCOPED_TRACE("the full extent is the whole image");
    ASSERT_TRUE(section.saveExtract(dir + "whole.tif"));
    expectSameGeo(dir + "whole.tif", src);
  }
  {
    SCOPED_TRACE("a box, as gdal_translate -projwin cuts it");
    section.extentPanel->setExtent(1005, 2003, 1015, 2012);
    ASSERT_TRUE(section.saveExtract(dir + "box.tif"));
    const auto t = kvtest::runTool({"gdal_translate", "-q", "-projwin", "1005", "2012", "1015",
                                    "2003", src, dir + "box_gdal.tif"});
    ASSERT_EQ(t.exitCode, 0) << t.err;
    expectSameGeo(dir + "box.tif", dir + "box_gdal.tif");
  }
  {
    SCOPED_TRACE("a box off the image is refused");
    section.extentPanel->setExtent(5000, 5000, 5010, 5010);
    EXPECT_FALSE(section.saveExtract(dir + "off.tif"));
    EXPECT_FALSE(std::filesystem::exists(dir + "off.tif"));
  }
  if (kvtest::haveTool("gdal_merge.py") || kvtest::haveTool("gdal_merge")) {
    SCOPED_TRACE("four tiles merged as gdal_merge.py merges them");
    std::vector<std::string> tiles;
    for (int k = 0; k < 4; ++k) {
      const std::string t = dir + "t" + std::to_string(k) + ".tif";
      const auto r = kvtest::runTool({"gdal_translate", "-q", "-of", "GTiff", "-srcwin",
                                      std::to_string(k % 2 * 20), std::to_string(k / 2 * 15), "20",
                                      "15", src, t});
      ASSERT_EQ(r.exitCode, 0) << r.err;
      tiles.push_back(t);
    }
    const std::string tool = kvtest::haveTool("gdal_merge.py") ? "gdal_merge.py" : "gdal_merge";
    std::vector<std::string> args{tool, "-q", "-o", dir + "merged_gdal.tif"};
    args.insert(args.end(), tiles.begin(), tiles.end());
    ASSERT_EQ(kvtest::runTool(args).exitCode, 0);
    section.mergeExtract(tiles);
    ASSERT_NE(section.extentPanel, nullptr);
    const std::string work = section.mergedFile;
    ASSERT_FALSE(work.empty());
    ASSERT_TRUE(section.saveExtract(dir + "merged.tif"));
    expectSameGeo(dir + "merged.tif", dir + "merged_gdal.tif");
    section.doClose(&section);
    EXPECT_FALSE(std::filesystem::exists(work)) << "the working image goes with the command";
  }
  imageManGet().clear();
}
