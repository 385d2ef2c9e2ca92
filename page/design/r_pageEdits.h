#pragma once
// Typed values of the property pages that apply after a pause in typing.
// A page keeps one TtypedValue: each keystroke restarts the wait, and a
// keystroke in another box first applies the value waiting. flush applies
// a waiting value at once: a page calls it before it shows another box, is
// hidden or is left, so that the last second of typing lands in the box it
// was typed for and the next box is not written with it.
//
// Main thread only.
#include <cstdint>
#include <functional>
#include <string>

#include "foundation/r_delayed.h"

namespace korvane {

class Tfurniture;
class Tpageitem;

class TtypedValue {
public:
  TtypedValue() = default;
  ~TtypedValue() { cancel(); }
  TtypedValue(const TtypedValue&) = delete;
  TtypedValue& operator=(const TtypedValue&) = delete;

  // `apply` runs `ms` after the last call for the same `source`; a call for
  // another source applies the value waiting first.
  void typed(const void* source, uint32_t ms, std::function<void()> apply);
  // Applies the waiting value now; nothing when none waits.
  void flush();
  void cancel();
  bool waiting() const { return bool(fapply); }

private:
  void fire();
  TdelayedOwner fdelays;
  TDelayedEvent* fde = nullptr;
  const void* fsource = nullptr;
  std::function<void()> fapply;
};

// True when `box` is still one of the page's boxes.
bool pageHoldsBox(const Tfurniture* f, const Tpageitem* box);

} // namespace korvane

namespace korvane {

class Tcanvas;
class Tcontrol;
class TsliderLite;
struct TRect;

// A number with `places` decimals and '.', whatever the locale.
std::string pageFixed(double v, int32_t places);
// The corners of a rectangle: top left, top right, bottom right, bottom left.
struct TcornerPoints {
  int32_t x[4], y[4];
};
TcornerPoints rectCorners(const TRect& r);

// A light slider of a property page: range, step, decimals, units and
// scale; its changes go to `onChange`.
TsliderLite* pageSlider(Tcontrol* owner, double min, double max, double step, int32_t dec,
                        const std::string& units, bool logarithmic,
                        std::function<void(void*)> onChange);

// A property page's background and dialog font.
void pageBackground(Tcanvas& canvas, int32_t width, int32_t height);
// A caption: black, or silver for a disabled control.
void pageCaption(Tcanvas& canvas, int32_t x, int32_t y, const std::string& text,
                 bool enabled = true);
// Tells the user that something could not be done, with the cause, and
// logs it.
void pageReportFailure(const std::string& what, const std::string& why);

} // namespace korvane
