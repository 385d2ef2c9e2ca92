// The main window in a real window on an X server, used as a person uses it:
// it opens on the Map tab (compared with its golden screenshot); with the
// pointer over the map, Home centres the map there and an arrow key pans it;
// the Page tab shows its page and the Map tab takes the window back; and
// the window, resized by the desktop to two sizes, keeps the 290-pixel left
// column beside the view.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "app/OxbelMain.h"
#include "app/r_mapPage.h"
#include "foundation/r_baseGlobals.h"
#include "foundation/r_ini.h"
#include "foundation/r_os_screen.h"
#include "graphics/r_view.h"
#include "page/design/r_pagePage.h"
#include "platform/vcl/application.h"
#include "platform/vcl/hint.h"
#include "project/r_project.h"
#include "tests/app/oxbel_test_util.h"
#include "tests/common/kvtest.h"
#include "tests/platform/vcl/vcl_test_util.h"
#include "view/r_navTools.h"
#include "view/r_toolMan.h"
#include "view/r_viewPanel.h"

using namespace korvane;

namespace {

class RealXOxbel : public kvoxbel::RealXMainWindow {
protected:
  // Moves the pointer to (x, y) of control `c`; the window has handled the
  // move when it returns (xdo settles).
  void pointAt(const Tcontrol& c, int32_t x, int32_t y) {
    const TPoint s = c.ClientToScreen({x, y});
    ASSERT_TRUE(kvui::xdo({"mousemove", std::to_string(s.x), std::to_string(s.y)}));
  }
};

TRect boundsOf(const Tcontrol& c) {
  return TRect{c.Left(), c.Top(), c.Left() + c.Width(), c.Top() + c.Height()};
}

} // namespace

TEST(XvfbOxbelMain, MainWindowOnARealXServer) {
  KV_NEED_TOOL("xvfb-run");
  KV_NEED_TOOL("xdotool");
  KV_NEED_TOOL("import");
  KV_NEED_TOOL("compare");
  EXPECT_TRUE(kvui::runRealXChild("RealXOxbel.*"));
}

