// Side pop-outs and value rows: the self-hiding pop-out and its watch on
// pointer moves, the value pop-out's edit box, and a side-menu row's value
// setters, percentage bar and reports.
#include <cmath>
#include <cstdio>

#include "foundation/r_base.h"
#include "platform/gdi/canvas.h"
#include "platform/vcl/application.h"
#include "platform/vcl/stdctrls.h"
#include "ui/controls/r_edit.h"
#include "ui/frame/r_sidePanel_menus.h"
#include "foundation/r_os_blend.h"
#include "foundation/r_os_canvas.h"
#include "foundation/r_os_numbers.h"
#include "foundation/r_os_screen.h"

namespace korvane {

namespace {

constexpr int32_t kValuePercent = 52, kValueInt = 3, kValueDec = 6, kValueText = 1;

std::string valueFixed(double d, int32_t decimals) {
  return fixedText(d, std::max(0, std::min(decimals, 12)));
}

} // namespace

// ---------------------------------------------------------------------------
// TsideAutoPopOut

TsideAutoPopOut::TsideAutoPopOut(Tcontrol* owner) : TZQcontrol(owner), fowner(owner) {
  SetBounds(0, 0, 300, 300);
  Hide();
}

TsideAutoPopOut::~TsideAutoPopOut() {
  if (installed) os.onMouseMoving = std::move(saveMoving);
  // Freed with the main form while showing on it: the row that owns it must
  // not free it again. (While the row frees it, the row's pointer is already
  // empty.)
  if (auto* row = dynamic_cast<Tsidemenuitem*>(fowner); row && row->popOut.get() == this)
    (void)row->popOut.release();
}

void TsideAutoPopOut::show() {
  if (Visible() && installed) return;
  if (onShow) onShow(this);
  Show();
  Tcontrol* main = Application().MainForm();
  if (main && Parent() != main) {
    const TPoint s = Parent() ? Parent()->ClientToScreen({Left(), Top()}) : TPoint{Left(), Top()};
    const TPoint c = main->ScreenToClient(s);
    SetParent(main);
    SetBounds(c.x, c.y, Width(), Height());
  }
  if (Parent() && Top() + Height() > Parent()->ClientHeight())
    SetTop(std::max(0, Parent()->ClientHeight() - Height()));
  BringToFront();
  if (!installed) {
    saveMoving = os.onMouseMoving;
    os.onMouseMoving = [this](int64_t) { doMoving(os.lastMsg ? os.lastMsg->hwnd : 0); };
    installed = true;
  }
}

void TsideAutoPopOut::hide() {
  Hide();
  if (fowner && Parent() != fowner) SetParent(fowner);
  if (installed) {
    installed = false;
    os.onMouseMoving = std::move(saveMoving);
    saveMoving = nullptr;
  }
  if (onHide2) onHide2(this);
}

// Depth first over the pop-out and its controls: the message's window, a
// dropped-down combo box or an open modal pop-up keeps it open.
bool TsideAutoPopOut::keepsOpen(const Tcontrol* c, HWND win) const {
  if (c->Handle() == win) return true;
  if (auto* combo = dynamic_cast<const TComboBox*>(c); combo && combo->DroppedDown()) return true;
  if (modalControlCount > 0) return true;
  for (int32_t i = 0; i < c->ControlCount(); ++i)
    if (keepsOpen(c->Controls(i), win)) return true;
  return false;
}

void TsideAutoPopOut::doMoving(HWND win) {
  if (!Visible()) return;
  if (win == Handle() || (ownerWindow && win == ownerWindow)) return;
  if (keepsOpen(this, win)) return;
  hide();
}

void TsideAutoPopOut::Paint(Tcanvas& canvas) {
  canvas.Brush.Style = bsClear;
  canvas.Pen.Color = TColor(0x808080);
  canvas.Rectangle(0, 0, Width(), Height());
  canvas.Brush.Style = bsSolid;
}

// ---------------------------------------------------------------------------
// TvaluePopOut

TvaluePopOut::TvaluePopOut(Tcontrol* owner) : TsideAutoPopOut(owner) {
  initEditUnit();
  edit = new Tedit(this);
  edit->onChange = [this](void*) { doClick(edit); };
  SetBounds(0, 0, osScreen().gp(60), edit->Height());
  onShow = [this](Tcontrol*) { changed = false; };
  onHide2 = [this](Tcontrol*) { doClick(this); };
}

void TvaluePopOut::Resize() {
  TsideAutoPopOut::Resize();
  if (edit) edit->SetBounds(0, 0, Width(), Height());
}

void TvaluePopOut::setNumber(int32_t type, int32_t value) {
  fType = type;
  fvalueP = value;
  edit->numeric = edit_cardinal;
  edit->setText(std::to_string(value));
  SetWidth(osScreen().gp(50));
}

void TvaluePopOut::setValue(int32_t value) {
  setNumber(kValuePercent, value);
}

void TvaluePopOut::setValueI(int32_t value) {
  setNumber(kValueInt, value);
}

void TvaluePopOut::setValueD(double value) {
  fType = kValueDec;
  fvalueD = value;
  edit->numeric = edit_real;
  edit->setText(valueFixed(value, decplaces));
  SetWidth(osScreen().gp(80));
}

void TvaluePopOut::setValueStr(const std::string& value) {
  fType = kValueText;
  fValueS = value;
  edit->numeric = edit_general;
  edit->setText(value);
  SetWidth(strWidth);
}

// From the edit box: a valid value is stored and marked changed, anything
// else marks the box invalid. From the pop-out as it hid: onChange once
// when a valid value was typed during the showing.
void TvaluePopOut::doClick(Tcontrol* sender) {
  if (sender == this) {
    if (changed && onChange) onChange(this);
    changed = false;
    return;
  }
  if (sender != edit) return;
  const std::string t = edit->text();
  if (fType == kValueText) {
    fValueS = t;
    changed = true;
    return;
  }
  double d = 0;
  bool ok = false;
  if (fType == kValueDec) {
    ok = osNumbers().StrToDouble(t, d);
  } else {
    int32_t i = 0;
    ok = osNumbers().StrToInt(t, i);
    d = i;
  }
  ok = ok && std::isfinite(d) && d >= min && d <= max;
  edit->setValid(ok);
  if (!ok) return;
  if (fType == kValueDec)
    fvalueD = d;
  else
    fvalueP = int32_t(d);
  changed = true;
}

// ---------------------------------------------------------------------------
// Value rows

namespace {

TvaluePopOut& valuePopOutOf(Tsidemenuitem& row, int32_t type) {
  if (!row.popOut) {
    row.popOut = std::make_unique<TvaluePopOut>(&row);
    row.popOut->min = row.min;
    row.popOut->max = row.max;
    row.popOut->onChange = [&row](Tcontrol* s) { row.valueChanged(static_cast<TvaluePopOut*>(s)); };
  }
  row.popOut->fType = type;
  return *row.popOut;
}

} // namespace

void Tsidemenuitem::setPercent(int32_t value) {
  fType = kValuePercent;
  valuePopOutOf(*this, kValuePercent).setValue(value);
  fpercent = value;
  Invalidate();
}

void Tsidemenuitem::setValueI(int32_t value) {
  fType = kValueInt;
  TvaluePopOut& p = valuePopOutOf(*this, kValueInt);
  fValueI = value;
  leftText = std::to_string(value) + units;
  p.setValueI(value);
  Invalidate();
}

void Tsidemenuitem::setValueD(double value) {
  fType = kValueDec;
  TvaluePopOut& p = valuePopOutOf(*this, kValueDec);
  p.decplaces = decplaces;
  fvalueD = value;
  leftText = valueFixed(value, decplaces) + units;
  p.setValueD(value);
  Invalidate();
}

void Tsidemenuitem::setValueS(const std::string& value) {
  fType = kValueText;
  TvaluePopOut& p = valuePopOutOf(*this, kValueText);
  fvalueS = value;
  leftText = value;
  p.setValueStr(value);
  Invalidate();
}

void Tsidemenuitem::ForceOpen() {
  if (menu->count() > 0 || onPopulate) {
    if (onPopulate) {
      menu->clear();
      onPopulate(this);
    }
    if (!qm) openQuick();
  }
  if (!popOut || popOut->Visible()) return;
  if (fType == kValuePercent && x < Width() - osScreen().gp(16)) return;
  Tcontrol* main = Application().MainForm();
  const TPoint s = ClientToScreen({Width() - 1, 0});
  const TPoint c = main ? main->ScreenToClient(s) : s;
  if (main && popOut->Parent() != main) popOut->SetParent(main);
  popOut->SetBounds(c.x, c.y, popOut->Width(), popOut->Height());
  popOut->ownerWindow = Handle();
  popOut->smi = this;
  popOut->show();
}

void Tsidemenuitem::valueChanged(TvaluePopOut* pop) {
  if (!pop) return;
  switch (pop->fType) {
  case kValueText:
    fvalueS = pop->valueStr();
    leftText = fvalueS;
    break;
  case kValueInt:
    fValueI = pop->value();
    leftText = std::to_string(fValueI) + units;
    break;
  case kValueDec:
    fvalueD = pop->valueD();
    leftText = valueFixed(fvalueD, decplaces) + units;
    break;
  case kValuePercent:
    fpercent = pop->value();
    if (!onMenuClick) return;
    break;
  default:
    return;
  }
  Invalidate();
  if (onMenuClick) onMenuClick(this, nullptr);
}

void Tsidemenuitem::percentMove(int32_t px, int32_t py) {
  hit = 0;
  const TRect& b = percentBox;
  if (b.right > b.left && osCanvas().PtInRect(b, px, py)) {
    hit = 1;
    const double span = double((b.right - 4) - (b.left + 4));
    const double v = min + (span > 0 ? (px - (b.left + 4)) / span : 0) * (max - min);
    hitPercent =
        int32_t(std::lround(std::clamp(v, double(std::lround(min)), double(std::lround(max)))));
    SetHint(std::to_string(hitPercent) + units);
    SetShowHint(true);
  } else {
    SetHint("");
    SetShowHint(false);
  }
  if (px >= Width() - osScreen().gp(16))
    ForceOpen();
  else if (popOut && popOut->Visible())
    popOut->hide();
}

bool Tsidemenuitem::percentClick() {
  if (hit != 1) return false;
  fpercent = hitPercent;
  if (popOut) popOut->setValue(fpercent);
  Invalidate();
  if (onMenuClick) onMenuClick(this, nullptr);
  return true;
}

void Tsidemenuitem::paintPercent(Tcanvas& canvas) {
  percentBox = {osScreen().gp(4), osScreen().gp(4), osScreen().gp(124) + 2,
                fheight - osScreen().gp(4)};
  const TRect& b = percentBox;
  canvas.Brush.Style = bsSolid;
  canvas.Brush.Color = TColor(0xFFFFFF);
  canvas.Pen.Color = TColor(0x808080);
  canvas.Rectangle(b);
  const double range = max - min;
  const double frac = range != 0 ? (fpercent - min) / range : 0;
  const int32_t bw = b.right - b.left;
  if (asGrey) {
    const int32_t to = fenabled ? 0xFFFFFF : 0xC0C0C0;
    for (int32_t xx = b.left + 1; xx < b.right - 1; ++xx) {
      const double pc = bw > 3 ? 100.0 * (xx - b.left - 1) / (bw - 3) : 0;
      canvas.Brush.Color = TColor(osBlend().FadeColour(0x404040, to, pc));
      canvas.FillRect({xx, b.top + 1, xx + 1, b.bottom - 1});
    }
    if (fenabled) {
      const int32_t mx = b.left + 4 + int32_t(std::lround(frac * (bw - 8)));
      canvas.Brush.Color = TColor(0x0000FF);
      canvas.FillRect({mx, b.top + 1, mx + 2, b.bottom - 1});
    }
  } else if (fpercent > 0) {
    int32_t xr = 4 + int32_t(std::lround(frac * (bw - 8))) + b.left;
    while (xr > 0 && b.left + xr >= b.right) --xr;
    canvas.Brush.Color = TColor(fenabled ? 0xE6D2B4 : 0xBEBEBE);
    canvas.FillRect({b.left + 1, b.top + 1, b.left + xr, b.bottom - 1});
  }
  const std::string t = std::to_string(fpercent) + units;
  canvas.Font.Style = fsBold;
  canvas.Font.SetSize(osScreen().fontsize(6.0));
  canvas.Font.Color = TColor(fenabled ? 0xFF0000 : 0xBEBEBE);
  canvas.Brush.Style = bsClear;
  canvas.TextOut((b.left + b.right - canvas.TextWidth(t)) / 2,
                 (b.top + b.bottom - canvas.TextHeight(t)) / 2, t);
  canvas.Font.Style = 0;
  canvas.Font.SetSize(osScreen().fontsize());
  canvas.Brush.Style = bsSolid;
}

} // namespace korvane
