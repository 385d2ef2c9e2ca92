// The progress manager: TwaitMan::setpercent, clear and doShow, waitMan, and
// the manager's small text window TwaitWnd.
#include <cmath>

#include "foundation/r_base.h"
#include "graphics/r_Font.h"
#include "platform/gdi/canvas.h"
#include "platform/vcl/screen.h"

#include "ui/controls/r_edit.h"
#include "ui/controls/r_wait2.h"
#include "foundation/r_os_screen.h"

namespace korvane {

void TwaitMan::setpercent(double value) {
  fpercentExact = value;
  TzqObject::setpercent(int32_t(std::nearbyint(value)));
  os.doPercent(this);
  waitPump();
}

void TwaitMan::clear() {
  setpercent(0);
  faborted = false;
}

void TwaitMan::doShow(TzqObject* sender) {
  if (ww) {
    ww->Hide();
    delete ww;
    ww = nullptr;
  }
  if (!sender) return;
  ww = new TwaitWnd(sender->key);
  ww->Show();
  ww->BringToFront();
  os.delay(10);
}

TwaitWnd::TwaitWnd(const std::string& message) : Tform(TWindowKind::wkNormal) {
  initEditUnit();
  SetBorderStyle(TBorderStyle::bsNone);
  SetFormStyle(TFormStyle::fsStayOnTop);
  SetCaption(message);
  const int32_t tw =
      fontman ? fontman->TextWidth(osScreen().ffontname, osScreen().fontsize(), message) : 0;
  const int32_t w = tw + 60, h = 50;
  SetBounds((Screen().Width() - w) / 2, (Screen().Height() - h) / 2, w, h);
}

void TwaitWnd::Paint(Tcanvas& canvas) {
  Tform::Paint(canvas);
  canvas.Brush.Style = bsSolid;
  canvas.Brush.Color = TColor(appState().dlgColour);
  canvas.FillRect(ClientRect());
  if (!fontman) return;
  canvas.Font.Name = osScreen().ffontname;
  canvas.Font.SetSize(osScreen().fontsize());
  canvas.Font.Color = 0;
  canvas.Brush.Style = bsClear;
  fontman->align(canvas, 6);
  fontman->TopTextOut(canvas, Width() / 2, Height() / 2 - 6, text());
  fontman->align(canvas, 0);
}

TwaitMan& waitMan() {
  static TwaitMan* fwaitman = new TwaitMan(); // lives to the end of the process
  return *fwaitman;
}

} // namespace korvane
