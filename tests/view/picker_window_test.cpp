// The attribute picker in a shown window fed the desktop's own events (SDL's
// dummy driver): a control lying over part of the map view gets the mouse
// moves there, and the picker still hovers the object under the pointer
// through the application's message hook.
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "drawing/r_Data.h"
#include "platform/vcl/application.h"
#include "platform/vcl/controls.h"
#include "tests/common/kvtest.h"
#include "tests/platform/vcl/vcl_test_util.h"
#include "tests/view/toolMan_fixture.h"
#include "view/r_picker.h"
#include "view/r_toolMan.h"
#include "view/r_viewPanel.h"

using namespace korvane;

namespace {

// A 300 x 200 form holding a 200 x 150 view panel at (0, 0), one metre a
// pixel centred on (1000, 2000), and a 60 x 150 control over the panel's
// pixels x 130 to 190.
class PickerWindow : public kvui::VclTest {
protected:
  void SetUp() override {
    kvui::VclTest::SetUp();
    form = std::make_unique<Tform>();
    panel = new TviewPanel(form.get());
    panel->SetBounds(0, 0, 200, 150);
    cover = new Tcontrol(form.get());
    cover->SetBounds(130, 0, 60, 150);
    form->SetBounds(0, 0, 300, 200);
    man = std::make_unique<TtoolMan>(nullptr, &g, kvtest::freshDir("pickerwin"));
    man->setpanel(panel);
    form->Show();
    Application().ProcessMessages();
    panel->doResize();
    Tview& v = panel->view();
    v.setppmm(4);
    v.setmp(1);
    v.centrex = 1000;
    v.centrey = 2000;
    b = g.getItem(g.addPoint(1040, 2000)); // panel pixel (140, 75), under the cover
    c = g.getItem(g.addPoint(960, 2000));  // panel pixel (60, 75)
  }
  void TearDown() override {
    man.reset();
    form.reset();
    Application().ProcessMessages();
  }
  kvtm::UnitsGuard units;
  TgobArray g;
  std::unique_ptr<Tform> form;
  TviewPanel* panel = nullptr; // owned by the form
  Tcontrol* cover = nullptr;   // owned by the form
  std::unique_ptr<TtoolMan> man;
  Tgob *b = nullptr, *c = nullptr;
};

TEST_F(PickerWindow, MovesOverAnotherControlHoverTheObjectBeneath) {
  std::vector<TzqObject*> hovered;
  man->onPickerHover = [&](TzqObject* s) { hovered.push_back(s); };
  man->settool(tool_picker);
  kvui::move(*form, 60, 75); // over the panel itself
  Application().ProcessMessages();
  ASSERT_EQ(hovered.size(), 1u);
  EXPECT_EQ(hovered[0], c);
  kvui::move(*form, 140, 75); // over the cover, above B
  Application().ProcessMessages();
  ASSERT_EQ(hovered.size(), 2u);
  EXPECT_EQ(hovered[1], b);
  EXPECT_EQ(panel->view().cursorx, 140);
  kvui::move(*form, 250, 75); // beside the panel: outside its pixel box
  Application().ProcessMessages();
  EXPECT_EQ(hovered.size(), 2u);
  // Another tool: the cover's moves reach no one.
  man->settool(tool_pan);
  kvui::move(*form, 141, 75);
  Application().ProcessMessages();
  EXPECT_EQ(panel->view().cursorx, 140);
}

} // namespace
