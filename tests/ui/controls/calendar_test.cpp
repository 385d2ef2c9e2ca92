// The month calendar Tpickdate2 (the grid and its weekday letters, the month
// and year arrows, the day following the month's length, the time boxes, a
// clicked day) and the number pop-up TpickValue.
#include "foundation/r_date.h"
#include "foundation/r_os_numbers.h"
#include "foundation/r_os_screen.h"
#include "tests/ui/controls/ui_util.h"
#include "ui/controls/r_edit_combo.h"
#include "ui/controls/r_edit_editors.h"

using namespace korvane;

namespace {

class Calendar : public kvui::UiTest {};

double calDate(int y, int m, int d, int h = 12, int mi = 0) {
  return createDateMan().EncodeDateTime(y, m, d, h, mi, 0);
}

// Pixels of the grey weekday letters inside a rectangle of the bitmap.
int greyIn(Tbitmap& bm, const TRect& r) {
  int n = 0;
  for (int y = r.top + 1; y < r.bottom - 1; ++y)
    for (int x = r.left + 1; x < r.right - 1; ++x)
      if (bm.Canvas().Pixel(x, y) == 0xA0A0A0) ++n;
  return n;
}

} // namespace

// December 2024 begins on a Sunday: day 1 in column 6, six rows, letters in
// the six empty cells before it and in the five after the 31st.
TEST_F(Calendar, monthBeginningOnSundayNeedsSixRows) {
  Tpickdate2 p;
  p.setDate(calDate(2024, 12, 10));
  ASSERT_EQ(p.days.size(), 31u);
  const int d = (p.bm->Width() - 1) / 7;
  const int y0 = p.monBox->BoundsRect().bottom + osScreen().gp(8);
  EXPECT_EQ(p.days[0].left, 6 * d);
  EXPECT_EQ(p.days[0].top, y0);
  EXPECT_EQ(p.days[30].top, y0 + 5 * d);
  EXPECT_EQ(p.days[30].left, 1 * d);
  for (int col = 0; col < 7; ++col) {
    SCOPED_TRACE(col);
    const TRect row0{col * d, y0, col * d + d + 1, y0 + d + 1};
    const TRect row5{col * d, y0 + 5 * d, col * d + d + 1, y0 + 6 * d + 1};
    EXPECT_EQ(greyIn(*p.bm, row0) > 0, col < 6);
    EXPECT_EQ(greyIn(*p.bm, row5) > 0, col > 1);
  }
  // The picked day is tinted, weekends grey, other days cream.
  const auto mid = [&](int i) {
    const TRect& r = p.days[size_t(i)];
    return p.bm->Canvas().Pixel(r.left + 2, r.bottom - 3);
  };
  EXPECT_EQ(mid(9), 0xDCDCFF);  // the 10th
  EXPECT_EQ(mid(6), 0xDCDCDC);  // Saturday the 7th
  EXPECT_EQ(mid(10), 0xF0FBFF); // Wednesday the 11th
}

TEST_F(Calendar, monthsWrapAndTheDayFollowsTheMonthLength) {
  Tpickdate2 p;
  p.setDate(calDate(2024, 1, 31));
  p.stepMonth(-1);
  EXPECT_EQ(p.month, 12);
  EXPECT_EQ(p.year, 2023);
  EXPECT_EQ(p.yrBox->text(), "2023");
  p.stepMonth(1);
  EXPECT_EQ(p.yrBox->text(), "2024");
  EXPECT_EQ(p.day, 31);

  const struct {
    const char* id;
    int year, day;
  } cases[] = {{"feb-1 leap", 2024, 29}, {"feb-2 common", 2023, 28}};
  for (const auto& t : cases) {
    SCOPED_TRACE(t.id);
    Tpickdate2 q;
    q.setDate(calDate(t.year, 1, 31));
    q.stepMonth(1);
    EXPECT_EQ(q.days.size(), size_t(t.day));
    EXPECT_EQ(q.getDate(), calDate(t.year, 2, t.day));
    // The year arrow from a leap February to a common one.
    if (t.year == 2024) {
      q.stepYear(-1);
      EXPECT_EQ(q.getDate(), calDate(2023, 2, 28));
    }
  }
  // The month list's choice, and a year typed that is no year is ignored.
  Tpickdate2 r;
  r.setDate(calDate(2024, 3, 31));
  r.onPreShow(&r);
  r.monBox->setselid(4);
  r.monBox->onClick(r.monBox);
  EXPECT_EQ(r.getDate(), calDate(2024, 4, 30));
  for (const char* typed : {"abc", "0", "10000", ""}) {
    r.yrBox->setText(typed);
    r.yrBox->ForceChange();
    EXPECT_EQ(r.year, 2024) << typed;
  }
}

