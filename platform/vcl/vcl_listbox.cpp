// TListBox: items with an object slot each, fixed or variable owner-drawn
// rows, single, multiple and extended selection, the vertical scroll bar,
// keys and the wheel.
#include "platform/vcl/vcl_internal.h"

#include <algorithm>

#include "platform/vcl/stdctrls.h"

namespace korvane {

namespace {
const std::string kLbNoText;
constexpr TColor kLbBorder = 0x828790;
} // namespace

TListBox::TListBox(Tcontrol* parent) : Tcontrol(parent) {
  SetColor(0xFFFFFF);
  SetTabStop(true);
  Font.Name = "DejaVu Sans";
  Font.SetSize(8);
  Font.Color = clBlack;
  fscroll = new TScrollBar(this, TScrollBarKind::sbVertical);
  fscroll->Hide();
  fscroll->onScroll = [this](TScrollBar&, TScrollCode, int32_t& pos) {
    SetTopIndex(pos);
    pos = ftop;
    if (onScroll) onScroll(*this);
  };
  SetBounds(0, 0, 120, 97);
}

TListBox::~TListBox() = default;

int32_t TListBox::Add(const std::string& text, intptr_t object) {
  Insert(Count(), text, object);
  return Count() - 1;
}

void TListBox::Insert(int32_t index, const std::string& text, intptr_t object) {
  index = std::clamp(index, 0, Count());
  fitems.insert(fitems.begin() + index, TListItem{text, object});
  fselected.insert(fselected.begin() + index, 0);
  int32_t h = fitemHeight;
  if (fstyle == TListBoxStyle::lbOwnerDrawVariable && onMeasureItem) onMeasureItem(*this, index, h);
  fheights.insert(fheights.begin() + index, h);
  if (fitemIndex >= index) ++fitemIndex;
  layoutScroll();
  Invalidate();
}

void TListBox::Delete(int32_t index) {
  if (index < 0 || index >= Count()) return;
  fitems.erase(fitems.begin() + index);
  fselected.erase(fselected.begin() + index);
  fheights.erase(fheights.begin() + index);
  if (fitemIndex == index)
    fitemIndex = -1;
  else if (fitemIndex > index)
    --fitemIndex;
  layoutScroll();
  Invalidate();
}

void TListBox::Clear() {
  fitems.clear();
  fselected.clear();
  fheights.clear();
  fitemIndex = -1;
  fanchor = -1;
  ftop = 0;
  layoutScroll();
  Invalidate();
}

const std::string& TListBox::Strings(int32_t index) const {
  return index >= 0 && index < Count() ? fitems[size_t(index)].text : kLbNoText;
}

void TListBox::SetString(int32_t index, const std::string& text) {
  if (index < 0 || index >= Count()) return;
  fitems[size_t(index)].text = text;
  InvalidateRect(ItemRect(index));
}

intptr_t TListBox::Objects(int32_t index) const {
  return index >= 0 && index < Count() ? fitems[size_t(index)].object : 0;
}

void TListBox::SetObject(int32_t index, intptr_t object) {
  if (index >= 0 && index < Count()) fitems[size_t(index)].object = object;
}

int32_t TListBox::IndexOf(const std::string& text) const {
  for (int32_t i = 0; i < Count(); ++i)
    if (fitems[size_t(i)].text == text) return i;
  return -1;
}

void TListBox::SetStyle(TListBoxStyle s) {
  fstyle = s;
  if (s != TListBoxStyle::lbOwnerDrawVariable)
    std::fill(fheights.begin(), fheights.end(), fitemHeight);
  MeasureItems();
}

void TListBox::SetItemHeight(int32_t h) {
  fitemHeight = std::max(h, 1);
  if (fstyle != TListBoxStyle::lbOwnerDrawVariable)
    std::fill(fheights.begin(), fheights.end(), fitemHeight);
  layoutScroll();
  Invalidate();
}

int32_t TListBox::RowHeight(int32_t index) const {
  if (fstyle != TListBoxStyle::lbOwnerDrawVariable) return fitemHeight;
  return index >= 0 && index < Count() ? fheights[size_t(index)] : fitemHeight;
}

void TListBox::SetRowHeight(int32_t index, int32_t h) {
  if (index < 0 || index >= Count()) return;
  fheights[size_t(index)] = std::max(h, 1);
  layoutScroll();
  Invalidate();
}

void TListBox::MeasureItems() {
  if (fstyle == TListBoxStyle::lbOwnerDrawVariable && onMeasureItem) {
    for (int32_t i = 0; i < Count(); ++i) {
      int32_t h = fitemHeight;
      onMeasureItem(*this, i, h);
      fheights[size_t(i)] = std::max(h, 1);
    }
  }
  layoutScroll();
  Invalidate();
}

void TListBox::SetMultiSelect(bool v) {
  fmulti = v;
  if (!v) {
    std::fill(fselected.begin(), fselected.end(), 0);
    if (fitemIndex >= 0) fselected[size_t(fitemIndex)] = 1;
  }
  Invalidate();
}

void TListBox::SetExtendedSelect(bool v) {
  fextended = v;
}

void TListBox::SetItemIndex(int32_t index) {
  if (index < -1 || index >= Count()) index = -1;
  std::fill(fselected.begin(), fselected.end(), 0);
  fitemIndex = index;
  fanchor = index;
  if (index >= 0) fselected[size_t(index)] = 1;
  Invalidate();
}

bool TListBox::Selected(int32_t index) const {
  return index >= 0 && index < Count() && fselected[size_t(index)];
}

void TListBox::SetSelected(int32_t index, bool value) {
  if (index < 0 || index >= Count()) return;
  if (!fmulti) {
    SetItemIndex(value ? index : (index == fitemIndex ? -1 : fitemIndex));
    return;
  }
  fselected[size_t(index)] = value ? 1 : 0;
  InvalidateRect(ItemRect(index));
}

int32_t TListBox::SelCount() const {
  return int32_t(std::count(fselected.begin(), fselected.end(), uint8_t(1)));
}

void TListBox::ClearSelection() {
  std::fill(fselected.begin(), fselected.end(), 0);
  if (!fmulti) fitemIndex = -1;
  Invalidate();
}

int32_t TListBox::innerWidth() const {
  const int32_t b = Border ? 1 : 0;
  return Width() - 2 * b - (fscroll->Visible() ? fscroll->Width() : 0);
}

int32_t TListBox::ContentHeight() const {
  int32_t h = 0;
  for (int32_t i = 0; i < Count(); ++i) h += RowHeight(i);
  return h;
}

int32_t TListBox::rowsInView() const {
  const int32_t b = Border ? 1 : 0;
  const int32_t room = Height() - 2 * b;
  int32_t n = 0, h = 0;
  for (int32_t i = ftop; i < Count(); ++i) {
    h += RowHeight(i);
    if (h > room) break;
    ++n;
  }
  return std::max(n, 1);
}

// The highest top row that still fills the view.
void TListBox::clampTop() {
  const int32_t b = Border ? 1 : 0;
  const int32_t room = Height() - 2 * b;
  int32_t maxTop = Count();
  for (int32_t h = 0; maxTop > 0;) {
    h += RowHeight(maxTop - 1);
    if (h > room) break;
    --maxTop;
  }
  ftop = std::clamp(ftop, 0, std::max(maxTop, 0));
}

TRect TListBox::ItemRect(int32_t index) const {
  if (index < 0 || index >= Count()) return {};
  const int32_t b = Border ? 1 : 0;
  int32_t y = b;
  if (index >= ftop)
    for (int32_t i = ftop; i < index; ++i) y += RowHeight(i);
  else
    for (int32_t i = index; i < ftop; ++i) y -= RowHeight(i);
  return {b, y, b + innerWidth(), y + RowHeight(index)};
}

int32_t TListBox::ItemAtPos(TPoint p, bool existing) const {
  const int32_t b = Border ? 1 : 0;
  if (p.x < 0 || p.x >= Width() || p.y < 0) return -1;
  int32_t y = b;
  for (int32_t i = ftop; i < Count(); ++i) {
    const int32_t h = RowHeight(i);
    if (p.y >= y && p.y < y + h) return i;
    y += h;
  }
  return existing ? -1 : Count();
}

void TListBox::SetTopIndex(int32_t index) {
  const int32_t old = ftop;
  ftop = index;
  clampTop();
  if (ftop != old) {
    fscroll->SetPosition(ftop);
    Invalidate();
  }
}

void TListBox::layoutScroll() {
  const int32_t b = Border ? 1 : 0;
  const bool need = ContentHeight() > Height() - 2 * b;
  const int32_t w = GetSystemMetrics(SM_CXVSCROLL);
  fscroll->SetBounds(Width() - b - w, b, w, std::max(Height() - 2 * b, 0));
  fscroll->SetVisible(need);
  clampTop();
  if (need) {
    // Positions are row indices; the page is the rows that fit.
    const int32_t view = rowsInView();
    fscroll->SetPageSize(view);
    fscroll->SetParams(ftop, 0, std::max(Count() - 1, 0));
    fscroll->LargeChange = view;
  }
}

void TListBox::Resize() {
  layoutScroll();
  Tcontrol::Resize();
}

void TListBox::Paint(Tcanvas& canvas) {
  const int32_t b = Border ? 1 : 0;
  fcanvas = &canvas;
  const HWND self = Handle();
  const bool enabled = EnabledInTree();
  const int32_t bottom = Height() - b;
  for (int32_t i = ftop; i < Count(); ++i) {
    const TRect r = ItemRect(i);
    if (r.top >= bottom) break;
    TOwnerDrawState st = 0;
    if (Selected(i)) st |= odSelected;
    if (!enabled) st |= odDisabled;
    if (i == fitemIndex && Focused()) st |= odFocused;
    AdjustDrawState(i, st);
    canvas.Brush.Style = bsSolid;
    canvas.Brush.Color = (st & odSelected) ? clHighlightRGB : TColor(Color());
    canvas.Font = Font;
    canvas.Font.Color = (st & odSelected) ? clWhite : (enabled ? Font.Color : clGray);
    canvas.Pen.Color = clBlack;
    canvas.Pen.Style = psSolid;
    canvas.Pen.Width = 1;
    canvas.Handle()->SaveDC();
    canvas.Handle()->IntersectClipRect(r.left, std::max(r.top, b), r.right,
                                       std::min(r.bottom, bottom));
    if (fstyle != TListBoxStyle::lbStandard && onDrawItem) {
      onDrawItem(*this, i, r, st);
      if (Tcontrol::FromHandle(self) != this) return;
    } else {
      canvas.FillRect(r);
      canvas.Brush.Style = bsClear;
      canvas.TextOut(r.left + 2, r.top + (r.height() - canvas.TextHeight("Ay")) / 2,
                     fitems[size_t(i)].text);
    }
    if ((st & odFocused) && !(st & odNoFocusRect)) DrawFocusRect(canvas, r);
    canvas.Handle()->RestoreDC(-1);
  }
  fcanvas = nullptr;
  if (Border) {
    canvas.Brush.Style = bsSolid;
    canvas.Brush.Color = kLbBorder;
    canvas.FrameRect(ClientRect());
  }
  Tcontrol::Paint(canvas);
}

void TListBox::AdjustDrawState(int32_t, TOwnerDrawState&) {}

void DrawFocusRect(Tcanvas& canvas, const TRect& r) {
  if (r.width() <= 0 || r.height() <= 0) return;
  auto flip = [&](int32_t x, int32_t y) {
    if ((x + y) % 2 != 0) return;
    const TColor c = canvas.Pixel(x, y);
    if (c >= 0) canvas.SetPixel(x, y, TColor(~uint32_t(c) & 0xFFFFFF));
  };
  for (int32_t x = r.left; x < r.right; ++x) {
    flip(x, r.top);
    if (r.bottom - 1 > r.top) flip(x, r.bottom - 1);
  }
  for (int32_t y = r.top + 1; y < r.bottom - 1; ++y) {
    flip(r.left, y);
    if (r.right - 1 > r.left) flip(r.right - 1, y);
  }
}

void TListBox::selectByUser(int32_t index, TShiftState shift, bool fromMouse) {
  if (index < 0 || index >= Count()) return;
  const std::vector<uint8_t> before = fselected;
  const int32_t oldIndex = fitemIndex;
  if (!fmulti) {
    std::fill(fselected.begin(), fselected.end(), 0);
    fselected[size_t(index)] = 1;
    fanchor = index;
  } else if (!fextended) {
    // Each click toggles one row; keys only move the focus row.
    if (fromMouse) fselected[size_t(index)] ^= 1;
    fanchor = index;
  } else if (shift & ssShift) {
    const int32_t a = fanchor >= 0 ? fanchor : index;
    if (!(shift & ssCtrl)) std::fill(fselected.begin(), fselected.end(), 0);
    for (int32_t i = std::min(a, index); i <= std::max(a, index); ++i) fselected[size_t(i)] = 1;
  } else if (shift & ssCtrl) {
    if (fromMouse) fselected[size_t(index)] ^= 1;
    fanchor = index;
  } else {
    std::fill(fselected.begin(), fselected.end(), 0);
    fselected[size_t(index)] = 1;
    fanchor = index;
  }
  fitemIndex = index;
  // The focus row comes into view.
  if (index < ftop)
    SetTopIndex(index);
  else {
    const int32_t b = Border ? 1 : 0;
    while (ftop < index && ItemRect(index).bottom > Height() - b) SetTopIndex(ftop + 1);
  }
  Invalidate();
  if ((fselected != before || fitemIndex != oldIndex)) {
    fdownSelected = true;
    if (onSelChange) onSelChange(*this);
  }
}

void TListBox::MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
  fdownSelected = false;
  if (button == TMouseButton::mbLeft && EnabledInTree()) {
    const HWND self = Handle();
    selectByUser(ItemAtPos({x, y}), shift, true);
    if (Tcontrol::FromHandle(self) != this) return;
  }
  Tcontrol::MouseDown(button, shift, x, y);
}

