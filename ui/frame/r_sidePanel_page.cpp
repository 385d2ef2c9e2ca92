// The side page (bar on the left, the open section's page on the right) and
// its side pop-out.
#include "foundation/r_baseGlobals.h"
#include "foundation/r_messages.h"
#include "foundation/r_os_blend.h"
#include "foundation/r_os_canvas.h"
#include "foundation/r_os_screen.h"
#include "platform/gdi/canvas.h"
#include "platform/vcl/screen.h"
#include "ui/frame/r_sidePanel.h"

namespace korvane {

// ---------------------------------------------------------------------------
// TsidePage

TsidePage::TsidePage(Tcontrol* owner) : TZQcontrol(owner) {
  fbar = std::make_unique<TsideBar>(this);
  fbar->onOpen = [this](Tcontrol* s) { doOpen(s); };
  fbar->onClose = [this](Tcontrol* s) { doClose(s); };
  fout = std::make_unique<TsidePopOut>(this);
  fout->Hide();
}

TsidePage::~TsidePage() {
  // The pop-out first: it hands its hosted control back before the bar goes.
  fout.reset();
  fbar.reset();
}

void TsidePage::Resize() {
  TZQcontrol::Resize();
  doResize();
}

void TsidePage::doResize() {
  if (!fbar) return;
  const int32_t w = fbar->Width();
  fbar->onNeedPanel = onNeedPanel;
  for (auto& s : fbar->a) s->onNeedPanel = onNeedPanel;
  fbar->SetBounds(0, 0, w, Height());
  if (fout) fout->SetLeft(w - 1);
  fbar->onStatus = onCaption;
  doOpen(fbar->selected());
  if (onResize2) onResize2(this);
}

// Places the selected section's page right of the bar (made through
// onNeedPage the first time) and its panel under its caption band.
void TsidePage::doOpen(Tcontrol* section) {
  auto* s = dynamic_cast<TsideItem*>(section);
  log("doOpen a");
  if (!s || !fbar || s != fbar->fselected) return;
  if (!s->fpanel && s->onNeedPanel) {
    s->SetCursor(crHourGlass);
    s->onNeedPanel(s);
    s->SetCursor(crDefault);
  }
  log("doOpen b");
  if (!s->fpage && onNeedPage) {
    onNeedPage(s);
    if (s->fpage) s->fpage->SetParent(this);
  }
  if (s->fpage) {
    const int32_t bw = fbar->Width();
    s->fpage->SetBounds(bw, 0, Width() - bw, Height());
    s->fpage->SetVisible(!s->hidepage);
  }
  log("doOpen f");
  if (s->fpanel) {
    s->fpanel->SetBounds(0, s->capHt, fbar->Width(), s->fpanel->Height());
    s->fpanel->Show();
  }
  log("doOpen g");
  if (onOpen) onOpen(s);
  if (onCaption) onCaption(s);
}

void TsidePage::doClose(Tcontrol* sender) {
  if (fout) fout->Hide();
  if (sender != fout.get() && onClose) onClose(this);
}

void TsidePage::Paint(Tcanvas& canvas) {
  const int32_t c = fbar ? fbar->colour : 0x000080;
  osCanvas().NullFill(canvas, ClientRect(), osBlend().FadeColour(c, 0xFFFFFF, 93),
                      osBlend().FadeColour(c, 0xFFFFFF, 97));
}

// ---------------------------------------------------------------------------
// TsidePopOut

TsidePopOut::TsidePopOut(Tcontrol* owner) : TZQcontrol(owner) {
  capH = osScreen().gp(18);
  SetBounds(0, 0, osScreen().gp(100), capH + 2);
}

// Hosts `control` under the title band; the previous one goes back to where
// it came from, hidden. The pop-out stays hidden until shown.
void TsidePopOut::setwin(Tcontrol* control) {
  Hide();
  if (fwin) {
    fwin->SetParent(fwinOwner);
    fwin->Hide();
  }
  fwin = control;
  fwinOwner = control ? control->Parent() : nullptr;
  if (!control) return;
  control->SetParent(this);
  refreshSize();
  control->Show();
  BringToFront();
}

void TsidePopOut::refreshSize() {
  if (!fwin) return;
  SetBounds(Left(), 0, fwin->Width() + 2, fwin->Height() + capH + 2);
  fwin->SetBounds(1, capH + 1, fwin->Width(), fwin->Height());
}

void TsidePopOut::show(int32_t screenx, int32_t screeny) {
  TPoint p{screenx, screeny};
  if (Parent()) p = Parent()->ScreenToClient(p);
  int32_t top = p.y;
  if (Parent() && top + Height() > Parent()->Height()) top = Parent()->Height() - Height();
  if (top < 0) top = 0;
  SetBounds(p.x, top, Width(), Height());
  Show();
  BringToFront();
}

void TsidePopOut::MouseMove(TShiftState shift, int32_t x, int32_t y) {
  hit = onClose && x >= Width() - osScreen().gp(16) && y < osScreen().gp(16) ? 1 : -1;
  SetCursor(hit == 1 ? crHandPoint : crDefault);
  TZQcontrol::MouseMove(shift, x, y);
}

void TsidePopOut::Click() {
  TZQcontrol::Click();
  if (hit == 1 && onClose) onClose(this);
}

void TsidePopOut::Paint(Tcanvas& canvas) {
  const int32_t w = Width(), h = Height();
  canvas.Pen.Color = clBlack;
  canvas.Brush.Style = bsSolid;
  canvas.Brush.Color = TColor(osBlend().selColour);
  canvas.Rectangle(0, 0, w, capH);
  canvas.Brush.Color = TColor(appState().dlgColour);
  canvas.Rectangle(0, capH - 1, w, h);
  canvas.Font.Name = osScreen().fontname();
  canvas.Font.SetSize(osScreen().fontsize());
  canvas.Font.Style = 0;
  canvas.Font.Color = clWhite;
  canvas.Brush.Style = bsClear;
  canvas.TextOut(osScreen().gp(4), (capH - canvas.TextHeight("X")) / 2, caption);
  canvas.Brush.Style = bsSolid;
  if (onClose) {
    canvas.Pen.Color = clWhite;
    osCanvas().drawCloseCross(canvas, {0, 0, w, osScreen().gp(16)});
  }
}

} // namespace korvane
