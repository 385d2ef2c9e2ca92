// TComboBox and its drop-down list TComboList: items with objects, the
// owner-drawn field and rows, dropping down in a pop-up window, choosing by
// mouse and keys, closing on a click elsewhere (which goes no further).
#include "platform/vcl/vcl_internal.h"

#include <algorithm>

#include "platform/vcl/stdctrls.h"

namespace korvane {

namespace {
const std::string kCbNoText;
constexpr TColor kCbBorder = 0x7A7A7A, kCbButton = 0xE5E5E5;
} // namespace

// ---------------------------------------------------------------------------
// TComboList

TComboList::TComboList(TComboBox* combo, Tcontrol* parent) : TListBox(parent), fcombo(combo) {
  SetTabStop(false);
}

void TComboList::MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
  fopeningPress = false;
  if (!ClientRect().contains(x, y)) {
    // A press outside the list closes it; the press is used up here.
    fcombo->closeUp(false);
    return;
  }
  TListBox::MouseDown(button, shift, x, y);
}

void TComboList::MouseMove(TShiftState shift, int32_t x, int32_t y) {
  // The row under the pointer is highlighted, held button or not.
  const int32_t i = ItemAtPos({x, y});
  if (i >= 0 && i != ItemIndex()) SetItemIndex(i);
  Tcontrol::MouseMove(shift, x, y);
}

void TComboList::MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
  Tcontrol::MouseUp(button, shift, x, y);
  if (button != TMouseButton::mbLeft) return;
  const int32_t i = ItemAtPos({x, y});
  if (ClientRect().contains(x, y) && i >= 0) {
    fcombo->closeUp(true);
    return;
  }
  // The release of the press that opened the list leaves it open.
  fopeningPress = false;
}

// ---------------------------------------------------------------------------
// TComboBox

TComboBox::TComboBox(Tcontrol* parent) : Tcontrol(parent) {
  SetColor(0xFFFFFF);
  SetTabStop(true);
  Font.Name = "DejaVu Sans";
  Font.SetSize(8);
  Font.Color = clBlack;
  SetBounds(0, 0, 145, fitemHeight + 6);
}

TComboBox::~TComboBox() {
  if (fdropped) Tcontrol::ReleaseCapture();
  delete fpopup;
}

int32_t TComboBox::Add(const std::string& text, intptr_t object) {
  fitems.push_back({text, object});
  if (flist) flist->Add(text, object);
  return Count() - 1;
}

void TComboBox::Clear() {
  fitems.clear();
  fitemIndex = -1;
  ftop = 0;
  if (flist) flist->Clear();
  Invalidate();
}

const std::string& TComboBox::Strings(int32_t index) const {
  return index >= 0 && index < Count() ? fitems[size_t(index)].text : kCbNoText;
}

intptr_t TComboBox::Objects(int32_t index) const {
  return index >= 0 && index < Count() ? fitems[size_t(index)].object : 0;
}

void TComboBox::SetObject(int32_t index, intptr_t object) {
  if (index < 0 || index >= Count()) return;
  fitems[size_t(index)].object = object;
  if (flist) flist->SetObject(index, object);
}

int32_t TComboBox::IndexOf(const std::string& text) const {
  for (int32_t i = 0; i < Count(); ++i)
    if (fitems[size_t(i)].text == text) return i;
  return -1;
}

void TComboBox::SetItemIndex(int32_t index) {
  fitemIndex = index >= 0 && index < Count() ? index : -1;
  if (flist) flist->SetItemIndex(fitemIndex);
  Invalidate();
}

void TComboBox::SetItemHeight(int32_t h) {
  fitemHeight = std::max(h, 1);
  if (flist) flist->SetItemHeight(fitemHeight);
  SetBounds(Left(), Top(), Width(), fitemHeight + 6);
}

int32_t TComboBox::TopIndex() const {
  return flist ? flist->TopIndex() : ftop;
}

void TComboBox::SetTopIndex(int32_t index) {
  ftop = std::max(index, 0);
  if (flist) flist->SetTopIndex(ftop);
}

TRect TComboBox::ButtonRect() const {
  const int32_t w = GetSystemMetrics(SM_CXVSCROLL);
  return {Width() - 1 - w, 1, Width() - 1, Height() - 1};
}

