// TlistBox (ids, check lists, row drawing, hover, natural size, scrolling
// helpers, the pop-up mode) and TcontrolMan (side captions of edit boxes).
#include <algorithm>

#include "foundation/r_baseGlobals.h"
#include "foundation/r_delayed.h"
#include "foundation/r_object.h"
#include "foundation/r_os_blend.h"
#include "foundation/r_os_canvas.h"
#include "foundation/r_os_screen.h"
#include "foundation/r_units.h"
#include "graphics/r_Font.h"
#include "platform/gdi/canvas.h"
#include "ui/controls/r_edit.h"

namespace korvane {

namespace {
constexpr int32_t kLbHoverPercent = 5;
} // namespace

TlistBox::TlistBox(Tcontrol* owner) : TListBox(owner), fdelays(std::make_unique<TdelayedOwner>()) {
  initEditUnit();
  Font.Name = osScreen().ffontname;
  Font.SetSize(osScreen().fontsize());
  over = -1;
  withNullFill = true;
  unselectColour = 0x0000FF;
  selectFontColour = 0xFFFFFF;
  SetStyle(TListBoxStyle::lbOwnerDrawFixed);
  onDrawItem = [this](TListBox&, int32_t index, const TRect& r, TOwnerDrawState st) {
    dodrawItem(index, r, st);
  };
  onMeasureItem = [this](TListBox&, int32_t index, int32_t& h) {
    if (onMeasure) onMeasure(*this, index, h);
  };
  // Scrolling by the bar, the wheel or keys reaches the owner's notify event.
  TListBox::onScroll = [this](TListBox&) {
    if (onScroll) onScroll(this);
  };
  SetItemHeight(osScreen().gp(18));
}

TlistBox::~TlistBox() = default;

int32_t TlistBox::add(const std::string& text, int32_t id) {
  return Add(text, intptr_t(id));
}

int32_t TlistBox::getID(int32_t index) const {
  return int32_t(Objects(index));
}

int32_t TlistBox::getItemId() const {
  return ItemIndex() < 0 ? -1 : getID(ItemIndex());
}

void TlistBox::setItemID(int32_t id) {
  for (int32_t i = 0; i < Count(); ++i) {
    if (getID(i) == id) {
      SetItemIndex(i);
      return;
    }
  }
  SetItemIndex(-1);
}

void TlistBox::setVarious(bool value) {
  fvarious = value;
  Repaint();
}

void TlistBox::setcheckList(bool value) {
  fcheckList = value;
  SetMultiSelect(value);
  SetExtendedSelect(!value);
}

void TlistBox::setVar(bool variable) {
  SetStyle(variable ? TListBoxStyle::lbOwnerDrawVariable : TListBoxStyle::lbOwnerDrawFixed);
}

int32_t TlistBox::getNheight() const {
  int32_t h = 0;
  if (Count() > 0) {
    if (Style() == TListBoxStyle::lbOwnerDrawVariable)
      for (int32_t i = 0; i < Count(); ++i) h += RowHeight(i);
    else
      h = Count() * ItemHeight();
  }
  return h + 2 * GetSystemMetrics(SM_CYEDGE);
}

int32_t TlistBox::getNwidth() const {
  int32_t w = 0;
  if (fontman)
    for (const TListItem& it : Items())
      w = std::max(w, fontman->TextWidth(osScreen().ffontname, osScreen().fontsize(), it.text));
  w += osScreen().gp(8) + 2 * GetSystemMetrics(SM_CXEDGE);
  if (Height() < getNheight()) w += GetSystemMetrics(SM_CXVSCROLL);
  return w;
}

void TlistBox::reCalculateHeights() {
  if (onMeasure) MeasureItems();
}

void TlistBox::resetHeight(int32_t index, int32_t height) {
  SetRowHeight(index, height);
}

void TlistBox::setresult(const std::string& text) {
  SetItemIndex(IndexOf(text));
}

void TlistBox::setbounds(int32_t left, int32_t top, int32_t width, int32_t height) {
  SetBounds(left, top, width, height);
}

// ---- drawing ----

void TlistBox::defaultDraw(int32_t index, const TRect& rect) {
  Tcanvas* c = Canvas();
  if (!c || index + 1 != Count() || !withNullFill || rect.bottom >= Height()) return;
  c->Handle()->SaveDC();
  c->Handle()->SelectClipRgn(nullptr);
  const TRect below{rect.left, rect.bottom, rect.right, Height() - (Border ? 1 : 0)};
  osCanvas().NullFill(*c, below, osBlend().FadeColour(0xEAC8AC, 0xFFFFFF, 85), 0xFFFFFF);
  c->Pen.Handle = osCanvas().dottedpen(0x808080);
  c->MoveTo(rect.left, rect.bottom - 1);
  c->LineTo(rect.right, rect.bottom - 1);
  c->Pen.Handle.reset();
  c->Pen.Style = psSolid;
  c->Handle()->RestoreDC(-1);
}

void TlistBox::DrawBackground() {
  if (Count() > 0) return;
  Tcanvas* c = Canvas();
  if (!c || !withNullFill) return;
  const int32_t b = Border ? 1 : 0;
  osCanvas().NullFill(*c, {b, b, Width() - b, Height() - b},
                      osBlend().FadeColour(0xEAC8AC, 0xFFFFFF, 85), 0xFFFFFF);
}

void TlistBox::dodrawItem(int32_t index, const TRect& rect, TOwnerDrawState state) {
  Tcanvas* cp = Canvas();
  if (index < 0 || !cp) return;
  Tcanvas& c = *cp;
  if (fontsize > 0) c.Font.SetSize(fontsize);
  if (readonly) {
    c.Brush.Color = 0xFFFFFF;
    c.Font.Color = 0;
    state = odDefault | odInactive | odNoFocusRect;
  }
  const bool selected = state & odSelected;
  auto background = [&] {
    if (!EnabledInTree()) {
      if (selected) {
        c.Font.Color = 0x404040;
        c.Brush.Color = 0xC0C0C0;
      } else {
        c.Font.Color = 0x808080;
        c.Brush.Color = 0xDCDCDC;
      }
    } else if (fvarious) {
      c.Brush.Color = varColour;
    } else if (selected && !fcheckList) {
      c.Brush.Color = osBlend().selColour;
    } else if (index == over) {
      c.Brush.Color = osBlend().FadeColour(0xFFFFFF, osBlend().selColour, kLbHoverPercent);
    }
    c.Brush.Style = bsSolid;
    c.FillRect(rect);
    c.Brush.Color = 0xFFFFFF;
    defaultDraw(index, rect);
  };
  auto suffixAt = [&](int32_t x) {
    if (!suffix || index >= int32_t(suffix->size())) return;
    const std::string& s = (*suffix)[size_t(index)];
    const int32_t saved = c.Font.Color;
    if (!selected) c.Font.Color = 0xFF0000;
    c.Brush.Style = bsClear;
    c.TextOut(x, rect.top + (rect.height() - c.TextHeight(s)) / 2, s);
    c.Font.Color = saved;
  };
  const std::string& text = Strings(index);
  if (fcheckList) {
    c.Brush.Color = 0xFFFFFF;
    TsymbolMark mark;
    if (selected) {
      symbolMark("Wingdings", 0xFE, mark);
      if (selectcolour == 0) {
        c.Font.Color = 0x00A000;
        c.Brush.Color = 0xE6FFE6;
      } else if (selectcolour == 0xFFFFFF) {
        c.Font.Color = 0xFF0000;
        c.Brush.Color = 0xFFFFFF;
      } else {
        c.Font.Color = selectFontColour;
        c.Brush.Color = selectcolour;
      }
    } else {
      symbolMark("Wingdings", 0xA8, mark);
      if (unselectColour == 0xFFFFFF) {
        c.Font.Color = 0;
        c.Brush.Color = 0xFFFFFF;
      } else {
        c.Font.Color = unselectColour;
        c.Brush.Color = osBlend().FadeColour(unselectColour, 0xFFFFFF, 90);
      }
    }
    background();
    c.Brush.Style = bsClear;
    const std::string fontName = c.Font.Name;
    c.Font.Name = mark.face;
    c.TextOut(rect.left + osScreen().gp(4),
              rect.top + (rect.height() - c.TextHeight(mark.text)) / 2, mark.text);
    c.Font.Name = fontName;
    const int32_t tx = rect.left + osScreen().gp(24);
    c.TextOut(tx, rect.top + (rect.height() - c.TextHeight("Ay")) / 2, text);
    suffixAt(tx + c.TextWidth(text));
    return;
  }
  background();
  c.Font.Name = osScreen().ffontname;
  c.Font.SetSize(fontsize > 0 ? fontsize : osScreen().fontsize());
  c.Brush.Style = bsClear;
  const int32_t tx = rect.left + osScreen().gp(4);
  c.TextOut(tx, rect.top + (rect.height() - c.TextHeight("Ay")) / 2, text);
  suffixAt(tx + c.TextWidth(text));
  if (hideFocusRect && (state & odFocused)) DrawFocusRect(c, rect);
  if (onPostDrawItem) onPostDrawItem(this, index, rect, state);
}

// A read-only list asks for no focus rectangle.
void TlistBox::AdjustDrawState(int32_t, TOwnerDrawState& state) {
  if (readonly) state = (state & ~odFocused) | odNoFocusRect;
}

// ---- mouse ----

void TlistBox::MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
  mousex = x;
  mousey = y;
  incheck = fcheckList && x < 20;
  const int32_t wasIndex = ItemAtPos({x, y});
  const bool wasSelected = Selected(wasIndex);
  TListBox::MouseDown(button, shift, x, y);
  downIndex = ItemAtPos({x, y});
  downRect = ItemRect(downIndex);
  // A press on a check list's text leaves the check as it was.
  if (fcheckList && !incheck && downIndex >= 0 && downIndex == wasIndex &&
      Selected(downIndex) != wasSelected)
    SetSelected(downIndex, wasSelected);
  downx = x;
  downy = y;
  if (onMouseDown2) onMouseDown2(this);
}

