// The Map tab's side bar in a real window on an X server, used as a person
// uses it: shown with every section closed and the function-key list under
// them, then the Live layer caption clicked with xdotool to open it and
// clicked again to close it, each state compared with its golden screenshot.
#include <gtest/gtest.h>

#include "app/r_sideBar.h"
#include "platform/gdi/canvas.h"
#include "project/r_fkeys.h"
#include "tests/common/kvtest.h"
#include "tests/platform/vcl/vcl_test_util.h"

using namespace korvane;

namespace {

class RealXSideBar : public kvui::VclTest {
protected:
  void SetUp() override {
    if (!kvui::onRealX()) GTEST_SKIP() << "needs an X server";
    kvui::VclTest::SetUp();
    saved = fkeys;
    fkeys = &table;
    table.setkey(1, 1);    // save project
    table.setkey(5, 7);    // redraw
    table.setkey(9, 1003); // a tool
  }
  void TearDown() override {
    if (fkeys == &table) fkeys = saved;
    Application().ProcessMessages();
    Tcontrol::ReleaseCapture();
  }
  Tfkey table;
  Tfkey* saved = nullptr;
};

} // namespace

TEST(XvfbSideBar, SideBarOnARealXServer) {
  KV_NEED_TOOL("xvfb-run");
  KV_NEED_TOOL("xdotool");
  KV_NEED_TOOL("import");
  KV_NEED_TOOL("compare");
  EXPECT_TRUE(kvui::runRealXChild("RealXSideBar.*"));
}

TEST_F(RealXSideBar, LiveLayerSectionOpensAndClosesFromItsCaption) {
  int made = 0, opens = 0, closes = 0;
  TsideHooks hooks;
  hooks.makeLivelayerPanel = [&](TsidePanel& bar, TsideItem&, TsectionHooks& k) {
    ++made;
    k.reenter = [&] { ++opens; };
    k.close = [&](Tcontrol* s) {
      ++closes;
      bar.doClose(s);
    };
    auto p = std::make_unique<TZQcontrol>(&bar);
    p->SetHeight(120);
    return std::unique_ptr<Tcontrol>(std::move(p));
  };
  Tform form;
  form.SetCaption("Map");
  auto* bar = new TsidePanel(&form, nullptr, nullptr, hooks);
  form.SetBounds(40, 40, 290, 480);
  bar->SetBounds(0, 0, 290, 480);
  form.Show();
  ASSERT_TRUE(kvui::pumpUntil([&] { return form.Showing(); }));
  kvui::pumpUntil([] { return false; }, 400);
  EXPECT_TRUE(kvui::matchesGolden(form, "tests/app/ref/", "sidebar_closed", 150));

  TsideItem* live = bar->find(side_live);
  ASSERT_NE(live, nullptr);
  ASSERT_TRUE(kvui::xClick(*live, 60, live->capHt / 2));
  ASSERT_TRUE(kvui::pumpUntil([&] { return live->open() && bar->livelayerPanel; }));
  kvui::pumpUntil([] { return false; }, 400);
  EXPECT_EQ(made, 1);
  EXPECT_EQ(opens, 1);
  EXPECT_EQ(bar->selected(), live);
  EXPECT_EQ(live->Height(), bar->Height() - 3 * live->capHt) << "takes the free height";
  EXPECT_TRUE(kvui::matchesGolden(form, "tests/app/ref/", "sidebar_live_open", 150));

  ASSERT_TRUE(kvui::xClick(*live, 60, live->capHt / 2));
  ASSERT_TRUE(kvui::pumpUntil([&] { return !live->open(); }));
  EXPECT_EQ(closes, 1);
  EXPECT_EQ(bar->selected(), nullptr);
  EXPECT_EQ(made, 1) << "the panel is kept";
  form.SetVisible(false);
  Application().ProcessMessages();
}
