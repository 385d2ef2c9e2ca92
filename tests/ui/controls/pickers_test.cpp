// TPickLatLong (angle parts, typed entries, Cancel), TpickDate (calendar
// grid, month and year steps, time of day), TdateBox (text, picking through
// the dialog) and TPopFontChar (characters of a font, the chosen one).
#include <cmath>
#include <memory>

#include "foundation/r_date.h"
#include "foundation/r_os_screen.h"
#include "foundation/r_os_text.h"
#include "foundation/r_units.h"
#include "graphics/r_Font.h"
#include "platform/gdi/canvas.h"
#include "tests/ui/controls/ui_util.h"
#include "ui/controls/r_edit_combo.h"
#include "ui/controls/r_edit_font.h"
#include "ui/controls/r_edit_pickers.h"

using namespace korvane;

namespace {

class Pickers : public kvui::MainFormTest {
protected:
  static void type(Tedit* e, TPickLatLong& p, const std::string& s) {
    e->setText(s);
    p.editChanged(e);
  }
};

} // namespace

TEST_F(Pickers, angleParts) {
  const struct {
    const char* id;
    double v;
    int deg, min;
    double sec;
    bool positive;
    const char* minText;
  } cases[] = {
      {"angle-1 south", -51.5, 51, 30, 0, false, "30.00000"},
      {"angle-2 seconds", 1.2575, 1, 15, 27, true, "15.45000"},
      {"angle-3 zero", 0, 0, 0, 0, true, "0.00000"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    TPickLatLong p(main.get());
    p.fNS = true;
    p.setangle(c.v);
    EXPECT_EQ(p.fdegrees, c.deg);
    EXPECT_EQ(p.fminutes, c.min);
    EXPECT_NEAR(p.fseconds, c.sec, 1e-9);
    EXPECT_EQ(p.fpositive, c.positive);
    EXPECT_EQ(p.minusBox->checked(), !c.positive);
    EXPECT_EQ(p.minedit->text(), c.minText);
  }
  TPickLatLong p(main.get());
  for (int32_t f : {u_degrees, u_degreesmin, u_degreesminsec}) {
    p.fformat = f;
    p.layout();
    EXPECT_EQ(p.secEdit->Visible(), f == u_degreesminsec) << f;
  }
}

TEST_F(Pickers, typedEntries) {
  TPickLatLong p(main.get());
  p.fNS = true;
  p.setangle(10);
  int changes = 0;
  p.onChange = [&](void*) { ++changes; };

  type(p.degEdit, p, "95"); // beyond a latitude
  EXPECT_EQ(p.angle(), 10);
  type(p.minedit, p, "60");
  EXPECT_FALSE(p.minedit->valid());
  EXPECT_EQ(p.angle(), 10);
  type(p.secEdit, p, "abc");
  EXPECT_EQ(changes, 0);

  type(p.minedit, p, "15");
  EXPECT_TRUE(p.minedit->valid());
  EXPECT_DOUBLE_EQ(p.angle(), 10.25);
  EXPECT_EQ(p.minedit->text(), "15"); // the box typed in keeps its text
  EXPECT_EQ(p.degEdit->text(), "10.250000");
  type(p.secEdit, p, "36");
  EXPECT_NEAR(p.angle(), 10.26, 1e-12);
  p.minusBox->setchecked(true);
  p.signClicked();
  EXPECT_NEAR(p.angle(), -10.26, 1e-12);
  type(p.degEdit, p, "20");
  EXPECT_DOUBLE_EQ(p.angle(), -20);
  EXPECT_EQ(changes, 4);

  p.fNS = false; // a longitude takes up to 180
  type(p.degEdit, p, "95");
  EXPECT_DOUBLE_EQ(p.angle(), -95);
}

// Cancel gives back the angle the dialog opened with, 0 included; OK keeps
// the typed one.
TEST_F(Pickers, dialogCancelRestores) {
  const struct {
    const char* id;
    double start;
    bool ok;
    double expect;
  } cases[] = {
      {"dlg-1 cancel from zero", 0, false, 0},
      {"dlg-2 cancel", 12.5, false, 12.5},
      {"dlg-3 ok", 0, true, 33},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    TPickLatLong p(main.get());
    p.SetBounds(20, 20, 200, osScreen().gp(18));
    p.fNS = true;
    p.setangle(c.start);
    int results = 0;
    p.onResult = [&](void*) { ++results; };
    Application().CallLater(30, [&] {
      ASSERT_NE(p.dlg, nullptr);
      EXPECT_EQ(p.Width(), osScreen().gp(300));
      type(p.degEdit, p, "33");
      EXPECT_DOUBLE_EQ(p.angle(), 33);
      p.dlg->SetModalResult(c.ok ? mrOk : mrCancel);
    });
    p.openDialog();
    EXPECT_DOUBLE_EQ(p.angle(), c.expect);
    EXPECT_EQ(p.dlg, nullptr);
    EXPECT_EQ(p.Parent(), main.get());
    EXPECT_EQ(p.Left(), 20);
    EXPECT_EQ(p.Width(), 200);
    EXPECT_EQ(results, 1);
  }
}

TEST_F(Pickers, calendarMonthStartingOnSunday) {
  TpickDate d;
  d.asDate = true;
  d.ftime->year = 2024;
  d.ftime->month = 9; // 1 September 2024 is a Sunday
  d.ftime->day = 15;
  d.SetBounds(0, 0, osScreen().gp(170), osScreen().gp(184));
  d.drawCalendar();
  ASSERT_EQ(d.days.size(), 30u);
  EXPECT_EQ(d.days[0].left, 6 * d.dx);
  EXPECT_EQ(d.days[0].top, d.gridTop);
  EXPECT_EQ(d.days[1].left, 0); // Monday the 2nd starts the next row
  EXPECT_EQ(d.days[1].top, d.gridTop + d.dy);
  // Grey weekday letters in the six empty cells of the first row, none
  // under day 1.
  auto grey = [&](int col) {
    int n = 0;
    for (int y = d.gridTop; y < d.gridTop + d.dy; ++y)
      for (int x = col * d.dx + 1; x < (col + 1) * d.dx; ++x)
        n += d.bm->Canvas().Pixel(x, y) == 0xA0A0A0;
    return n;
  };
  for (int col = 0; col < 6; ++col) EXPECT_GT(grey(col), 0) << col;
  EXPECT_EQ(grey(6), 0);
  // The selected day is pink.
  const TRect s = d.days[14];
  EXPECT_EQ(d.bm->Canvas().Pixel(s.left + 2, s.bottom - 3), 0xDCDCFF);
}

TEST_F(Pickers, monthAndYearSteps) {
  const struct {
    const char* id;
    int y, m, d, by;
    bool year;
    int ey, em, ed;
  } cases[] = {
      {"step-1 back from january", 2024, 1, 10, -1, false, 2023, 12, 10},
      {"step-2 31st to leap february", 2024, 1, 31, 1, false, 2024, 2, 29},
      {"step-3 31st to february", 2023, 1, 31, 1, false, 2023, 2, 28},
      {"step-4 31st to april", 2023, 3, 31, 1, false, 2023, 4, 30},
      {"step-5 leap day a year on", 2024, 2, 29, 1, true, 2025, 2, 28},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    TpickDate d;
    d.asDate = true;
    d.ftime->year = c.y;
    d.ftime->month = c.m;
    d.ftime->day = c.d;
    d.SetBounds(0, 0, osScreen().gp(170), osScreen().gp(184));
    d.layoutStep();
    TZQbutton* b = c.year ? (c.by > 0 ? d.yrplus : d.yrminus) : (c.by > 0 ? d.monPlus : d.monMinus);
    b->onClick(b);
    EXPECT_EQ(d.ftime->year, c.ey);
    EXPECT_EQ(d.ftime->month, c.em);
    EXPECT_EQ(d.ftime->day, c.ed);
    EXPECT_EQ(d.yrBox->text(), std::to_string(c.ey));
    EXPECT_EQ(int(d.days.size()), createDateMan().DaysInMonth(c.ey, c.em));
  }
}

TEST_F(Pickers, timeOfDayOnlyWhenWanted) {
  TpickDate d;
  TlongTime t;
  t.year = 2024;
  t.month = 3;
  t.day = 5;
  t.hour = 14;
  t.minute = 30;
  t.second = 15;
  d.setLong(t);
  EXPECT_TRUE(d.wantTime); // a time of day switches it on
  EXPECT_EQ(d.getLong().hour, 14);
  d.wantTime = false;
  const TlongTime out = d.getLong();
  EXPECT_EQ(out.hour, 0);
  EXPECT_EQ(out.minute, 0);
  EXPECT_EQ(out.second, 0);
  EXPECT_EQ(out.day, 5);
  // Always, without the "Always or undefined" box, becomes today at midnight.
  TlongTime always;
  always.setAlways(true);
  d.setLong(always);
  EXPECT_EQ(d.ftime->mode, 1);
  EXPECT_EQ(d.ftime->hour, 0);
}

TEST_F(Pickers, dateBoxTextAndPicking) {
  TdateMan& dm = createDateMan();
  TdateBox b(main.get());
  b.SetBounds(20, 20, 180, 22);
  EXPECT_EQ(b.text(), osText().wd("general", "no date"));
  TlongTime t;
  t.setstamp("2024-03-05 00:00:00");
  b.dt = t.getdt();
  EXPECT_EQ(b.text(), "2024-03-05");
  t.setstamp("2024-03-05 08:15:00");
  b.dt = t.getdt();
  EXPECT_EQ(b.text(), dm.SQLtimestampDT(b.dt));

  // A day clicked in the dialog and OK.
  b.asDate = true;
  int changes = 0;
  b.onChange = [&](void*) { ++changes; };
  b.onPick = [&](TpickDate& p) {
    Application().CallLater(30, [&p] {
      ASSERT_NE(p.dlg, nullptr);
      ASSERT_GE(p.days.size(), 20u);
      const TRect r = p.days[19];
      p.Perform(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(r.left + 3, r.top + 3));
      p.Perform(WM_LBUTTONUP, 0, MAKELPARAM(r.left + 3, r.top + 3));
      p.dlg->ok();
    });
    return p.execute(&b);
  };
  b.pick();
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(b.text(), "2024-03-20");
}

TEST_F(Pickers, fontCharacterPick) {
  if (!fontman || !fontman->installed("DejaVu Sans")) GTEST_SKIP() << "needs DejaVu Sans";
  TPopFontChar f(100, 100);
  f.fp->setname("DejaVu Sans");
  f.ch = u'B';
  Application().CallLater(30, [&] {
    EXPECT_GT(f.charBox->Count(), 100);
    EXPECT_EQ(f.charBox->getselId(), int('B'));
    const int32_t i = f.charBox->TComboBox::IndexOf("\u00E9");
    ASSERT_GE(i, 0);
    f.charBox->SetItemIndex(i);
    f.charBox->TComboBox::onSelect(*f.charBox);
    f.okBut->Perform(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 2));
    f.okBut->Perform(WM_LBUTTONUP, 0, MAKELPARAM(2, 2));
  });
  EXPECT_TRUE(f.execute());
  EXPECT_EQ(f.ch, u'\u00E9');
  EXPECT_EQ(f.fp->fontname(), "DejaVu Sans");
}
