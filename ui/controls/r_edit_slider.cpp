// Sliders and the value editor: TvalueEdit (check, layout, paint),
// TsliderLite (setPos, mappings, drawing, mouse, number pop-up) and Tslider
// (setpos, formats, parsing, paint, mouse, typing and the delay timer).
#include "ui/controls/r_edit_slider.h"

#include <algorithm>
#include <cmath>

#include "foundation/r_baseGlobals.h"
#include "foundation/r_os_blend.h"
#include "foundation/r_os_numbers.h"
#include "foundation/r_os_screen.h"
#include "foundation/r_os_text.h"
#include "platform/gdi/canvas.h"
#include "platform/vcl/application.h"

namespace korvane {

namespace {

int32_t sldRound(double v) {
  if (!std::isfinite(v)) return 0;
  return int32_t(std::nearbyint(std::clamp(v, -2e9, 2e9)));
}

constexpr int32_t kSldGrey = 0x808080;
constexpr int32_t kSldSilver = 0xC0C0C0;
constexpr int32_t kSldBar = 0xEAC8AC;    // #ACC8EA
constexpr int32_t kSldFilled = 0xF9EEE6; // #E6EEF9
constexpr int32_t kSldWhite = 0xFFFFFF;

void sldLine(Tcanvas& cv, int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t c) {
  cv.Pen.Color = c;
  cv.Pen.Style = psSolid;
  cv.Pen.Width = 1;
  cv.MoveTo(x0, y0);
  cv.LineTo(x1, y1);
}

void sldFill(Tcanvas& cv, const TRect& r, int32_t c) {
  cv.Brush.Style = bsSolid;
  cv.Brush.Color = c;
  cv.FillRect(r);
}

// A strict whole number of digits (no sign, no blanks).
bool sldWhole(const std::string& s, int32_t& out) {
  if (s.empty() || s.size() > 6) return false;
  int32_t v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  out = v;
  return true;
}

} // namespace

// ---------------------------------------------------------------------------
// TvalueEdit

TvalueEdit::TvalueEdit() {
  SetBounds(Left(), Top(), osScreen().gp(200), osScreen().gp(60));
  edit = new Tedit(this);
  edit->onChange = [this](void*) { check(); };
  onPreShow = [this](void*) {
    edit->setText(osNumbers().DoubleToStr(value, decplaces));
    check();
  };
  Resize();
}

void TvalueEdit::check() {
  double v = 0;
  const bool ok =
      osNumbers().StrToDouble(edit->text(), v) && std::isfinite(v) && v >= min && v <= max;
  if (ok) value = v;
  const int32_t c = ok ? kSldWhite : osBlend().FadeColour(0x0000FF, kSldWhite, 10);
  edit->colour = c;
  edit->SetColor(TColorRef(c));
  edit->Invalidate();
  if (okbut) okbut->setEnabled(ok);
}

int32_t TvalueEdit::execute() {
  const TPoint p = GetCursorPos();
  return TmodalControl::execute(p.x, p.y - Height() / 2) == mrOk ? 1 : 0;
}

void TvalueEdit::Resize() {
  TmodalControl::Resize();
  if (edit)
    edit->SetBounds(osScreen().gp(50), osScreen().gp(8), osScreen().gp(80), osScreen().gp(20));
}

void TvalueEdit::Paint(Tcanvas& canvas) {
  TmodalControl::Paint(canvas);
  if (!edit) return;
  canvas.Font.Name = osScreen().fontname();
  canvas.Font.SetSize(osScreen().fontsize());
  canvas.Font.Color = 0;
  canvas.Brush.Style = bsClear;
  const std::string cap = osText().wd("general", "Value");
  const int32_t ty = edit->Top() + (edit->Height() - canvas.TextHeight("Ag")) / 2;
  canvas.TextOut(edit->Left() - osScreen().gp(4) - canvas.TextWidth(cap), ty, cap);
  if (!units.empty()) canvas.TextOut(edit->Left() + edit->Width() + osScreen().gp(4), ty, units);
}

// ---------------------------------------------------------------------------
// TsliderLite

TsliderLite::TsliderLite(Tcontrol* owner) : TZQcontrol(owner), bm(std::make_unique<Tbitmap>()) {
  initEditUnit();
  backColour = appState().dlgColour;
}

TsliderLite::~TsliderLite() = default;

bool TsliderLite::rangeOk() const {
  return std::isfinite(min) && std::isfinite(max) && min < max;
}

void TsliderLite::setPos(double v) {
  if (!std::isfinite(v)) v = min;
  if (v < min) v = min;
  if (v > max && !allowHigher) v = max;
  if (fstep > 0 && std::isfinite(fstep)) {
    const double r = std::nearbyint(v / fstep) * fstep;
    if (std::isfinite(r)) v = r;
  }
  raw = v;
  const double bar = std::min(v, max);
  if (!rangeOk())
    fpos = min;
  else if (logarithmic)
    fpos = std::log((bar - min) / (max - min) * 99 + 1);
  else
    fpos = bar;
  if (!logarithmic && min == 0 && max == 100 && units.empty()) units = "%";
  draw();
}

double TsliderLite::getPos() const {
  if (logarithmic && rangeOk() && raw < max) return min + (std::exp(fpos) - 1) / 99 * (max - min);
  return raw;
}

int32_t TsliderLite::getPosi() const {
  return sldRound(getPos());
}

void TsliderLite::setDec(int32_t n) {
  fdecplaces = n;
  if (n > 0) {
    double s = 1;
    for (int32_t i = 0; i < n; ++i) s /= 10;
    fstep = s;
  }
}

void TsliderLite::setEnable(bool on) {
  if (on == fenable) return;
  fenable = on;
  SetEnabled(on);
  setPos(raw);
}

void TsliderLite::setVarious(bool on) {
  fVarious = on;
  setPos(raw);
}

int32_t TsliderLite::getX(double v) const {
  const int32_t span = box.width() - thumbW;
  if (!rangeOk() || !std::isfinite(v)) return thumbW;
  v = std::clamp(v, min, max);
  const double f = logarithmic ? std::log((v - min) / (max - min) * 99 + 1) / std::log(100.0)
                               : (v - min) / (max - min);
  return sldRound(thumbW + span * f);
}

double TsliderLite::getV(int32_t x) const {
  const int32_t span = box.width() - thumbW;
  if (!rangeOk() || span <= 0) return min;
  double v;
  if (logarithmic)
    v = min + (std::exp(double(x - thumbW) / span * std::log(100.0)) - 1) / 99 * (max - min);
  else
    v = min + double(x - (thumbW + thumbW / 2)) / span * (max - min);
  if (!std::isfinite(v)) return min;
  return std::clamp(v, min, max);
}

std::string TsliderLite::valueText() const {
  return osNumbers().DoubleToStr(raw, fdecplaces) + units;
}

int32_t TsliderLite::textWidth(Tcanvas& cv) {
  if (rightMargin != 0) return rightMargin;
  int32_t w = std::max(cv.TextWidth(osNumbers().DoubleToStr(min, fdecplaces)) + 2,
                       cv.TextWidth(osNumbers().DoubleToStr(max, fdecplaces)) + 2);
  if (!units.empty()) w += cv.TextWidth(units);
  return w;
}

void TsliderLite::Resize() {
  TZQcontrol::Resize();
  setPos(raw);
}

void TsliderLite::draw() {
  const int32_t W = Width(), H = Height();
  if (W <= 0 || H <= 0) return;
  if ((bm->Width() != W || bm->Height() != H) && !bm->SetSize(W, H)) return;
  Tcanvas& cv = bm->Canvas();
  if (!cv.Handle()) return;
  cv.Font.Name = osScreen().fontname();
  cv.Font.SetSize(osScreen().fontsize());
  cv.Font.Style = 0;
  cv.Font.Color = fenable ? fontColour : kSldGrey;
  const int32_t w = textWidth(cv);
  sldFill(cv, TRect{0, 0, W, H}, backColour);
  downBox = TRect{0, 1, thumbW + 1, H - 1};
  upBox = TRect{W - w - thumbW - 2, 1, W - w, H - 1};
  box = TRect{thumbW, 1, W - w - thumbW, H - 1};

  // The value.
  if (edit) {
    edit->setText(osNumbers().DoubleToStr(raw, fdecplaces));
    editBox = TRect{};
  } else {
    const std::string s = valueText();
    cv.Brush.Style = bsClear;
    const int32_t fh = cv.TextHeight("Ag");
    cv.TextOut(upBox.right + cv.Font.Size() / 4, (H - fh) / 2, s);
    editBox = TRect{upBox.right, upBox.top, W, upBox.bottom};
  }

  // Track.
  const int32_t trackFill = fVarious ? varColour : fenable ? kSldWhite : 0xFAFAFA;
  cv.Brush.Style = bsSolid;
  cv.Brush.Color = trackFill;
  cv.Pen.Color = kSldGrey;
  cv.Pen.Style = psSolid;
  cv.Rectangle(box);
  if (logarithmic && rangeOk()) {
    for (int32_t i = 1; i <= 9; ++i) {
      const int32_t x = getX(min + i / 10.0 * (max - min));
      sldLine(cv, x, box.top + 1, x, box.bottom - 1, kSldSilver);
    }
  }

  // Arrow boxes and their triangles.
  cv.Pen.Color = fenable ? 0 : kSldGrey;
  cv.Brush.Color = trackFill;
  cv.Rectangle(upBox);
  cv.Rectangle(downBox);
  const int32_t arrowC = fenable ? kSldBar : kSldSilver;
  cv.Pen.Color = arrowC;
  cv.Brush.Color = arrowC;
  const int32_t i = upBox.width() - 6, y = (upBox.top + upBox.bottom) / 2;
  if (i > 0) {
    const TPoint r[3] = {
        {upBox.right - 3, y}, {upBox.right - 3 - i, y - i}, {upBox.right - 3 - i, y + i}};
    cv.Polygon(r, 3);
    const TPoint l[3] = {
        {downBox.left + 1, y}, {downBox.left + 1 + i, y - i}, {downBox.left + 1 + i, y + i}};
    cv.Polygon(l, 3);
  }

  // Filled part and thumb.
  const int32_t x = getX(raw);
  if (x > thumbW + 1 && rangeOk()) {
    sldFill(cv, TRect{thumbW + 1, 2, x, H - 2}, fenable ? kSldFilled : 0xDCDCDC);
    cv.Brush.Style = bsClear;
    cv.Pen.Color = kSldGrey;
    cv.Rectangle(box.left, box.top, x, box.bottom);
  }
  thumb = TRect{x - 1, 0, x + thumbW, H};
  cv.Brush.Style = bsSolid;
  cv.Brush.Color = fenable ? kSldBar : kSldSilver;
  cv.Pen.Color = fenable ? 0 : kSldGrey;
  cv.Rectangle(thumb);
  Invalidate();
}

void TsliderLite::Paint(Tcanvas& canvas) {
  if (bm->Width() != Width() || bm->Height() != Height()) draw();
  canvas.Draw(0, 0, *bm);
}

void TsliderLite::MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
  TZQcontrol::MouseDown(button, shift, x, y);
  if (button != TMouseButton::mbLeft || !fenable || !box.contains(x, y)) return;
  setPos(getV(x));
  dragging = true;
  const TPoint a = ClientToScreen({box.left, box.top});
  const TRect r{a.x, a.y, a.x + box.width(), a.y + box.height()};
  ClipCursor(&r);
}

