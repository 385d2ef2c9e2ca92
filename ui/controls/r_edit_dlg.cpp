// TZQdlg (showModal, reSize, ok, cancel, layout and paint), TVscrollControl
// (UpdateSize, scrolling, the wheel, paint) and TmodalControl (execute,
// placement, the close cross, resize and paint).
#include <algorithm>

#include "foundation/r_base.h"
#include "platform/gdi/canvas.h"
#include "platform/vcl/application.h"
#include "platform/vcl/screen.h"
#include "ui/controls/r_edit.h"
#include "foundation/r_os_blend.h"
#include "foundation/r_os_canvas.h"
#include "foundation/r_os_screen.h"
#include "foundation/r_os_text.h"

namespace korvane {

namespace {

// After a modal run the pointer's control takes its hover state again.
void dlgRehover() {
  Application().CancelHint();
  Tcontrol* c = FindDragTarget(GetCursorPos());
  if (auto* z = dynamic_cast<TZQcontrol*>(c)) {
    const HWND h = z->Handle();
    z->Perform(CM_MOUSELEAVE, 0, 0);
    if (Tcontrol::FromHandle(h) == z) z->Perform(CM_MOUSEENTER, 0, 0);
  }
}

} // namespace

// ---------------------------------------------------------------------------
// TZQdlg

std::function<TModalResult(TZQdlg& dlg)> TZQdlg::answer;

TZQdlg::TZQdlg(Tcontrol*) : Tform(TWindowKind::wkNormal) {
  initEditUnit();
  SetBorderStyle(TBorderStyle::bsSingle);
  SetFormStyle(TFormStyle::fsStayOnTop);
  SetColor(TColorRef(appState().dlgColour));
  okbut = new Tbutton(this);
  okbut->setCaption(osText().wd("general", "OK"));
  okbut->onClick = [this](void*) { ok(); };
  DefaultButton = okbut;
  cancelBut = new Tbutton(this);
  cancelBut->setCaption(osText().wd("general", "Cancel"));
  cancelBut->modalResult = mrCancel;
  noBut = new Tbutton(this);
  noBut->modalResult = mrNo;
  yesBut = new Tbutton(this);
  yesBut->modalResult = mrYes;
  retryBut = new Tbutton(this);
  retryBut->modalResult = mrRetry;
  SetBounds(-600, 100, 400, 300);
  placeButtons();
}

TZQdlg::~TZQdlg() {
  if (fwin && fwin->Parent() == this) fwin->SetParent(nullptr);
  fwin = nullptr;
}

void TZQdlg::ok() {
  if (onPreResult) onPreResult(this);
  SetModalResult(mrOk);
}

void TZQdlg::cancel() {
  SetModalResult(mrCancel);
}

void TZQdlg::placeButtons() {
  const bool borderless = BorderStyle() == TBorderStyle::bsNone;
  const int32_t top = (borderless ? Height() : ClientHeight()) - osScreen().gp(22);
  const int32_t gap = osScreen().gp(4), bh = osScreen().gp(20);
  for (Tbutton* b : {okbut, cancelBut, noBut, yesBut, retryBut}) b->setCaption(b->caption());
  int32_t right = ClientWidth() - gap;
  if (okbut->Visible()) right = okbut->setBoundsR(right, top, okbut->Width(), bh) - gap;
  cancelBut->setBoundsR(right, top, cancelBut->Width(), bh);
  int32_t left = gap;
  for (Tbutton* b : {noBut, yesBut, retryBut}) {
    b->SetVisible(!b->caption().empty());
    if (b->Visible()) left = b->setBounds(left, top, b->Width(), bh) + gap;
  }
}

void TZQdlg::Resize() {
  placeButtons();
  Tform::Resize();
}

void TZQdlg::reSize() {
  if (!fwin) return;
  const bool borderless = BorderStyle() == TBorderStyle::bsNone;
  const int32_t w = std::max(fwin->Width(), minwidth);
  int32_t topSpace, bottomSpace, frame;
  if (!borderless) {
    // The window manager draws the frame and caption outside our client area.
    topSpace = osScreen().gp(24);
    bottomSpace = osScreen().gp(8);
    frame = 0;
  } else {
    topSpace = osScreen().gp(20);
    bottomSpace = osScreen().gp(24);
    frame = 1;
  }
  const int32_t height = topSpace + bottomSpace + fwin->Height() + frame;
  const int32_t width = w + 2;
  // Kept 24 pixels inside the work area's bottom and right edges.
  const TRect wa = Screen().WorkAreaRect();
  int32_t left = Left(), top = Top();
  if (top + height > wa.bottom - 24) top = wa.bottom - 24 - height;
  if (left + width > wa.right - 24) left = wa.right - 24 - width;
  SetBounds(left, top, width, height);
  fwin->SetBounds(1, borderless ? osScreen().gp(20) + 1 : 2, w, fwin->Height());
  fwin->Show();
  placeButtons();
}

TModalResult TZQdlg::showModal(const TRect& r, Tcontrol* c) {
  if (!c) return mrCancel;
  fwin = c;
  const int32_t left = rightalign ? r.right - c->Width() - 2 : r.left;
  SetBounds(left, r.top, Width(), Height());
  c->SetParent(this);
  reSize();
  state = 1;
  if (onPreShow) onPreShow(this);
  state = 2;
  const TModalResult result = answer ? answer(*this) : ShowModal();
  state = 3;
  if (onFinish) onFinish(c);
  if (result == mrOk && onResult) onResult(c);
  state = 0;
  if (releaseWindow && fwin) {
    if (fwin->Parent() == this) fwin->SetParent(nullptr);
    fwin = nullptr;
  }
  dlgRehover();
  return result;
}

TModalResult TZQdlg::showModal(Tcontrol* placement, Tcontrol* c) {
  if (!placement) return showModal(c);
  const TPoint tl = placement->ClientToScreen({0, 0});
  return showModal(TRect{tl.x, tl.y, tl.x + placement->Width(), tl.y + placement->Height()}, c);
}

TModalResult TZQdlg::showModal(Tcontrol* c) {
  if (!c) return mrCancel;
  const int32_t x = (Screen().Width() - c->Width()) / 2;
  const int32_t y = (Screen().Height() - c->Height()) / 3;
  return showModal(TRect{x, y, x, y}, c);
}

void TZQdlg::Paint(Tcanvas& c) {
  const bool borderless = BorderStyle() == TBorderStyle::bsNone;
  c.Brush.Style = bsSolid;
  c.Brush.Color = TColor(Color());
  c.Pen.Color = 0xFF0000;
  c.Pen.Style = psSolid;
  c.Pen.Width = 1;
  if (!borderless) {
    c.FillRect(ClientRect());
    c.MoveTo(0, 0);
    c.LineTo(ClientWidth(), 0);
  } else {
    c.Rectangle(ClientRect());
    c.Brush.Color = osBlend().selColour;
    c.Rectangle(0, 0, Width(), osScreen().gp(20));
    c.Font.Name = osScreen().ffontname;
    c.Font.SetSize(osScreen().fontsize());
    c.Font.Color = 0xFFFFFF;
    c.Brush.Style = bsClear;
    c.TextOut(8, (osScreen().gp(20) - c.TextHeight("Ay")) / 2, Caption());
  }
  if (!lowercaption.empty()) {
    c.Font.Name = osScreen().ffontname;
    c.Font.SetSize(osScreen().fontsize());
    c.Font.Color = 0xFF0000;
    c.Brush.Style = bsClear;
    c.TextOut(4, ClientHeight() - 18, lowercaption);
  }
  Tform::Paint(c);
}

// ---------------------------------------------------------------------------
// TVscrollControl

TVscrollControl::TVscrollControl(Tcontrol* owner) : TZQcontrol(owner) {
  initEditUnit();
  vscroll = new TScrollBar(this, TScrollBarKind::sbVertical);
  vscroll->onScroll = [this](TScrollBar&, TScrollCode, int32_t& pos) {
    scrollTo(pos);
    pos = vscroll->Position();
  };
  bottomMargin = 8;
  PaintRequired = true;
}

void TVscrollControl::SetBounds(int32_t left, int32_t top, int32_t width, int32_t height) {
  TZQcontrol::SetBounds(left, top, width, height);
  if (vscroll) UpdateSize();
}

void TVscrollControl::UpdateSize() {
  const int32_t sw = vscroll->Width();
  fwidth = Width() - sw;
  vscroll->SetBounds(Width() - sw, 0, sw, Height());
  topList.clear();
  int32_t content = 0;
  const int32_t pos = vscroll->Visible() ? vscroll->Position() : 0;
  for (int32_t i = 0; i < ControlCount(); ++i) {
    Tcontrol* c = Controls(i);
    if (c == vscroll) continue;
    topList.push_back(c->Top() + (moving ? 0 : pos));
    if (auto* z = dynamic_cast<TZQcontrol*>(c)) {
      z->onMouseWheel = [this](Tcontrol&, TShiftState, int32_t delta, TPoint, bool& handled) {
        handled = wheel(delta);
      };
    }
    content = std::max(content, c->Top() + pos + c->Height());
  }
  content += bottomMargin;
  if (Height() >= content) {
    vscroll->Hide();
    fwidth = Width();
    if (pos != 0) scrollTo(0);
    return;
  }
  vscroll->SetPageSize(Height());
  vscroll->SetParams(0, 0, content);
  vscroll->SetEnabled(true);
  vstep = std::max((content - Height()) / 20, 1);
  vscroll->Show();
  if (pos != 0) scrollTo(0);
}

void TVscrollControl::scrollTo(int32_t pos) {
  if (onStartScroll) onStartScroll(this);
  pos = std::clamp(pos, 0, std::max(vscroll->Max() - vscroll->PageSize(), 0));
  moving = true;
  std::vector<Tcontrol*> kids;
  for (int32_t i = 0; i < ControlCount(); ++i)
    if (Controls(i) != vscroll) kids.push_back(Controls(i));
  const bool down = pos > lastPos;
  for (size_t k = 0; k < kids.size(); ++k) {
    const size_t i = down ? kids.size() - 1 - k : k;
    if (i < topList.size()) kids[i]->SetTop(topList[i] - pos);
  }
  moving = false;
  vscroll->SetParams(pos, vscroll->Min(), vscroll->Max());
  if (PaintRequired) Repaint();
  if (CanFocus()) SetFocus();
  lastPos = pos;
  if (onScroll) onScroll(this);
}

bool TVscrollControl::wheel(int32_t delta) {
  if (!vscroll->Visible() || !vscroll->Enabled()) return false;
  const int32_t notches = delta / WHEEL_DELTA;
  scrollTo(vscroll->Position() - notches * vstep);
  return true;
}

bool TVscrollControl::MouseWheel(TShiftState shift, int32_t delta, TPoint pos) {
  if (TZQcontrol::MouseWheel(shift, delta, pos)) return true;
  return wheel(delta);
}

void TVscrollControl::Paint(Tcanvas& c) {
  TZQcontrol::Paint(c);
  c.Handle()->SaveDC();
  for (int32_t i = 0; i < ControlCount(); ++i) {
    Tcontrol* k = Controls(i);
    if (k == vscroll || !k->Visible()) continue;
    c.Handle()->ExcludeClipRect(k->Left(), k->Top(), k->Left() + k->Width(),
                                k->Top() + k->Height());
  }
  c.Brush.Style = bsSolid;
  c.Brush.Color = TColor(colour);
  c.FillRect({0, 0, fwidth, Height()});
  c.Handle()->RestoreDC(-1);
}

// ---------------------------------------------------------------------------
// TmodalControl

TmodalControl::TmodalControl() : Tform(TWindowKind::wkNormal) {
  initEditUnit();
  SetBorderStyle(TBorderStyle::bsNone);
  SetFormStyle(TFormStyle::fsStayOnTop);
  colour = appState().dlgColour;
  SetColor(TColorRef(colour));
  okbut = new Tbutton(this);
  okbut->setCaption(osText().wd("general", "OK"));
  okbut->modalResult = mrOk;
  DefaultButton = okbut;
  cancelBut = new Tbutton(this);
  cancelBut->setCaption(osText().wd("general", "Cancel"));
  cancelBut->modalResult = mrCancel;
  ++modalControlCount;
  SetBounds(Left(), Top(), osScreen().gp(300), osScreen().gp(60));
  Resize();
}

TmodalControl::~TmodalControl() {
  --modalControlCount;
}

TPoint TmodalControl::placeAt(int32_t x, int32_t y) const {
  int32_t left = x, top = y;
  if (Tform* m = Application().MainForm(); m && m != this) {
    const TRect mr = m->BoundsRect();
    if (y > mr.bottom - Height()) top = mr.bottom - Height() - 24;
    if (x > mr.right - Width()) left = mr.right - Width() - 24;
  }
  return {left, top};
}

TModalResult TmodalControl::execute(int32_t x, int32_t y) {
  const TPoint at = placeAt(x, y);
  SetBounds(at.x, at.y, Width(), Height());
  TNotifyEvent savedWheel;
  const bool swapWheel = bool(onMouseWheel2);
  if (swapWheel) {
    savedWheel = os.onMouseWheel;
    TeditEvent handler = onMouseWheel2;
    os.onMouseWheel = [handler](TzqObject* s) { handler(s); };
  }
  fcloseHandlers = withClose;
  if (onPreShow) onPreShow(this);
  const TModalResult result = ShowModal();
  if (swapWheel) os.onMouseWheel = savedWheel;
  if (result == mrOk && onOk) onOk(this);
  return result;
}

bool TmodalControl::execute(const TRect& r) {
  int32_t x = r.left;
  if (Tform* m = Application().MainForm(); m && m != this) {
    const int32_t right = m->BoundsRect().right;
    if (x + Width() > right) x = right - Width() - 4;
  }
  return execute(x, r.top) == mrOk;
}

TModalResult TmodalControl::execute(Tcontrol* beside) {
  if (!beside) return execute(0, 0);
  const TPoint p = beside->ClientToScreen({beside->Width() - 1, 0});
  return execute(p.x, p.y);
}

void TmodalControl::Resize() {
  if (okbut && cancelBut) {
    const int32_t g = osScreen().gp(4), top = Height() - osScreen().gp(24), bh = osScreen().gp(20);
    const int32_t left = Width() - 2 * g - cancelBut->Width() - okbut->Width();
    const int32_t r = cancelBut->setBounds(left, top, cancelBut->Width(), bh);
    okbut->setBounds(r + g, top, okbut->Width(), bh);
  }
  closeBox = {Width() - osScreen().gp(16), 2, Width() - 2, osScreen().gp(16)};
  if (onPostResize) onPostResize(this);
  Tform::Resize();
}

void TmodalControl::MouseMove(TShiftState shift, int32_t x, int32_t y) {
  Tform::MouseMove(shift, x, y);
  if (!fcloseHandlers) return;
  const int32_t was = hit;
  hit = closeBox.contains(x, y) ? 1 : 0;
  SetCursor(hit ? crHandPoint : crDefault);
  if (hit != was) InvalidateRect(closeBox);
}

void TmodalControl::MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
  Tform::MouseUp(button, shift, x, y);
  if (fcloseHandlers && hit == 1 && button == TMouseButton::mbLeft) SetModalResult(mrCancel);
}

