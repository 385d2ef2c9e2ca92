#pragma once
// Effective dpi of a monitor and the screen information (desktop size in
// pixels and millimetres) that the screen scaling reads.
#include <cstdint>

#include "graphics/win_base.h"

namespace korvane {

class TzqObject;

// The effective dpi (x direction) of a monitor; 96 when it cannot be read.
int32_t getdPI(const TmonitorRec& monitor);

// The current monitor's magnification and the desktop size.
class TscreenInfo {
public:
  TscreenInfo();
  virtual ~TscreenInfo() = default;
  // Reads the desktop's size in pixels and millimetres again.
  void refresh();

  double fmagnify = 1; // monitor factor used in every screen size
  int32_t width = 0;   // desktop width, pixels
  int32_t height = 0;  // desktop height, pixels
  double widthMM = 0;  // desktop width, millimetres
  double heightMM = 0; // desktop height, millimetres
  double ppmm = 0;     // pixels per millimetre = width / widthMM
};

// The environment object's screen information.
class TscreenInfo2 : public TscreenInfo {
public:
  TscreenInfo2() = default;
  // Notify-event handler: reads the sizes again.
  void doRefresh(TzqObject* sender);
};

} // namespace korvane
