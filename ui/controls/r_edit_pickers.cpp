// Character, latitude/longitude and date pickers: TPopFontChar (building,
// filling the characters, rows, caption bar), TPickLatLong (setangle, layout,
// paint, the edit and sign steps, the dialog), TpickDate (value, layout,
// calendar, day hits, steppers) and TdateBox (text, paint, picking).
#include "ui/controls/r_edit_pickers.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>

#include "foundation/r_baseGlobals.h"
#include "foundation/r_date.h"
#include "foundation/r_object.h"
#include "foundation/r_os_canvas.h"
#include "foundation/r_os_numbers.h"
#include "foundation/r_os_screen.h"
#include "foundation/r_os_text.h"
#include "foundation/r_units.h"
#include "graphics/r_Font.h"
#include "platform/gdi/canvas.h"
#include "platform/vcl/application.h"
#include "ui/controls/r_edit_combo.h"
#include "ui/controls/r_edit_font.h"

namespace korvane {

namespace {

constexpr int32_t kPckSilver = 0xC0C0C0;
constexpr int32_t kPckGrey = 0x808080;
constexpr int32_t kPckNavy = 0x800000; // 0x00BBGGRR
constexpr int32_t kPckBar = 0x500000;  // #000050

int32_t pckRound(double v) {
  if (!std::isfinite(v)) return 0;
  return int32_t(std::nearbyint(std::clamp(v, -2e9, 2e9)));
}

std::string pckTwo(int32_t v) {
  char b[16];
  std::snprintf(b, sizeof b, "%02d", v);
  return b;
}

} // namespace

// ---------------------------------------------------------------------------
// TPopFontChar

TPopFontChar::TPopFontChar(int32_t x, int32_t y) : Tform(TWindowKind::wkNormal) {
  t = TRect{x, y, x, y};
  build();
}

TPopFontChar::TPopFontChar(Tcontrol* owner) : Tform(TWindowKind::wkNormal) {
  if (owner) {
    const TPoint p = owner->ClientToScreen({0, 0});
    t = TRect{p.x, p.y, p.x + owner->Width(), p.y + owner->Height()};
  }
  build();
}

void TPopFontChar::build() {
  initEditUnit();
  SetBorderStyle(TBorderStyle::bsNone);
  SetFormStyle(TFormStyle::fsStayOnTop);
  SetColor(TColorRef(appState().dlgColour));
  SetBounds(t.left, t.bottom, osScreen().gp(300), osScreen().gp(150));
  caption = osText().wd("styles", "Pick character");
  const int32_t m = osScreen().gp(4), iw = Width() - 2 * m;
  fp = new TfontPick(this);
  fp->SetBounds(m, osScreen().gp(20), iw, osScreen().gp(30));
  fp->setname("Arial");
  // One-line captions, centred in the boxes' 16 pixels (a wrapped caption
  // starts 4 pixels down and needs 20).
  boldBox = new TcheckBox(this);
  boldBox->setcaption(osText().wd("styles", "bold"));
  boldBox->SetBounds(m, osScreen().gp(56), iw / 2, osScreen().gp(16));
  italicBox = new TcheckBox(this);
  italicBox->setcaption(osText().wd("styles", "italic"));
  italicBox->SetBounds(iw / 2, osScreen().gp(56), iw / 2 - 2, osScreen().gp(16));
  charBox = new TcomboBox(this);
  charBox->SetItemHeight(osScreen().gp(28));
  charBox->SetBounds(iw / 2, osScreen().gp(80), osScreen().gp(149), osScreen().gp(30));
  charBox->TComboBox::onDrawItem = [this](TComboBox& c, int32_t i, const TRect& r,
                                          TOwnerDrawState) {
    Tcanvas* cv = c.Canvas();
    if (!cv || i < 0 || i >= c.Count()) return;
    cv->Brush.Style = bsSolid;
    cv->Brush.Color = charBox->enabled() ? 0xFFFFFF : 0xDCDCDC;
    cv->FillRect(r);
    cv->Brush.Style = bsClear;
    const int32_t code = charBox->getID(i);
    cv->Font.Name = osScreen().fontname();
    cv->Font.SetSize(osScreen().fontsize());
    cv->Font.Color = charBox->enabled() ? 0 : kPckGrey;
    const int32_t th = cv->TextHeight("0");
    cv->TextOut(r.left + osScreen().gp(64), (r.top + r.bottom - th) / 2, std::to_string(code));
    cv->Font.Name = fp->fontname();
    cv->Font.SetSize(osScreen().gp(18));
    cv->Font.Color = 0;
    const std::string s = c.Strings(i);
    const TSize e = cv->TextExtent(s);
    cv->TextOut(r.left + osScreen().gp(32) - e.cx / 2, (r.top + r.bottom - e.cy) / 2, s);
  };
  charBox->onClick = [this](void*) {
    const int32_t id = charBox->getselId();
    if (id > 0) ch = char16_t(id);
  };
  fp->onClick = [this](void*) { fillChars(); };
  okBut = new Tbutton(this);
  okBut->setCaption(osText().wd("general", "OK"));
  okBut->modalResult = mrOk;
  DefaultButton = okBut;
  okBut->setBounds(Width() - okBut->Width() - m, Height() - osScreen().gp(24), okBut->Width(),
                   osScreen().gp(20));
}

void TPopFontChar::fillChars() {
  charBox->Clear();
  if (!fontman) return;
  Tcanvas& cv = fontman->refCanvas(fp->fontname(), 12);
  fontman->CharactersInFont(cv);
  int32_t sel = -1;
  for (int32_t code : fontman->charsInFont) {
    std::string s;
    appendUtf8(s, char32_t(code));
    const int32_t i = charBox->add(s, code);
    if (code == int32_t(ch)) sel = i;
  }
  charBox->setIndex(sel >= 0 ? sel : 0);
}

bool TPopFontChar::execute() {
  fillChars();
  if (totheright) SetBounds(t.right, t.top, Width(), Height());
  return ShowModal() == mrOk;
}

void TPopFontChar::Paint(Tcanvas& c) {
  Tform::Paint(c);
  c.Brush.Style = bsSolid;
  c.Brush.Color = appState().dlgColour;
  c.FillRect(TRect{0, 0, Width(), Height()});
  c.Brush.Color = kPckBar;
  const TRect bar{1, 1, Width() - 1, osScreen().gp(16)};
  c.FillRect(bar);
  c.Pen.Color = 0xFFFFFF;
  osCanvas().drawCloseCross(c,
                            TRect{Width() - osScreen().gp(16), 1, Width() - 1, osScreen().gp(16)});
  c.Brush.Style = bsClear;
  c.Font.Name = osScreen().fontname();
  c.Font.SetSize(osScreen().fontsize());
  c.Font.Color = 0xFFFFFF;
  c.TextOut(osScreen().gp(4), osScreen().gp(8) - c.TextHeight("Ag") / 2, caption);
}

void TPopFontChar::MouseMove(TShiftState shift, int32_t x, int32_t y) {
  Tform::MouseMove(shift, x, y);
  SetCursor(x > Width() - osScreen().gp(16) && y < osScreen().gp(16) ? crHandPoint : crDefault);
}

void TPopFontChar::MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
  Tform::MouseUp(button, shift, x, y);
  if (x > Width() - osScreen().gp(16)) SetModalResult(mrCancel);
}

