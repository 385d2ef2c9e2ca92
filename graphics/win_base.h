#pragma once
// The display monitors as the graphics services see them: position, size in
// pixels and millimetres, effective dpi and scale factor of each monitor.
#include <cstdint>
#include <vector>

namespace korvane {

// One display monitor.
struct TmonitorRec {
  int32_t left = 0, top = 0;               // desktop position, pixels
  int32_t width = 1920, height = 1080;     // pixels
  double widthMM = 508, heightMM = 285.75; // physical size, millimetres
  int32_t dpi = 96;                        // effective dpi (x direction); 96 when unknown
  double scalefactor = 1;                  // 1 when the monitor needs no correction
  bool primary = true;
};

// The monitors of the desktop, primary first; one 96-dpi monitor when the
// platform reports none.
std::vector<TmonitorRec> desktopMonitors();

} // namespace korvane
