// The scale bar in a real window on an X server, used as a person uses it:
// the pointer rests on the arrow and the quick menu opens at the current
// scale; a click on a neat scale applies it; the pointer rests on the
// graphic bar, the slider shows its proposal, and a click applies that.
#include <gtest/gtest.h>

#include "app/r_scaleBar.h"
#include "foundation/r_os_screen.h"
#include "foundation/r_units.h"
#include "graphics/r_view.h"
#include "project/ui/r_navCommands.h"
#include "tests/layers/page_host.h"
#include "ui/controls/r_edit.h"
#include "ui/frame/r_sidePanel_menus.h"

using namespace korvane;

namespace {

class RealXScaleBar : public kvpage::PageTest {
protected:
  void SetUp() override {
    if (!kvpage::onRealX()) GTEST_SKIP() << "needs an X server";
    kvpage::PageTest::SetUp();
    if (!units) units = std::make_unique<Tunits>();
    view.centrex = 451234;
    view.centrey = 200000;
    view.setscale(10000);
    host = std::make_unique<kvpage::PageHost>(
        [this](Tcontrol* owner) {
          auto* page = new TZQcontrol(owner);
          bar = new TscalePanel(page);
          bar->SetBounds(0, 300, 220, osScreen().gp(41));
          bar->view = &view;
          bar->centreText = [](bool) { return std::string("SP 51234 00000"); };
          bar->onNeedRedraw = [this](TscalePanel&) { ++redraws; };
          return page;
        },
        300, 720, "Scale bar");
    host->show(40, 40);
  }
  void TearDown() override {
    host.reset();
    kvpage::PageTest::TearDown();
  }
  // Moves the pointer to a point of the bar and lets it rest there.
  void restAt(int32_t px, int32_t py) {
    const TPoint s = bar->ClientToScreen({px, py});
    ASSERT_TRUE(kvpage::xdo({"mousemove", std::to_string(s.x), std::to_string(s.y)}));
  }

  Tview view;
  std::unique_ptr<kvpage::PageHost> host;
  TscalePanel* bar = nullptr;
  int redraws = 0;
};

} // namespace

TEST(XvfbScaleBar, ScaleBarOnARealXServer) {
  KV_NEED_TOOL("xvfb-run");
  KV_NEED_TOOL("xdotool");
  KV_NEED_TOOL("import");
  KV_NEED_TOOL("compare");
  EXPECT_TRUE(kvpage::passesUnderXvfb("RealXScaleBar.*", 2));
}

TEST_F(RealXScaleBar, restOnArrowOpensMenuAndARowApplies) {
  EXPECT_TRUE(kvpage::matchesGolden(host->form(), "scaleBar_idle", 40));
  restAt(bar->Width() - osScreen().gp(6), bar->Height() / 2);
  ASSERT_TRUE(kvui::pumpUntil([&] { return bar->qm != nullptr; }));
  kvpage::pump();
  TquickMenu& qm = *bar->qm;
  // The highlighted row is the current scale's, level with the bar.
  Tquickmenuitem* at = nullptr;
  Tquickmenuitem* pick = nullptr;
  for (Tquickmenuitem* r : qm.a) {
    if (r->mi->id == 10000) at = r;
    if (r->mi->id == 25000) pick = r;
  }
  ASSERT_TRUE(at && pick);
  EXPECT_TRUE(at->isOver);
  // The menu shifts by whole rows of the first row's height; rows that end a
  // group are taller, so the row lands near the bar rather than level with it.
  EXPECT_NEAR(at->ClientToScreen({0, 0}).y, bar->ClientToScreen({0, 0}).y, 3 * at->Height());
  EXPECT_TRUE(kvpage::matchesGolden(host->form(), "scaleBar_menu", 80));
  ASSERT_TRUE(kvpage::xdoClick(*pick, pick->Width() / 2, pick->Height() / 2));
  ASSERT_TRUE(kvui::pumpUntil([&] { return redraws > 0; }));
  EXPECT_EQ(view.scale(), 25000);
  EXPECT_EQ(redraws, 1);
}

TEST_F(RealXScaleBar, sliderProposesAndAClickApplies) {
  const TRect s = bar->slideHitBox;
  const int32_t px = s.right - 1, py = (s.top + s.bottom) / 2;
  restAt(px, py);
  ASSERT_TRUE(kvui::pumpUntil([&] { return bar->slidescale > 0; }));
  const double want = scaleBarProposal(10000, double(px - s.left) / (s.right - s.left));
  EXPECT_EQ(bar->slidescale, want);
  EXPECT_NEAR(want, 250000, 250000 * 0.05);
  EXPECT_TRUE(kvpage::matchesGolden(host->form(), "scaleBar_slider", 40));
  ASSERT_TRUE(kvpage::xdo({"click", "1"}));
  ASSERT_TRUE(kvui::pumpUntil([&] { return redraws > 0; }));
  EXPECT_EQ(view.scale(), want);
  EXPECT_EQ(bar->qm, nullptr);
}
