// The marker editor: how it fills from a marker, what OK writes back (also
// with texts that are no numbers), and where it opens.
#include <gtest/gtest.h>

#include "drawing/r_Data.h"
#include "foundation/r_units.h"
#include "storage/r_settings.h"
#include "tests/platform/vcl/vcl_test_util.h"
#include "tools_ui/r_markerEdit.h"
#include "ui/controls/r_edit.h"
#include "ui/controls/r_edit_colour.h"
#include "ui/controls/r_edit_combo.h"

using namespace korvane;

class MarkerEdit : public kvui::VclTest {
protected:
  void SetUp() override {
    kvui::VclTest::SetUp();
    for (const char* c : {"radius", "colour", "units"}) g.addColumn(c, "", ftString);
  }
  // A marker at (x, y) with the three column values.
  Tgob* marker(double x, double y, const std::string& radius, const std::string& colour,
               const std::string& unit) {
    Tgob* m = g.getItem(g.add(o_point, Txyvalues{{x, y}}));
    m->fcaption = "pin";
    m->setcol(0, radius);
    m->setcol(1, colour);
    m->setcol(2, unit);
    return m;
  }
  TgobArray g;
};

TEST_F(MarkerEdit, FillsFromTheMarker) {
  struct Case {
    const char* id;
    double x, y;
    const char* unit;
    const char* xText;
    const char* yText;
    int32_t unitId;
  } cases[] = {
      {"lonlat", -1.5, 53.2, "1", "-1.50000000", "53.20000000", 1},
      {"grid", 350000, 420000, "53", "350000.00", "420000.00", 53},
      {"no-unit", 350000, 420000, "", "350000.00", "420000.00", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    TmarkerEdit ed;
    Tgob* m = marker(c.x, c.y, "2.5", "255", c.unit);
    m->setHjustify(2);
    ed.load(m);
    EXPECT_EQ(ed.xedit->text(), c.xText);
    EXPECT_EQ(ed.yedit->text(), c.yText);
    EXPECT_EQ(ed.unitBox->getselId(), c.unitId);
    EXPECT_EQ(ed.radiusEdit->text(), "2.500");
    EXPECT_EQ(ed.hBox->getselId(), 2);
    EXPECT_EQ(ed.edit->text(), "pin");
  }
}

TEST_F(MarkerEdit, OkWritesValuesAndKeepsWhatIsNoNumber) {
  TmarkerEdit ed;
  Tgob* m = marker(350000, 420000, "100.000000", "255", "2");
  ed.load(m);
  ed.edit->setText("");
  ed.radiusEdit->setText("wide");
  ed.xedit->setText("351000.5");
  ed.yedit->setText("north");
  ed.unitBox->setselid(1);
  ed.hBox->setselid(0);
  ed.colourBut->setcoli(0x00FF00);
  ed.apply();
  EXPECT_EQ(m->caption(), "");
  EXPECT_EQ(m->getcol(0), "100.000000");
  EXPECT_EQ(m->getcol(1), std::to_string(0x00FF00));
  EXPECT_EQ(m->getcol(2), "1");
  EXPECT_EQ(m->hJustify(), 0);
  EXPECT_DOUBLE_EQ(m->xy[0][0].x, 351000.5);
  EXPECT_DOUBLE_EQ(m->x1, 351000.5);
  EXPECT_DOUBLE_EQ(m->x2, 351000.5);
  EXPECT_DOUBLE_EQ(m->xy[0][0].y, 420000);
  EXPECT_EQ(r_settings::settings().readString("preferences", "marker unit", ""),
            units->LongUnitsName(1));

  ed.radiusEdit->setText("0.25");
  ed.apply();
  EXPECT_EQ(m->getcol(0), "0.250000");
}

TEST_F(MarkerEdit, OpensAboveAndLeftNearTheBottomRightCorner) {
  TmarkerEdit ed;
  ed.area = TRect{0, 0, 1000, 800};
  const TPoint mid = ed.placeAt(100, 100);
  EXPECT_EQ(mid.x, 100);
  EXPECT_EQ(mid.y, 100);
  const TPoint corner = ed.placeAt(990, 790);
  EXPECT_EQ(corner.x, 990 - ed.Width());
  EXPECT_EQ(corner.y, 790 - ed.Height());
}

TEST_F(MarkerEdit, ResultOfEachButton) {
  struct Case {
    const char* id;
    int which; // 0 OK, 1 Cancel, 2 Delete
    int32_t result;
    const char* caption;
  } cases[] = {{"ok", 0, 1, "renamed"}, {"cancel", 1, 0, "pin"}, {"delete", 2, -1, "pin"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    TmarkerEdit ed;
    Tgob* m = marker(350000, 420000, "1", "0", "2");
    Tbutton* buttons[] = {ed.okbut, ed.cancelBut, ed.delBut};
    Ttimer t;
    t.SetInterval(20);
    t.SetOnTimer([&](Ttimer& self) {
      self.SetEnabled(false);
      ed.edit->setText("renamed");
      const Tbutton* b = buttons[c.which];
      kvui::click(ed, b->Left() + b->Width() / 2, b->Top() + b->Height() / 2);
    });
    EXPECT_EQ(ed.execute(m, 10, 10), c.result);
    EXPECT_EQ(m->caption(), c.caption);
    EXPECT_EQ(ed.gob, nullptr);
  }
}
