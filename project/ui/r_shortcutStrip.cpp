// The shortcut strip: layout from the lines, heading and rows, mouse
// tracking, and the delayed run of a pressed row.
#include "project/ui/r_shortcutStrip.h"

#include <algorithm>
#include <cctype>

#include "platform/gdi/canvas.h"
#include "project/r_shortcut.h"
#include "platform/core/text_case.h"
#include "foundation/r_os_blend.h"
#include "foundation/r_os_screen.h"
#include "foundation/r_os_text.h"

namespace korvane {

namespace {

void ssFont(Tcanvas& canvas, int32_t points, TColor colour) {
  canvas.Font.Name = "Arial";
  canvas.Font.Style = 0;
  canvas.Font.SetSize(osScreen().fontsize(double(points)));
  canvas.Font.Color = colour;
}

} // namespace

TshortGroup::TshortGroup(Tcontrol* owner) : TZQcontrol(owner) {
  SetBounds(12, 12, 10, 10);
  h = osScreen().gp(22);
  capH = osScreen().gp(12);
  onMouseMove = [this](Tcontrol&, TShiftState, int32_t x, int32_t y) { doMouseMove(x, y); };
  onMouseDown = [this](Tcontrol&, TMouseButton, TShiftState, int32_t x, int32_t y) {
    doMouseDown(x, y);
  };
  onMouseLeave = [this](Tcontrol&) { doMouseLeave(); };
  Hide();
}

TshortGroup::~TshortGroup() = default;

void TshortGroup::setList(TStrings* list) {
  fshortcuts = list;
  hit = -1;
  if (!list || list->empty()) {
    Hide();
    return;
  }
  TdibSection dib(1, 1, 32);
  Tcanvas c(&dib);
  ssFont(c, 11, clBlack);
  int32_t widest = 0;
  for (const std::string& l : *list)
    widest = std::max(widest, c.TextWidth(splitShortcut(l).caption));
  SetBounds(Left(), Top(), widest + osScreen().gp(40), int32_t(list->size()) * h + capH + 1);
  Show();
  Invalidate();
}

void TshortGroup::doUpdate(TzqObject*) {
  setList(fshortcuts);
}

void TshortGroup::refresh(int32_t index) {
  if (!fshortcuts || index < 0 || index >= int32_t(fshortcuts->size())) return;
  Invalidate();
}

std::string TshortGroup::heading(Tcanvas& canvas) const {
  ssFont(canvas, 6, clWhite);
  std::string t = asciiUpper(osText().wd("navigate", "project shortcuts"));
  if (canvas.TextWidth(t) > Width() - 8) t = asciiUpper(osText().wd("navigate", "shortcuts"));
  return t;
}

void TshortGroup::Paint(Tcanvas& canvas) {
  TZQcontrol::Paint(canvas);
  if (!fshortcuts || fshortcuts->empty()) return;
  const int32_t w = Width();
  canvas.Brush.Style = bsSolid;
  canvas.Brush.Color = TColor(172 | (200 << 8) | (234 << 16));
  canvas.FillRect(TRect{0, 0, w, capH});
  const std::string head = heading(canvas);
  canvas.Brush.Style = bsClear;
  canvas.TextOut(4, (capH - canvas.TextHeight(head)) / 2, head);
  ssFont(canvas, 11, clBlack);
  for (int32_t i = 0; i < int32_t(fshortcuts->size()); ++i) {
    const int32_t top = i * h + capH;
    canvas.Pen.Color = clBlack;
    canvas.Brush.Style = bsSolid;
    canvas.Brush.Color = osBlend().FadeColour(0x0000FF, 0xFFFFFF, i == hit ? 95 : 98);
    canvas.Rectangle(0, top, w, top + h + 1);
    const std::string cap = splitShortcut((*fshortcuts)[size_t(i)]).caption;
    canvas.Brush.Style = bsClear;
    canvas.TextOut((w - canvas.TextWidth(cap)) / 2, top + (h + 1 - canvas.TextHeight(cap)) / 2,
                   cap);
  }
}

int32_t TshortGroup::rowAt(int32_t y) const {
  if (!fshortcuts || y < capH) return -1;
  const int32_t r = (y - capH) / h;
  return r < int32_t(fshortcuts->size()) ? r : -1;
}

void TshortGroup::doMouseMove(int32_t, int32_t y) {
  const int32_t r = rowAt(y);
  if (r != hit) {
    refresh(hit);
    hit = r;
    if (r >= 0) {
      const TshortParts p = splitShortcut((*fshortcuts)[size_t(r)]);
      SetHint(p.hint);
      SetShowHint(!p.hint.empty());
      refresh(r);
    } else {
      SetHint("");
    }
  }
  SetCursor(hit >= 0 ? crHandPoint : crDefault);
}

void TshortGroup::doMouseLeave() {
  const int32_t old = hit;
  hit = -1;
  refresh(old);
}

void TshortGroup::doMouseDown(int32_t, int32_t y) {
  const int32_t r = rowAt(y);
  if (r < 0 || !shortMan) return;
  shortMan->pendingCommand = (*fshortcuts)[size_t(r)];
  TshortMan* man = shortMan;
  std::weak_ptr<const void> alive = man->lifeToken();
  os.delay(
      50,
      [man, alive](TzqObject* s) {
        if (!alive.expired()) man->doPending(s);
      },
      man);
}

} // namespace korvane
