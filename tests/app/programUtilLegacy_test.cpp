// The older-version section's page templates in the program that
// scripts/run starts, driven by a user's input; nothing is set by the test.
// "Import page templates" -> "from version 4 page template file" takes a
// hand-made ".ZQpage" file and writes a page template that the page model
// reads with the source's boxes, replacing a template of that name (not
// merging into it).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "foundation/r_base.h"
#include "page/model/r_furniture.h"
#include "tests/app/program_session.h"
#include "tests/common/kvtest.h"

namespace fs = std::filesystem;
using namespace korvane;

TEST(XvfbProgramUtilLegacy, PageTemplateFromAVersionFourFile) {
  KV_NEED_TOOL("xvfb-run");
  KV_NEED_TOOL("xdotool");
  KV_NEED_TOOL("import");
  const std::string dir = kvtest::freshDir("programutillegacy");
  fs::create_directories(dir + "work");
  ASSERT_TRUE(
      kvtest::writeFile(dir + "work/old.ZQpage",
                        "[Page]\r\npaper width=200\r\npaper height=100\r\n"
                        "[furniture-1]\r\ntype=scale bar\r\n[furniture-2]\r\ntype=north\r\n"));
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
grep "legacy row" "$log" | tail -1
quit
)SH";
  const kvprog::SessionResult r = kvprog::runProgramSession(dir, steps);
  ASSERT_TRUE(r.ok) << r.report;
  std::string made;
  for (const auto& e : fs::recursive_directory_iterator(dir))
    if (e.path().filename() == "new.template") made = e.path().string();
  ASSERT_FALSE(made.empty()) << r.report;
  createOs();
  Tfurniture page;
  ASSERT_TRUE(page.LoadFromFile(made)) << page.err();
  const auto boxes = page.preorder(page.root.get());
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0]->ftype, t_scale);
  EXPECT_EQ(boxes[1]->ftype, t_north);
  EXPECT_EQ(page.root->fwidth, 200);
}