void TsliderLite::MouseMove(TShiftState shift, int32_t x, int32_t y) {
  TZQcontrol::MouseMove(shift, x, y);
  if (dragging) {
    setPos(getV(x));
    if (onTrack) onTrack(this);
    return;
  }
  const bool overTrack = box.contains(x, y);
  SetCursor(overTrack || upBox.contains(x, y) || downBox.contains(x, y) ? crHandPoint : crDefault);
  if (fwithHint && overTrack) {
    SetHint(osNumbers().DoubleToStr(getV(x), fdecplaces) + units);
    SetShowHint(true);
  } else {
    SetShowHint(false);
  }
}

void TsliderLite::MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
  TZQcontrol::MouseUp(button, shift, x, y);
  if (button == TMouseButton::mbRight) {
    if (fenable) numberPopup();
    return;
  }
  if (dragging) {
    setPos(getV(x));
    dragging = false;
    ClipCursor(nullptr);
    if (onChange) onChange(this);
    return;
  }
  if (!fenable) return;
  if (downBox.contains(x, y)) {
    setPos(getPos() - fstep);
    if (onChange) onChange(this);
  } else if (upBox.contains(x, y)) {
    setPos(getPos() + fstep);
    if (onChange) onChange(this);
  } else if (editBox.contains(x, y)) {
    numberPopup();
  }
}

