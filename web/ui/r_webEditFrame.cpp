// The frame of the web services' panels.
#include "web/ui/r_webEditFrame.h"

#include "foundation/r_appState.h"
#include "foundation/r_os_canvas.h"
#include "foundation/r_os_screen.h"
#include "graphics/r_Font.h"
#include "platform/gdi/canvas.h"

namespace korvane {

void TwebEditFrame::MouseMove(TShiftState shift, int32_t x, int32_t y) {
  TZQcontrol::MouseMove(shift, x, y);
  hit = closeBox.contains(x, y) ? 1 : 0;
  SetCursor(hit ? crHandPoint : crDefault);
}

void TwebEditFrame::Click() {
  TZQcontrol::Click();
  doClick(this);
}

void TwebEditFrame::paintFrame(Tcanvas& canvas, const std::string& title) {
  TZQcontrol::Paint(canvas);
  const int32_t W = ClientWidth(), H = ClientHeight();
  canvas.Brush.Style = bsSolid;
  canvas.Brush.Color = TColor(appState().dlgColour);
  canvas.FillRect(ClientRect());
  canvas.Pen.Color = TColor(0);
  canvas.Brush.Style = bsClear;
  canvas.Rectangle(0, 0, W, H);
  if (!title.empty()) {
    canvas.Brush.Style = bsSolid;
    canvas.Brush.Color = TColor(0x800000);
    canvas.FillRect(TRect{1, 1, W - 1, osScreen().gp(20)});
    canvas.Pen.Color = TColor(0xFFFFFF);
  }
  osCanvas().drawCloseCross(canvas, closeBox);
  canvas.Brush.Style = bsClear;
  canvas.Font.Name = osScreen().ffontname;
  canvas.Font.SetSize(osScreen().fontsize());
  if (!title.empty()) {
    canvas.Font.Color = TColor(0xFFFFFF);
    fontman->VCentredText(canvas, osScreen().gp(4), 1, osScreen().gp(20), title);
  }
  canvas.Font.Color = TColor(0);
}

} // namespace korvane
