// The environment's services for the toolkit's platform controls: the
// message hook hands a right-button release on a drop-down list to its own
// combo box, and a change of magnification rescales combo rows and list fonts.
#include "foundation/r_base.h"
#include "platform/vcl/stdctrls.h"
#include "tests/ui/controls/ui_util.h"
#include "ui/controls/r_edit.h"

using namespace korvane;

namespace {

class Hook : public kvui::UiTest {};

// Stands in for the toolkit's own combo box, which the hook knows by name.
class ThookComboBox : public TComboBox {
public:
  using TComboBox::TComboBox;
  const char* ClassName() const override { return "TcomboBox"; }
};

} // namespace

TEST_F(Hook, rightReleaseOnTheDropDownGoesToTheOwnComboBox) {
  const struct {
    const char* id;
    bool own;
    int rightUpsOnCombo;
  } cases[] = {{"hook-1 own combo", true, 1}, {"hook-2 platform combo", false, 0}};
  for (const auto& t : cases) {
    SCOPED_TRACE(t.id);
    Tform f;
    TComboBox* c = t.own ? new ThookComboBox(&f) : new TComboBox(&f);
    c->SetBounds(10, 10, 120, 22);
    for (int i = 0; i < 4; ++i) c->Add("row " + std::to_string(i));
    int comboUps = 0, listUps = 0;
    c->onMouseUp = [&](Tcontrol&, TMouseButton b, TShiftState, int32_t, int32_t) {
      comboUps += b == TMouseButton::mbRight;
    };
    showForm(f, 300, 200);
    c->SetDroppedDown(true);
    kvui::pump();
    ASSERT_TRUE(c->DroppedDown());
    c->List()->onMouseUp = [&](Tcontrol&, TMouseButton b, TShiftState, int32_t, int32_t) {
      listUps += b == TMouseButton::mbRight;
    };
    kvui::button(*c->DropDownWindow(), 20, 8, false, SDL_BUTTON_RIGHT);
    kvui::pump();
    EXPECT_EQ(comboUps, t.rightUpsOnCombo);
    EXPECT_EQ(listUps, 1 - t.rightUpsOnCombo);
    c->SetDroppedDown(false);
  }
}

TEST_F(Hook, rescaleScalesComboRowsAndListFonts) {
  Tform f;
  auto* panel = new Tcontrol(&f);
  auto* combo = new TComboBox(panel);
  combo->SetItemHeight(16);
  auto* list = new TListBox(panel);
  list->Font.Name = "Arial";
  list->Font.SetSize(8);
  auto* own = new TlistBox(panel); // the toolkit's list takes the rescale message instead
  const int32_t ownSize = own->Font.Size();
  const double keep = os.fffontMagnification;
  os.fffontMagnification = 1.5;
  os.RescaleControl(&f);
  os.fffontMagnification = keep;
  EXPECT_EQ(combo->ItemHeight(), 24);
  EXPECT_EQ(list->Font.Size(), 12);
  EXPECT_EQ(list->Font.Name, os.ffontname);
  EXPECT_EQ(own->Font.Size(), ownSize);
}
