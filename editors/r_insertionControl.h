#pragma once
// The insertion point control of the symbol pages: the style's symbol drawn
// grey with a yellow dot at its insertion point, an offset from the symbol's
// centre in percent of half its size (x right, y up; the control's edges lie
// at +-120). A press anywhere moves the point there, into every bound style.
// Main thread only.
#include <cstdint>
#include <memory>

#include "editors/r_stylePage.h"

namespace korvane {

class Tbitmap;

class TinsertionControl : public TstylePage {
public:
  explicit TinsertionControl(Tcontrol* owner);
  ~TinsertionControl() override;
  const char* ClassName() const override { return "TinsertionControl"; }
  const char* moduleName() const override { return "r_insertionControl"; }

  // The code group: 0 point symbol, 10000 line symbol, 11000 second line symbol.
  void setSymbolGroup(int32_t group);
  int32_t symbolGroup() const { return codeOffset; }
  // Redraws the symbol picture at the control's size.
  void doResize();
  void updatevalues() override;
  // The point of a client pixel, as stored (percent of half the symbol size).
  void pointAt(int32_t x, int32_t y, int32_t& ix, int32_t& iy) const;
  // The client pixel of a stored point.
  void dotAt(int32_t ix, int32_t iy, int32_t& x, int32_t& y) const;
  void Paint(Tcanvas& canvas) override;

  std::unique_ptr<Tbitmap> bm; // the symbol picture behind the dot
  int32_t symbolCode = 0;      // the type, or the custom symbol id for type 999
  bool various = false;        // the bound styles' points differ
  TeditEvent onChange;         // after the user moved the point; sender: the control

protected:
  void MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
};

} // namespace korvane
