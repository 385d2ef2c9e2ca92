// ThintWindow and the application's hint timing: a hint shows after the
// pointer has rested HintPause ms on a control with a hint, and hides after
// HintHidePause ms, when the pointer leaves the control, or on any press,
// wheel turn or key; a hint with a re-show time-out is checked again while
// the pointer stays, so that a changed text shows.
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
  if (d.hintHideCall) CancelCall(d.hintHideCall);
  d.hintCall = d.hintHideCall = 0;
  d.hintText.clear();
  d.hintReshow = 0;
  if (d.hintWindow && d.hintWindow->Visible()) d.hintWindow->Hide();
}

ThintWindow* Tapplication::HintWindow() const {
  return fimpl->hintWindow.get();
}

void Tapplication::Impl::scheduleHint(Tcontrol* c) {
  Tapplication& a = Application();
  a.CancelHint();
  if (!c || !a.ShowHints || !c->ShowHint() || c->Hint().empty()) return;
  const HWND h = c->Handle();
  hintCall = a.CallLater(a.HintPause, [this, h] {
    hintCall = 0;
    checkHint(h);
  });
}

void Tapplication::Impl::checkHint(HWND h) {
  Tapplication& a = Application();
  Tcontrol* c = Tcontrol::FromHandle(h);
  if (!c || c != hintSource || !c->Showing()) {
    a.CancelHint();
    return;
  }
  std::string text = c->Hint();
  bool canShow = a.ShowHints && c->ShowHint() && !text.empty();
  THintInfo info;
  info.HintControl = c;
  info.CursorPos = cursor;
  // Below and right of the pointer, as a tooltip sits.
  info.HintPos = {cursor.x, cursor.y + 20};
  info.HideTimeout = a.HintHidePause;
  if (canShow && a.onShowHint) a.onShowHint(text, canShow, info);
  if (!canShow || text.empty()) {
    // Nothing to show now; a hint that is re-checked may come back, so the
    // checks go on at the pace the last shown hint asked for.
    if (info.ReshowTimeout == 0) info.ReshowTimeout = hintReshow;
    if (hintHideCall) a.CancelCall(hintHideCall);
    hintHideCall = 0;
    hintText.clear();
    if (hintWindow && hintWindow->Visible()) hintWindow->Hide();
  } else if (text != hintText) {
    if (!hintWindow) {
      hintWindow = a.HintWindowClass ? a.HintWindowClass() : std::make_unique<ThintWindow>();
      if (!hintWindow) return;
    }
    TRect r = hintWindow->CalcHintRect(info.HintMaxWidth, text);
    r = {info.HintPos.x, info.HintPos.y, info.HintPos.x + r.width(), info.HintPos.y + r.height()};
    hintWindow->ActivateHint(r, text);
    hintText = text;
    if (hintHideCall) a.CancelCall(hintHideCall);
    hintHideCall = 0;
    if (info.HideTimeout > 0)
      hintHideCall = a.CallLater(info.HideTimeout, [this] {
        hintHideCall = 0;
        // Hidden, but the text is kept: a re-check shows it again only when it changes.
        if (hintWindow) hintWindow->Hide();
      });
  }
  hintReshow = info.ReshowTimeout;
  if (info.ReshowTimeout > 0)
    hintCall = a.CallLater(info.ReshowTimeout, [this, h] {
      hintCall = 0;
      checkHint(h);
    });
}

} // namespace korvane
