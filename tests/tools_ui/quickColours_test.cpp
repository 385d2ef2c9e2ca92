// The quick colours: the cell rectangles and the cell under a point, the
// painted grid (colour, hatch clipped to its cell, the number in white on a
// dark colour), press and release choosing a cell or opening the chooser,
// the library line a chosen colour writes, and the hand-over to the picker.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "foundation/r_ini.h"
#include "foundation/r_os_blend.h"
#include "graphics/r_colourLib.h"
#include "platform/gdi/canvas.h"
#include "tests/common/kvtest.h"
#include "tests/platform/vcl/vcl_test_util.h"
#include "tests/view/toolMan_fixture.h"
#include "tools_ui/r_quickColours.h"
#include "view/r_drawMan.h"
#include "view/r_picker.h"
#include "view/r_toolMan.h"
#include "view/r_viewPanel.h"
#include "styles/r_styleCodes.h"
#include "drawing/r_Data.h"
#include "ui/controls/r_edit_colour.h"

using namespace korvane;

namespace {

class QuickColours : public kvui::VclTest {
protected:
  void SetUp() override {
    kvui::VclTest::SetUp();
    colourLibrary = std::make_unique<TcolourLibrary>();
    colourLibrary->settings().setname(kvtest::freshDir("quickcolours") + "colours.ini");
    colourLibrary->settings().EraseAll();
    qc = std::make_unique<TquickColours>(nullptr, &toolOptions);
    qc->SetBounds(0, 0, 300, 120);
    qc->onChanged = [this](void*) { ++changed; };
    qc->onRunChooser = [this](TcolourPick& p) {
      shown.push_back(p.colour());
      shownFill = p.fillStyle;
      shownName = p.name;
      shownIntensity = p.intensity();
      if (!answer) return false;
      p.setcolour(0x000080FF); // orange (255, 128, 0)
      p.setintensity(50);
      p.fillStyle = 6;
      p.name = "gorse\nscrub";
      return true;
    };
  }
  void TearDown() override {
    qc.reset();
    colourLibrary.reset();
  }
  TColor px(int32_t x, int32_t y) { return qc->bm->Canvas().Pixel(x, y); }
  int count(const TRect& r, TColor c) {
    int n = 0;
    for (int32_t y = r.top; y < r.bottom; ++y)
      for (int32_t x = r.left; x < r.right; ++x) n += px(x, y) == c;
    return n;
  }
  TZQini toolOptions;
  std::unique_ptr<TquickColours> qc;
  int changed = 0;
  bool answer = true;
  std::vector<int32_t> shown;
  int32_t shownFill = 0, shownIntensity = 0;
  std::string shownName;
};

} // namespace