// ---------------------------------------------------------------------------
// TPickLatLong

TPickLatLong::TPickLatLong(Tcontrol* owner) : TCustomControl(owner) {
  initEditUnit();
  SetCursor(crHandPoint);
  SetBounds(Left(), Top(), Width() > 0 ? Width() : osScreen().gp(200), osScreen().gp(114));
  degEdit = new Tedit(this);
  degEdit->delay = 500;
  minedit = new Tedit(this);
  secEdit = new Tedit(this);
  minusBox = new TcheckBox(this);
  minusBox->setAutosize(false);
  for (Tedit* e : {degEdit, minedit, secEdit}) e->onChange = [this, e](void*) { editChanged(e); };
  minusBox->onClick = [this](void*) { signClicked(); };
  layout();
}

int32_t TPickLatLong::mg(double px) const {
  return pckRound(osScreen().gp(px) * magnify);
}

void TPickLatLong::setangle(double v) {
  setAngleFrom(v, nullptr);
}

void TPickLatLong::setAngleFrom(double v, Tedit* typing) {
  if (!std::isfinite(v)) return;
  if (!foriginalSet) {
    original = v;
    foriginalSet = true;
  }
  fpositive = v >= 0;
  fdecdegrees = v;
  const int64_t ms = int64_t(std::llround(std::fabs(v) * 3600000.0));
  fseconds = double(ms % 60000) / 1000;
  fdecMinutes = double(ms % 3600000) / 60000;
  fminutes = int32_t((ms / 60000) % 60);
  fdegrees = int32_t(ms / 3600000);
  refill(typing);
  minusBox->setchecked(v < 0);
  Invalidate();
}

