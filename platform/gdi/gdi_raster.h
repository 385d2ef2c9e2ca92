#pragma once
// Internal to platform/gdi: the aliased scan converter shared by the device
// context (fills, wide pens, text) and the regions (a polygon region holds the
// pixels an aliased fill paints), and the pixel writer that applies the
// binary raster operations (R2_*) to any depth of pixel memory.
#include <cstdint>
#include <vector>

#include "platform/gdi/dib.h"
#include "platform/gdi/gdi_types.h"

namespace korvane {

// Receives the runs of pixels a scan conversion covers.
struct TspanSink {
  virtual ~TspanSink() = default;
  virtual void span(int32_t y, int32_t x0, int32_t x1) = 0; // pixels [x0, x1) of row y
};

// Aliased scan conversion with GDI's rule: a pixel is inside when its centre
// (x + 0.5, y + 0.5) is inside (half-open: left and top edges in, right and
// bottom edges out), ALTERNATE = even-odd, WINDING = non-zero. Device
// coordinates; `counts` gives the number of points of each of `polyCount`
// closed polygons taken in turn from `pts`. Only spans inside `clip` are
// reported; rows top to bottom, spans left to right, no overlaps. Points that
// are not finite are skipped.
void rasterizeAliased(const TPointF* pts, const int32_t* counts, int32_t polyCount,
                      int32_t fillMode, const TRect& clip, TspanSink& sink);

// A binary raster operation (R2_*) of pen or brush colour `p` on destination
// colour `d`, both 0x00BBGGRR; the result has bits 24-31 clear.
TColorRef applyRop2(int32_t rop2, TColorRef p, TColorRef d);

// Writes runs of pixels into pixel memory of any depth through a raster
// operation. 1- and 8-bit memory takes the nearest palette entry of the
// result; 32-bit memory gets alpha 255 on every pixel written. Callers keep
// coordinates inside the bitmap.
class TpixelWriter {
public:
  TpixelWriter(TdibSection& dib, int32_t rop2);
  // Pixels [x0, x1) of row y in colour c.
  void fill(int32_t y, int32_t x0, int32_t x1, TColorRef c);
  void put(int32_t x, int32_t y, TColorRef c) { fill(y, x, x + 1, c); }
  // Pixels [x0, x1) of row y, pixel x in cycle[(x - x0) % 8]: a hatch's row.
  // Only where copiesDirectly().
  void fillCycle(int32_t y, int32_t x0, int32_t x1, const TColorRef cycle[8]);
  // Mixes colour c over the pixel with coverage 0..255 (anti-aliased edges);
  // the raster operation's result is what is mixed in.
  void blend(int32_t x, int32_t y, TColorRef c, uint32_t cover);
  TColorRef get(int32_t x, int32_t y) const { return fdib.pixel(x, y); }
  // Whether pixels are copied straight into 24- or 32-bit memory, so that a
  // caller writing many short runs of one row may take copyPixel.
  bool copiesDirectly() const {
    return frop2 == R2_COPYPEN && (fdib.bitCount() == 24 || fdib.bitCount() == 32);
  }
  // Pixel x of `row` (a scan line of 24- or 32-bit memory, bits per pixel
  // `bitCount`) in colour c, as fill writes it when copiesDirectly().
  [[gnu::always_inline]] static void copyPixel(uint8_t* row, int32_t bitCount, int32_t x,
                                               TColorRef c) {
    uint8_t* q = row + size_t(x) * size_t(bitCount / 8);
    q[0] = GetBValue(c), q[1] = GetGValue(c), q[2] = GetRValue(c);
    if (bitCount == 32) q[3] = 255;
  }
  TdibSection& dib() { return fdib; }
  int32_t rop2() const { return frop2; }

private:
  int32_t index(TColorRef c); // nearest palette index, cached for the last colour
  TdibSection& fdib;
  int32_t frop2;
  TColorRef flastColour = CLR_INVALID; // colour of the cached palette index
  int32_t flastIndex = 0;
};

} // namespace korvane
