// The older-version section in the program that scripts/run starts, driven
// by a user's input on hand-made files; nothing is set by the test.
// "Import page templates" -> "from version 4 page template file" takes a
// ".ZQpage" file and writes a page template that the page model reads with
// the source's boxes. "Import project" -> "from version 4 project file"
// converts a version 4 project with a drawing layer; the converted project,
// opened from the Map tab's project panel, draws that layer (screenshot
// kept in the session folder).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "drawing/r_Data.h"
#include "drawing/r_Dra.h"
#include "foundation/r_base.h"
#include "foundation/r_ini.h"
#include "page/model/r_furniture.h"
#include "tests/app/program_session.h"
#include "tests/common/kvtest.h"

namespace fs = std::filesystem;
using namespace korvane;

TEST(XvfbProgramUtilLegacy, PageTemplateAndProjectFromVersionFourFiles) {
  KV_NEED_TOOL("xvfb-run");
  KV_NEED_TOOL("xdotool");
  KV_NEED_TOOL("import");
  const std::string dir = kvtest::freshDir("programutillegacy");
  fs::create_directories(dir + "work");
  ASSERT_TRUE(
      kvtest::writeFile(dir + "work/old.ZQpage",
                        "[Page]\r\npaper width=200\r\npaper height=100\r\n"
                        "[furniture-1]\r\ntype=scale bar\r\n[furniture-2]\r\ntype=north\r\n"));
  {
    // a black-edged square in the middle of the version 4 project's map
    TgobArray g;
    g.add(o_polyGon, Txyvalues{{299000, 699000},
                               {299000, 701000},
                               {301000, 701000},
                               {301000, 699000},
                               {299000, 699000}});
    ASSERT_TRUE(SaveDraFile(g, dir + "work/base.dra"));
  }
  ASSERT_TRUE(kvtest::writeFile(dir + "work/old4.geo",
                                "[version 4 project]\r\npin=4004\r\ntitle=Fourth\r\n\r\n"
                                "[map 1]\r\ncentre x=300000\r\ncentre y=700000\r\n"
                                "scale=25000\r\nlayers=1\r\n\r\n[layer 1]\r\nname=Base\r\n"
                                "file type=dra\r\ndirectory=<root>\r\nfiles=1\r\n"
                                "file 1=base.dra\r\n"));
  const std::string steps = R"SH(
step start
start
waitfor menuup
step the Utilities tab, the older-version section
click 458 13
waitfor 'grep -q "Utilities sections: .*Korvane versions 3 & 4" "$log"'
click 100 157
waitfor sidestill
step Import page templates from a version 4 page template file
menuhover 229 229
click 340 229
p=$(picker)
geom "$p"
pickfile "$p" 300 89
name '"template" file' new
waitfor 'grep -q "legacy import written" "$log"'
step Import project from a version 4 project file
menuhover 175 175
click 340 175
p=$(picker)
geom "$p"
pickfile "$p" 300 89
name '"geo" file' new
waitfor '[ "$(grep -c "legacy import written" "$log")" = 2 ]'
step the converted project opens in the Map tab with its layer drawn
click 315 13
waitfor sidestill
openproject 1
openeddrawn
waitfor '[ "$(darkin 600 300 500 500)" -gt 100 ]'
shot "$D/converted.png"
quit
)SH";
  const kvprog::SessionResult r = kvprog::runProgramSession(dir, steps);
  ASSERT_TRUE(r.ok) << r.report;
  std::string made;
  for (const auto& e : fs::recursive_directory_iterator(dir))
    if (e.path().filename() == "new.template") made = e.path().string();
  ASSERT_FALSE(made.empty()) << r.report;
  // the converted project is of the current form, its layer the drawing
  TZQini converted(dir + "work/new.geo", true);
  EXPECT_TRUE(converted.sectionExists("Map")) << r.report;
  EXPECT_FALSE(converted.sectionExists("version 4 project"));
  EXPECT_EQ(kvtest::readFile(dir + "work/old4.geo").find("[Map]"), std::string::npos);
  createOs();
  Tfurniture page;
  ASSERT_TRUE(page.LoadFromFile(made)) << page.err();
  const auto boxes = page.preorder(page.root.get());
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0]->ftype, t_scale);
  EXPECT_EQ(boxes[1]->ftype, t_north);
  EXPECT_EQ(page.root->fwidth, 200);
}
