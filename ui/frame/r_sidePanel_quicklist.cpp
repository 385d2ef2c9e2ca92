// The quick pick list: sizes, the row under the pointer, scrolling, check
// marks, the auto-select timer, leaving and painting.
#include <algorithm>

#include "foundation/r_os_blend.h"
#include "foundation/r_os_screen.h"
#include "graphics/r_Font.h"
#include "platform/gdi/canvas.h"
#include "platform/vcl/application.h"
#include "ui/controls/r_edit.h"
#include "ui/frame/r_sidePanel.h"

namespace korvane {

Tquicklist::Tquicklist(Tcontrol* owner, TquickEntries* entries, Tcontrol* dropFrom)
    : TZQcontrol(owner), parentControl(dropFrom), list(entries) {
  initEditUnit();
  itemheight = osScreen().gp(18);
  minwidth = osScreen().gp(60);
  setMaximumItems(20);
}

Tquicklist::~Tquicklist() {
  timer.reset();
  scroll.reset();
}

void Tquicklist::setMaximumItems(int32_t value) {
  fmax = std::max(1, value);
  const int32_t n = list ? int32_t(list->size()) : 0;
  int32_t w = minwidth;
  if (list && fontman) {
    Tcanvas& c = fontman->refCanvas(osScreen().fontname(), osScreen().fontsize());
    for (const TquickEntry& e : *list) w = std::max(w, c.TextWidth(e.text));
  }
  w += osScreen().gp(16);
  if (n > fmax) {
    if (!scroll) {
      scroll = std::make_unique<TZQscrollBar>(this);
      scroll->onChange = [this](TScrollBar&) { doScroll(); };
      scroll->onMouseLeave = [this](Tcontrol&) { pointerLeft(FindDragTarget(GetCursorPos())); };
    }
    // Positions 0 .. n - fmax: the last page shows the last texts.
    scroll->SetPageSize(0);
    scroll->SetParams(0, 0, n - 1);
    scroll->SetPageSize(fmax);
    scroll->SetEnabled(true);
    visCnt = fmax;
    w += osScreen().gp(16);
  } else {
    scroll.reset();
    visCnt = n;
  }
  naturalHeight = visCnt * itemheight + 2;
  naturalwidth = w + (fasCheck ? osScreen().gp(18) : 0) + 2;
  topIndex = 0;
  hit = -1;
  Resize();
  Invalidate();
}

void Tquicklist::setAsCheckList(bool value) {
  fasCheck = value;
  setMaximumItems(fmax);
}

void Tquicklist::startTimer() {
  if (timeout <= 0) return;
  timer = std::make_unique<Ttimer>();
  timer->SetInterval(uint32_t(timeout));
  timer->SetOnTimer([this](Ttimer&) {
    if (onSelect) onSelect(this);
  });
}

void Tquicklist::Resize() {
  TZQcontrol::Resize();
  if (scroll)
    scroll->SetBounds(Width() - osScreen().gp(12) - 2, 2, osScreen().gp(12), Height() - 4);
  if (timeout > 0 && !timer) startTimer();
}

void Tquicklist::MouseMove(TShiftState shift, int32_t x, int32_t y) {
  TZQcontrol::MouseMove(shift, x, y);
  if (timer) timer->SetEnabled(false);
  const int32_t row = itemheight > 0 ? y / itemheight : -1;
  if (row != hit) {
    const int32_t n = list ? int32_t(list->size()) : 0;
    const int32_t old = hit;
    if (row >= 0 && row < visCnt && row + topIndex < n) {
      hit = row;
      result = (*list)[size_t(row + topIndex)].text;
      resultOb = (*list)[size_t(row + topIndex)].id;
    } else {
      hit = -1;
      result.clear();
      resultOb = 0;
    }
    if (old >= 0) InvalidateRect({0, old * itemheight, Width(), (old + 1) * itemheight + 4});
    if (hit >= 0) InvalidateRect({0, hit * itemheight, Width(), (hit + 1) * itemheight + 4});
  }
  if (timer) timer->SetEnabled(true);
}

void Tquicklist::doScroll() {
  if (!scroll) return;
  topIndex = scroll->Position();
  hit = -1;
  result.clear();
  resultOb = 0;
  Invalidate();
  if (timer && !scroll->tracking()) timer->SetEnabled(true);
}

void Tquicklist::Click() {
  TZQcontrol::Click();
  const int32_t n = list ? int32_t(list->size()) : 0;
  if (fasCheck && hit >= 0 && hit + topIndex < n) {
    timer.reset();
    TquickEntry& e = (*list)[size_t(hit + topIndex)];
    e.id = e.id == 1 ? 0 : 1;
    resultOb = e.id;
    Invalidate();
    if (onCheckSelect) onCheckSelect(this);
    startTimer();
    return;
  }
  if (onSelect) onSelect(this);
}

void Tquicklist::MouseLeave() {
  TZQcontrol::MouseLeave();
  pointerLeft(FindDragTarget(GetCursorPos()));
}

// The pointer went onto `under` (none: outside our windows).
void Tquicklist::pointerLeft(Tcontrol* under) {
  if (under && (under == this || under == scroll.get())) return;
  if (under && under == parentControl) {
    if (hit >= 0) InvalidateRect({0, hit * itemheight, Width(), (hit + 1) * itemheight + 4});
    hit = -1;
    result.clear();
    resultOb = 0;
    return;
  }
  if (onMouseLeave2)
    onMouseLeave2(this);
  else if (hideOnLeave)
    Hide();
}

void Tquicklist::Paint(Tcanvas& canvas) {
  const int32_t w = Width();
  canvas.Pen.Color = TColor(0x808080);
  canvas.Pen.Width = 1;
  canvas.Brush.Style = bsSolid;
  canvas.Brush.Color = TColor(menucolour);
  canvas.Rectangle(0, 0, w, Height());
  if (hit >= 0) {
    canvas.Brush.Color = TColor(osBlend().FadeColour(menucolour, 0x0000FF, 6));
    canvas.FillRect({3, hit * itemheight + 4, w - 4, (hit + 1) * itemheight});
  }
  if (!list) return;
  canvas.Font.Name = osScreen().fontname();
  canvas.Font.SetSize(osScreen().fontsize());
  canvas.Font.Style = 0;
  canvas.Font.Color = clBlack;
  canvas.Brush.Style = bsClear;
  const int32_t n = int32_t(list->size());
  for (int32_t r = 0; r < visCnt && r + topIndex < n; ++r) {
    const TquickEntry& e = (*list)[size_t(r + topIndex)];
    const int32_t top = r * itemheight;
    const int32_t ty = top + (itemheight - canvas.TextHeight("X")) / 2;
    if (fasCheck) {
      TsymbolMark mark;
      if (symbolMark("Wingdings", e.id == 1 ? 252 : 251, mark)) {
        const std::string face = canvas.Font.Name;
        canvas.Font.Name = mark.face;
        canvas.TextOut(4, ty, mark.text);
        canvas.Font.Name = face;
      }
    }
    canvas.TextOut(osScreen().gp(fasCheck ? 26 : 8), ty, e.text);
  }
  canvas.Brush.Style = bsSolid;
}

} // namespace korvane
