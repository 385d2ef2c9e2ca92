#pragma once
// The frame of the web services' panels (the WMS and REST editors, the WMS
// image export and the WMTS image panel): a panel in the dialog colour with a
// black border and a close cross in closeBox, over which the pointer is a
// hand; a click goes to the panel's doClick.
//
// Main thread only.
#include <cstdint>
#include <string>

#include "ui/controls/r_zqControls.h"

namespace korvane {

class TwebEditFrame : public TZQcontrol {
public:
  using TZQcontrol::TZQcontrol;

  // A click on the panel or one of its buttons (the panel itself for a
  // click on the frame, the close cross among it).
  virtual void doClick(Tcontrol* sender) = 0;

  int32_t hit = 0; // 1 while the pointer is over the close cross
  TRect closeBox{};

protected:
  void MouseMove(TShiftState shift, int32_t x, int32_t y) override;
  void Click() override;
  // The panel's ground, border and close cross, and the panel font in
  // black. With a title, a navy bar along the top holds it in white beside
  // a white cross; without one the cross is black.
  void paintFrame(Tcanvas& canvas, const std::string& title = {});
};

} // namespace korvane