// Writes the three boxes (except the one being typed in) with their decimals.
void TPickLatLong::refill(Tedit* except) {
  const int32_t dd = decplaces > 0 ? decplaces + 1 : 6;
  const int32_t dm = decplaces > 0 ? decplaces : 5;
  const int32_t ds = decplaces > 0 ? decplaces : 3;
  if (except != degEdit) degEdit->setText(osNumbers().DoubleToStr(std::fabs(fdecdegrees), dd));
  if (except != minedit) minedit->setText(osNumbers().DoubleToStr(fdecMinutes, dm));
  if (except != secEdit) secEdit->setText(osNumbers().DoubleToStr(fseconds, ds));
}

void TPickLatLong::setbounds(int32_t left, int32_t top, int32_t width, int32_t height) {
  SetBounds(left, top, width, height);
  fbounds = TRect{left, top, left + width, top + height};
}

void TPickLatLong::setcolour(int32_t c) {
  fcolour = c;
  minusBox->setColour(c);
  minusBox->redraw();
  Invalidate();
}

void TPickLatLong::setEnabled(bool on) {
  fenabled = on;
  SetEnabled(on);
  Invalidate();
}

std::string TPickLatLong::valueText() const {
  const int32_t d = decplaces > 0             ? decplaces
                    : fformat == u_degrees    ? 6
                    : fformat == u_degreesmin ? 5
                                              : 3;
  if (!units) return osNumbers().DoubleToStr(fdecdegrees, d);
  return fNS ? units->NorthSouthStr(fdecdegrees, fformat, d, true)
             : units->EastWestStr(fdecdegrees, fformat, d, true);
}

void TPickLatLong::Resize() {
  TCustomControl::Resize();
  layout();
}

void TPickLatLong::layout() {
  if (!degEdit) return;
  int32_t y = title.empty() ? 20 : 36;
  degEdit->SetBounds(mg(4), mg(y), mg(60), mg(20));
  y += 24;
  minedit->SetBounds(mg(29), mg(y), mg(60), mg(20));
  y += 24;
  secEdit->SetBounds(mg(54), mg(y), mg(60), mg(20));
  y += 24;
  minusBox->setcaption(osText().wd("projection", fNS ? "South" : "West"));
  minusBox->SetBounds(mg(4), mg(y), Width() - 8, mg(18));
  fh = mg(y + 20);
  for (Tedit* e : {degEdit, minedit, secEdit}) e->setValid(true);
  refill(nullptr);
  secEdit->SetVisible(fformat == u_degreesminsec);
}

