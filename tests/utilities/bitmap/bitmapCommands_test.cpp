// The Bitmaps section's file commands judged by GDAL: names by the stem
// rule, the world file of a calibrated image and its two refusals, the
// inversion of a one-bit TIFF (and the refusal of an 8-bit one),
// conversions that keep their georeference, a batch with a bad file and an
// image of an unsupported depth.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "foundation/r_base.h"
#include "foundation/r_fileTypes.h"
#include "graphics/r_georef.h"
#include "graphics/r_wic.h"
#include "platform/gdi/canvas.h"
#include "platform/gdi/dib.h"
#include "platform/vcl/controls.h"
#include "raster/r_imageMan.h"
#include "tests/common/kvtest.h"
#include "tests/graphics/imageFixtures.h"
#include "tests/utilities/bitmap/bitmap_fixtures.h"
#include "ui/frame/r_sidePanel_menus.h"
#include "utilities/bitmap/r_bitmapPanel.h"
#include "utilities/bitmap/r_bmOperations.h"

using namespace korvane;

namespace {

// A calibrated 24-bit image with its world file, at 1000, 2000 (bottom
// left) and 0.5 m pixels.
std::string calibratedBC(const std::string& path, bool keepWorldFile = true) {
  Tbitmap bm(40, 30);
  for (int32_t y = 0; y < 30; ++y)
    for (int32_t x = 0; x < 120; ++x) bm.ScanLine(y)[x] = uint8_t(x * 5 + y);
  TBMoperations op;
  EXPECT_TRUE(op.saveas(bm, 1000, 2000, 0.5, path)) << op.err();
  if (!keepWorldFile) std::filesystem::remove(worldFileName(path));
  return path;
}

std::string pythonGdal(const std::string& code) {
  const auto r = kvtest::runTool({"/usr/bin/python3", "-c", "from osgeo import gdal\n" + code});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  return r.out;
}

bool haveGdalPython() {
  return std::filesystem::exists("/usr/bin/python3") &&
         kvtest::runTool({"/usr/bin/python3", "-c", "import osgeo"}).exitCode == 0;
}

} // namespace