void TComboBox::SetDroppedDown(bool value) {
  if (value == fdropped) return;
  if (!value) {
    closeUp(false);
    return;
  }
  // The owner may fill the list at the last moment, so an empty list asks
  // before giving up.
  const HWND self = Handle();
  if (onDropDown) onDropDown(*this);
  if (Tcontrol::FromHandle(self) != this || Count() == 0) return;
  if (!fpopup) {
    fpopup = new Tform(TWindowKind::wkPopup);
    flist = new TComboList(this, fpopup);
    flist->SetAlign(TAlign::alClient);
    flist->SetStyle(TListBoxStyle::lbOwnerDrawFixed);
    flist->onDrawItem = [this](TListBox& lb, int32_t i, const TRect& r, TOwnerDrawState st) {
      fcanvas = lb.Canvas();
      if (Style == TComboBoxStyle::csOwnerDrawFixed && onDrawItem) {
        onDrawItem(*this, i, r, st);
      } else {
        lb.Canvas()->FillRect(r);
        lb.Canvas()->Brush.Style = bsClear;
        lb.Canvas()->TextOut(r.left + 2, r.top + (r.height() - lb.Canvas()->TextHeight("Ay")) / 2,
                             Strings(i));
      }
      fcanvas = nullptr;
    };
  }
  flist->Font = Font;
  flist->SetItemHeight(fitemHeight);
  flist->Clear();
  for (const TListItem& it : fitems) flist->Add(it.text, it.object);
  flist->SetItemIndex(fitemIndex);
  const int32_t rows = std::min(Count(), std::max(DropDownCount, 1));
  const TPoint at = ClientToScreen({0, Height()});
  fpopup->SetBounds(at.x, at.y, Width(), rows * fitemHeight + 2);
  flist->SetTopIndex(fitemIndex >= rows ? fitemIndex - rows + 1 : ftop);
  fdropped = true;
  fpopup->Show();
  flist->fopeningPress = IsKeyDownNow(VK_LBUTTON);
  // The list holds the mouse: every press, on any of our windows, reaches it.
  flist->SetCapture();
  Invalidate();
}

void TComboBox::closeUp(bool chooseIt) {
  if (!fdropped) return;
  fdropped = false;
  const int32_t chosen = flist ? flist->ItemIndex() : -1;
  if (flist && flist->MouseCapture()) Tcontrol::ReleaseCapture();
  if (fpopup) fpopup->Hide();
  if (flist) ftop = flist->TopIndex();
  Invalidate();
  const HWND self = Handle();
  if (chooseIt && chosen >= 0) {
    choose(chosen);
    if (Tcontrol::FromHandle(self) != this) return;
  }
  if (onCloseUp) onCloseUp(*this);
}

void TComboBox::choose(int32_t index) {
  const bool changed = index != fitemIndex;
  fitemIndex = index;
  Invalidate();
  const HWND self = Handle();
  if (onSelect) onSelect(*this);
  if (Tcontrol::FromHandle(self) != this) return;
  if (changed && onChange) onChange(*this);
  if (Tcontrol::FromHandle(self) != this) return;
  if (onClick) onClick(*this);
}

void TComboBox::Paint(Tcanvas& c) {
  const TRect field{2, 2, ButtonRect().left - 1, Height() - 2};
  const bool focused = Focused() && !fdropped;
  TOwnerDrawState st = odComboBoxEdit;
  if (focused) st |= odSelected | odFocused;
  if (!EnabledInTree()) st |= odDisabled;
  c.Font = Font;
  c.Brush.Style = bsSolid;
  c.Brush.Color = focused ? clHighlightRGB : TColor(Color());
  c.Font.Color = focused ? clWhite : (EnabledInTree() ? Font.Color : clGray);
  c.Handle()->SaveDC();
  c.Handle()->IntersectClipRect(field.left, field.top, field.right, field.bottom);
  fcanvas = &c;
  const HWND self = Handle();
  if (Style == TComboBoxStyle::csOwnerDrawFixed && onDrawItem) {
    onDrawItem(*this, fitemIndex, field, st);
    if (Tcontrol::FromHandle(self) != this) return;
  } else {
    c.FillRect(field);
    c.Brush.Style = bsClear;
    c.TextOut(field.left + 2, field.top + (field.height() - c.TextHeight("Ay")) / 2, Text());
  }
  fcanvas = nullptr;
  c.Handle()->RestoreDC(-1);
  const TRect b = ButtonRect();
  c.Brush.Style = bsSolid;
  c.Brush.Color = kCbButton;
  c.FillRect(b);
  const int32_t cx = (b.left + b.right) / 2, cy = (b.top + b.bottom) / 2;
  const TPoint tri[3] = {{cx - 4, cy - 2}, {cx + 4, cy - 2}, {cx, cy + 2}};
  c.Brush.Color = EnabledInTree() ? 0x505050 : 0xA0A0A0;
  c.Pen.Color = c.Brush.Color;
  c.Pen.Style = psSolid;
  c.Pen.Width = 1;
  c.Polygon(tri, 3);
  c.Brush.Color = kCbBorder;
  c.FrameRect(ClientRect());
  Tcontrol::Paint(c);
}

