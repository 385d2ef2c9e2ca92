// The object menu and the cutter dialog in real windows on an X server, used
// as a person uses them: a right click on a line opens the menu, "cut live
// layer with line" is clicked, the dialog opens at the click (compared with
// its golden screenshot), a width is typed and OK pressed; the width lands in
// the tool options file and the drawing manager gets the command.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "drawing/r_Data.h"
#include "foundation/r_ini.h"
#include "foundation/r_object.h"
#include "geometry/r_Geom.h"
#include "platform/vcl/application.h"
#include "platform/vcl/menus.h"
#include "tests/common/kvtest.h"
#include "tests/platform/vcl/vcl_test_util.h"
#include "tools_ui/r_objectMenu.h"
#include "tools_ui/r_toolDialogs.h"
#include "ui/controls/r_edit.h"
#include "view/r_drawMan.h"
#include "view/r_editActions.h"
#include "view/r_snapper.h"
#include "view/r_toolMan.h"
#include "view/r_toolOptions.h"

using namespace korvane;

namespace {

class RealXObjectMenu : public kvui::VclTest {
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

// Calls `fn` with the active form once it is a shown T; gives up after 5 s.
template <class T> void whenShown(std::function<void(T&)> fn, int tries = 100) {
  Application().CallLater(50, [fn, tries] {
    auto* f = dynamic_cast<T*>(Application().ActiveForm());
    if (f && f->Showing())
      fn(*f);
    else if (tries > 0)
      whenShown<T>(fn, tries - 1);
  });
}

} // namespace

TEST(XvfbObjectMenu, MenuAndDialogOnARealXServer) {
  KV_NEED_TOOL("xvfb-run");
  KV_NEED_TOOL("xdotool");
  KV_NEED_TOOL("import");
  KV_NEED_TOOL("compare");
  EXPECT_TRUE(kvui::runRealXChild("RealXObjectMenu.*"));
}

TEST_F(RealXObjectMenu, RightClickRowAndCutterDialog) {
  const std::string dir = kvtest::freshDir("objectmenu-x");
  TgobArray g;
  TdrawMan dm(nullptr, &g, dir);
  dm.toolMan().toolsini().writestring("options", "temp cutter width", "0");
  bindToolMenu(dm);
  g.add(o_line, Txyvalues{{0, 0}, {20, 0}});
  g.add(o_line, Txyvalues{{10, -10}, {10, 10}});
  Tsnapper& sn = dm.toolMan().snapperRef();

  // The menu, when it shows, gets its "cut live layer with line" row clicked.
  bool rowClicked = false;
  auto make = dm.onMakeToolMenu;
  dm.onMakeToolMenu = [&](TdrawMan& d) {
    auto made = make(d);
    auto* m = static_cast<TtoolMenu*>(made.get());
    m->onPopup = [&rowClicked, m](TzqObject*) {
      TpopUpMenu3* pm = m->pm;
      Application().CallLater(100, [&rowClicked, pm] {
        int index = -1;
        for (int i = 0; i < pm->root->count(); ++i)
          if (pm->root->items[size_t(i)]->id == topo_line_cut) index = i;
        ASSERT_GE(index, 0);
        // Navy header rows in a small bold font between the action rows.
        if (Tform* w = pm->menu->LevelWindow(0)) {
          EXPECT_TRUE(kvui::matchesGolden(*w, "tests/tools_ui/ref/", "objectmenu_line", 200));
        }
        const TRect r = pm->menu->ItemScreenRect(0, index);
        rowClicked = kvui::xdo({"mousemove", std::to_string((r.left + r.right) / 2),
                                std::to_string((r.top + r.bottom) / 2)}) &&
                     kvui::xdo({"click", "1"});
      });
    };
    return made;
  };

  Tform host;
  host.SetCaption("Map");
  host.SetBounds(40, 40, 400, 300);
  // A right click on the map: the snapper found the crossing line's segment.
  host.onMouseUp = [&](Tcontrol&, TMouseButton b, TShiftState, int32_t, int32_t) {
    if (b != TMouseButton::mbRight) return;
    sn.snapType = snap_line;
    sn.snapG = &g;
    sn.snapIndex = 1;
    g.hits().clear();
    Thitrec* h = g.hits().getitem(g.hits().add());
    h->index = 1;
    h->u = 0.5;
    h->obType = o_line;
    Application().CallLater(10, [&] { dm.toolMan().onRightClick(&dm.toolMan()); });
  };
  host.Show();
  ASSERT_TRUE(kvui::pumpUntil([&] { return host.Showing(); }));

  bool typed = false, done = false;
  TPoint dialogAt{-1, -1};
  whenShown<TcutDlg>([&](TcutDlg& d) {
    dialogAt = TPoint{d.Left(), d.Top()};
    kvui::pumpUntil([] { return false; }, 300);
    EXPECT_TRUE(kvui::matchesGolden(d, "tests/tools_ui/ref/", "cutdlg_open", 200));
    EXPECT_FALSE(d.optBox->Enabled());
    EXPECT_TRUE(kvui::xClick(*d.wedit, 20, 10));
    EXPECT_TRUE(kvui::xdo({"key", "ctrl+a"}));
    EXPECT_TRUE(kvui::xdo({"type", "--delay", "30", "7.5"}));
    kvui::pumpUntil([&] { return d.wedit->text() == "7.5"; });
    EXPECT_EQ(d.wedit->text(), "7.5");
    EXPECT_TRUE(d.optBox->Enabled());
    typed = true;
    EXPECT_TRUE(kvui::xClick(*d.okbut, 10, 10));
  });
  // Should anything not answer, the open window is cancelled so the test ends.
  Application().CallLater(12000, [] {
    if (Tform* f = Application().ActiveForm(); f && f->Showing()) f->SetModalResult(mrCancel);
  });
  const TPoint click = host.ClientToScreen({150, 120});
  ASSERT_TRUE(kvui::xClick(host, 150, 120, 3));
  done = kvui::pumpUntil([&] { return typed && dm.menu.itemID == topo_line_cut; }, 10000);
  EXPECT_TRUE(done);
  EXPECT_TRUE(rowClicked);
  EXPECT_TRUE(typed);
  // The dialog opened at the right-click point.
  EXPECT_EQ(dialogAt.x, click.x);
  EXPECT_EQ(dialogAt.y, click.y);
  kvui::pumpUntil([&] {
    return dm.toolMan().toolsini().readString("options", "temp cutter width", "") == "7.5";
  });
  EXPECT_EQ(dm.toolMan().toolsini().readString("options", "temp cutter width", ""), "7.5");
  EXPECT_EQ(sn.snapType, snap_none);
  host.SetVisible(false);
  Application().ProcessMessages();
}