void TlistBox::MouseMove(TShiftState shift, int32_t x, int32_t y) {
  mousex = x;
  mousey = y;
  const int32_t now = ItemAtPos({x, y});
  if (now != over) {
    const int32_t old = over;
    over = now;
    if (onChangeOver) onChangeOver(this);
    if (old >= 0) InvalidateRect(ItemRect(old));
    if (now >= 0) InvalidateRect(ItemRect(now));
  }
  TListBox::MouseMove(shift, x, y);
  if (onMouseMove2) onMouseMove2(this);
}

void TlistBox::MouseLeave() {
  const int32_t old = over;
  over = -1;
  if (onChangeOver) onChangeOver(this);
  if (onMouseLeave2) onMouseLeave2(this);
  if (old >= 0) InvalidateRect(ItemRect(old));
  TListBox::MouseLeave();
}

void TlistBox::MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
  TListBox::MouseUp(button, shift, x, y);
  const int32_t i = ItemAtPos({x, y});
  if (button == TMouseButton::mbRight && MultiSelect() && Selected(i)) {
    SetSelected(i, false);
    Tcontrol::Click();
  } else if (button == TMouseButton::mbLeft && ItemIndex() >= 0 && onMouseUp2) {
    onMouseUp2(this);
  }
}

void TlistBox::WndProc(Tmsg& msg) {
  if (msg.message == wm_rescale) {
    Font.Name = osScreen().ffontname;
    Font.SetSize(osScreen().fontsize());
    SetItemHeight(osScreen().gp(16));
    return;
  }
  TListBox::WndProc(msg);
}

