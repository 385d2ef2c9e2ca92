// The raster-to-vector option panel on its own form: the switches' enabling,
// temporary lines of the preview closing a gap in "Execute", and the reasons
// given when an execution or a save ends without a result.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "drawing/r_Data.h"
#include "drawing/r_Dra.h"
#include "platform/vcl/controls.h"
#include "raster/r_imageMan.h"
#include "tests/common/kvtest.h"
#include "tests/utilities/bitmap/bitmap_fixtures.h"
#include "ui/controls/r_edit.h"
#include "utilities/bitmap/r_geomBits.h"
#include "utilities/bitmap/r_utilityBm.h"
#include "view/r_viewPanelVariants.h"

using namespace korvane;

namespace {

// A calibrated one-bit GeoTIFF of a 1-pixel ring (2 m pixels) with a gap at
// column 30, rows 10..11, or of white only.
std::string ringTif(const std::string& dir, const std::string& name, bool blank) {
  const std::string path = dir + name;
  const auto r = kvtest::runTool(
      {"/usr/bin/python3", "-c",
       "import numpy as np, sys\n"
       "sys.path.insert(0, '" +
           kvtest::sourceDir() +
           "tests/utilities/bitmap')\n"
           "import r2v_judge as j\n"
           "a = np.zeros((24, 40), np.uint8)\n" +
           std::string(blank ? ""
                             : "a[4, 6:31] = 1; a[20, 6:31] = 1; a[4:21, 6] = 1; a[4:21, 30] = 1\n"
                               "a[10:12, 30] = 0\n") +
           "j.write_tif('" + path + "', a, nbits=1)\n"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  return path;
}

} // namespace

TEST(R2vOptions, SwitchesGapsAndReasons) {
  if (!std::filesystem::exists("/usr/bin/python3")) GTEST_SKIP() << "no /usr/bin/python3";
  if (kvtest::runTool({"/usr/bin/python3", "-c", "import osgeo"}).exitCode != 0)
    GTEST_SKIP() << "python3-gdal missing";
  Application().Initialize();
  Tform form;
  form.SetBounds(0, 0, 800, 600);
  TviewPanelLines vpL(&form);
  Tr2vOptions p(&form);
  std::vector<std::string> messages;
  p.onMessage = [&](const std::string& m) { messages.push_back(m); };
  {
    SCOPED_TRACE("Save as polygons enables Delete polygons smaller than and its box");
    EXPECT_TRUE(p.smallBox->enabled());
    EXPECT_FALSE(p.pixEdit->enabled());
    p.smallBox->setchecked(true);
    p.doClick(p.smallBox);
    EXPECT_TRUE(p.pixEdit->enabled());
    p.polyBox->setchecked(false);
    p.doClick(p.polyBox);
    EXPECT_FALSE(p.smallBox->enabled());
    EXPECT_FALSE(p.pixEdit->enabled());
    p.polyBox->setchecked(true);
    p.doClick(p.polyBox);
    EXPECT_TRUE(p.smallBox->enabled());
    EXPECT_TRUE(p.pixEdit->enabled());
    p.smallBox->setchecked(false);
    p.doClick(p.smallBox);
    EXPECT_FALSE(p.pixEdit->enabled());
  }
  const std::string dir = kvtest::freshDir("r2voptions");
  TimageMan& man = imageManGet();
  TimageOb* ring = man.getItem(man.add(ringTif(dir, "ring.tif", false)));
  TimageOb* blank = man.getItem(man.add(ringTif(dir, "blank.tif", true)));
  ASSERT_TRUE(ring && blank && ring->calibrated);
  p.setOption(ubit_r2vthinned);
  p.vpL = &vpL;
  p.setIo(ring);
  p.boundBox->setchecked(false);
  p.dangleBox->setchecked(true);
  {
    SCOPED_TRACE("without a temporary line the broken ring gives no polygon, and says so");
    p.doClick(p.executeBut);
    EXPECT_EQ(p.g->count(), 0);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("nothing was traced"), std::string::npos) << messages[0];
    EXPECT_FALSE(p.saveBut->enabled());
  }
  {
    SCOPED_TRACE("a line drawn through the gap's pixel centres closes it");
    const double x = ring->x1 + 30.5 * ring->mp;
    vpL.lines.push_back({{x, ring->y2 - 9.5 * ring->mp}, {x, ring->y2 - 12.5 * ring->mp}});
    p.doClick(&vpL);
    EXPECT_TRUE(p.linesBut->enabled());
    p.doClick(p.executeBut);
    ASSERT_EQ(p.g->count(), 1);
    EXPECT_EQ(p.g->getItem(0)->obType(), o_polyGon);
    EXPECT_TRUE(p.saveBut->enabled());
    EXPECT_TRUE(p.clearBut->enabled());
    p.doClick(p.linesBut);
    EXPECT_TRUE(vpL.lines.empty());
    EXPECT_FALSE(p.linesBut->enabled());
  }
  {
    SCOPED_TRACE("a save that cannot be written says so");
    messages.clear();
    EXPECT_FALSE(p.saveTo(dir + "no/such/folder/out.dra"));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("could not write"), std::string::npos);
    EXPECT_TRUE(p.saveTo(dir + "out.dra"));
    TgobArray back;
    ASSERT_TRUE(readDrawingFile(back, dir + "out.dra"));
    EXPECT_EQ(back.count(), 1);
  }
  {
    SCOPED_TRACE("edges of a blank image: nothing traced");
    messages.clear();
    p.setOption(ubit_r2vedges);
    p.setIo(blank);
    p.boundBox->setchecked(false);
    p.doClick(p.executeBut);
    EXPECT_EQ(p.g->count(), 0);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("nothing was traced"), std::string::npos) << messages[0];
  }
  man.clear();
}

