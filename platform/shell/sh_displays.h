#pragma once
// The desktop's displays, below the window layer: the one display list that
// the window layer places its windows by and the graphics layer sizes the
// screen and its fonts by. The window layer installs the reader of the
// desktop's displays when its application object is made; without one the
// list is the stand-in, the one display a virtual desktop shows (1024 x 768
// pixels at 96 dpi, as SDL's offscreen and dummy drivers report it).
//
// Main thread only.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/gdi/gdi_types.h"

namespace korvane {

struct Tmonitor {
  intptr_t Handle = 0;                   // the display's number plus 1; 0 is none
  int32_t MonitorNum = 0;                // index in the display list
  TRect BoundsRect;                      // virtual-screen pixels
  TRect WorkareaRect;                    // the bounds less panels and task bars
  std::string Name;                      // the display's name; empty when unknown
  int32_t PixelsPerInch = 96;            // horizontal dpi; 96 when the desktop does not say
  int32_t ModeWidth = 0, ModeHeight = 0; // pixel size of the current display mode; 0 unknown
  double WidthMM = 0, HeightMM = 0;      // physical size, from the dpi
  int32_t BitsPerPixel = 24;             // colour depth of the current display mode
  double RawHdpi = 0, RawVdpi = 0;       // the dpi the desktop reports; 0 when it says none
  bool Primary = false;
};

} // namespace korvane

namespace korvane::platform {

// Reads the desktop's displays now; an empty list when it has none.
using TdisplayReader = std::function<std::vector<Tmonitor>()>;
// Installs the reader; an empty function goes back to the stand-in. The list
// is read again at its next use.
void setDisplayReader(TdisplayReader reader);
// Reads the display list again (after a display change).
void refreshDisplays();
// The displays, read at the first use after a refresh or a new reader.
const std::vector<Tmonitor>& displays();
// The primary display (the reader marks it; the one holding the point 0,0);
// a 1920 x 1080 96-dpi stand-in when the list is empty.
Tmonitor primaryDisplay();

} // namespace korvane::platform
