// The calendar and number pop-ups: Tpickdate2 (construction, setDate and
// getDate, the month grid, the mouse and the arrows, year, month and time
// boxes) and TpickValue (layout, typing and painting).
#include <algorithm>
#include <cmath>

#include "foundation/r_date.h"
#include "foundation/r_os_canvas.h"
#include "foundation/r_os_numbers.h"
#include "foundation/r_os_screen.h"
#include "foundation/r_os_text.h"
#include "graphics/r_Font.h"
#include "platform/gdi/canvas.h"
#include "platform/gdi/dib.h"
#include "ui/controls/r_edit_combo.h"
#include "ui/controls/r_edit_editors.h"

namespace korvane {

namespace {

constexpr int32_t kCalGrey = 0xA0A0A0;
constexpr int32_t kCalWeekend = 0xDCDCDC;
constexpr int32_t kCalCream = 0xF0FBFF;  // #FFFBF0
constexpr int32_t kCalPicked = 0xDCDCFF; // #FFDCDC
constexpr int32_t kCalFirstYear = 1, kCalLastYear = 9999;

// A whole number of decimal digits with an optional leading '-', within
// [lo, hi]; false for anything else.
bool calWhole(const std::string& s, int32_t lo, int32_t hi, int32_t& out) {
  size_t i = (!s.empty() && s[0] == '-') ? 1 : 0;
  if (i == s.size() || s.size() - i > 6) return false;
  int32_t v = 0;
  for (; i < s.size(); ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
    v = v * 10 + (s[i] - '0');
  }
  if (s[0] == '-') v = -v;
  if (v < lo || v > hi) return false;
  out = v;
  return true;
}

TZQbutton* calArrow(Tform* f, int32_t option, const std::string& hint) {
  auto* b = new TZQbutton(f);
  b->option = option;
  b->autoSize = false;
  b->SetHint(osText().wd("data", hint));
  b->SetShowHint(true);
  return b;
}

} // namespace

// ---------------------------------------------------------------------------
// Tpickdate2

Tpickdate2::Tpickdate2(bool awithYear) : withYear(awithYear) {
  createDateMan();
  bm = std::make_unique<Tbitmap>();
  const int32_t bw = 7 * osScreen().gp(24) + 1;
  const int32_t w = bw + osScreen().gp(8) + 2, h = withYear ? 240 : 212;
  SetBounds(Left(), Top(), w, h);
  bm->SetSize(bw, h - 2);
  int32_t monthTop = 8;
  fh = osScreen().gp(20);
  if (withYear) {
    yrBox = new Tedit(this);
    yrBox->Font.Name = osScreen().fontname();
    yrBox->Font.SetSize(osScreen().fontsize());
    yrBox->numeric = edit_integer;
    fh = std::max(yrBox->AutoHeight(), 1);
    yrBox->SetBounds(61, 8, 48, fh);
    yrminus = calArrow(this, but_left, "One year earlier");
    yrminus->SetBounds(61 - fh, 8, fh, fh);
    yrplus = calArrow(this, but_right, "One year later");
    yrplus->SetBounds(61 + 48, 8, fh, fh);
    yrminus->onClick = [this](void*) { stepYear(-1); };
    yrplus->onClick = [this](void*) { stepYear(1); };
    yrBox->onChange = [this](void*) {
      int32_t v = 0;
      if (calWhole(yrBox->text(), kCalFirstYear, kCalLastYear, v)) year = v;
    };
    monthTop += 28;
  }
  monMinus = calArrow(this, but_left, "One month earlier");
  monMinus->SetBounds(2, monthTop, fh, fh);
  monPlus = calArrow(this, but_right, "One month later");
  monPlus->SetBounds(w - 2 - fh, monthTop, fh, fh);
  monMinus->onClick = [this](void*) { stepMonth(-1); };
  monPlus->onClick = [this](void*) { stepMonth(1); };
  monBox = new TcomboBox(this);
  monBox->SetBounds(fh + 8, monthTop, w - 2 * fh - 16, fh);
  monBox->onClick = [this](void*) {
    const int32_t m = monBox->getselId();
    if (m < 1 || m > 12) return;
    month = m;
    clampDay();
    drawMonth();
  };
  onPreShow = [this](void*) {
    if (monBox->Count() == 0)
      for (int32_t i = 0; i < 12; ++i) monBox->add(dateman->MonthName(i), i + 1);
    monBox->setselid(month);
  };
  setDate(dateman->EncodeDateTime(2000, 1, 1, 12, 0, 0));
}

Tpickdate2::~Tpickdate2() = default;

void Tpickdate2::setDate(double value) {
  if (withTime) {
    SetBounds(Left(), Top(), bm->Width() + osScreen().gp(8) + osScreen().gp(120) + 2, Height());
    if (!hrBox) {
      const int32_t x = bm->Width() + osScreen().gp(60);
      hrBox = new Tedit(this);
      hrBox->numeric = edit_cardinal;
      hrBox->SetBounds(x, osScreen().gp(30), osScreen().gp(40), osScreen().gp(20));
      hrBox->onChange = [this](void*) {
        int32_t v = 0;
        if (calWhole(hrBox->text(), 0, 23, v)) hour = v;
      };
      minBox = new Tedit(this);
      minBox->numeric = edit_cardinal;
      minBox->SetBounds(x, osScreen().gp(54), osScreen().gp(40), osScreen().gp(20));
      minBox->onChange = [this](void*) {
        int32_t v = 0;
        if (calWhole(minBox->text(), 0, 59, v)) minute = v;
      };
    }
  }
  fdate = value;
  int32_t y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
  if (dateman->DecodeDateTime(value, y, mo, d, h, mi, s)) {
    year = y;
    month = mo;
    day = d;
    hour = h;
    minute = mi;
  }
  showYear();
  if (monBox->Count() > 0) monBox->setselid(month);
  if (hrBox) hrBox->setText(std::to_string(hour));
  if (minBox) minBox->setText(std::to_string(minute));
  drawMonth();
}

double Tpickdate2::getDate() const {
  if (withTime) return dateman->EncodeDateTime(year, month, day, hour, minute, 0);
  return dateman->EncodeDateTime(year, month, day, 12, 0, 0);
}

void Tpickdate2::showYear() {
  if (yrBox) yrBox->setText(std::to_string(year));
}

void Tpickdate2::clampDay() {
  const int32_t n = dateman->DaysInMonth(year, month);
  if (n > 0 && day > n) day = n;
  if (day < 1) day = 1;
}

void Tpickdate2::stepYear(int32_t delta) {
  year = std::clamp(year + delta, kCalFirstYear, kCalLastYear);
  showYear();
  clampDay();
  drawMonth();
}

void Tpickdate2::stepMonth(int32_t delta) {
  int32_t m = month - 1 + delta, y = year;
  while (m < 0) {
    m += 12;
    --y;
  }
  while (m > 11) {
    m -= 12;
    ++y;
  }
  if (y < kCalFirstYear || y > kCalLastYear) return;
  year = y;
  month = m + 1;
  showYear();
  if (monBox->Count() > 0) monBox->setselid(month);
  clampDay();
  drawMonth();
}

TPoint Tpickdate2::gridOrigin() const {
  return {osScreen().gp(4) + 1, 1};
}

int32_t Tpickdate2::dayAt(int32_t x, int32_t y) const {
  const TPoint o = gridOrigin();
  for (size_t i = 0; i < days.size(); ++i)
    if (days[i].contains(x - o.x, y - o.y)) return int32_t(i);
  return -1;
}

void Tpickdate2::drawMonth() {
  Tcanvas& c = bm->Canvas();
  c.Brush.Style = bsSolid;
  c.Brush.Color = colour;
  c.FillRect(TRect{0, 0, bm->Width(), bm->Height()});
  c.Font.Name = osScreen().fontname();
  c.Font.SetSize(osScreen().fontsize());
  c.Font.Style = 0;
  const int32_t y0 = monBox->BoundsRect().bottom + osScreen().gp(8);
  const int32_t d = (bm->Width() - 1) / 7;
  // Monday first: the weekday's column, Sunday (0) last.
  int32_t col = dateman->dayOfWeek(year, month, 1);
  col = col <= 0 ? 6 : col - 1;
  c.Font.Color = kCalGrey;
  c.Brush.Style = bsClear;
  for (int32_t k = 0; k < 7; ++k) {
    const std::string name = dateman->DayName(k);
    const std::string letter = name.empty() ? std::string() : name.substr(0, 1);
    const int32_t x = k * d + (d - c.TextWidth(letter)) / 2;
    c.TextOut(x, y0 + osScreen().gp(4), letter);
    c.TextOut(x, y0 + 5 * d + osScreen().gp(4), letter);
  }
  c.Font.Color = 0;
  const int32_t n = std::max(dateman->DaysInMonth(year, month), 0);
  days.assign(size_t(n), TRect{});
  const int32_t picked = std::min(day, n);
  c.Pen.Color = 0;
  c.Pen.Style = psSolid;
  c.Pen.Width = 1;
  int32_t row = 0;
  for (int32_t i = 1; i <= n; ++i) {
    const TRect r{col * d, y0 + row * d, col * d + d + 1, y0 + row * d + d + 1};
    days[size_t(i - 1)] = r;
    c.Brush.Style = bsSolid;
    c.Brush.Color = i == picked ? kCalPicked : (col >= 5 ? kCalWeekend : kCalCream);
    c.Rectangle(r);
    const std::string t = std::to_string(i);
    c.Brush.Style = bsClear;
    c.TextOut(r.left + (d + 1 - c.TextWidth(t)) / 2, r.top + osScreen().gp(4), t);
    if (++col > 6) {
      col = 0;
      ++row;
    }
  }
  Invalidate();
}

void Tpickdate2::Paint(Tcanvas& c) {
  TmodalControl::Paint(c);
  const TPoint o = gridOrigin();
  c.Draw(o.x, o.y, *bm);
  if (hrBox && minBox && fontman) {
    fontman->CaptionL(c, hrBox->BoundsRect(), "hour");
    fontman->CaptionL(c, minBox->BoundsRect(), "minute");
  }
}

void Tpickdate2::MouseMove(TShiftState shift, int32_t x, int32_t y) {
  TmodalControl::MouseMove(shift, x, y);
  over = dayAt(x, y);
  SetCursor(over >= 0 ? crHandPoint : crDefault);
}

void Tpickdate2::MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
  TmodalControl::MouseDown(button, shift, x, y);
  over = dayAt(x, y);
  if (over < 0) return;
  day = over + 1;
  okbut->setEnabled(true);
  drawMonth();
}

