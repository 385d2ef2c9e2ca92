// The divider bar (TVsplit), the scroll bar with a range setter
// (TZQscrollBar) and the dead panel (TdeadPanel).
#include "foundation/r_os_blend.h"
#include "foundation/r_os_screen.h"
#include "graphics/r_Font.h"
#include "platform/gdi/canvas.h"
#include "platform/vcl/application.h"
#include "ui/controls/r_edit.h"

namespace korvane {

// ---------------------------------------------------------------------------
// TVsplit

TVsplit::TVsplit(Tcontrol* owner) : TCustomControl(owner) {
  colour = 0xFFFFFF;
  SetBounds(0, 0, osScreen().gp(4), owner ? owner->Height() : 0);
  SetCursor(crHSplit);
}

void TVsplit::Paint(Tcanvas& canvas) {
  // The bar always shows the same grey, whatever an owner put into colour.
  colour = 0xDCDCDC;
  const int32_t w = Width(), h = Height();
  canvas.Brush.Style = bsSolid;
  canvas.Brush.Color = colour;
  canvas.FillRect(TRect{0, 0, w, h});
  auto line = [&](int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t c) {
    canvas.Pen.Color = c;
    canvas.Pen.Width = 1;
    canvas.Pen.Style = psSolid;
    canvas.MoveTo(x0, y0);
    canvas.LineTo(x1, y1);
  };
  if (w > 4) line(0, 0, 0, h, osBlend().FadeColour(colour, 0xFFFFFF, 70));
  line(w - 3, 0, w - 3, h, osBlend().FadeColour(colour, 0, 5));
  line(w - 2, 0, w - 2, h, osBlend().FadeColour(colour, 0, 15));
  line(w - 1, 0, w - 1, h, osBlend().FadeColour(colour, 0, 25));
  line(0, h - 1, w, h - 1, osBlend().FadeColour(colour, 0, 25));
}

void TVsplit::MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
  TCustomControl::MouseDown(button, shift, x, y);
  fdragging = Enabled();
  startx = x;
  fdx = 0;
  SetCapture();
  if (onDrag) onDrag(this);
}

void TVsplit::MouseMove(TShiftState shift, int32_t x, int32_t y) {
  TCustomControl::MouseMove(shift, x, y);
  SetCursor(crHSplit);
  if (fdragging) {
    fdx = x - startx;
    if (range) ClipCursor(range);
    if (onDrag) onDrag(this);
  } else {
    ClipCursor(nullptr);
  }
}

void TVsplit::MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
  TCustomControl::MouseUp(button, shift, x, y);
  if (!fdragging) return;
  fdragging = false;
  ClipCursor(nullptr);
  ReleaseCapture();
  if (onDrag) onDrag(this);
  if (onDragged) onDragged(this);
}

// ---------------------------------------------------------------------------
// TZQscrollBar

TZQscrollBar::TZQscrollBar(Tcontrol* owner) : TScrollBar(owner, TScrollBarKind::sbVertical) {
  setRange(0, 100, 10);
  TScrollBar::onScroll = [this](TScrollBar&, TScrollCode code, int32_t&) {
    ftracking = false;
    if (code == scTrack) {
      ftracking = true;
      if (onTrack) onTrack(this);
    } else if (code != scEndScroll) {
      if (onScroll) onScroll(this);
    }
  };
}

void TZQscrollBar::setHoriz(bool on) {
  fhoriz = on;
  SetKind(on ? TScrollBarKind::sbHorizontal : TScrollBarKind::sbVertical);
}

void TZQscrollBar::setRange(int32_t min, int32_t max, int32_t page) {
  if (min < max && page < max - min) {
    SetPageSize(0);
    int32_t pos = Position();
    if (pos > max - page) pos = max - page;
    if (pos < min) pos = min;
    SetParams(pos, min, max);
    SetPageSize(page);
    SetEnabled(true);
  } else {
    SetPosition(min);
    SetEnabled(false);
  }
}

// ---------------------------------------------------------------------------
// TdeadPanel

void TdeadPanel::Paint(Tcanvas& canvas) {
  TZQcontrol::Paint(canvas);
  canvas.Brush.Style = bsSolid;
  canvas.Brush.Color = 0xFFFFFF;
  canvas.FillRect(TRect{0, 0, Width(), Height()});
  if (!text.empty() && fontman) {
    canvas.Brush.Style = bsClear;
    canvas.Font.Color = TColor(fontcolour);
    fontman->VCentredText(canvas, 0, 0, Height(), text);
  }
}

} // namespace korvane