TEST(BitmapCommands, NamesFollowTheStem) {
  struct Case {
    const char *name, *stem, *world, *legacy;
  } cases[] = {
      {"/d/a.tif", "/d/a", "/d/a.tfw", "/d/a.tfw"},
      {"/d/a.tiff", "/d/a", "/d/a.tfw", "/d/a.ttfw"},
      {"/d/b.jpeg", "/d/b", "/d/b.jgw", "/d/b.jjgw"},
      {"/d.x/c.bmp", "/d.x/c", "/d.x/c.bpw", "/d.x/c.bpw"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    EXPECT_EQ(imageStem(k.name), k.stem);
    EXPECT_EQ(worldFileName(k.name), k.world);
    EXPECT_EQ(legacyWorldFileName(k.name), k.legacy);
  }
}

TEST(BitmapCommands, WorldFileOfACalibratedImage) {
  KV_NEED_TOOL("gdalinfo");
  const std::string dir = kvtest::freshDir("worldcmd");
  const std::string img = calibratedBC(dir + "a.tif", false);
  std::string why;
  ASSERT_TRUE(makeWorldFileFor(img, why)) << why;
  ASSERT_TRUE(std::filesystem::exists(dir + "a.tfw"));
  double x1 = 0, y2 = 0, mp = 0;
  ASSERT_TRUE(getWorldFile(dir + "a.tfw", x1, y2, mp));
  EXPECT_NEAR(x1, 1000, 1e-6);
  EXPECT_NEAR(y2, 2015, 1e-6);
  EXPECT_NEAR(mp, 0.5, 1e-9);
  EXPECT_FALSE(makeWorldFileFor(img, why));
  EXPECT_EQ(why, "\"" + dir + "a.tfw\" already exists");
  // A legacy world file of a four-letter extension counts as present.
  const std::string tiff = calibratedBC(dir + "b.tiff", false);
  kvtest::writeFile(dir + "b.ttfw", "0.5\n0\n0\n-0.5\n1000.25\n2014.75\n");
  EXPECT_FALSE(makeWorldFileFor(tiff, why));
  EXPECT_EQ(why, "\"" + dir + "b.ttfw\" already exists");
  std::filesystem::remove(dir + "b.ttfw");
  ASSERT_TRUE(makeWorldFileFor(tiff, why)) << why;
  EXPECT_TRUE(std::filesystem::exists(dir + "b.tfw"));
  // An uncalibrated image.
  Tbitmap plain(8, 8);
  ASSERT_TRUE(BMsave(plain, dir + "plain.bmp"));
  EXPECT_FALSE(makeWorldFileFor(dir + "plain.bmp", why));
  EXPECT_EQ(why, "the image is not calibrated");
  EXPECT_FALSE(std::filesystem::exists(dir + "plain.bpw"));
}

TEST(BitmapCommands, InvertFlipsEveryBitAndKeepsTheGeoreference) {
  KV_NEED_TOOL("gdalinfo");
  if (!haveGdalPython()) GTEST_SKIP() << "python3-gdal missing";
  const std::string dir = kvtest::freshDir("invert");
  pythonGdal("import numpy as np\n"
             "ds = gdal.GetDriverByName('GTiff').Create('" +
             dir +
             "m.tif', 37, 20, 1, gdal.GDT_Byte, ['NBITS=1'])\n"
             "ds.SetGeoTransform((500, 2, 0, 900, 0, -2))\n"
             "a = (np.indices((20, 37)).sum(0) % 3 == 0).astype(np.uint8)\n"
             "ds.GetRasterBand(1).WriteArray(a)\nds = None\n");
  std::string why;
  ASSERT_TRUE(invertMonochrome(dir + "m.tif", dir + "inv.tif", why)) << why;
  const std::string out = pythonGdal("a = gdal.Open('" + dir +
                                     "m.tif').ReadAsArray()\n"
                                     "b = gdal.Open('" +
                                     dir +
                                     "inv.tif').ReadAsArray()\n"
                                     "print(int(((a != 0) == (b != 0)).sum()), a.size)\n");
  EXPECT_EQ(out, "0 740\n") << "no pixel keeps its value";
  const fixtures::GdalInfo gi = fixtures::gdalInfo(dir + "inv.tif");
  ASSERT_TRUE(gi.ok && gi.hasGeoTransform);
  EXPECT_NEAR(gi.gt[0], 500, 1e-6);
  EXPECT_NEAR(gi.gt[3], 900, 1e-6);
  EXPECT_NEAR(gi.gt[1], 2, 1e-9);
  // An 8-bit image is refused and nothing is written.
  pythonGdal("ds = gdal.GetDriverByName('GTiff').Create('" + dir +
             "g.tif', 10, 10, 1, gdal.GDT_Byte)\nds = None\n");
  EXPECT_FALSE(invertMonochrome(dir + "g.tif", dir + "ginv.tif", why));
  EXPECT_NE(why.find("is not a one-bit image"), std::string::npos) << why;
  EXPECT_FALSE(std::filesystem::exists(dir + "ginv.tif"));
}

TEST(BitmapCommands, ConversionsKeepTheirGeoreferenceAndBatchesListFailures) {
  KV_NEED_TOOL("gdalinfo");
  Application().Initialize();
  const std::string dir = kvtest::freshDir("convert");
  const std::string tif = calibratedBC(dir + "c.tif");
  const std::string bmp = calibratedBC(dir + "d.bmp");
  struct Case {
    const char* id;
    std::string source, target;
  } cases[] = {{"tif to jpg", tif, dir + "c.jpg"}, {"bmp to tif", bmp, dir + "d.tif"}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.id);
    std::string why;
    ASSERT_TRUE(convertImage(k.source, k.target, why)) << why;
    const fixtures::GdalInfo gi = fixtures::gdalInfo(k.target);
    ASSERT_TRUE(gi.ok && gi.hasGeoTransform);
    EXPECT_EQ(gi.width, 40);
    EXPECT_NEAR(gi.gt[0], 1000, 1e-6);
    EXPECT_NEAR(gi.gt[3], 2015, 1e-6);
    EXPECT_NEAR(gi.gt[1], 0.5, 1e-9);
  }
  Tform form;
  Tbitmappanel section(&form, nullptr);
  std::vector<std::string> messages;
  section.onMessage = [&](const std::string& m) { messages.push_back(m); };
  {
    SCOPED_TRACE("a batch whose second image is damaged");
    const std::string out = kvtest::freshDir("convert-out");
    kvtest::writeFile(dir + "e.bmp", "BM this is no bitmap");
    const std::string f = calibratedBC(dir + "f.bmp");
    section.convertFormat(file_bmp * 100 + file_tif, {bmp, dir + "e.bmp", f}, out);
    EXPECT_TRUE(std::filesystem::exists(out + "d.tif"));
    EXPECT_TRUE(std::filesystem::exists(out + "f.tif"));
    EXPECT_FALSE(std::filesystem::exists(out + "e.tif"));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find(dir + "e.bmp"), std::string::npos) << messages[0];
    EXPECT_EQ(messages[0].find(dir + "f.bmp"), std::string::npos) << messages[0];
  }
  {
    SCOPED_TRACE("a 4-bit BMP");
    kvtest::writeFile(dir + "four.bmp", kvbits::fourBitBmp());
    messages.clear();
    section.convertFormat(file_bmp * 100 + file_tif, {dir + "four.bmp"}, dir + "four.tif");
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "4 bit depth images not supported");
    EXPECT_FALSE(std::filesystem::exists(dir + "four.tif"));
  }
  imageManGet().clear();
}

TEST(BitmapCommands, EcwRowsFollowTheWriterProgram) {
  Application().Initialize();
  const std::string kept = os.basedir();
  const std::string dir = kvtest::freshDir("ecwrows");
  os.setBaseDir(dir);
  Tform form;
  auto targets = [&]() {
    Tbitmappanel section(&form, nullptr);
    Tsidemenuitem* row = section.find(ubit_format);
    EXPECT_NE(row, nullptr);
    std::vector<int64_t> ids;
    if (row && row->menu && !row->menu->items.empty())
      for (const auto& item : row->menu->items[0]->items) ids.push_back(item->id);
    return ids;
  };
  EXPECT_EQ(targets(), (std::vector<int64_t>{304, 305}));
  // The stand-in writer copies its source to its target.
  kvtest::writeFile(dir + "ecwWrite", "#!/bin/sh\ncp \"$1\" \"$2\"\n");
  std::filesystem::permissions(dir + "ecwWrite", std::filesystem::perms::owner_all);
  EXPECT_EQ(targets(), (std::vector<int64_t>{304, 305, 314}));
  kvtest::writeFile(dir + "src.bmp", "pixels");
  std::string why;
  EXPECT_TRUE(convertImage(dir + "src.bmp", dir + "out.ecw", why)) << why;
  EXPECT_EQ(kvtest::readFile(dir + "out.ecw"), "pixels");
  os.setBaseDir(kept);
}
