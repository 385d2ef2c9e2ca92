#pragma once
// A raster image object of the raster manager's cache: one raster file with
// its size, calibration and type, and the date it was cached. Drawing pixel
// rectangles of it into a canvas is not built here yet.
#include <cstdint>
#include <string>

#include "foundation/r_base.h"

namespace korvane {

class Ttile : public TzqObject {
public:
  const char* moduleName() const override { return "r_tile"; }
  // Takes the file: its type, size and calibration (uncalibrated: 0, 0,
  // width, height, mp 1). False, the object empty, when the file is missing.
  bool setfile(const std::string& filename);
  void clear();

  std::string fname;     // the file; empty when none
  double filedate = 0;   // when the object was cached (Tos date and time)
  int32_t fType = 0;     // file-type code
  int32_t width = 0;     // pixels
  int32_t height = 0;    // pixels
  int32_t bitdepth = 0;  // bits per pixel; 0 when not known
  double x1 = 0, y1 = 0; // bottom-left corner, grid metres
  double x2 = 0, y2 = 0; // top-right corner, grid metres
  double mp = 1;         // metres per pixel
  bool calibrated = false;
};

} // namespace korvane