TEST_F(RealXOxbel, MapTabKeysTabsAndResize) {
  form = std::make_unique<TOxbelForm>();
  TOxbelForm& f = *form;
  int beeps = 0;
  f.beep = [&] { ++beeps; };
  // The start-up choice, the window's last delayed step after its first
  // view, ends by setting the hook that follows changes.
  appState().onChangedChanged = nullptr;
  ASSERT_TRUE(f.FormCreate("")) << f.ferr;
  f.setBounds(40, 40, 1000, 640);
  ASSERT_TRUE(kvui::pumpUntil([&] { return f.Showing() && bool(appState().onChangedChanged); }));
  // the round trip that tells when the window has handled what xdotool sent
  ASSERT_TRUE(kvui::settle());
  auto* page = dynamic_cast<TmapPage2*>(f.map.page);
  ASSERT_NE(page, nullptr);
  ASSERT_TRUE(page->Visible());
  EXPECT_EQ(f.status(), "New project");
  // The picture shows the read-outs of one pointer position over the map,
  // once the window has drawn them: wherever the pointer was left before.
  {
    TviewPanel& vp0 = *page->viewpanel;
    pointAt(vp0, vp0.Width() / 2, vp0.Height() / 2);
    ASSERT_TRUE(kvui::pumpUntil([&] {
      return f.map.view->cursorx == vp0.Width() / 2 && !f.rightStatus().empty() &&
             !f.lastCoordText.empty();
    })) << "right-hand status: '"
        << f.rightStatus() << "'";
  }
  EXPECT_TRUE(kvui::matchesGolden(f, "tests/app/ref/", "oxbel_map", 400));

  // Keys reach the map only from the window: Home centres the map on the
  // pointer, an arrow pans it.
  Tview& v = *f.map.view;
  TviewPanel& vp = *page->viewpanel;
  const unsigned long win = kvui::x11WindowOf(f);
  ASSERT_NE(win, 0u);
  ASSERT_TRUE(kvui::xdo({"windowfocus", "--sync", std::to_string(win)}));
  pointAt(vp, vp.Width() / 4, vp.Height() / 4);
  ASSERT_TRUE(kvui::pumpUntil([&] { return v.cursorx == vp.Width() / 4; }));
  double wx = 0, wy = 0;
  v.worldXY(wx, wy, v.cursorx, v.cursory);
  const double scale = v.scale();
  ASSERT_TRUE(kvui::xdo({"key", "Home"}));
  ASSERT_TRUE(kvui::pumpUntil([&] { return std::fabs(v.centrex - wx) < 1e-6; }));
  EXPECT_NEAR(v.centrey, wy, 1e-6);
  EXPECT_EQ(v.scale(), scale);
  // A navigation key within 200 ms of the last one is a repeat and dropped:
  // the next press waits until the window's own clock is past that.
  ASSERT_NE(f.map.toolMan, nullptr);
  const TnavOps& nav = f.map.toolMan->navOps();
  ASSERT_TRUE(kvui::pumpUntil([&] { return nav.ticks() - nav.moment > 200; }));
  const double cx = v.centrex;
  ASSERT_TRUE(kvui::xdo({"key", "Left"}));
  ASSERT_TRUE(kvui::pumpUntil([&] { return v.centrex != cx; }));
  EXPECT_LT(v.centrex, cx);
  // The pointer's coordinates reach the scale bar, its latitude and
  // longitude the right-hand status text.
  EXPECT_FALSE(f.lastCoordText.empty());
  EXPECT_NE(f.rightStatus().find(" N   "), std::string::npos) << f.rightStatus();

  // The Page tab shows its page; the Map tab takes the window back.
  TformTab* pageTab = f.getTab(1);
  EXPECT_TRUE(pageTab->usable());
  ASSERT_TRUE(kvui::xClick(*pageTab, pageTab->Width() / 2, pageTab->Height() / 2));
  ASSERT_TRUE(kvui::pumpUntil([&] {
    return f.selected() == pageTab && dynamic_cast<TpagePage*>(pageTab->page) &&
           pageTab->page->Visible();
  }));
  ASSERT_TRUE(kvui::xClick(*f.getTab(0), f.getTab(0)->Width() / 2, f.getTab(0)->Height() / 2));
  ASSERT_TRUE(kvui::pumpUntil([&] { return f.selected() == f.getTab(0); }));
  EXPECT_TRUE(page->Visible());
  EXPECT_EQ(beeps, 0);
  // The pointer moves on to the Map tab, and the hint goes.
  TformTab* mapTab = f.getTab(0);
  pointAt(*mapTab, mapTab->Width() / 2, mapTab->Height() / 2);
  ASSERT_TRUE(kvui::pumpUntil(
      [&] { return !Application().HintWindow() || !Application().HintWindow()->Visible(); }));

  // The desktop resizes the window: the page follows and keeps its column.
  const int32_t w = osScreen().gp(290);
  for (const TPoint size : {TPoint{1100, 700}, TPoint{820, 560}}) {
    SCOPED_TRACE(std::to_string(size.x) + "x" + std::to_string(size.y));
    ASSERT_TRUE(kvui::xdo({"windowsize", "--sync", std::to_string(win), std::to_string(size.x),
                           std::to_string(size.y)}));
    ASSERT_TRUE(kvui::pumpUntil([&] {
      return f.Width() == size.x && f.Height() == size.y && boundsOf(*page) == f.fclient &&
             vp.Width() == page->Width() - w;
    }));
    EXPECT_EQ(boundsOf(vp), (TRect{w, 0, page->Width(), page->Height()}));
    EXPECT_EQ(boundsOf(*f.map.toolPick).right, w);
  }
  EXPECT_TRUE(kvui::matchesGolden(f, "tests/app/ref/", "oxbel_small", 400));
  f.SetVisible(false);
  Application().ProcessMessages();
}
