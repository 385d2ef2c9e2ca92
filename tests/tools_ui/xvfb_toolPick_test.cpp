// The tool palette in a real window on an X server, used as a person uses
// it: a click on the polygon button makes that tool current and shows its
// options, a click on "show area when drawing" ticks it and stores it in the
// tool options file on disk at once; the window is compared with its golden
// screenshot.
#include <gtest/gtest.h>

#include <memory>

#include "foundation/r_fileTypes.h"
#include "foundation/r_ini.h"
#include "tests/common/kvtest.h"
#include "tests/platform/vcl/vcl_test_util.h"
#include "tools_ui/r_toolPick.h"
#include "ui/controls/r_edit.h"
#include "view/r_toolOptions.h"

using namespace korvane;

namespace {

class RealXToolPick : public kvui::VclTest {
protected:
  void SetUp() override {
    if (!kvui::onRealX()) GTEST_SKIP() << "needs an X server";
    kvui::VclTest::SetUp();
  }
  void TearDown() override {
    Application().ProcessMessages();
    Tcontrol::ReleaseCapture();
  }
};

} // namespace

TEST(XvfbToolPick, PaletteOnARealXServer) {
  KV_NEED_TOOL("xvfb-run");
  KV_NEED_TOOL("xdotool");
  KV_NEED_TOOL("import");
  KV_NEED_TOOL("compare");
  EXPECT_TRUE(kvui::runRealXChild("RealXToolPick.*"));
}

TEST_F(RealXToolPick, ToolButtonAndOptionClicked) {
  const std::string dir = kvtest::freshDir("toolpick-x");
  std::unique_ptr<TZQini> ini = openToolOptions(dir);
  ASSERT_TRUE(ini);
  int tools = 0;
  Tform form;
  form.SetCaption("Tools");
  auto* pick = new TtoolPick(&form, ini.get(), nullptr);
  pick->defaultToolSet();
  pick->onTool = [&](void*) { ++tools; };
  form.SetBounds(40, 40, 300, 400);
  pick->SetBounds(0, 0, 300, 400);
  form.Show();
  ASSERT_TRUE(kvui::pumpUntil([&] { return form.Showing(); }));
  EXPECT_EQ(pick->tool(), tool_pan);

  const TRect b = pick->box[2];
  ASSERT_TRUE(kvui::xClick(*pick, (b.left + b.right) / 2, (b.top + b.bottom) / 2));
  ASSERT_TRUE(kvui::pumpUntil([&] { return pick->tool() == tool_polygon; }));
  EXPECT_GT(tools, 0);
  ASSERT_TRUE(pick->showAreaBox->Visible());
  EXPECT_FALSE(pick->showAreaBox->checked());

  ASSERT_TRUE(kvui::xClick(*pick->showAreaBox, 6, 8));
  ASSERT_TRUE(kvui::pumpUntil(
      [&] { return ini->readString("options", "show polygon area", "no") == "yes"; }));
  // Already on disk: a fresh reader of the file sees it.
  std::unique_ptr<TZQini> disk = openToolOptions(dir);
  EXPECT_EQ(disk->readString("options", "show polygon area", "no"), "yes");
  kvui::pumpUntil([] { return false; }, 300);
  EXPECT_TRUE(kvui::matchesGolden(form, "tests/tools_ui/ref/", "toolpick_polygon", 300));
  form.SetVisible(false);
  Application().ProcessMessages();
}
