// The brush editor and the quick colours in a real window on an X server,
// used as a person uses them: an opacity typed into the editor is stored,
// the close cross hides it; a quick colour cell pressed and released a few
// pixels further on is chosen without opening the chooser.
#include <gtest/gtest.h>

#include "foundation/r_ini.h"
#include "graphics/r_colourLib.h"
#include "storage/r_settings.h"
#include "tests/common/kvtest.h"
#include "tests/platform/vcl/vcl_test_util.h"
#include "tools_ui/r_brushEdit.h"
#include "tools_ui/r_quickColours.h"
#include "ui/controls/r_edit.h"

using namespace korvane;

namespace {

class RealXBrushEdit : public kvui::RealXTest {};

} // namespace

TEST(XvfbBrushEdit, EditorAndQuickColoursOnARealXServer) {
  KV_NEED_TOOL("xvfb-run");
  KV_NEED_TOOL("xdotool");
  KV_NEED_TOOL("import");
  KV_NEED_TOOL("compare");
  EXPECT_TRUE(kvui::runRealXChild("RealXBrushEdit.*"));
}

TEST_F(RealXBrushEdit, OpacityTypedCellChosenAndClosed) {
  r_settings::settings().eraseSection(brush_group);
  colourLibrary = std::make_unique<TcolourLibrary>();
  colourLibrary->settings().setname(kvtest::freshDir("xquick") + "colours.ini");
  colourLibrary->settings().EraseAll();
  colourLibrary->settings().writestring("quick colours", "23", "0,128,0:100;1;meadow");

  Tform form;
  form.SetCaption("Brush");
  auto* ed = new TbrushEdit(&form);
  ed->SetBounds(0, 0, 220, 82);
  int changes = 0;
  ed->onchange = [&](void*) { ++changes; };
  TZQini toolOptions;
  auto* qc = new TquickColours(&form, &toolOptions);
  qc->SetBounds(0, 90, 220, 120);
  int chooserRuns = 0, picks = 0;
  qc->onRunChooser = [&](TcolourPick&) {
    ++chooserRuns;
    return false;
  };
  qc->onChanged = [&](void*) { ++picks; };
  form.SetBounds(40, 40, 220, 210);
  form.Show();
  ASSERT_TRUE(kvui::pumpUntil([&] { return form.Showing(); }));
  kvui::pumpUntil([] { return false; }, 300);
  EXPECT_TRUE(kvui::matchesGolden(form, "tests/tools_ui/ref/", "brushedit_quickcolours", 200));
  EXPECT_EQ(ed->opacityEdit->text(), "30");

  // The opacity typed over the shown one.
  ASSERT_TRUE(kvui::xClick(*ed->opacityEdit, 10, 10));
  ASSERT_TRUE(kvui::xdo({"key", "ctrl+a"}));
  ASSERT_TRUE(kvui::xdo({"type", "--delay", "20", "65"}));
  ASSERT_TRUE(kvui::pumpUntil([&] { return ed->brushOpacity == 65; }));
  EXPECT_EQ(r_settings::settings().readInt(brush_group, brush_opacityKey, -1), 65);
  EXPECT_GT(changes, 0);

  // Cell 23 pressed and released 6 pixels to the right: chosen, no chooser.
  const TRect c23 = qc->cellRect(23);
  const int wx = qc->Left() + c23.left + 4, wy = qc->Top() + c23.top + 4;
  const std::string win = std::to_string(kvui::x11WindowOf(form));
  ASSERT_TRUE(kvui::xdo({"mousemove", "--window", win, std::to_string(wx), std::to_string(wy)}));
  ASSERT_TRUE(kvui::xdo({"mousedown", "1"}));
  ASSERT_TRUE(
      kvui::xdo({"mousemove", "--window", win, std::to_string(wx + 6), std::to_string(wy)}));
  ASSERT_TRUE(kvui::xdo({"mouseup", "1"}));
  ASSERT_TRUE(kvui::pumpUntil([&] { return picks == 1; }));
  EXPECT_EQ(qc->current, 0x00008000);
  EXPECT_EQ(qc->lastName, "meadow");
  EXPECT_EQ(chooserRuns, 0);

  // A click in place opens the chooser (here declined).
  ASSERT_TRUE(kvui::xClick(*qc, c23.left + 4, c23.top + 4));
  ASSERT_TRUE(kvui::pumpUntil([&] { return picks == 2; }));
  EXPECT_EQ(chooserRuns, 1);

  // The close cross hides the editor.
  const TRect cross = ed->closeBox;
  ASSERT_TRUE(kvui::xClick(*ed, (cross.left + cross.right) / 2, (cross.top + cross.bottom) / 2));
  ASSERT_TRUE(kvui::pumpUntil([&] { return !ed->Visible(); }));
  form.SetVisible(false);
  Application().ProcessMessages();
  colourLibrary.reset();
}