// ---------------------------------------------------------------------------
// TpickValue

TpickValue::TpickValue() {
  edit = new Tedit(this);
  edit->onChange = [this](void*) {
    double v = 0;
    if (osNumbers().StrToDouble(edit->text(), v) && std::isfinite(v)) fvalue = v;
  };
  SetCaption(osText().wd("general", "value"));
  setValue(10000);
  onPreShow = [this](void*) {
    edit->SetBounds(osScreen().gp(100), osScreen().gp(24), osScreen().gp(80), osScreen().gp(20));
    SetBounds(Left(), Top(), osScreen().gp(250),
              osScreen().gp(24) + osScreen().gp(28) + osScreen().gp(32));
  };
  onPreShow(this);
}

void TpickValue::setValue(double v) {
  fvalue = v;
  edit->setText(osNumbers().DoubleToStr(v, decplaces));
}

void TpickValue::Paint(Tcanvas& c) {
  TmodalControl::Paint(c);
  if (fontman) {
    fontman->CaptionL(c, edit->BoundsRect(), Caption());
    if (!units.empty()) fontman->CaptionR(c, edit->BoundsRect(), units);
  }
  if (scale != 0 && std::isfinite(scale)) {
    const int32_t x = osScreen().gp(8);
    const int32_t maxw = cancelBut->Left() - osScreen().gp(16) - x;
    c.Pen.Color = 0;
    c.Font.Color = 0;
    if (maxw > 0)
      osCanvas().DrawMiniScaleBar(c, x, Height() - osScreen().gp(8), maxw, std::fabs(scale));
  }
}

} // namespace korvane
