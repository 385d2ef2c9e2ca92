// The table pop-ups' drop-down lists on a real X server: a row the user
// picks from a list with the mouse takes effect. The new-column dialog takes
// the type and decimal places, a filter condition its operator, and the
// attribute setter shows the value box of a constant.
#include <gtest/gtest.h>

#include <memory>

#include "drawing/r_Data.h"
#include "foundation/r_base.h"
#include "storage/r_tableFilter.h"
#include "tables/ui/r_attEdit.h"
#include "tables/ui/r_columnDialogs.h"
#include "tables/ui/r_filterDlg.h"
#include "tests/platform/vcl/vcl_test_util.h"
#include "ui/controls/r_edit_combo.h"

using namespace korvane;

namespace {

class RealXTableChoices : public kvui::RealXTest {
protected:
  void SetUp() override {
    kvui::RealXTest::SetUp();
    if (IsSkipped()) return;
    createOs();
  }
  // Shows a pop-up as a plain window at the top left of the screen.
  static bool shown(Tform& f) {
    f.SetBounds(80, 80, f.Width(), f.Height());
    f.Show();
    return kvui::pumpUntil([&] { return f.Showing(); }) && kvui::settle();
  }
};

// The row of `box` whose id is `id`; -1 when none.
int rowOf(TcomboBox& box, int32_t id) {
  for (int32_t i = 0; i < box.Count(); ++i)
    if (box.getID(i) == id) return i;
  return -1;
}

} // namespace

TEST(XvfbTableChoices, PickedRowsOnARealXServer) {
  KV_NEED_TOOL("xvfb-run");
  KV_NEED_TOOL("xdotool");
  EXPECT_TRUE(kvui::runRealXChild("RealXTableChoices.*", 3));
}

TEST_F(RealXTableChoices, TheNewColumnDialogTakesTheTypeAndPlacesPicked) {
  Tcolumns cols;
  cols.Add(ftString, "name");
  TnewCol d(nullptr, &cols);
  ASSERT_TRUE(shown(d));
  const int row = rowOf(*d.typeBox, ftFloat);
  ASSERT_GE(row, 0);
  ASSERT_TRUE(kvui::xChoose(*d.typeBox, row));
  EXPECT_EQ(d.fttype, ftFloat);
  EXPECT_EQ(d.defEdit->text(), "0");
  EXPECT_TRUE(d.placesBox->enabled());
  ASSERT_TRUE(kvui::xChoose(*d.placesBox, 4));
  EXPECT_EQ(d.decplaces, 4);
}

TEST_F(RealXTableChoices, AFilterConditionTakesTheOperatorPicked) {
  TdataFilterItem condition(nullptr, 0);
  Tform form;
  form.SetBounds(80, 80, 400, 120);
  auto* row = new TfilterRow(&form, &condition);
  row->SetBounds(0, 0, 400, 120);
  int changes = 0;
  row->onChange = [&](void*) { ++changes; };
  ASSERT_TRUE(shown(form));
  ASSERT_NE(row->opBox, nullptr);
  const int at = rowOf(*row->opBox, 11); // "greater than"
  ASSERT_GE(at, 0);
  ASSERT_TRUE(kvui::xChoose(*row->opBox, at));
  EXPECT_EQ(condition.op, 11);
  EXPECT_EQ(changes, 1);
}

TEST_F(RealXTableChoices, TheAttributeSetterShowsTheBoxOfAConstantPicked) {
  TgobArray g;
  g.addColumn("town", "", ftString);
  TattEdit a(&g, &g.getColumns(), 0, nullptr);
  ASSERT_TRUE(shown(a));
  ASSERT_FALSE(a.box.empty());
  const int at = rowOf(*a.box[0], att_constant);
  ASSERT_GE(at, 0);
  EXPECT_FALSE(a.edit[0]->Visible());
  ASSERT_TRUE(kvui::xChoose(*a.box[0], at));
  EXPECT_TRUE(a.edit[0]->Visible());
  EXPECT_TRUE(a.canApply());
}