void TPickLatLong::Paint(Tcanvas& c) {
  c.Brush.Style = bsSolid;
  c.Brush.Color = fcolour;
  c.FillRect(TRect{0, 0, Width(), Height()});
  c.Font.Name = osScreen().fontname();
  c.Font.SetSize(pckRound(osScreen().fontsize() * magnify));
  c.Font.Color = fenabled ? 0 : kPckSilver;
  c.Brush.Style = bsClear;
  const bool inDlg = dlg != nullptr;
  if (!inDlg) {
    c.Pen.Color = kPckGrey;
    c.Rectangle(0, 0, Width(), Height());
  }
  int32_t y = osScreen().gp(4);
  if (!title.empty()) {
    c.Font.Style = fsBold;
    c.TextOut(osScreen().gp(4), osScreen().gp(4), title);
    y += osScreen().gp(16);
  }
  if (inDlg) {
    c.Font.Style = fsBold;
    c.Font.Color = kPckNavy;
    c.TextOut(osScreen().gp(6), osScreen().gp(5), valueText());
  } else {
    c.Font.Style = 0;
    c.TextOut(osScreen().gp(4), y, valueText());
  }
  c.Font.Style = 0;
  c.Font.Color = fenabled ? 0 : kPckSilver;
  if (degEdit->Visible() && inDlg) {
    const int32_t th = c.TextHeight("Ag");
    auto right = [&](Tedit* e, const std::string& s) {
      c.TextOut(e->Left() + e->Width() + osScreen().gp(4), e->Top() + (e->Height() - th) / 2, s);
    };
    right(degEdit, osText().wd("units", "degrees"));
    right(minedit, osText().wd("units", "minutes"));
    if (secEdit->Visible()) right(secEdit, osText().wd("units", "seconds"));
    const std::string d = std::to_string(fdegrees) + "\u00B0";
    c.TextOut(minedit->Left() - osScreen().gp(2) - c.TextWidth(d), minedit->Top() + 2, d);
    const std::string dm = d + " " + pckTwo(fminutes) + "'";
    if (secEdit->Visible())
      c.TextOut(secEdit->Left() - osScreen().gp(2) - c.TextWidth(dm), secEdit->Top() + 2, dm);
  }
}

namespace {
// Degrees as typed: a number with a sign or a hemisphere letter before or
// after it ("-1.36", "1.36 W", "N52.25"). `side` is -1 for a minus or the
// South or West letter, 1 for the North or East letter, 0 for neither. A
// letter of the other axis is no angle of this box.
bool pckTypedDegrees(std::string t, bool northSouth, double& n, int32_t& side) {
  side = 0;
  const auto blank = [](char c) { return c == ' ' || c == '\t'; };
  while (!t.empty() && blank(t.back())) t.pop_back();
  size_t b = 0;
  while (b < t.size() && blank(t[b])) ++b;
  t = t.substr(b);
  if (t.empty()) return false;
  const auto letter = [&](char c) -> int32_t {
    c = char(std::toupper(static_cast<unsigned char>(c)));
    if (c == (northSouth ? 'N' : 'E')) return 1;
    if (c == (northSouth ? 'S' : 'W')) return -1;
    return 0;
  };
  if (int32_t l = letter(t.back())) {
    side = l;
    t.pop_back();
  } else if (int32_t f = letter(t.front())) {
    side = f;
    t.erase(0, 1);
  }
  while (!t.empty() && blank(t.back())) t.pop_back();
  b = 0;
  while (b < t.size() && blank(t[b])) ++b;
  t = t.substr(b);
  if (!osNumbers().StrToDouble(t, n) || !std::isfinite(n)) return false;
  if (n < 0) {
    if (side != 0) return false; // "-1.36 E" says two things
    side = -1;
  }
  n = std::fabs(n);
  return true;
}
} // namespace

void TPickLatLong::editChanged(Tedit* box) {
  if (!box) return;
  double n = 0;
  const bool num = osNumbers().StrToDouble(box->text(), n) && std::isfinite(n);
  const double sign = fpositive ? 1 : -1;
  if (box == degEdit) {
    int32_t side = 0;
    if (!pckTypedDegrees(box->text(), fNS, n, side) || n > (fNS ? 90 : 180)) return;
    // A typed sign or letter chooses the hemisphere; a bare number keeps it.
    const bool positive = side == 0 ? fpositive : side > 0;
    setAngleFrom(positive ? n : -n, degEdit);
  } else if (box == minedit) {
    if (!num || n < 0 || n >= 60) {
      minedit->setValid(false);
      return;
    }
    minedit->setValid(true);
    setAngleFrom(sign * (fdegrees + n / 60), minedit);
  } else if (box == secEdit) {
    if (!num || n < 0 || n >= 60) return;
    setAngleFrom(sign * (fdegrees + fminutes / 60.0 + n / 3600), secEdit);
  } else {
    return;
  }
  Invalidate();
  if (onChange) onChange(this);
}

void TPickLatLong::signClicked() {
  fpositive = !minusBox->checked();
  fdecdegrees = fpositive ? std::fabs(fdecdegrees) : -std::fabs(fdecdegrees);
  Invalidate();
  if (onChange) onChange(this);
}