void TComboBox::MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
  Tcontrol::MouseDown(button, shift, x, y);
  ftyped.clear();
  if (button != TMouseButton::mbLeft || !EnabledInTree()) return;
  if (CanFocus() && !Focused()) SetFocus();
  SetDroppedDown(!fdropped);
}

int32_t TComboBox::rowStarting(const std::string& prefix) const {
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
  for (int32_t i = 0; i < Count(); ++i) {
    const std::string& t = fitems[size_t(i)].text;
    if (t.size() < prefix.size()) continue;
    bool same = true;
    for (size_t k = 0; same && k < prefix.size(); ++k) same = lower(t[k]) == lower(prefix[k]);
    if (same) return i;
  }
  return -1;
}

void TComboBox::TextInput(const std::string& text) {
  Tcontrol::TextInput(text);
  if (text.empty() || Count() == 0 || !EnabledInTree()) return;
  std::string prefix = ftyped + text;
  int32_t row = rowStarting(prefix);
  if (row < 0) {
    prefix = text;
    row = rowStarting(prefix);
  }
  ftyped = row >= 0 ? prefix : std::string();
  if (row < 0) return;
  if (fdropped && flist) {
    flist->SetItemIndex(row);
    if (row < flist->TopIndex() || row >= flist->TopIndex() + DropDownCount)
      flist->SetTopIndex(std::max(0, row - DropDownCount / 2));
    return;
  }
  const std::string keep = ftyped;
  if (row != fitemIndex) choose(row);
  ftyped = keep;
}

void TComboBox::KeyDown(uint16_t& key, TShiftState shift) {
  Tcontrol::KeyDown(key, shift);
  // Moving by keys ends a typed search (a typed character's own key press,
  // which comes before its text, does not).
  if (key == VK_UP || key == VK_DOWN || key == VK_HOME || key == VK_END || key == VK_PRIOR ||
      key == VK_NEXT || key == VK_ESCAPE || key == VK_RETURN || key == VK_BACK)
    ftyped.clear();
  const bool alt = shift & ssAlt;
  if (fdropped) {
    switch (key) {
    case VK_ESCAPE:
      closeUp(false);
      key = 0;
      return;
    case VK_RETURN:
      closeUp(true);
      key = 0;
      return;
    case VK_UP:
    case VK_DOWN:
      if (alt) {
        closeUp(true);
        return;
      }
      [[fallthrough]];
    case VK_HOME:
    case VK_END:
    case VK_PRIOR:
    case VK_NEXT: {
      const int32_t n = Count();
      int32_t i = flist->ItemIndex();
      const int32_t page = std::max(std::min(DropDownCount, n) - 1, 1);
      if (key == VK_UP) i = std::max(i - 1, 0);
      if (key == VK_DOWN) i = std::min(i + 1, n - 1);
      if (key == VK_HOME) i = 0;
      if (key == VK_END) i = n - 1;
      if (key == VK_PRIOR) i = std::max(i - page, 0);
      if (key == VK_NEXT) i = std::min(i + page, n - 1);
      flist->SetItemIndex(i);
      if (i < flist->TopIndex()) flist->SetTopIndex(i);
      if (i >= flist->TopIndex() + DropDownCount) flist->SetTopIndex(i - DropDownCount + 1);
      return;
    }
    default:
      return;
    }
  }
  if ((key == VK_DOWN || key == VK_UP) && alt) {
    SetDroppedDown(true);
    return;
  }
  int32_t i = fitemIndex;
  switch (key) {
  case VK_UP:
    i = std::max(i - 1, 0);
    break;
  case VK_DOWN:
    i = std::min(i + 1, Count() - 1);
    break;
  case VK_HOME:
    i = 0;
    break;
  case VK_END:
    i = Count() - 1;
    break;
  case VK_F1 + 3: // F4 drops the list down
    SetDroppedDown(true);
    return;
  default:
    return;
  }
  if (Count() > 0 && i != fitemIndex) choose(i);
}

bool TComboBox::MouseWheel(TShiftState shift, int32_t delta, TPoint pos) {
  if (Tcontrol::MouseWheel(shift, delta, pos)) return true;
  if (fdropped && flist) {
    flist->SetTopIndex(flist->TopIndex() - 3 * delta / WHEEL_DELTA);
    return true;
  }
  return false;
}

void TComboBox::DoExit() {
  closeUp(false);
  Tcontrol::DoExit();
}

} // namespace korvane
