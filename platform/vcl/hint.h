#pragma once
// The hint window: a small pop-up with a control's hint text, shown by the
// application when the pointer rests on a control whose ShowHint is set. The
// program may put its own class in place through Tapplication::HintWindowClass.
#include <memory>
#include <string>

#include "platform/vcl/controls.h"

namespace korvane {

class ThintWindow : public Tform {
public:
  ThintWindow();
  const char* ClassName() const override { return "ThintWindow"; }
  // The rectangle (at 0,0) the hint text needs, at most maxWidth pixels wide.
  virtual TRect CalcHintRect(int32_t maxWidth, const std::string& hint);
  // Shows the hint in a rectangle of screen pixels.
  virtual void ActivateHint(const TRect& rect, const std::string& hint);
  const std::string& HintText() const { return ftext; }
  void Paint(Tcanvas& canvas) override;

protected:
  std::string ftext;
};

} // namespace korvane
