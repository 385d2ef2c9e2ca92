// The drawing tool in a shown window, fed the desktop's own events (SDL's
// dummy driver): Ctrl and Shift come from the window layer's keyboard state,
// not from a stand-in, and the pencil timer ticks through the message loop.
#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "backup/r_backUp.h"
#include "drawing/r_Data.h"
#include "foundation/r_fileTypes.h"
#include "graphics/r_view.h"
#include "platform/vcl/application.h"
#include "platform/vcl/controls.h"
#include "tests/common/kvtest.h"
#include "tests/platform/vcl/vcl_test_util.h"
#include "view/r_drawTool.h"
#include "view/r_snapper.h"
#include "view/r_viewPanel.h"

using namespace korvane;

namespace {

// A 400 x 300 view panel filling a shown form, one metre a pixel, centred on
// (500, 500): pixel (px, py) is world (300 + px, 650 - py).
class DrawToolWindow : public kvui::VclTest {
protected:
  void SetUp() override {
    kvui::VclTest::SetUp();
    bul = std::make_unique<TbackUpLive>(kvtest::freshDir("drawtoolwin") + "live.db");
    bul->setG(&live);
    form = std::make_unique<Tform>();
    panel = new TviewPanel(form.get());
    panel->SetBounds(0, 0, 400, 300);
    form->SetBounds(0, 0, 400, 300);
    form->Show();
    Application().ProcessMessages();
    panel->doResize();
    Tview& v = panel->view();
    v.setppmm(4);
    v.setmp(1);
    v.centrex = v.centrey = 500;
    snap.view = &v;
    snap.g = &live;
    tool = std::make_unique<TdrawOps>(bul.get());
    tool->snapper = &snap;
    tool->g = &live;
  }
  void TearDown() override {
    panel->setOps(nullptr);
    tool.reset();
    form.reset();
    Application().ProcessMessages();
  }
  void use(int32_t toolNo) {
    panel->setTool(toolNo);
    panel->setOps(tool.get());
  }
  // Handles the waiting events.
  void pump() { Application().ProcessMessages(); }
  // Keeps the loop running until done() holds or the time is up (a loaded
  // machine may hold a timer tick back); the last answer of done().
  template <class F> bool pumpUntil(F done, int ms = 10000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
      Application().ProcessMessages();
      if (done()) return true;
      if (std::chrono::steady_clock::now() >= end) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }

  TgobArray live;
  Tsnapper snap;
  std::unique_ptr<TbackUpLive> bul;
  std::unique_ptr<Tform> form;
  TviewPanel* panel = nullptr; // owned by the form
  std::unique_ptr<TdrawOps> tool;
};

} // namespace

TEST_F(DrawToolWindow, CtrlHeldAtTheFirstClickMakesACircle) {
  use(tool_polygon);
  kvui::key(*form, SDLK_LCTRL, true, KMOD_LCTRL);
  kvui::click(*form, 200, 150);
  pump();
  kvui::key(*form, SDLK_LCTRL, false);
  kvui::click(*form, 210, 150);
  pump();
  ASSERT_EQ(live.count(), 1);
  const Txyvalues& c = live.getItem(0)->xy[0];
  ASSERT_EQ(c.size(), 91u);
  EXPECT_DOUBLE_EQ(c[0].x, 500);
  EXPECT_DOUBLE_EQ(c[0].y, 510);
  EXPECT_EQ(c.back().x, c.front().x);
  EXPECT_EQ(c.back().y, c.front().y);
}

TEST_F(DrawToolWindow, ThreeClicksAndARightClickMakeALine) {
  use(tool_line);
  kvui::click(*form, 100, 100);
  kvui::click(*form, 150, 120);
  kvui::click(*form, 180, 80);
  kvui::click(*form, 250, 250, SDL_BUTTON_RIGHT);
  pump();
  ASSERT_EQ(live.count(), 1);
  EXPECT_EQ(live.getItem(0)->obType(), o_line);
  const Txyvalues& l = live.getItem(0)->xy[0];
  ASSERT_EQ(l.size(), 3u);
  EXPECT_DOUBLE_EQ(l[1].x, 450);
  EXPECT_DOUBLE_EQ(l[1].y, 530);
  EXPECT_EQ(bul->count(), 1);
}

// With Shift held and the pointer still, the pencil timer adds the pointer
// once it lies more than a pixel from the last vertex.
TEST_F(DrawToolWindow, ThePencilTimerAddsThePointerWhileShiftIsHeld) {
  use(tool_line);
  kvui::click(*form, 100, 100);
  pump();
  kvui::key(*form, SDLK_LSHIFT, true, KMOD_LSHIFT);
  pump();
  kvui::move(*form, 110, 100); // 10 pixels: no midpoint, the timer starts
  pump();
  ASSERT_EQ(tool->xy.size(), 1u);
  ASSERT_TRUE(tool->pencilTimer()->Enabled());
  ASSERT_TRUE(pumpUntil([&] { return tool->xy.size() >= 2; }));
  EXPECT_DOUBLE_EQ(tool->xy[1].x, 410);
  // Shift released: the next tick stops the timer and adds nothing.
  kvui::key(*form, SDLK_LSHIFT, false);
  kvui::move(*form, 112, 100);
  EXPECT_TRUE(pumpUntil([&] { return !tool->pencilTimer()->Enabled(); }));
  EXPECT_EQ(tool->xy.size(), 2u);
}