TEST_F(Calendar, timeOfThePickedDate) {
  Tpickdate2 p(false);
  EXPECT_EQ(p.yrBox, nullptr);
  p.setDate(calDate(2024, 5, 6, 17, 45));
  EXPECT_EQ(p.hrBox, nullptr);
  EXPECT_EQ(p.getDate(), calDate(2024, 5, 6, 12, 0));

  Tpickdate2 t;
  t.withTime = true;
  const int narrow = t.Width();
  t.setDate(calDate(2024, 5, 6, 17, 45));
  EXPECT_EQ(t.Width(), narrow + osScreen().gp(120));
  ASSERT_NE(t.hrBox, nullptr);
  EXPECT_EQ(t.hrBox->text(), "17");
  const struct {
    const char* id;
    const char* hour;
    const char* minute;
    int h, m;
  } cases[] = {
      {"time-1 accepted", "8", "5", 8, 5},
      {"time-2 hour 24 ignored", "24", "30", 8, 30},
      {"time-3 minute 60 ignored", "23", "60", 23, 30},
      {"time-4 not numbers", "x", "-1", 23, 30},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    t.hrBox->setText(c.hour);
    t.hrBox->ForceChange();
    t.minBox->setText(c.minute);
    t.minBox->ForceChange();
    EXPECT_EQ(t.getDate(), calDate(2024, 5, 6, c.h, c.m));
  }
}

TEST_F(Calendar, aClickedDayIsReturnedAfterOk) {
  Tpickdate2 p;
  p.setDate(calDate(2024, 2, 10));
  TPoint at;
  Application().CallLater(20, [&] {
    const TRect& r = p.days[20]; // the 21st
    at = {p.gridOrigin().x + (r.left + r.right) / 2, p.gridOrigin().y + (r.top + r.bottom) / 2};
    kvui::move(p, at.x, at.y);
    kvui::button(p, at.x, at.y, true);
    kvui::button(p, at.x, at.y, false);
    kvui::pump();
    p.okbut->Perform(WM_LBUTTONDOWN, 0, MAKELPARAM(2, 2));
    p.okbut->Perform(WM_LBUTTONUP, 0, MAKELPARAM(2, 2));
  });
  EXPECT_EQ(p.execute(50, 50), mrOk);
  EXPECT_EQ(p.over, 20);
  EXPECT_EQ(p.getDate(), calDate(2024, 2, 21));
  EXPECT_EQ(p.monBox->getselId(), 2);
}

TEST_F(Calendar, pickValueShowsAndReadsItsNumber) {
  TpickValue v;
  EXPECT_EQ(v.edit->text(), "10000");
  EXPECT_EQ(v.value(), 10000);
  v.decplaces = 2;
  v.setValue(10);
  EXPECT_EQ(v.edit->text(), osNumbers().DoubleToStr(10, 2));
  v.edit->setText("abc");
  v.edit->ForceChange();
  EXPECT_EQ(v.value(), 10);
  v.edit->setText("12.5");
  v.edit->ForceChange();
  EXPECT_EQ(v.value(), 12.5);

  // A scale bar only with a scale: the strip left of the buttons is plain
  // without one.
  const auto darkIn = [](TpickValue& p) {
    int n = 0;
    for (int y = p.Height() - osScreen().gp(28); y < p.Height() - 2; ++y)
      for (int x = 2; x < p.cancelBut->Left() - osScreen().gp(16); ++x)
        if (kvui::rgbAt(p, x, y) == 0) ++n;
    return n;
  };
  for (double scale : {0.0, 25000.0}) {
    SCOPED_TRACE(scale);
    TpickValue p;
    p.scale = scale;
    showForm(p, p.Width(), p.Height(), 30, 30);
    p.Invalidate();
    kvui::pump();
    EXPECT_EQ(darkIn(p) > 0, scale != 0);
  }
}
