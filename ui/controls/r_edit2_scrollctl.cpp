// The scrolling containers and the floating child panel: TVscrollControl2
// (layout, scrolling, scrollIntoView, paint), TVscrollCanvas (layout, the
// drawing surface, scrolling, wheel, delayed paint requests) and TchildPanel
// (taking a control in, placing, painting, closing).
#include <algorithm>
#include <cmath>

#include "foundation/r_delayed.h"
#include "foundation/r_object.h"
#include "foundation/r_os_blend.h"
#include "foundation/r_os_canvas.h"
#include "foundation/r_os_screen.h"
#include "graphics/r_Font.h"
#include "platform/gdi/canvas.h"
#include "platform/gdi/dc.h"
#include "platform/vcl/stdctrls.h"
#include "ui/controls/r_edit2_scroll.h"

namespace korvane {

namespace {

int32_t sc2Round(double v) {
  if (!std::isfinite(v)) return 0;
  return int32_t(std::nearbyint(std::clamp(v, -2e9, 2e9)));
}

// Excludes the visible children of c from the canvas's clip.
void sc2ExcludeChildren(Tcontrol& c, Tcanvas& canvas) {
  for (int32_t i = 0; i < c.ControlCount(); ++i) {
    Tcontrol* k = c.Controls(i);
    if (!k->Visible()) continue;
    canvas.Handle()->ExcludeClipRect(k->Left(), k->Top(), k->Left() + k->Width(),
                                     k->Top() + k->Height());
  }
}

} // namespace

// ---------------------------------------------------------------------------
// TVscrollControl2

TVscrollControl2::TVscrollControl2(Tcontrol* owner) : TZQcontrol(owner) {
  initEditUnit();
  topMin = osScreen().gp(50);
  fpanel = new TZQcontrol(this);
  fscroll = new TVscrollBar2(this);
  fscroll->reversed = true;
  fscroll->pageSize = 50;
  fscroll->setRange(0, 100, 50);
  fscroll->onChange = [this](void*) { doScroll(); };
  fscroll->onTrack = [this](void*) { doScroll(); };
  fpanel->Tcontrol::onMouseUp = [this](Tcontrol&, TMouseButton, TShiftState, int32_t, int32_t) {
    if (onClick) onClick(fpanel);
  };
  layout();
}

TVscrollControl2::~TVscrollControl2() = default;

void TVscrollControl2::setmax(int32_t value) {
  fmax = value;
  fscroll->pageSize = Height();
  fscroll->setMin(0);
  fscroll->setMax(value);
  fpanel->SetHeight(std::max(fmax, Height()));
  layout();
}

bool TVscrollControl2::updateSize(int32_t bottomMargin) {
  int32_t bottom = 0;
  for (int32_t i = 0; i < fpanel->ControlCount(); ++i) {
    const Tcontrol* c = fpanel->Controls(i);
    bottom = std::max(bottom, c->Top() + c->Height());
  }
  const bool was = fscroll->fenabled;
  setmax(bottom + bottomMargin);
  return was != fscroll->fenabled;
}

void TVscrollControl2::layout() {
  if (!fpanel || !fscroll) return;
  const int32_t sw = osScreen().gp(16);
  const int32_t inner = std::max(fmax, Height());
  fScrollBarVisible = alwaysShowScroll || Height() < fmax;
  if (fScrollBarVisible) {
    fpanel->SetBounds(0, 0, Width() - sw, inner);
    fscroll->SetBounds(Width() - sw, 0, sw, Height() + 2);
    fscroll->setenabled(true);
    fscroll->Show();
  } else {
    fpanel->SetBounds(0, 0, Width(), inner);
    fscroll->setenabled(false);
    fscroll->Hide();
  }
  fwid = fpanel->Width();
}

void TVscrollControl2::Resize() {
  TZQcontrol::Resize();
  layout();
}

void TVscrollControl2::doScroll() {
  fpanel->SetTop(-sc2Round(fscroll->getPos()));
  if (onScroll) onScroll(this);
}

void TVscrollControl2::setPos(double value) {
  fscroll->setPos(value);
  doScroll();
}

double TVscrollControl2::getPos() const {
  return fscroll->fenabled ? fscroll->getPos() : 0;
}

void TVscrollControl2::scrollIntoView(Tcontrol* c) {
  if (!c) return;
  if (!fscroll->fenabled) {
    fpanel->SetTop(0);
    return;
  }
  const double pos = getPos();
  const int32_t H = Height();
  if (c->Top() - pos >= 0 && c->Top() + c->Height() - pos <= H) return;
  double np = c->Top() - (H - c->Height()) / 2.0;
  np = std::min(np, double(fpanel->Height() - H));
  np = std::max(np, 0.0);
  fscroll->setPos(np);
  doScroll();
}

void TVscrollControl2::Paint(Tcanvas& canvas) {
  // The base painting without its closing onPostPaint, which follows the hatch.
  TZQevent post = std::move(onPostPaint);
  onPostPaint = nullptr;
  TZQcontrol::Paint(canvas);
  onPostPaint = std::move(post);
  if (canvas.Handle()) {
    canvas.Handle()->SaveDC();
    sc2ExcludeChildren(*this, canvas);
    osCanvas().NullFill(canvas, TRect{0, 0, Width(), Height()});
    canvas.Handle()->RestoreDC(-1);
  }
  if (onPostPaint) onPostPaint(this);
}

// ---------------------------------------------------------------------------
// TVscrollCanvas

TVscrollCanvas::TVscrollCanvas(Tcontrol* owner)
    : TZQcontrol(owner), fdelays(std::make_unique<TdelayedOwner>()) {
  initEditUnit();
  vscroll = new TScrollBar(this, TScrollBarKind::sbVertical);
  vscroll->onScroll = [this](TScrollBar& b, TScrollCode, int32_t& pos) {
    if (Height() >= fheight) return;
    scrollTo(std::min(pos, b.Max() - b.PageSize()));
    pos = lastPos;
  };
  fpanel = new TZQcontrol(this);
  fpanel->Tcontrol::onPaint = [this](Tcontrol&, Tcanvas& c) { paintPanel(c); };
  fpanel->Tcontrol::onMouseWheel = [this](Tcontrol&, TShiftState, int32_t delta, TPoint,
                                          bool& handled) { handled = wheel(delta); };
  fpanel->Tcontrol::onMouseMove = [this](Tcontrol&, TShiftState shift, int32_t x, int32_t y) {
    fx = x;
    fy = y;
    if (onCursor) onCursor(this);
    if (onMouseMove) onMouseMove(this, shift, x, y);
    if (fpanel->CanFocus() && !fpanel->Focused()) fpanel->SetFocus();
  };
  SetBounds(Left(), Top(), 100, 100);
}

TVscrollCanvas::~TVscrollCanvas() {
  fdelays.reset();
}

void TVscrollCanvas::SetBounds(int32_t left, int32_t top, int32_t width, int32_t height) {
  TZQcontrol::SetBounds(left, top, width, height);
  lastPos = 0;
  layout();
}

void TVscrollCanvas::setHeight(int32_t value) {
  fheight = value;
  if (Width() > 0) layout();
}

void TVscrollCanvas::layout() {
  const int32_t W = Width(), H = Height();
  if (H < 10 || !fpanel || !vscroll) return;
  if (fpanel->Parent() != this) fpanel->SetParent(this);
  if (H < fheight) {
    const int32_t bw = vscroll->Width();
    fwidth = W - bw;
    // The offset is kept as far as the new content allows, and the bar shows it.
    lastPos = std::clamp(lastPos, 0, fheight - H);
    fpanel->SetBounds(0, -lastPos, fwidth, fheight);
    vscroll->SetParams(0, 0, fheight);
    vscroll->SetPageSize(H);
    vscroll->SetPosition(lastPos);
    vscroll->SetBounds(W - bw, 0, bw, H);
    vscroll->SetEnabled(true);
    vscroll->Show();
    vstep = std::max((fheight - H) / 20, 1);
  } else {
    fwidth = W;
    lastPos = 0;
    vscroll->SetPosition(0);
    vscroll->Hide();
    fpanel->SetBounds(0, 0, W, H);
  }
  firePaint();
}

void TVscrollCanvas::scrollTo(int32_t pos) {
  if (Height() >= fheight) return;
  pos = std::clamp(pos, 0, std::max(vscroll->Max() - vscroll->PageSize(), 0));
  lastPos = pos;
  if (vscroll->Position() != pos) vscroll->SetPosition(pos);
  fpanel->SetBounds(0, -pos, fwidth, fheight);
  refresh();
}

bool TVscrollCanvas::wheel(int32_t delta) {
  if (!vscroll->Enabled() || !vscroll->Visible()) return false;
  scrollTo(vscroll->Position() + (delta <= 0 ? vstep : -vstep));
  return true;
}

// The surface is a bitmap of the visible part; its world transform moves the
// origin up by the offset, so the owner draws in content coordinates.
void TVscrollCanvas::prepareCanvas() {
  cv = nullptr;
  const int32_t w = std::max(fwidth, 1), h = std::max(Height(), 1);
  if (!fbm) fbm = std::make_unique<Tbitmap>();
  if ((fbm->Width() != w || fbm->Height() != h) && !fbm->SetSize(w, h)) return;
  Tdc* dc = fbm->Canvas().Handle();
  if (!dc) return;
  dc->SetGraphicsMode(GM_ADVANCED);
  TxForm xf;
  xf.eDy = -lastPos;
  dc->SetWorldTransform(xf);
  cv = &fbm->Canvas();
}

void TVscrollCanvas::refresh() {
  prepareCanvas();
  if (onPaint) fdelays->delay(10, [this](TzqObject*) { firePaint(); });
}

void TVscrollCanvas::firePaint() {
  prepareCanvas();
  if (!onPaint || !cv) return;
  onPaint(this);
  if (fpanel->Showing()) {
    fownPaint = true;
    fpanel->Invalidate();
  }
}

void TVscrollCanvas::paintPanel(Tcanvas& canvas) {
  if (!fbm) return;
  // Copied as plain pixels: the surface's origin shift applies to drawing on it.
  Tdc* dc = fbm->Canvas().Handle();
  const TxForm shift = dc ? dc->GetWorldTransform() : TxForm{};
  if (dc) dc->SetWorldTransform(TxForm{});
  canvas.Draw(0, lastPos, *fbm);
  if (dc) dc->SetWorldTransform(shift);
}

void TVscrollCanvas::Paint(Tcanvas& canvas) {
  TZQcontrol::Paint(canvas);
  // A paint that only shows what onPaint has just drawn asks for nothing.
  if (fownPaint) {
    fownPaint = false;
    return;
  }
  refresh();
}

// ---------------------------------------------------------------------------
// TchildPanel

TchildPanel::TchildPanel(Tcontrol* owner)
    : TZQcontrol(owner), fdelays(std::make_unique<TdelayedOwner>()) {
  initEditUnit();
  Hide();
  capH = osScreen().gp(20);
}

TchildPanel::~TchildPanel() {
  fdelays.reset();
  setwin(nullptr);
}

// The hosted control still exists and is still inside the panel.
bool TchildPanel::hosting() const {
  return fwin && Tcontrol::FromHandle(fwinHandle) == fwin && fwin->Parent() == this;
}

// The hosted control goes back to its former parent, hidden, when that
// parent still exists; otherwise it stays in the panel (and is freed with
// it). The panel hosts nothing afterwards.
void TchildPanel::giveBack() {
  if (hosting() && priorParent && Tcontrol::FromHandle(priorHandle) == priorParent) {
    fwin->SetParent(priorParent);
    fwin->Hide();
  }
  fwin = nullptr;
  fwinHandle = 0;
}

void TchildPanel::setwin(Tcontrol* c) {
  if (c && c == fwin && hosting()) return;
  if (fwin) {
    giveBack();
    Hide();
  }
  fwin = nullptr;
  if (!c) return;
  priorParent = c->Parent();
  priorHandle = priorParent ? priorParent->Handle() : 0;
  c->SetParent(this);
  fwin = c;
  fwinHandle = c->Handle();
  SetBounds(Left(), Top(), c->Width() + 2, c->Height() + capH + 2);
  c->SetBounds(1, capH + 1, c->Width(), c->Height());
  Invalidate();
}

void TchildPanel::place(int32_t screenx, int32_t screeny) {
  if (!hosting()) return;
  const TPoint p =
      Parent() ? Parent()->ScreenToClient({screenx, screeny}) : TPoint{screenx, screeny};
  SetBounds(p.x, p.y, fwin->Width() + 2, fwin->Height() + capH + 2);
  Invalidate();
  BringToFront();
  Show();
  fwin->SetBounds(1, capH + 1, fwin->Width(), fwin->Height());
  fwin->Show();
}

void TchildPanel::hide(bool now) {
  if (!Visible()) return;
  Hide();
  if (!onclose) return;
  Tcontrol* c = hosting() ? fwin : nullptr;
  giveBack();
  // A copy: the handler may clear or replace onclose while it runs.
  TeditEvent ev = onclose;
  if (now)
    ev(c);
  else
    fdelays->delay(20, [ev, c](TzqObject*) { ev(c); });
}

void TchildPanel::Resize() {
  TZQcontrol::Resize();
  if (hosting()) fwin->SetBounds(1, capH + 1, fwin->Width(), fwin->Height());
}

void TchildPanel::Paint(Tcanvas& canvas) {
  TZQcontrol::Paint(canvas);
  canvas.Pen.Color = TColor(0xFF0000); // #0000FF
  canvas.Pen.Style = psSolid;
  canvas.Pen.Width = 1;
  canvas.Brush.Style = bsSolid;
  canvas.Brush.Color = TColor(osBlend().selColour);
  canvas.Rectangle(TRect{0, 0, Width(), Height()});
  canvas.Font.Name = osScreen().fontname();
  canvas.Font.SetSize(osScreen().fontsize());
  canvas.Font.Style = 0;
  canvas.Font.Color = TColor(0xFFFFFF);
  canvas.Brush.Style = bsClear;
  std::string text;
  if (hosting()) {
    if (auto* z = dynamic_cast<TZQcontrol*>(fwin))
      text = z->key;
    else if (auto* k = dynamic_cast<TCustomControl*>(fwin))
      text = k->key;
  }
  if (!text.empty() && fontman) fontman->VCentredText(canvas, osScreen().gp(4), 0, capH, text);
  osCanvas().drawCloseCross(canvas, closeBox());
}

void TchildPanel::MouseMove(TShiftState shift, int32_t x, int32_t y) {
  TZQcontrol::MouseMove(shift, x, y);
  hit = y < capH && x > Width() - capH ? 1 : 0;
  SetCursor(hit == 1 ? crHandPoint : crDefault);
}

void TchildPanel::MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
  TZQcontrol::MouseUp(button, shift, x, y);
  if (button == TMouseButton::mbLeft && hit == 1 && y < capH && x > Width() - capH) hide();
}

} // namespace korvane