void TsliderLite::numberPopup() {
  auto pop = std::make_unique<TvalueEdit>();
  pop->min = min;
  pop->max = allowHigher ? 2147483647.0 : max;
  pop->decplaces = fdecplaces;
  pop->value = getPos();
  pop->units = units;
  const bool ok = onPopup ? onPopup(*pop) : pop->execute() == 1;
  if (!ok) return;
  setPos(pop->value);
  if (onChange) onChange(this);
}

// ---------------------------------------------------------------------------
// Tslider

Tslider::Tslider(Tcontrol* owner) : TCustomControl(owner) {
  init();
}

Tslider::Tslider(Tcontrol* owner, TScrollBar* scroll) : TCustomControl(owner) {
  init();
  if (!scroll) return;
  SetBounds(scroll->Left(), scroll->Top(), scroll->Width(), scroll->Height());
  scroll->Hide();
  fscroll = scroll;
  onChange = [this](void*) {
    if (fscroll) fscroll->SetPosition(sldRound(getpos()));
  };
}

void Tslider::init() {
  initEditUnit();
  cx = osScreen().gp(50);
  SetBounds(Left(), Top(), Width() > 0 ? Width() : osScreen().gp(200), 14);
  SetCursor(crHandPoint);
  edit = new Tedit(this);
  edit->Font.Name = osScreen().fontname();
  edit->Font.SetSize(osScreen().fontsize());
  edit->setText("50");
  edit->onChange = [this](void*) { typed(false); };
  auto* zp = dynamic_cast<TZQcontrol*>(Parent());
  setcolour(zp ? zp->colour : (Parent() ? int32_t(Parent()->Color()) : appState().dlgColour));
  Resize();
}