void TListBox::MouseMove(TShiftState shift, int32_t x, int32_t y) {
  // Dragging with the button down moves a single selection along.
  if ((shift & ssLeft) && MouseCapture() && !fmulti && EnabledInTree()) {
    const int32_t i = ItemAtPos({x, y});
    if (i >= 0 && i != fitemIndex) selectByUser(i, 0, true);
  }
  Tcontrol::MouseMove(shift, x, y);
}

void TListBox::MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
  Tcontrol::MouseUp(button, shift, x, y);
}

// The click of a list box follows a press that reached a row.
void TListBox::Click() {
  if (fdownSelected || ItemAtPos(ScreenToClient(GetCursorPos())) >= 0) Tcontrol::Click();
  fdownSelected = false;
}

bool TListBox::MouseWheel(TShiftState shift, int32_t delta, TPoint pos) {
  if (Tcontrol::MouseWheel(shift, delta, pos)) return true;
  if (!fscroll->Visible()) return false;
  const int32_t old = ftop;
  SetTopIndex(ftop - 3 * delta / WHEEL_DELTA);
  if (ftop != old && onScroll) onScroll(*this);
  return true;
}

void TListBox::KeyDown(uint16_t& key, TShiftState shift) {
  Tcontrol::KeyDown(key, shift);
  if (Count() == 0) return;
  int32_t to = -2;
  const int32_t cur = fitemIndex;
  switch (key) {
  case VK_UP:
    to = std::max(cur - 1, 0);
    break;
  case VK_DOWN:
    to = std::min(cur + 1, Count() - 1);
    break;
  case VK_HOME:
    to = 0;
    break;
  case VK_END:
    to = Count() - 1;
    break;
  case VK_PRIOR:
    to = std::max(cur - rowsInView() + 1, 0);
    break;
  case VK_NEXT:
    to = std::min(std::max(cur, 0) + rowsInView() - 1, Count() - 1);
    break;
  case VK_SPACE:
    if (fmulti && cur >= 0) {
      fselected[size_t(cur)] ^= 1;
      Invalidate();
      if (onSelChange) onSelChange(*this);
    }
    return;
  default:
    return;
  }
  const int32_t oldTop = ftop;
  if (to != cur) selectByUser(to, shift & ~ssCtrl, false);
  if (ftop != oldTop && onScroll) onScroll(*this);
}

} // namespace korvane