// A flood click adds the polygon of the clicked region, its outer ring only
// with "Ignore islands"; with "Use thinned bitmap" it floods the thinned copy,
// whose boundary runs along the thick ring's centre line.
TEST(R2vOptions, FloodClicksAddTheClickedRegion) {
  if (!std::filesystem::exists("/usr/bin/python3")) GTEST_SKIP() << "no /usr/bin/python3";
  if (kvtest::runTool({"/usr/bin/python3", "-c", "import osgeo"}).exitCode != 0)
    GTEST_SKIP() << "python3-gdal missing";
  Application().Initialize();
  const std::string dir = kvtest::freshDir("r2vflood");
  // A ring 3 pixels thick around 20 x 10 pixels, with a 2 x 2 island inside.
  const auto made =
      kvtest::runTool({"/usr/bin/python3", "-c",
                       "import numpy as np, sys\n"
                       "sys.path.insert(0, '" +
                           kvtest::sourceDir() +
                           "tests/utilities/bitmap')\n"
                           "import r2v_judge as j\n"
                           "a = np.zeros((30, 40), np.uint8)\n"
                           "a[5:21, 5:31] = 1; a[8:18, 8:28] = 0; a[12:14, 12:14] = 1\n"
                           "j.write_tif('" +
                           dir + "thick.tif', a, nbits=1)\n"});
  ASSERT_EQ(made.exitCode, 0) << made.err;
  TimageMan& man = imageManGet();
  TimageOb* io = man.getItem(man.add(dir + "thick.tif"));
  ASSERT_TRUE(io && io->calibrated);
  struct Case {
    const char* id;
    bool islands, thinned;
    double area; // pixels
    size_t rings;
  } const cases[] = {{"flood-1", false, false, 200 - 4, 2},
                     {"flood-2", true, false, 200, 1},
                     {"flood-3", true, true, 22 * 12, 1}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.id);
    Tform form;
    form.SetBounds(0, 0, 800, 600);
    TviewPanelLines vpL(&form);
    vpL.SetBounds(0, 0, 400, 300);
    vpL.initView(io->x1, io->y1, io->x2, io->y2);
    vpL.asFloodFill = true;
    Tr2vOptions p(&form);
    p.setOption(ubit_r2vflood);
    p.vpL = &vpL;
    p.setIo(io);
    p.islandBox->setchecked(k.islands);
    p.thinbox->setchecked(k.thinned);
    p.doClick(p.thinbox);
    // The click: pixel (10, 10) of the image, inside the ring.
    vpL.rawbmX = 10;
    vpL.rawbmY = 10;
    vpL.view().worldx = io->x1 + 10.5 * io->mp;
    vpL.view().worldy = io->y2 - 10.5 * io->mp;
    vpL.flood();
    p.doFlood(&vpL);
    ASSERT_EQ(p.g->count(), 1);
    Tgob* ob = p.g->getItem(0);
    EXPECT_EQ(ob->xy.size(), k.rings);
    EXPECT_NEAR(kvbits::polyArea(ob->xy) / (io->mp * io->mp), k.area, k.thinned ? 30 : 1e-6);
    EXPECT_EQ(k.thinned, vpL.thinned != nullptr);
  }
  man.clear();
}