Tslider::~Tslider() {
  if (fhintShown) Application().CancelHint();
}

bool Tslider::rangeOk() const {
  return std::isfinite(min) && std::isfinite(max) && min < max && (!logarithmic || min > 0);
}

void Tslider::setpos(double v) {
  if (!std::isfinite(v)) v = min;
  v = std::max(min, std::min(v, max));
  if (logarithmic) {
    fzero = v <= 0;
    fposition = fzero ? 0 : std::log(v);
  } else {
    fzero = false;
    fposition = v;
  }
  showText(v);
  Repaint();
}

void Tslider::showText(double v) {
  if (fstep > 0) {
    const double r = std::nearbyint(v / fstep) * fstep;
    if (std::isfinite(r)) v = r;
  }
  auto saved = std::move(edit->onChange);
  edit->onChange = nullptr;
  edit->setText(formatValue(v));
  edit->Invalidate();
  edit->onChange = std::move(saved);
}

double Tslider::getpos() const {
  if (!logarithmic) return fposition;
  return fzero ? 0 : std::exp(fposition);
}

int32_t Tslider::getposi() const {
  return sldRound(getpos());
}

void Tslider::setcolour(int32_t c) {
  fcolour = c;
  if (edit) {
    edit->colour = c;
    edit->SetColor(TColorRef(c));
  }
  Invalidate();
}

void Tslider::setVarious(bool on) {
  fvarious = on;
  edit->setVarious(on);
  Repaint();
}

void Tslider::refreshSize() {
  edit->Font.SetSize(osScreen().fontsize(magnify * 8));
}

std::string Tslider::Timestr(double hours) {
  if (!std::isfinite(hours)) hours = 0;
  const double whole = std::trunc(hours);
  const int32_t minutes = int32_t(std::trunc((hours - whole) * 60));
  const std::string m = std::to_string(std::abs(minutes));
  return std::to_string(int64_t(whole)) + ":" + (std::abs(minutes) < 10 ? "0" : "") + m;
}

std::string Tslider::formatValue(double v) const {
  switch (format) {
  case slide_decimal:
    return osNumbers().DoubleToStr(v, decplaces);
  case slide_time:
    return Timestr(v);
  case slide_percent:
    return osNumbers().DoubleToString(v, decplaces) + "%";
  default:
    return osNumbers().DoubleToString(v, decplaces);
  }
}

std::string Tslider::hoverText(double v) const {
  if (format == slide_time) return Timestr(v);
  if (format != slide_decimal && format != slide_percent) return "";
  const double range = max - min;
  const int32_t d = range >= 20 ? 0 : range >= 5 ? 1 : 2;
  std::string s = osNumbers().DoubleToStr(v, d);
  if (!units.empty())
    s += " " + units;
  else if (format == slide_percent)
    s += "%";
  return s;
}

