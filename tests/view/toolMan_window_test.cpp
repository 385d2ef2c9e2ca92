// The tool manager's full redraws in a window (SDL's dummy driver): a map
// drawn while its window is laid out, before the window shows, holds back no
// redraw; once shown, a request within 200 ms of the last redraw waits.
#include <memory>

#include <gtest/gtest.h>

#include "drawing/r_Data.h"
#include "platform/vcl/application.h"
#include "platform/vcl/controls.h"
#include "tests/common/kvtest.h"
#include "tests/platform/vcl/vcl_test_util.h"
#include "tests/view/toolMan_fixture.h"
#include "view/r_toolMan.h"
#include "view/r_viewPanel.h"

using namespace korvane;

namespace {

class ToolManWindow : public kvui::VclTest {
protected:
  void TearDown() override {
    man.reset();
    form.reset();
    Application().ProcessMessages();
  }
  kvtm::UnitsGuard units;
  TgobArray g;
  std::unique_ptr<Tform> form;
  std::unique_ptr<TtoolMan> man;
  uint32_t now = 500000;
};

} // namespace

TEST_F(ToolManWindow, RedrawBeforeTheWindowShowsHoldsBackNone) {
  form = std::make_unique<Tform>();
  auto* panel = new TviewPanel(form.get());
  panel->SetBounds(0, 0, 200, 150);
  form->SetBounds(0, 0, 300, 200);
  man = std::make_unique<TtoolMan>(nullptr, &g, kvtest::freshDir("toolmanwin"));
  man->tickSource = [this] { return now; };
  bool timer = false;
  man->onStartRedrawTimer = [&](uint32_t) { timer = true; };
  man->onRedraw = [](TzqObject*) {};
  man->setpanel(panel);
  panel->doResize();
  const int before = man->fullRedraws;
  man->Redraw(); // laid out, not shown
  now += 10;
  form->Show();
  Application().ProcessMessages();
  man->Redraw(); // the first on screen: at once
  EXPECT_EQ(man->fullRedraws - before, 2);
  EXPECT_FALSE(timer);
  now += 10;
  man->Redraw(); // too soon after a redraw on screen: waits
  EXPECT_EQ(man->fullRedraws - before, 2);
  EXPECT_TRUE(man->redrawPending());
  EXPECT_TRUE(timer);
}