TEST_F(QuickColours, CellRectanglesTileTheControl) {
  struct Case {
    const char* id;
    int32_t w, h, n;
    TRect box;
  } const cases[] = {
      {"qc-1.1 first", 300, 120, 0, {0, 0, 30, 20}},
      {"qc-1.2 end of row", 300, 120, 9, {270, 0, 300, 20}},
      {"qc-1.3 second row", 300, 120, 10, {0, 20, 30, 40}},
      {"qc-1.4 last", 300, 120, 59, {270, 100, 300, 120}},
      {"qc-1.5 rounded", 305, 125, 1, {31, 0, 61, 21}},
      {"qc-1.6 rounded last", 305, 125, 59, {275, 104, 305, 125}},
      {"qc-1.7 outside", 300, 120, 60, {0, 0, 0, 0}},
      {"qc-1.8 negative", 300, 120, -1, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    qc->SetBounds(0, 0, c.w, c.h);
    const TRect r = qc->cellRect(c.n);
    EXPECT_EQ(r.left, c.box.left);
    EXPECT_EQ(r.top, c.box.top);
    EXPECT_EQ(r.right, c.box.right);
    EXPECT_EQ(r.bottom, c.box.bottom);
  }
  // Every pixel of an odd size lies in exactly the cell that cellAt names,
  // and points beyond the control lie in none.
  qc->SetBounds(0, 0, 305, 125);
  for (int32_t y = 0; y < 125; ++y)
    for (int32_t x = 0; x < 305; ++x) {
      const int32_t n = qc->cellAt(x, y);
      ASSERT_GE(n, 0);
      const TRect r = qc->cellRect(n);
      ASSERT_TRUE(x >= r.left && x < r.right && y >= r.top && y < r.bottom) << x << "," << y;
    }
  EXPECT_EQ(qc->cellAt(305, 0), -1);
  EXPECT_EQ(qc->cellAt(0, 125), -1);
  EXPECT_EQ(qc->cellAt(-1, 5), -1);
}

TEST_F(QuickColours, GridPaintsColoursHatchesAndNumbers) {
  TZQini& lib = colourLibrary->settings();
  lib.writestring("quick colours", "0", "0,0,128:100;1;night"); // navy, solid
  lib.writestring("quick colours", "1", "255,0,0:100;6;heath"); // red, horizontal hatch
  lib.writestring("quick colours", "2", "255,255,0:100;1");     // yellow
  lib.writestring("quick colours", "3", "0,255,0:50;1;pale");   // green at half intensity
  qc->redraw();
  ASSERT_EQ(qc->names.size(), 60u);
  EXPECT_EQ(qc->names[0], "night");
  EXPECT_EQ(qc->names[2], "");
  const TColor navy = 0x00800000, red = 0x000000FF, white = 0x00FFFFFF;
  EXPECT_EQ(px(1, 1), navy);
  EXPECT_EQ(px(29, 19), navy);
  EXPECT_GT(count(TRect{0, 0, 30, 20}, white), 3) << "white number on navy";
  EXPECT_GT(count(TRect{60, 0, 90, 20}, 0), 3) << "black number on yellow";
  EXPECT_EQ(count(TRect{60, 0, 90, 20}, white), 0);
  // The hatch is the colour 40 % darker and stays inside its cell.
  const TColor dark = osBlend().FadeColour(red, 0, 40);
  EXPECT_GT(count(TRect{30, 0, 60, 20}, dark), 20);
  EXPECT_GT(count(TRect{30, 0, 60, 20}, red), 200);
  EXPECT_EQ(count(TRect{0, 0, 30, 20}, dark) + count(TRect{60, 0, 90, 20}, dark) +
                count(TRect{30, 20, 60, 40}, dark),
            0);
  EXPECT_EQ(px(91, 1), osBlend().FadeColour(0x00FFFFFF, 0x0000FF00, 50));
}

TEST_F(QuickColours, PressAndReleaseChooseOrRedefineACell) {
  colourLibrary->settings().writestring("quick colours", "12", "0,0,255:100;1;sea");
  const TRect c12 = qc->cellRect(12);
  const int32_t x = c12.left + 5, y = c12.top + 5;

  // Released 5 pixels away: the cell is chosen, the chooser stays shut.
  qc->doMouseDown(x, y);
  EXPECT_EQ(qc->current, 0x00FF0000);
  EXPECT_EQ(qc->currentFillStyle, 1);
  EXPECT_EQ(qc->lastName, "sea");
  qc->doMouseUp(x + 5, y);
  EXPECT_TRUE(shown.empty());
  EXPECT_EQ(changed, 1);

  // Released within 3 pixels: the chooser opens preset with the cell;
  // cancelled, nothing changes but onChanged still fires.
  answer = false;
  qc->doMouseDown(x, y);
  qc->doMouseUp(x + 3, y - 3);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0], 0x00FF0000);
  EXPECT_EQ(shownFill, 1);
  EXPECT_EQ(shownIntensity, 100);
  EXPECT_EQ(shownName, "sea");
  EXPECT_EQ(changed, 2);
  EXPECT_EQ(qc->current, 0x00FF0000);
  EXPECT_EQ(colourLibrary->settings().readString("quick colours", "12", ""), "0,0,255:100;1;sea");

  // Chosen: the library line is colour name, intensity, fill and the name
  // (kept to one line); the cell shows and hands on the faded colour.
  answer = true;
  qc->doMouseDown(x, y);
  qc->doMouseUp(x, y);
  EXPECT_EQ(changed, 3);
  const std::string line = colourLibrary->settings().readString("quick colours", "12", "");
  EXPECT_EQ(line, colourNameFromRGB(0x000080FF) + ":50;6;gorse scrub");
  EXPECT_EQ(qc->names[12], "gorse scrub");
  const int32_t faded = osBlend().FadeColour(0x00FFFFFF, 0x000080FF, 50);
  EXPECT_EQ(qc->current, faded);
  EXPECT_EQ(qc->currentFillStyle, 6);
  EXPECT_EQ(px(c12.left + 1, c12.top + 1), faded);
  // Read again from the library file by the next press.
  qc->doMouseDown(x, y);
  EXPECT_EQ(qc->current, faded);
  EXPECT_EQ(qc->currentFillStyle, 6);
  EXPECT_EQ(qc->lastName, "gorse scrub");
}

