// The Live layer panel in a real window on an X server, used as a person uses
// it: the pointer rests on "Save the live layer as" and clicks a recent
// shapefile, which is then written; a click on "Clear the live layer" empties
// the live layer and the rows that need objects turn grey.
#include <gtest/gtest.h>

#include "app/r_livePanel.h"
#include "drawing/r_Data.h"
#include "foundation/r_ini.h"
#include "foundation/r_os_files.h"
#include "graphics/r_view.h"
#include "layers/r_layerReport.h"
#include "layers/r_layers_stack.h"
#include "platform/vcl/application.h"
#include "project/r_livelayer.h"
#include "project/r_project.h"
#include "storage/r_File.h"
#include "tests/common/kvtest.h"
#include "tests/platform/vcl/vcl_test_util.h"
#include "ui/controls/r_edit.h"
#include "ui/frame/r_sidePanel_menus.h"

using namespace korvane;

namespace {

class RealXLivePanel : public kvui::RealXTest {
protected:
  void SetUp() override {
    kvui::RealXTest::SetUp();
    if (IsSkipped()) return;
    view.box = TRect{0, 0, 400, 300};
    view.setppmm(4);
    view.setscale(10000);
    project = std::make_unique<Tproject>(&view, nullptr);
    project->layers->epsgCode = 27700;
    createRecent();
  }
  void TearDown() override {
    if (!kvui::onRealX()) return;
    kvui::RealXTest::TearDown();
    project.reset();
    freeRecent();
  }
  Tview view;
};

} // namespace

TEST(XvfbLivePanel, PanelOnARealXServer) {
  KV_NEED_TOOL("xvfb-run");
  KV_NEED_TOOL("xdotool");
  EXPECT_TRUE(kvui::runRealXChild("RealXLivePanel.*"));
}

TEST_F(RealXLivePanel, SaveToARecentShapefileThenClear) {
  const std::string dir = kvtest::freshDir("xlivepanel");
  const std::string target = dir + "walls.shp";
  recent->add("live", target);
  TgobArray& g = project->live->liveG();
  g.add(o_line, Txyvalues{{350000, 420000}, {350100, 420050}});
  g.add(o_line, Txyvalues{{350200, 420000}, {350300, 420080}});
  project->layers->liveReport->process(g, *project->live->styleChoice);

  Tform form;
  form.SetCaption("Live layer");
  auto* panel = new TlivelayerPanel(&form, project.get());
  panel->sessionDir = kvtest::freshDir("xlivesession");
  std::vector<std::string> messages;
  panel->onMessage = [&](const std::string& m) { messages.push_back(m); };
  panel->onDrawmanCommand = [&](int32_t c) {
    if (c == 1) g.clearObjects();
  };
  form.SetBounds(600, 40, 300, 400);
  panel->SetBounds(0, 0, 300, 360);
  form.Show();
  ASSERT_TRUE(kvui::pumpUntil([&] { return form.Showing(); }));
  panel->reenter();
  kvui::pumpUntil([] { return false; }, 300);

  EXPECT_TRUE(kvui::matchesGolden(form, "tests/app/ref/", "livepanel_lines", 150));
  Tsidemenuitem* save = panel->sidemenu->find(lvp_rowSave);
  const TPoint at = save->ClientToScreen({40, 8});
  ASSERT_TRUE(kvui::xdo({"mousemove", std::to_string(at.x), std::to_string(at.y)}));
  ASSERT_TRUE(kvui::pumpUntil([&] { return save->qm != nullptr; }));
  kvui::pumpUntil([] { return false; }, 300);
  EXPECT_TRUE(panel->wantshape) << "lines only: shapefiles offered";
  Tquickmenuitem* hit = nullptr;
  for (Tquickmenuitem* q : save->qm->a)
    if (q->mi && q->mi->id == lvp_recent && q->mi->hint == target) hit = q;
  ASSERT_NE(hit, nullptr);
  ASSERT_TRUE(kvui::xClick(*hit, hit->Width() - 30, 8));
  ASSERT_TRUE(
      kvui::pumpUntil([&] { return osFiles().FileExists(target) || !messages.empty(); }, 10000));
  EXPECT_TRUE(messages.empty()) << messages[0];

  Tsidemenuitem* clear = panel->sidemenu->find(lvp_rowClear);
  ASSERT_TRUE(kvui::xClick(*clear, 40, 8));
  ASSERT_TRUE(kvui::pumpUntil([&] { return g.count() == 0 && !clear->enabled(); }, 5000));
  EXPECT_FALSE(panel->sidemenu->find(lvp_rowSave)->enabled());
  kvui::pumpUntil([] { return false; }, 300);
  EXPECT_TRUE(kvui::matchesGolden(form, "tests/app/ref/", "livepanel_cleared", 150));
  form.SetVisible(false);
  Application().ProcessMessages();
}