void TPickLatLong::MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
  TCustomControl::MouseUp(button, shift, x, y);
  if (button == TMouseButton::mbLeft && !dlg && fenabled && withDlg) openDialog();
}

// The field grows into the dialog's content and goes back to its parent at
// its former place afterwards. Cancel restores the angle it opened with.
void TPickLatLong::openDialog() {
  if (dlg) return;
  original = fdecdegrees;
  foriginalSet = true;
  Tcontrol* parent = Parent();
  const int32_t left = Left(), top = Top(), width = Width();
  const TPoint screen = ClientToScreen({0, 0});
  SetBounds(left, top, osScreen().gp(300), fh);
  auto d = std::make_unique<TZQdlg>();
  dlg = d.get();
  d->SetCaption(osText().wd("units", fNS ? "Latitude" : "Longitude"));
  minusBox->setColour(0xEAC8AC); // RGB(172,200,234)
  d->onPreShow = [this](void*) {
    minusBox->setColour(appState().dlgColour);
    minusBox->redraw();
    Invalidate();
  };
  const TModalResult r = d->showModal(TRect{screen.x, screen.y, screen.x, screen.y}, this);
  // A change still waiting out its delay is reported now, not after the
  // dialog has gone (where Cancel would no longer undo it).
  for (Tedit* e : {degEdit, minedit, secEdit}) e->flushChange();
  if (r != mrOk) setangle(original);
  dlg = nullptr;
  d.reset();
  SetParent(parent);
  SetBounds(left, top, width, pckRound(osScreen().gp(18) * magnify));
  if (onResult) onResult(this);
}

// ---------------------------------------------------------------------------
// TpickDate

TpickDate::TpickDate()
    : TCustomControl(nullptr), ftime(std::make_unique<TlongTime>()),
      bm(std::make_unique<Tbitmap>()) {
  initEditUnit();
  withConfirm = true;
}

TpickDate::~TpickDate() = default;

TlongTime TpickDate::getLong() const {
  TlongTime t;
  t.assign(ftime.get());
  t.timeZone = ftime->timeZone;
  if (!wantTime && !alwaysWantTime) {
    t.hour = t.minute = t.second = 0;
    t.millisecond = 0;
  }
  return t;
}

void TpickDate::setLong(const TlongTime& t) {
  ftime->assign(&t);
  ftime->timeZone = t.timeZone;
  if (!withAlways && ftime->mode != 1) {
    TlongTime now;
    ftime->assign(&now);
    ftime->mode = 1;
    ftime->hour = ftime->minute = ftime->second = ftime->millisecond = 0;
  }
  if (ftime->hour > 0 || ftime->minute > 0 || ftime->second > 0) wantTime = true;
}

double TpickDate::getJD() const {
  return getLong().getj();
}
void TpickDate::setJD(double j) {
  ftime->setj(j);
}
std::string TpickDate::getstamp() const {
  return getLong().getstamp();
}
void TpickDate::setstamp(const std::string& s) {
  ftime->setstamp(s);
}
double TpickDate::getDT() const {
  return getLong().getdt();
}
void TpickDate::setDT(double dt) {
  ftime->setdt(dt);
}

bool TpickDate::execute(const TRect& box) {
  SetBounds(0, 0, osScreen().gp(170),
            osScreen().gp(asDate ? 184 : 252) + (withAlways ? osScreen().gp(16) : 0));
  auto d = std::make_unique<TZQdlg>();
  dlg = d.get();
  d->SetCaption(osText().wd("general", "Pick date"));
  d->onPreShow = [this](void*) { layoutStep(); };
  const TModalResult r = d->showModal(box, this);
  dlg = nullptr;
  return r == mrOk;
}

bool TpickDate::execute(Tcontrol* owner) {
  if (!owner) return execute(TRect{});
  const TPoint p = owner->ClientToScreen({0, 0});
  return execute(TRect{p.x, p.y, p.x + owner->Width(), p.y + owner->Height()});
}