bool Tslider::parse(const std::string& text, double& v) const {
  switch (format) {
  case slide_decimal:
    return osNumbers().StrToDouble(text, v) && std::isfinite(v);
  case slide_time: {
    const size_t colon = text.find(':');
    if (colon == std::string::npos || colon < 1) return false;
    int32_t h = 0, m = 0;
    if (!sldWhole(text.substr(0, colon), h) || !sldWhole(text.substr(colon + 1), m)) return false;
    if (h > 23 || m > 59) return false;
    v = h + m / 60.0;
    return true;
  }
  case slide_percent: {
    std::string s = text;
    if (!s.empty() && s.back() == '%') s.pop_back();
    return osNumbers().StrToDouble(s, v) && std::isfinite(v);
  }
  default:
    return false;
  }
}

double Tslider::valueAt(int32_t x) const {
  const int32_t B = getBarRight();
  if (!rangeOk() || B <= 0) return min;
  double v;
  if (logarithmic)
    v = std::exp(std::log(min) + (std::log(max) - std::log(min)) * x / B);
  else
    v = min + (max - min) * x / B;
  return std::isfinite(v) ? v : min;
}

void Tslider::Resize() {
  TCustomControl::Resize();
  if (!edit) return;
  const int32_t eh = edit->Height();
  edit->SetBounds(Width() + osScreen().gp(magnify * 4) - cx, (Height() - eh) / 2,
                  cx - osScreen().gp(magnify * 12), eh);
}

void Tslider::WndProc(Tmsg& msg) {
  if (msg.message == 0x8001) {
    Resize();
    edit->Font.SetSize(osScreen().fontsize());
  }
  TCustomControl::WndProc(msg);
}

void Tslider::Paint(Tcanvas& cv) {
  const int32_t W = Width(), H = Height(), B = getBarRight();
  if (W <= 0 || H <= 0) return;
  const bool on = Enabled();
  // Around the bar.
  sldFill(cv, TRect{0, 0, W, 3}, fcolour);
  sldFill(cv, TRect{0, H - 3, W, H}, fcolour);
  sldFill(cv, TRect{B, 0, W, H}, fcolour);
  // Arrow column.
  cv.Font.Name = "Arial";
  cv.Font.SetSize(osScreen().ArialFontSize(magnify * 6));
  cv.Font.Style = 0;
  cv.Brush.Style = bsClear;
  const double v = getpos();
  const int32_t arrowC = on ? 0 : kSldSilver;
  edit->Font.Color = arrowC;
  const std::string up = "\u25B2", down = "\u25BC";
  cv.Font.Color = v >= max ? kSldSilver : arrowC;
  cv.TextOut(W - osScreen().gp(3) - cv.TextWidth(up) / 2, 0, up);
  cv.Font.Color = v <= min ? kSldSilver : arrowC;
  cv.TextOut(W - osScreen().gp(3) - cv.TextWidth(down) / 2, H - osScreen().gp(magnify * 8), down);
  // The bar.
  if (B <= 2) return;
  const TRect bar{0, 3, B, H - 3};
  sldFill(cv, bar, fvarious ? varColour : on ? kSldWhite : 0xF5F5F5);
  if (fvarious || !rangeOk()) return;
  const double p = std::clamp(v, min, max);
  const double f = logarithmic ? (std::log(p) - std::log(min)) / (std::log(max) - std::log(min))
                               : (p - min) / (max - min);
  const int32_t xi = sldRound(f * (B - 2));
  if (bargrad1 == bargrad2) {
    if (xi > 0) sldFill(cv, TRect{1, 4, xi + 1, H - 4}, on ? barcolour : kSldSilver);
    return;
  }
  const int32_t half = (H - 8) / 2 + 4;
  const int32_t f1 = osBlend().FadeColour(kSldWhite, bargrad1, barIntensity);
  const int32_t f2 = osBlend().FadeColour(kSldWhite, bargrad2, barIntensity);
  for (int32_t x = 1; x < B - 1; ++x) {
    const double t = B > 3 ? double(x - 1) / (B - 3) : 0;
    const int32_t top = osBlend().FadeColour(bargrad1, bargrad2, t * 100);
    sldLine(cv, x, 4, x, barIntensity != 100 ? half : H - 4, top);
    if (barIntensity != 100) sldLine(cv, x, half, x, H - 4, osBlend().FadeColour(f1, f2, t * 100));
  }
  sldLine(cv, xi - 1, 4, xi - 1, H - 4, 0);
  sldLine(cv, xi, 4, xi, H - 4, kSldWhite);
  sldLine(cv, xi + 1, 4, xi + 1, H - 4, 0);
}