void TmodalControl::Paint(Tcanvas& c) {
  Tform::Paint(c);
  c.Font.Name = osScreen().ffontname;
  c.Font.SetSize(osScreen().fontsize());
  c.Brush.Style = bsSolid;
  c.Brush.Color = colour;
  c.Pen.Color = 0x0000FF;
  c.Pen.Style = psSolid;
  c.Pen.Width = 1;
  c.Rectangle(ClientRect());
  if (withClose) {
    c.Font.Color = 0;
    osCanvas().drawCloseCross(c, closeBox);
  }
  if (!title.empty()) {
    c.Brush.Style = bsClear;
    c.Font.SetSize(osScreen().fontsize(11));
    c.Font.Style = fsBold;
    c.Font.Color = 0x800000;
    const uint32_t old = c.Handle()->SetTextAlign(TA_LEFT | TA_BASELINE);
    c.TextOut(osScreen().gp(6), osScreen().gp(18), title);
    if (!subTitle.empty()) {
      const int32_t tw = c.TextWidth(title);
      c.Font.Color = 0;
      c.Font.SetSize(osScreen().fontsize());
      c.Font.Style = 0;
      c.TextOut(osScreen().gp(6) + tw + osScreen().gp(12), osScreen().gp(18), subTitle);
    }
    c.Handle()->SetTextAlign(old);
  }
  c.Font.Color = 0;
  c.Font.Style = 0;
  c.Font.SetSize(osScreen().fontsize());
  if (onPaint2) onPaint2(this);
}

} // namespace korvane