void TpickDate::layoutStep() {
  SetColor(TColorRef(appState().dlgColour));
  const int32_t W = Width(), H = Height();
  if (!yrBox) {
    yrBox = new Tedit(this);
    yrBox->Font.Name = osScreen().fontname();
    yrBox->onChange = [this](void* s) { clickStep(s); };
    auto stepper = [this](int32_t option, const std::string& hint) {
      auto* b = new TZQbutton(this);
      b->autoSize = false;
      b->option = option;
      b->SetHint(osText().wd("data", hint));
      b->SetShowHint(true);
      b->onClick = [this](void* s) { clickStep(s); };
      return b;
    };
    yrminus = stepper(but_left, "One year earlier");
    yrplus = stepper(but_right, "One year later");
    monMinus = stepper(but_left, "One month earlier");
    monPlus = stepper(but_right, "One month later");
    if (withAlways) {
      alwaysBox = new TcheckBox(this);
      alwaysBox->setAutosize(false);
      alwaysBox->setcaption(osText().wd("data", "Always or undefined"));
      alwaysBox->onClick = [this](void* s) { clickStep(s); };
    }
    if (!asDate) {
      withTimeBox = new TcheckBox(this);
      withTimeBox->setAutosize(false);
      withTimeBox->setcaption(osText().wd("data", "Want time"));
      withTimeBox->onClick = [this](void* s) { clickStep(s); };
      auto list = [this](int32_t n) {
        auto* c = new TcomboBox(this);
        for (int32_t i = 0; i < n; ++i) c->add(pckTwo(i), i);
        c->onClick = [this](void* s) { clickStep(s); };
        return c;
      };
      hrcombo = list(24);
      mincombo = list(60);
      seccombo = list(60);
    }
  }
  const int32_t b = yrBox->Height();
  int32_t a = osScreen().gp(4);
  if (alwaysBox) {
    alwaysBox->SetBounds(osScreen().gp(4), osScreen().gp(2), W - osScreen().gp(8),
                         osScreen().gp(14));
    alwaysBox->setchecked(ftime->mode != 1);
    a += osScreen().gp(16);
  }
  yrBox->SetBounds(osScreen().gp(61), a, osScreen().gp(48), b);
  yrminus->setBounds(osScreen().gp(61) - b, a, b, b);
  yrplus->setBounds(osScreen().gp(61) + osScreen().gp(48), a, b, b);
  monMinus->setBounds(osScreen().gp(2), a + osScreen().gp(18), b, b);
  monPlus->setBounds(W - osScreen().gp(2) - b, a + osScreen().gp(18), b, b);
  if (!asDate) {
    withTimeBox->SetBounds(osScreen().gp(4), H - osScreen().gp(52), W - osScreen().gp(8),
                           osScreen().gp(14));
    withTimeBox->setchecked(wantTime);
    withTimeBox->SetVisible(!alwaysWantTime);
    hrcombo->SetBounds(osScreen().gp(4), H - osScreen().gp(20), osScreen().gp(50),
                       hrcombo->Height());
    mincombo->SetBounds(osScreen().gp(58), H - osScreen().gp(20), osScreen().gp(50),
                        mincombo->Height());
    seccombo->SetBounds(osScreen().gp(112), H - osScreen().gp(20), osScreen().gp(50),
                        seccombo->Height());
  }
  drawCalendar();
  updateButtons();
}