void Tslider::MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
  TCustomControl::MouseDown(button, shift, x, y);
  if (button != TMouseButton::mbLeft || !Enabled()) return;
  const int32_t B = getBarRight();
  if (x < B) {
    if (fhintShown) {
      Application().CancelHint();
      fhintShown = false;
    }
    setpos(valueAt(x));
    fdragging = true;
    const TPoint a = ClientToScreen({0, 3});
    const TRect r{a.x, a.y, a.x + B, a.y + Height() - 6};
    ClipCursor(&r);
  } else if (x > Width() - 8) {
    setpos(farrow);
    if (onChange) onChange(this);
  }
}

void Tslider::MouseMove(TShiftState shift, int32_t x, int32_t y) {
  TCustomControl::MouseMove(shift, x, y);
  fdragging = false;
  const int32_t B = getBarRight();
  const bool timerRuns = timer && timer->Enabled();
  if (x < B && !edit->Focused()) {
    double v = valueAt(x);
    if (fstep > 0) v = std::nearbyint(v / fstep) * fstep;
    if (!timerRuns) showText(v);
    fdragging = (shift & ssLeft) != 0;
    if (fdragging && !timerRuns) {
      pending = v;
      if (delayPeriod > 0) {
        startTimer(delayPeriod);
      } else {
        setpos(v);
        if (onChange) onChange(this);
      }
    }
    return;
  }
  if (x > Width() - 8) {
    showText(getpos());
    double s = 1;
    for (int32_t i = 0; i < decplaces; ++i) s /= 10;
    const int32_t h = Height();
    std::string which;
    if (y < 0.2 * h) {
      farrow = max;
      which = "Max";
    } else if (y < h / 2.0) {
      farrow = getpos() + s;
      which = "Up";
    } else if (y > 0.8 * h) {
      farrow = min;
      which = "Min";
    } else {
      farrow = getpos() - s;
      which = "Down";
    }
    if (fstep > 0) farrow = std::nearbyint(farrow / fstep) * fstep;
    SetHint(osText().wd("general", which) + ": " + hoverText(farrow));
    SetShowHint(true);
    fhintShown = true;
  } else if (fhintShown) {
    Application().CancelHint();
    fhintShown = false;
  }
}

void Tslider::MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
  TCustomControl::MouseUp(button, shift, x, y);
  stopTimer();
  if (fhintShown) {
    Application().CancelHint();
    fhintShown = false;
  }
  ClipCursor(nullptr);
  fdragging = false;
  if (x >= getBarRight() || button != TMouseButton::mbLeft || !Enabled()) return;
  Application().ProcessMessages();
  double v = valueAt(x);
  if (!logarithmic && tolerance > 0 && rangeOk()) {
    if (v >= min + (max - min) * (100 - tolerance) / 100)
      v = max;
    else if (v <= min + (max - min) * tolerance / 100)
      v = min;
  }
  setpos(v);
  if (onChange) onChange(this);
}

void Tslider::MouseLeave() {
  TCustomControl::MouseLeave();
  if (fhintShown) {
    Application().CancelHint();
    fhintShown = false;
  }
  showText(getpos());
}

void Tslider::startTimer(uint32_t ms) {
  if (!timer) {
    timer = std::make_unique<Ttimer>();
    timer->SetOnTimer([this](Ttimer&) { typed(true); });
  }
  timer->SetInterval(ms);
  timer->SetEnabled(true);
}

void Tslider::stopTimer() {
  if (timer) timer->SetEnabled(false);
}

void Tslider::typed(bool fromTimer) {
  if (fromTimer) {
    stopTimer();
    setpos(std::clamp(pending, min, std::max(min, max)));
    if (onChange) onChange(this);
    return;
  }
  stopTimer();
  double v = 0;
  if (parse(edit->text(), v)) {
    pending = v;
    if (edit->Focused()) {
      if (delayPeriod > 0) {
        startTimer(editDelayPeriod ? editDelayPeriod : 800);
      } else {
        // The typed text stays as it is; only the bar follows.
        const double c = std::clamp(v, min, std::max(min, max));
        if (logarithmic) {
          fzero = c <= 0;
          fposition = fzero ? 0 : std::log(c);
        } else {
          fposition = c;
        }
        if (onChange) onChange(this);
      }
    }
  }
  Repaint();
}

} // namespace korvane
