// ThintWindow and the application's hint timing: a hint shows after the
// pointer has rested HintPause ms on a control with a hint, and hides after
// HintHidePause ms, when the pointer leaves the control, or on any press,
// wheel turn or key.
#include "platform/gdi/canvas.h"
#include "platform/vcl/hint.h"
#include "platform/vcl/vcl_internal.h"

#include <algorithm>

namespace korvane {

namespace {

constexpr TColorRef kHintBack = RGB(255, 255, 225);
constexpr TColorRef kHintLine = RGB(128, 128, 128);

void setHintFont(Tcanvas& c) {
  c.Font.Name = "Open Sans";
  c.Font.SetSize(9);
  c.Font.Color = clBlack;
}

} // namespace

ThintWindow::ThintWindow() : Tform(TWindowKind::wkHint) {
  SetColor(kHintBack);
}

TRect ThintWindow::CalcHintRect(int32_t maxWidth, const std::string& hint) {
  if (hint.empty()) return {0, 0, 1, 1};
  TdibSection one(1, 1, 32);
  Tcanvas c(&one);
  setHintFont(c);
  const TSize s = c.TextExtent(hint);
  return {0, 0, std::min(s.cx + 8, std::max(maxWidth, 1)), s.cy + 4};
}

void ThintWindow::ActivateHint(const TRect& rect, const std::string& hint) {
  ftext = hint;
  SetBounds(rect.left, rect.top, rect.width(), rect.height());
  Invalidate();
  if (!Visible()) Show();
}

void ThintWindow::Paint(Tcanvas& canvas) {
  canvas.Brush.Color = TColor(kHintLine);
  canvas.FrameRect(ClientRect());
  setHintFont(canvas);
  canvas.Brush.Style = bsClear;
  canvas.TextOut(4, 2, ftext);
  if (onPaint) onPaint(*this, canvas);
}

void Tapplication::CancelHint() {
  Impl& d = *fimpl;
  if (d.hintCall) CancelCall(d.hintCall);
  d.hintCall = 0;
  if (d.hintWindow && d.hintWindow->Visible()) d.hintWindow->Hide();
}

void Tapplication::Impl::scheduleHint(Tcontrol* c) {
  Tapplication& a = Application();
  a.CancelHint();
  if (!c || !a.ShowHints || !c->ShowHint() || c->Hint().empty()) return;
  const HWND h = c->Handle();
  hintCall = a.CallLater(a.HintPause, [this, h] {
    hintCall = 0;
    Tcontrol* c = Tcontrol::FromHandle(h);
    Tapplication& a = Application();
    if (!c || c != hover || !c->Showing()) return;
    if (!hintWindow) {
      hintWindow = a.HintWindowClass ? a.HintWindowClass() : std::make_unique<ThintWindow>();
      if (!hintWindow) return;
    }
    TRect r = hintWindow->CalcHintRect(400, c->Hint());
    const TPoint p = cursor;
    // Below and right of the pointer, as a tooltip sits.
    r = {p.x, p.y + 20, p.x + r.width(), p.y + 20 + r.height()};
    hintWindow->ActivateHint(r, c->Hint());
    hintCall = a.CallLater(a.HintHidePause, [this] {
      hintCall = 0;
      if (hintWindow) hintWindow->Hide();
    });
  });
}

} // namespace korvane