void TpickDate::drawCalendar() {
  const int32_t W = Width(), H = Height();
  if (W <= 0 || H <= 0) return;
  if ((bm->Width() != W || bm->Height() != H) && !bm->SetSize(W, H)) return;
  Tcanvas& cv = bm->Canvas();
  if (!cv.Handle()) return;
  TdateMan& dm = createDateMan();
  cv.Brush.Style = bsSolid;
  cv.Brush.Color = appState().dlgColour;
  cv.FillRect(TRect{0, 0, W, H});
  cv.Font.Name = osScreen().fontname();
  cv.Font.SetSize(osScreen().fontsize());
  cv.Font.Style = 0;
  cv.Brush.Style = bsClear;
  if (!asDate && hrcombo) {
    cv.Font.Color = (wantTime || alwaysWantTime) ? 0 : kPckGrey;
    const char* names[3] = {"Hours", "Minutes", "Seconds"};
    const TcomboBox* lists[3] = {hrcombo, mincombo, seccombo};
    for (int k = 0; k < 3; ++k)
      cv.TextOut(lists[k]->Left(), lists[k]->Top() - osScreen().gp(16),
                 osText().wd("data", names[k]));
  }
  const int32_t y0 = withAlways ? osScreen().gp(16) : 0;
  const int32_t c = osScreen().gp(48) + y0;
  gridTop = c;
  cv.Font.Color = 0;
  auto centred = [&](int32_t x, int32_t y, const std::string& s) {
    cv.TextOut(x - cv.TextWidth(s) / 2, y, s);
  };
  const int32_t year = ftime->year, month = std::clamp(ftime->month, 1, 12);
  centred(W / 2, osScreen().gp(24) + y0, dm.MonthName(month - 1));
  dx = W / 7;
  dy = (H - c - (asDate ? osScreen().gp(4) : 58)) / 6;
  days.clear();
  if (dx <= 0 || dy <= 0) return;
  auto column = [&](int32_t day) {
    const int32_t w = dm.dayOfWeek(year, month, day);
    return w <= 0 ? 6 : w - 1;
  };
  // Weekday letters: they show in the empty cells before day 1 and in an
  // empty sixth row; day cells cover the others.
  cv.Font.Color = 0xA0A0A0;
  for (int32_t day = 1; day <= 7; ++day) {
    const int32_t col = column(day);
    const std::string letter = dm.DayName(col).substr(0, 1);
    const int32_t cx = col * dx + dx / 2;
    centred(cx, c + osScreen().gp(4), letter);
    centred(cx, c + 5 * dy + osScreen().gp(4), letter);
  }
  const int32_t n = dm.DaysInMonth(year, month);
  const int32_t selected = std::min(ftime->day, n);
  int32_t col = column(1), row = 0;
  cv.Pen.Color = kPckGrey;
  cv.Pen.Style = psSolid;
  for (int32_t day = 1; day <= n; ++day) {
    const int32_t x = col * dx, y = c + row * dy;
    const TRect cell{x, y, x + dx + 1, y + dy + 1};
    days.push_back(cell);
    cv.Brush.Style = bsSolid;
    cv.Brush.Color = day == selected ? 0xDCDCFF : col >= 5 ? 0xDCDCDC : 0xF0FBFF;
    cv.Rectangle(cell);
    cv.Brush.Style = bsClear;
    cv.Font.Color = 0;
    centred(x + dx / 2, y + osScreen().gp(4), std::to_string(day));
    if (++col > 6) {
      col = 0;
      ++row;
    }
  }
  Invalidate();
}

void TpickDate::Paint(Tcanvas& canvas) {
  if (bm->Width() > 0) canvas.Draw(0, 0, *bm);
}

void TpickDate::redraw() {
  drawCalendar();
}

void TpickDate::MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
  TCustomControl::MouseDown(button, shift, x, y);
  for (size_t i = 0; i < days.size(); ++i) {
    if (!days[i].contains(x, y)) continue;
    ftime->mode = 1;
    ftime->day = int32_t(i) + 1;
    redraw();
    return;
  }
}

void TpickDate::MouseMove(TShiftState shift, int32_t x, int32_t y) {
  TCustomControl::MouseMove(shift, x, y);
  bool over = false;
  for (const TRect& r : days) over = over || r.contains(x, y);
  SetCursor(over ? crHandPoint : crDefault);
}

void TpickDate::stepMonth(int32_t by) {
  ftime->mode = 1;
  ftime->addMonth(by);
  if (yrBox) yrBox->setText(std::to_string(ftime->year));
  redraw();
}

// The day is lowered to the month's length (29 February stepped to a common
// year becomes the 28th).
void TpickDate::stepYear(int32_t by) {
  ftime->mode = 1;
  ftime->year += by;
  ftime->day = std::min(ftime->day, createDateMan().DaysInMonth(ftime->year, ftime->month));
  if (yrBox) yrBox->setText(std::to_string(ftime->year));
  redraw();
}