// ---- scrolling helpers ----

void TlistBox::scrollIntoView() {
  const int32_t sel = ItemIndex();
  if (sel < 0) return;
  if (sel < TopIndex()) {
    SetTopIndex(sel);
    return;
  }
  const int32_t n = itemsInView();
  if (sel > TopIndex() + n) SetTopIndex(sel - n);
}

void TlistBox::scrollToTop() {
  fdelays->delay(40, [this](TzqObject*) {
    if (Count() > 0) SetTopIndex(0);
  });
}

int32_t TlistBox::bottomIndex() const {
  const int32_t i = ItemAtPos({10, Height() - 2 * GetSystemMetrics(SM_CYEDGE)}, false);
  return i < 0 ? Count() : i;
}

int32_t TlistBox::itemsInView() const {
  return (Height() - 2 * GetSystemMetrics(SM_CYEDGE)) / std::max(ItemHeight(), 1);
}

void TlistBox::centreOnSelected() {
  const int32_t sel = ItemIndex();
  if (sel <= 0 || Count() <= itemsInView()) return;
  SetTopIndex(std::max(sel - itemsInView() / 2 - 1, 0));
}

// ---- pop-up mode ----

void TlistBox::clickStep() {
  if (ItemIndex() < 0) return;
  fresult = Strings(ItemIndex());
  if (dlg && !fcheckList) dlg->ok();
}

