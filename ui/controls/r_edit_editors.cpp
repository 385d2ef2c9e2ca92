// The small modal text and number editors: TstrEdit, TmemoEdit, TcoordEdit
// and TdistanceEdit (construction, layout, painting and execute), and the
// placement that keeps an editor inside the work area.
#include "ui/controls/r_edit_editors.h"

#include <cmath>

#include "foundation/r_baseGlobals.h"
#include "foundation/r_os_canvas.h"
#include "foundation/r_os_numbers.h"
#include "foundation/r_os_screen.h"
#include "foundation/r_os_text.h"
#include "graphics/r_Font.h"
#include "platform/gdi/canvas.h"
#include "platform/vcl/screen.h"

namespace korvane {

namespace {

// A borderless stay-on-top form with OK and Cancel (modal results set).
void edsForm(Tform& f, Tbutton*& ok, Tbutton*& cancel) {
  initEditUnit();
  f.SetBorderStyle(TBorderStyle::bsNone);
  f.SetFormStyle(TFormStyle::fsStayOnTop);
  f.SetColor(TColorRef(appState().dlgColour));
  ok = new Tbutton(&f);
  ok->setCaption(osText().wd("general", "OK"));
  ok->modalResult = mrOk;
  f.DefaultButton = ok;
  cancel = new Tbutton(&f);
  cancel->setCaption(osText().wd("general", "Cancel"));
  cancel->modalResult = mrCancel;
}

// Cancel, then OK gp(4) to its right, the pair ending 2 x gp(4) short of the
// right edge (the text editors).
void edsButtonsWide(Tform& f, Tbutton* ok, Tbutton* cancel) {
  if (!ok || !cancel) return;
  const int32_t g = osScreen().gp(4), top = f.Height() - osScreen().gp(24), bh = osScreen().gp(20);
  const int32_t left = f.Width() - 2 * g - cancel->Width() - ok->Width();
  const int32_t r = cancel->setBounds(left, top, cancel->Width(), bh);
  ok->setBounds(r + g, top, ok->Width(), bh);
}

// OK gp(4) inside the right edge, Cancel ending 4 pixels left of it (the
// number editors).
void edsButtonsNarrow(Tform& f, Tbutton* ok, Tbutton* cancel) {
  if (!ok || !cancel) return;
  const int32_t top = f.Height() - osScreen().gp(24), bh = osScreen().gp(20);
  const int32_t okLeft = f.Width() - osScreen().gp(4) - ok->Width();
  ok->setBounds(okLeft, top, ok->Width(), bh);
  cancel->setBounds(okLeft - 4 - cancel->Width(), top, cancel->Width(), bh);
}

// dlgColour inside a one-pixel frame; the user-interface font after.
void edsBackground(Tcanvas& c, const TRect& r, int32_t frame) {
  c.Brush.Style = bsSolid;
  c.Brush.Color = appState().dlgColour;
  c.Pen.Color = frame;
  c.Pen.Style = psSolid;
  c.Pen.Width = 1;
  c.Rectangle(r);
  c.Font.Name = osScreen().fontname();
  c.Font.SetSize(osScreen().fontsize());
  c.Font.Style = 0;
  c.Font.Color = 0;
}

TRect edsBox(const Tcontrol* c) {
  return c->BoundsRect();
}

} // namespace

TPoint keepInWorkArea(int32_t x, int32_t y, int32_t w, int32_t h) {
  const TRect wa = Screen().MonitorFromPoint({x, y}).WorkareaRect;
  if (wa.right <= wa.left || wa.bottom <= wa.top) return {x, y};
  if (x + w > wa.right) x = wa.right - w;
  if (x < wa.left) x = wa.left;
  if (y + h > wa.bottom) y = wa.bottom - h;
  if (y < wa.top) y = wa.top;
  return {x, y};
}

// ---------------------------------------------------------------------------
// TstrEdit

TstrEdit::TstrEdit() : Tform(TWindowKind::wkNormal) {
  edsForm(*this, okbut, cancelBut);
  edit = new TeditPlus(this);
  simpleEdit = new Tedit(this);
  SetBounds(Left(), Top(), osScreen().gp(300), osScreen().gp(60));
  Resize();
}

void TstrEdit::Resize() {
  if (edit && simpleEdit) {
    const int32_t g = osScreen().gp(4), top = caption.empty() ? g : osScreen().gp(22);
    edit->SetBounds(g, top, Width() - 2 * g, osScreen().gp(20));
    simpleEdit->SetBounds(g, top, Width() - 2 * g, osScreen().gp(20));
  }
  edsButtonsWide(*this, okbut, cancelBut);
  Tform::Resize();
}

bool TstrEdit::execute(std::string& s, int32_t x, int32_t y) {
  if (rightaligned) x -= Width();
  edit->setText(s);
  simpleEdit->setText(s);
  simpleEdit->Font.SetSize(14);
  edit->SetVisible(!simple);
  simpleEdit->SetVisible(simple);
  const int32_t h = Height() + (caption.empty() ? 0 : osScreen().gp(18));
  SetBounds(x, y, Width(), h);
  if (ShowModal() != mrOk) return false;
  s = simple ? simpleEdit->text() : edit->text();
  return true;
}

bool TstrEdit::execute(std::string& s, Tcontrol* win) {
  if (!win) return execute(s, 0, 0);
  const int32_t ay = rightaligned ? win->Height() - 1 : 0;
  const TPoint p = win->ClientToScreen({win->Width() - 1, ay});
  return execute(s, p.x, p.y);
}

void TstrEdit::Paint(Tcanvas& c) {
  Tform::Paint(c);
  edsBackground(c, ClientRect(), 0);
  if (caption.empty()) return;
  c.Font.SetSize(osScreen().fontsize(10));
  c.Font.Style = fsBold;
  c.Brush.Style = bsClear;
  c.TextOut(osScreen().gp(4), osScreen().gp(4), caption);
  c.Font.Style = 0;
}

// ---------------------------------------------------------------------------
// TmemoEdit

TmemoEdit::TmemoEdit() : Tform(TWindowKind::wkNormal) {
  edsForm(*this, okbut, cancelBut);
  memo = new TMemoPlus(this);
  abortBut = new Tbutton(this);
  abortBut->modalResult = mrAbort;
  abortBut->Hide();
  SetBounds(Left(), Top(), osScreen().gp(300), osScreen().gp(120));
  Resize();
}

void TmemoEdit::Resize() {
  if (memo) {
    const int32_t g = osScreen().gp(4), top = g + (caption.empty() ? 0 : osScreen().gp(12));
    memo->SetBounds(g, top, Width() - 2 * g, osScreen().gp(80));
  }
  edsButtonsWide(*this, okbut, cancelBut);
  if (abortBut && abortBut->Visible())
    abortBut->setBounds(osScreen().gp(4), Height() - osScreen().gp(24), abortBut->Width(),
                        osScreen().gp(20));
  Tform::Resize();
}

std::string TmemoEdit::getBarText() const {
  return memo ? memo->bartext() : std::string();
}

bool TmemoEdit::execute(std::string& bartext, int32_t x, int32_t y) {
  const int32_t h = Height() + (caption.empty() ? 0 : osScreen().gp(12));
  memo->setBartext(bartext);
  abortBut->SetVisible(!abortBut->caption().empty() && bool(onAbort));
  SetBounds(x, y, Width(), h);
  const TModalResult r = ShowModal();
  if (r == mrOk) {
    bartext = getBarText();
    return true;
  }
  if (r == mrAbort && onAbort) onAbort(this);
  return false;
}

bool TmemoEdit::execute(std::string& bartext, Tcontrol* but) {
  if (!but) return execute(bartext, 0, 0);
  const TPoint p = but->ClientToScreen({but->Width() - 1, 0});
  return execute(bartext, p.x, p.y);
}

void TmemoEdit::Paint(Tcanvas& c) {
  Tform::Paint(c);
  edsBackground(c, ClientRect(), 0);
  if (!caption.empty() && memo && fontman) fontman->CaptionT(c, edsBox(memo), caption);
}

// ---------------------------------------------------------------------------
// TcoordEdit

TcoordEdit::TcoordEdit(Tcontrol*) : Tform(TWindowKind::wkNormal) {
  edsForm(*this, okbut, cancelBut);
  xedit = new Tedit(this);
  yedit = new Tedit(this);
  SetBounds(Left(), Top(), osScreen().gp(300), osScreen().gp(90));
  Resize();
}

void TcoordEdit::Resize() {
  if (xedit && yedit) {
    xedit->SetBounds(Width() / 2, osScreen().gp(4), osScreen().gp(70), osScreen().gp(20));
    yedit->SetBounds(Width() / 2, osScreen().gp(28), osScreen().gp(70), osScreen().gp(20));
  }
  edsButtonsNarrow(*this, okbut, cancelBut);
  Tform::Resize();
}

bool TcoordEdit::execute(double& xd, double& yd, int32_t x, int32_t y) {
  xedit->setText(osNumbers().DoubleToStr(xd, 2));
  yedit->setText(osNumbers().DoubleToStr(yd, 2));
  const TPoint at = keepInWorkArea(x, y, Width(), Height());
  SetBounds(at.x, at.y, Width(), Height());
  if (ShowModal() != mrOk) return false;
  if (!osNumbers().StrToDouble(xedit->text(), xd)) return false;
  return osNumbers().StrToDouble(yedit->text(), yd);
}

void TcoordEdit::Paint(Tcanvas& c) {
  Tform::Paint(c);
  edsBackground(c, ClientRect(), 0);
  if (!fontman) return;
  const std::string metres = osText().wd("units", "metres");
  fontman->CaptionL(c, edsBox(xedit), osText().wd("edit", "X ordinate"));
  fontman->CaptionL(c, edsBox(yedit), osText().wd("edit", "Y ordinate"));
  fontman->CaptionR(c, edsBox(xedit), metres);
  fontman->CaptionR(c, edsBox(yedit), metres);
}

// ---------------------------------------------------------------------------
// TdistanceEdit

TdistanceEdit::TdistanceEdit(Tcontrol*) : Tform(TWindowKind::wkNormal) {
  edsForm(*this, okbut, cancelBut);
  title = osText().wd("edit", "distance");
  dedit = new Tedit(this);
  dedit->onChange = [this](void*) {
    double v = 0;
    if (osNumbers().StrToDouble(dedit->text(), v)) Invalidate();
  };
  SetBounds(Left(), Top(), osScreen().gp(300), osScreen().gp(90));
  Resize();
}

void TdistanceEdit::Resize() {
  if (dedit) dedit->SetBounds(Width() / 2, osScreen().gp(4), osScreen().gp(70), osScreen().gp(20));
  edsButtonsNarrow(*this, okbut, cancelBut);
  Tform::Resize();
}

bool TdistanceEdit::execute(double& d, double amp, int32_t x, int32_t y) {
  mp = amp;
  dedit->setText(osNumbers().DoubleToStr(d, 2));
  const TPoint at = keepInWorkArea(x, y, Width(), Height());
  SetBounds(at.x, at.y, Width(), Height());
  if (ShowModal() != mrOk) return false;
  return osNumbers().StrToDouble(dedit->text(), d);
}

void TdistanceEdit::Paint(Tcanvas& c) {
  Tform::Paint(c);
  edsBackground(c, ClientRect(), 0);
  if (fontman) {
    fontman->CaptionL(c, edsBox(dedit), title);
    fontman->CaptionR(c, edsBox(dedit), osText().wd("units", "metres"));
  }
  // A scale of 0, a negative or an unreadable scale has no preview: its
  // distance would be an endless bar.
  if (!(mp > 0) || !std::isfinite(mp)) return;
  const int32_t x0 = osScreen().gp(8), base = osScreen().gp(50), maxw = Width() - osScreen().gp(16);
  osCanvas().DrawMiniScaleBar(c, x0, base + osScreen().gp(4), maxw,
                              mp * 1000 * osScreen().getppmm());
  double d = 0;
  if (!osNumbers().StrToDouble(dedit->text(), d) || !std::isfinite(d)) return;
  // The distance at its size on the map view, cut at the form's edge.
  const double len = std::min(std::fabs(d) / mp, double(Width()));
  const int32_t n = int32_t(std::lround(len));
  if (n <= 0) return;
  c.Brush.Style = bsSolid;
  c.Brush.Color = 0x0000FF;
  c.FillRect(TRect{x0, base - 1, x0 + n, base + 1});
  c.Pen.Color = 0;
}

} // namespace korvane
