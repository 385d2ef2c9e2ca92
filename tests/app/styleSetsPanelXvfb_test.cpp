// The style sets panel in a real window on an X server: a polygon style
// clicked with xdotool becomes the current polygon style in the tool options
// and changes no tool; a double click picks the polygon tool, a right click
// opens the style-set editor on the style; the panel with the clicked style
// highlighted is compared with its golden screenshot.
#include <gtest/gtest.h>

#include "app/r_styleSetsPanel.h"
#include "drawing/r_Data.h"
#include "foundation/r_fileTypes.h"
#include "foundation/r_ini.h"
#include "graphics/r_view.h"
#include "layers/r_layers_stack.h"
#include "project/r_project.h"
#include "styles/r_microStyle.h"
#include "styles/r_styleCodes.h"
#include "ui/controls/r_edit.h"
#include "tests/common/kvtest.h"
#include "tests/platform/vcl/vcl_test_util.h"

using namespace korvane;

namespace {

class RealXStyleSets : public kvui::RealXTest {};

} // namespace

TEST(XvfbStyleSets, StyleClickedOnARealXServer) {
  KV_NEED_TOOL("xvfb-run");
  KV_NEED_TOOL("xdotool");
  KV_NEED_TOOL("import");
  KV_NEED_TOOL("compare");
  EXPECT_TRUE(kvui::runRealXChild("RealXStyleSets.*"));
}

TEST_F(RealXStyleSets, ClickSelectsDoubleClickPicksTheToolRightClickEdits) {
  settings().writestring("preferences", "start project", "none");
  Tview view;
  view.box = TRect{0, 0, 400, 300};
  auto proj = std::make_unique<Tproject>(&view, nullptr);
  proj->layers->projectStyles = std::make_unique<TmicroStyle>("");
  TmicroLibrary& lib = proj->layers->projectStyles->library();
  for (auto [name, colour] : {std::pair{"Arable", 0x40C0F0}, std::pair{"Woodland", 0x308030}}) {
    TmicroLibraryItem* it = lib.getItem(lib.add(o_polyGon));
    it->name = name;
    it->UserStyleNum = lib.getcount();
    it->setvalue(fill_colour, colour);
    it->setvalue(fill_opacity, 100);
  }
  TZQini toolsIni(kvtest::freshDir("tools") + "tool options.ini");
  std::vector<int32_t> tools;
  std::vector<std::string> edited;

  Tform form;
  form.SetCaption("Styles");
  TsetPanelHooks h;
  h.paletteSetTool = [&](int32_t t) { tools.push_back(t); };
  h.paletteTool = [] { return tool_pan; };
  auto* panel = new TsetPanel(&form, proj.get(), &toolsIni, h);
  form.SetBounds(40, 40, 290, 420);
  panel->SetBounds(0, 0, 290, 420);
  form.Show();
  ASSERT_TRUE(kvui::pumpUntil([&] { return form.Showing(); }));
  kvui::pumpUntil([] { return false; }, 400);

  const std::vector<TmicroLibraryItem*> listed = panel->listed();
  ASSERT_EQ(listed.size(), 3u);
  TmicroLibraryItem* woodland = listed[2];
  ASSERT_EQ(woodland->name, "Woodland");
  const TRect r = panel->listBox->ItemRect(2);
  const int32_t mid = (r.top + r.bottom) / 2;
  ASSERT_TRUE(kvui::xClick(*panel->listBox, 60, mid));
  ASSERT_TRUE(kvui::pumpUntil([&] { return panel->selectedStyle() == woodland; }));
  EXPECT_EQ(toolsIni.readCardinal("options", "polygon uid", 7), woodland->uid);
  kvui::pumpUntil([] { return false; }, 400);
  EXPECT_TRUE(tools.empty()) << "a single click only selects";
  EXPECT_TRUE(kvui::matchesGolden(form, "tests/app/ref/", "stylesets_clicked", 150));

  // A double click: the polygon tool.
  ASSERT_TRUE(kvui::xClick(*panel->listBox, 60, mid)); // paced: the pointer is there
  kvui::pumpUntil([] { return false; }, 700);
  ASSERT_TRUE(kvui::xdo({"click", "--repeat", "2", "--delay", "60", "1"}));
  ASSERT_TRUE(kvui::pumpUntil([&] { return !tools.empty(); }));
  EXPECT_EQ(tools, (std::vector<int32_t>{tool_polygon}));

  // A right click on the first style: its editor (bound only now: the
  // golden shows the editor rows waiting for it).
  panel->hooks.openEditor = [&](TmicroLibraryItem* s, bool) { edited.push_back(s ? s->name : ""); };
  const TRect r0 = panel->listBox->ItemRect(1);
  ASSERT_TRUE(kvui::xClick(*panel->listBox, 60, (r0.top + r0.bottom) / 2, 3));
  ASSERT_TRUE(kvui::pumpUntil([&] { return !edited.empty(); }));
  EXPECT_EQ(edited, std::vector<std::string>{"Arable"});
  form.SetVisible(false);
  Application().ProcessMessages();
}