bool TlistBox::PopUp(Tcontrol* c) {
  return PopUp(c, osScreen().gp(200));
}

bool TlistBox::PopUp(Tcontrol* c, int32_t maxHeight) {
  if (!c) return false;
  const TPoint tl = c->ClientToScreen({0, 0});
  return PopUp(TRect{tl.x, tl.y, tl.x + c->Width(), tl.y + c->Height()}, maxHeight);
}

bool TlistBox::PopUp(const TRect& r, int32_t maxHeight) {
  if (Count() == 0) return false;
  SetBounds(Left(), Top(), std::max(getNwidth(), 100), std::min(maxHeight, getNheight()));
  onClick = [this](Tcontrol&) { clickStep(); };
  Tcontrol* oldParent = Parent();
  auto d = std::make_unique<TZQdlg>(nullptr);
  dlg = d.get();
  const TModalResult res = d->showModal(TRect{r.left, r.bottom, r.right, r.bottom}, this);
  dlg = nullptr;
  d.reset();
  if (oldParent && !Parent()) SetParent(oldParent);
  return res == mrOk;
}

// ---------------------------------------------------------------------------
// TcontrolMan

std::string cmUnitWord(const std::string& caption) {
  if (!units) return caption;
  Tunits& u = *units;
  if (caption == "area unit") return u.shortUnitName(u.AreaUnits);
  if (caption == "area units") return u.LongUnitName(u.AreaUnits);
  if (caption == "linear unit") return u.LinearUnitStr();
  if (caption == "linear units") return u.LongUnitsName(u.LinearUnits);
  if (caption == "paper unit") return u.PaperUnitStr();
  if (caption == "paper units") return u.LongUnitsName(u.PaperUnits);
  return caption;
}

void TcontrolMan::paint(Tcontrol* win, Tcanvas& canvas) {
  if (!win || !fontman) return;
  for (int32_t i = 0; i < win->ControlCount(); ++i) {
    auto* e = dynamic_cast<Tedit*>(win->Controls(i));
    if (!e) continue;
    if (!e->leftCaption.empty()) fontman->CaptionL(canvas, e, e->leftCaption);
    if (!e->rightCaption.empty()) fontman->CaptionR(canvas, e, cmUnitWord(e->rightCaption));
  }
}

int32_t TcontrolMan::left(Tcontrol* c) {
  int32_t x = osScreen().gp(4);
  auto* e = dynamic_cast<Tedit*>(c);
  if (e && !e->leftCaption.empty() && fontman)
    x += osScreen().gp(4) +
         fontman->TextWidth(osScreen().ffontname, osScreen().fontsize(), e->leftCaption);
  return x;
}

} // namespace korvane
