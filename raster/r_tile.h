#pragma once
// A raster image object of the raster manager's cache: one raster file with
// its size, calibration and type, and the date it was cached; draws any
// pixel rectangle of itself into a rectangle of a 24-bit bitmap.
#include <cstdint>
#include <string>

#include "foundation/r_base.h"
#include "platform/gdi/gdi_types.h"

namespace korvane {

class TdibSection;

class Ttile : public TzqObject {
public:
  const char* moduleName() const override { return "r_tile"; }
  // Takes the file: its type, size and calibration (uncalibrated: 0, 0,
  // width, height, mp 1). False, the object empty, when the file is missing.
  bool setfile(const std::string& filename);
  void clear();

  // Draws the source box (image pixels, right and bottom exclusive) into the
  // rectangle viewX, viewY, viewwidth x viewheight of a 24-bit bitmap,
  // stretched (averaged when reducing). An empty box draws nothing and is
  // true; false when the pixels cannot be read.
  bool Draw(TdibSection& target, int32_t viewX, int32_t viewY, int32_t viewwidth,
            int32_t viewheight, const TRect& sourcebox);
  // The same for a source box in fractional pixels: clamped to the image and
  // snapped outwards to whole pixels, the target rectangle moving alike.
  bool Draw(TdibSection& target, int32_t viewX, int32_t viewY, int32_t viewwidth,
            int32_t viewheight, double sourceX1, double sourceY1, double sourceX2, double sourceY2);
  // The whole image as large as fits, centred in the box.
  bool DrawToBox(TdibSection& target, const TRect& box);
  // The source box into the whole of a 24-bit target of viewwidth x viewheight.
  bool DrawToBitmap(TdibSection& target, int32_t viewwidth, int32_t viewheight,
                    const TRect& sourcebox);
  // The whole-pixel source box and target rectangle of a fractional source
  // box drawn into viewX, viewY, viewwidth x viewheight of an image of
  // width x height; false when nothing of the image is wanted.
  static bool fractionalBox(int32_t viewX, int32_t viewY, int32_t viewwidth, int32_t viewheight,
                            double sourceX1, double sourceY1, double sourceX2, double sourceY2,
                            int32_t width, int32_t height, TRect& source, TRect& target);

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