void TpickDate::clickStep(void* sender) {
  ftime->mode = 1;
  if (sender == hrcombo && hrcombo) {
    ftime->hour = hrcombo->getIndex();
  } else if (sender == mincombo && mincombo) {
    ftime->minute = mincombo->getIndex();
  } else if (sender == seccombo && seccombo) {
    ftime->second = seccombo->getIndex();
  } else if (sender == yrBox && yrBox) {
    int32_t y = 0;
    const std::string s = yrBox->text();
    char* end = nullptr;
    const long v = std::strtol(s.c_str(), &end, 10);
    if (!s.empty() && end && *end == 0 && v > -100000 && v < 100000) {
      y = int32_t(v);
      ftime->year = y;
      ftime->day = std::min(ftime->day, createDateMan().DaysInMonth(y, ftime->month));
      redraw();
    }
  } else if (sender == yrplus || sender == yrminus) {
    stepYear(sender == yrplus ? 1 : -1);
  } else if (sender == monPlus || sender == monMinus) {
    stepMonth(sender == monPlus ? 1 : -1);
  } else if (sender == alwaysBox && alwaysBox) {
    if (!alwaysBox->checked()) {
      TlongTime now;
      ftime->assign(&now);
      ftime->mode = 1;
    } else if (alwaysForward) {
      ftime->setforever(true);
    } else {
      ftime->setAlways(true);
    }
    redraw();
    updateButtons();
  } else if (sender == withTimeBox && withTimeBox) {
    wantTime = withTimeBox->checked();
    updateButtons();
    redraw();
  }
}

void TpickDate::updateButtons() {
  if (!yrBox) return;
  const bool open = !alwaysBox || !alwaysBox->checked();
  if (alwaysBox) {
    yrBox->setEnabled(open);
    for (TZQbutton* b : {yrplus, yrminus, monPlus, monMinus}) b->setEnabled(open);
  }
  yrBox->setText(std::to_string(ftime->year));
  if (!asDate && hrcombo) {
    hrcombo->setIndex(ftime->hour);
    mincombo->setIndex(ftime->minute);
    seccombo->setIndex(ftime->second);
    const bool on = (wantTime || alwaysWantTime) && open;
    for (TcomboBox* c : {hrcombo, mincombo, seccombo}) c->setEnabled(on);
  }
}

// ---------------------------------------------------------------------------
// TdateBox

TdateBox::TdateBox(Tcontrol* owner) : TCustomControl(owner) {
  initEditUnit();
  SetColor(TColorRef(appState().dlgColour));
  SetCursor(crHandPoint);
}

void TdateBox::setEnabled(bool on) {
  fenabled = on;
  SetEnabled(on);
  Invalidate();
}

std::string TdateBox::text() const {
  if (dt == 0) return osText().wd("general", "no date");
  TdateMan& dm = createDateMan();
  std::string s = asDate ? dm.SQLdatestampDT(dt) : dm.SQLtimestampDT(dt);
  const size_t cut = s.find("00:00:00");
  if (cut != std::string::npos) {
    s.erase(cut);
    while (!s.empty() && s.back() == ' ') s.pop_back();
  }
  return s;
}

void TdateBox::Paint(Tcanvas& c) {
  c.Brush.Style = bsSolid;
  c.Brush.Color = TColor(Color());
  c.FillRect(TRect{0, 0, Width(), Height()});
  c.Pen.Color = kPckGrey;
  c.Pen.Style = psDot;
  c.Brush.Style = bsClear;
  c.Rectangle(0, 0, Width(), Height());
  c.Pen.Style = psSolid;
  c.Font.Name = osScreen().fontname();
  c.Font.SetSize(osScreen().fontsize());
  c.Font.Color = fenabled ? 0 : kPckGrey;
  const std::string s = text();
  c.TextOut(osScreen().gp(8), (Height() - c.TextHeight("Ag")) / 2, s);
}

void TdateBox::MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
  TCustomControl::MouseUp(button, shift, x, y);
  if (button == TMouseButton::mbLeft && fenabled) pick();
}

void TdateBox::pick() {
  TpickDate p;
  p.setDT(dt);
  p.wantTime = wantTime;
  if (wantTime) p.alwaysWantTime = true;
  p.asDate = asDate;
  const bool ok = onPick ? onPick(p) : p.execute(this);
  if (!ok) return;
  dt = p.getDT();
  Invalidate();
  if (onChange) onChange(this);
}

} // namespace korvane
