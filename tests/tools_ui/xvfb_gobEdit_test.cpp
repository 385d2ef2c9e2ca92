// The object edit panel in a real window on an X server, used as a person
// uses it: shown for a new point and compared with its golden screenshot,
// then typed into on its caption and geometry tabs with xdotool, and closed
// with its close cross.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "drawing/r_Data.h"
#include "platform/shell/sh_folders.h"
#include "storage/r_settings.h"
#include "tests/common/kvtest.h"
#include "tests/platform/vcl/vcl_test_util.h"
#include "tools_ui/r_captionEdit.h"
#include "tools_ui/r_gobEdit.h"
#include "tools_ui/r_pointEdit.h"
#include "ui/controls/r_edit.h"
#include "ui/frame/r_sidePanel.h"

using namespace korvane;

namespace {

class RealXGobEdit : public kvui::RealXTest {};

// The panel for a new object, a child of FORM, opening on its caption tab.
TgobEdit* newObjectPanel(Tform& form) {
  r_settings::settings().writeInt("preferences", "edit panel", gbe_caption);
  form.SetCaption("Edit");
  auto* panel = new TgobEdit(&form, nullptr);
  panel->SetBounds(0, 0, 300, 520);
  panel->styleOption = 1;
  panel->isNew = true;
  return panel;
}

} // namespace

TEST(XvfbGobEdit, PanelOnARealXServer) {
  KV_NEED_TOOL("xvfb-run");
  KV_NEED_TOOL("xdotool");
  KV_NEED_TOOL("import");
  KV_NEED_TOOL("compare");
  EXPECT_TRUE(kvui::runRealXChild("RealXGobEdit.*", 2));
}

TEST_F(RealXGobEdit, NewPointEditedOnItsTabsAndClosed) {
  TgobArray g;
  Tgob* p = g.getItem(g.add(o_point, Txyvalues{{350000, 420000}}));
  int deletes = 0, changes = 0;
  Tform form;
  TgobEdit* panel = newObjectPanel(form);
  panel->onChange = [&](void*) { ++changes; };
  panel->onDelete = [&](void*) {
    g.delete_(int32_t(p->index));
    ++deletes;
  };
  panel->setGob(p);
  form.SetBounds(40, 40, 300, 520);
  form.Show();
  ASSERT_TRUE(kvui::pumpUntil([&] { return form.Showing(); }));
  kvui::pumpUntil([] { return false; }, 600); // past the quiet time after the load
  EXPECT_TRUE(kvui::matchesGolden(form, "tests/tools_ui/ref/", "gobedit_new_point", 200));

  // The caption typed into the caption tab's box.
  ASSERT_NE(panel->ce, nullptr);
  ASSERT_TRUE(kvui::xClick(*panel->ce->memo, 20, 10));
  ASSERT_TRUE(kvui::xdo({"type", "--delay", "20", "Hill"}));
  ASSERT_TRUE(kvui::pumpUntil([&] { return p->caption() == "Hill"; }));
  ASSERT_TRUE(kvui::pumpUntil([&] { return panel->changed; }));
  EXPECT_GT(changes, 0);

  // The geometry tab: a typed X moves the point; a word in Y changes nothing.
  TsideItem* geo = panel->side->find(gbe_geometry);
  ASSERT_NE(geo, nullptr);
  ASSERT_TRUE(kvui::xClick(*geo, 40, geo->capHt / 2));
  ASSERT_TRUE(kvui::pumpUntil([&] { return panel->pe && panel->pe->Visible(); }));
  ASSERT_TRUE(kvui::xClick(*panel->pe->xedit, 10, 10));
  ASSERT_TRUE(kvui::xdo({"key", "ctrl+a"}));
  ASSERT_TRUE(kvui::xdo({"type", "--delay", "20", "351000.5"}));
  ASSERT_TRUE(kvui::pumpUntil([&] { return p->xy[0][0].x == 351000.5; }));
  ASSERT_TRUE(kvui::xClick(*panel->pe->yedit, 10, 10));
  ASSERT_TRUE(kvui::xdo({"key", "ctrl+a"}));
  ASSERT_TRUE(kvui::xdo({"type", "--delay", "20", "north"}));
  kvui::pumpUntil([] { return false; }, 700);
  EXPECT_DOUBLE_EQ(p->xy[0][0].y, 420000);
  EXPECT_TRUE(kvui::matchesGolden(form, "tests/tools_ui/ref/", "gobedit_geometry", 200));

  // The close cross deletes a new object.
  const TRect cross = panel->closeBox;
  ASSERT_TRUE(kvui::xClick(*panel, (cross.left + cross.right) / 2, (cross.top + cross.bottom) / 2));
  ASSERT_TRUE(kvui::pumpUntil([&] { return deletes == 1; }));
  EXPECT_EQ(panel->gob(), nullptr);
  form.SetVisible(false);
  Application().ProcessMessages();
}

// A caption typed and confirmed at once, as a quick hand does it: the
// confirmation comes before the caption box's delay has run out (and maybe
// within the quiet time after the panel opened), and the object still leaves
// the edit with the whole caption, counted as a change.
TEST_F(RealXGobEdit, ACaptionTypedAndConfirmedAtOnceIsKept) {
  TgobArray g;
  Tgob* p = g.getItem(g.add(o_point, Txyvalues{{350000, 420000}}));
  std::string quitWith = "(not quit)";
  bool quitChanged = false;
  Tform form;
  TgobEdit* panel = newObjectPanel(form);
  panel->onChange = [](void*) {};
  panel->onQuitEdit = [&](void*) {
    quitWith = p->caption();
    quitChanged = panel->changed; // what the receiver redraws by
  };
  panel->setGob(p);
  form.SetBounds(40, 40, 300, 520);
  form.Show();
  ASSERT_TRUE(kvui::pumpUntil([&] { return form.Showing(); }));
  ASSERT_NE(panel->ce, nullptr);
  ASSERT_TRUE(kvui::xClick(*panel->ce->memo, 20, 10));
  // The keys, and straight after them the click on the confirm button: the
  // keys are typed while the loop is held, so all of them and the click come
  // to the panel within a few milliseconds.
  const TPoint fin = panel->finishBut->ClientToScreen(
      {panel->finishBut->Width() / 2, panel->finishBut->Height() / 2});
  ASSERT_EQ(kvtest::runTool({"xdotool", "type", "--delay", "20", "Hill"}).exitCode, 0);
  ASSERT_TRUE(kvui::xdo({"mousemove", std::to_string(fin.x), std::to_string(fin.y), "click", "1"}));
  ASSERT_TRUE(kvui::pumpUntil([&] { return quitWith != "(not quit)"; }));
  EXPECT_EQ(quitWith, "Hill");
  EXPECT_TRUE(quitChanged);
  EXPECT_EQ(p->caption(), "Hill");
  form.SetVisible(false);
  Application().ProcessMessages();
}
