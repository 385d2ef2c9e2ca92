// The Bitmaps section's "Fit to reference vector file": the fitting strip
// placed over the preview, and closing it.
#include <algorithm>

#include "foundation/r_messages.h"
#include "foundation/r_os_screen.h"
#include "ui/frame/r_pick_buttons.h"
#include "ui/frame/r_sidePanel.h"
#include "utilities/bitmap/r_bitmapPanel.h"
#include "utilities/bitmap/r_calibPanel.h"
#include "utilities/bitmap/r_dragCalibrate.h"
#include "view/r_viewPanel.h"

namespace korvane {

void Tbitmappanel::placeFit() {
  if (!calibControl || !sidePage) return;
  const int32_t left = sidePage->sidebar() ? sidePage->sidebar()->Width() : 0;
  calibControl->SetBounds(left, 0, std::max(osScreen().gp(100), sidePage->ClientWidth() - left),
                          std::max(osScreen().gp(100), sidePage->ClientHeight()));
}

void Tbitmappanel::fitToDrawing() {
  if (!sidePage) return;
  closeFit();
  if (preview) preview->Hide();
  calibControl = new TcalibControl(sidePage);
  calibControl->onMessage = [this](const std::string& text) { message(text); };
  calibControl->onFinish = [this](void* s) {
    if (!s || s != static_cast<void*>(calibControl)) return;
    closeFit();
    doClose(this);
    highlight(-1);
  };
  placeFit();
  calibControl->Show();
  calibControl->BringToFront();
  highlight(ubit_calib);
  auto at = [this](const char* what, Tcontrol* c) {
    const TPoint p = c->ClientToScreen(TPoint{c->Width() / 2, c->Height() / 2});
    log(std::string("fit ") + what + " at screen " + std::to_string(p.x) + " " +
        std::to_string(p.y));
  };
  at("drawing button", calibControl->vecBut);
  at("image button", calibControl->bmBut);
  at("save button", calibControl->saveBut);
  at("plus button", calibControl->plusBut);
  at("minus button", calibControl->minusBut);
  log("fit to reference vector file: open");
}

void Tbitmappanel::closeFit() {
  if (!calibControl) return;
  calibControl->Hide();
  calibControl->onFinish = nullptr;
  delete calibControl;
  calibControl = nullptr;
}

} // namespace korvane