TEST_F(QuickColours, HintIsTheCellName) {
  colourLibrary->settings().writestring("quick colours", "0", "0,0,128:100;1;night");
  colourLibrary->settings().writestring("quick colours", "1", "255,0,0:100;1");
  qc->redraw();
  qc->doMouseMove(5, 5);
  EXPECT_EQ(qc->Hint(), "night");
  qc->doMouseMove(35, 5);
  EXPECT_EQ(qc->Hint(), "");
  qc->doMouseMove(295, 115);
  EXPECT_EQ(qc->Hint(), qc->names[59]);
  qc->doMouseMove(400, 5);
  EXPECT_EQ(qc->Hint(), "");
}

TEST_F(QuickColours, ChoiceGivesThePickerColourAndFill) {
  // The drawing manager's picker over a 200 x 150 view at 1 m a pixel
  // centred on (1000, 2000); a polygon under pixel (100, 75).
  kvtm::UnitsGuard units;
  TgobArray g;
  TviewPanel panel;
  TdrawMan dm(nullptr, &g, kvtest::freshDir("quick-picker"));
  dm.setPanel(&panel);
  panel.SetBounds(0, 0, 200, 150);
  panel.doResize();
  panel.view().setppmm(4);
  panel.view().setmp(1);
  panel.view().centrex = 1000;
  panel.view().centrey = 2000;
  Tgob* poly = g.getItem(g.add(
      o_polyGon, Txyvalues{{980, 1980}, {1020, 1980}, {1020, 2020}, {980, 2020}, {980, 1980}}));
  dm.toolMan().settool(tool_picker);
  auto* picker = dynamic_cast<TpickerOps*>(dm.toolMan().ops(tk_picker));
  ASSERT_NE(picker, nullptr);

  // As the palette binds it (bindPalette): a release hands the chosen cell
  // to the drawing manager's picker.
  int drops = 0;
  qc->onChanged = [&](void*) {
    if (qc->current < 0) return;
    ++drops;
    dm.doColourPick(qc->current, qc->currentFillStyle);
  };

  // Before any cell is chosen nothing is handed on.
  qc->onChanged(nullptr);
  EXPECT_EQ(drops, 0);
  EXPECT_EQ(picker->colour(), -1);

  // A red cell with a diagonal cross-hatch, chosen while the mouse rests on
  // the polygon: the picker takes colour and fill and paints it at once.
  colourLibrary->settings().writestring("quick colours", "5", "255,0,0:100;4;hatched red");
  panel.doMouseMove(0, 100, 75);
  const TRect c5 = qc->cellRect(5);
  qc->doMouseDown(c5.left + 2, c5.top + 2);
  qc->doMouseUp(c5.left + 12, c5.top + 2);
  EXPECT_EQ(drops, 1);
  EXPECT_EQ(picker->colour(), 0x000000FF);
  EXPECT_EQ(picker->fillStyle(), 4);
  EXPECT_EQ(poly->styleValue(fill_colour, -1), 0x000000FF);
  EXPECT_EQ(poly->styleValue(fill_type, -1), 4);
  EXPECT_EQ(poly->styleValue(fill_hatch_colour, -1), 0x00000099) << "red 40 % toward black";
}
