#pragma once
// JPEG 2000 files through OpenJPEG: the size and georeference of a JP2 file
// or a bare codestream, windows of it decoded at a reduced resolution into
// 24-bit pixel memory, and lossless JP2 files written with their
// georeference. The georeference travels in a GeoJP2 box (a UUID box holding
// a one-pixel GeoTIFF with the pixel scale, tie point and geo keys).
// Failures return false with the cause recorded through platform::fail.
#include <cstdint>
#include <string>

#include "platform/gdi/dib.h"
#include "platform/gdi/gdi_types.h"

namespace korvane {

struct Tjp2Georef {
  bool present = false; // a GeoJP2 box with a pixel scale was found
  double x1 = 0;        // west edge of the image (outer pixel border)
  double y2 = 0;        // north edge
  double mpx = 0;       // pixel width
  double mpy = 0;       // pixel height (positive)
  int32_t epsg = 0;     // coordinate system from the geo keys; 0 when not given
};

struct Tjp2Info {
  int32_t width = 0, height = 0; // pixels at full resolution
  int32_t components = 0;        // samples per pixel
  int32_t levels = 0;            // resolution reductions available
  Tjp2Georef geo;
};

// Reads the headers and the GeoJP2 box. False for a file that is no JPEG
// 2000 image or whose header is damaged.
bool probeJp2(const std::string& path, Tjp2Info& info);

// Decodes the pixel rectangle `window` (full-resolution pixels, clamped to
// the image; right and bottom exclusive) reduced by 2^reduce in each
// direction into a 24-bit bitmap (grey images as grey). False, out
// unchanged, for an empty window, a reduction beyond the file's levels, more
// than maxPixels output pixels or data that does not decode.
bool readJp2Window(const std::string& path, const TRect& window, int32_t reduce, TdibSection& out,
                   int64_t maxPixels = int64_t(1) << 30);

// Writes a lossless JP2 file (reversible wavelet, one quality layer) of a
// bitmap, with a GeoJP2 box when geo.present; written beside the target and
// renamed over it when complete.
bool writeJp2(const std::string& path, const TdibSection& bm, const Tjp2Georef& geo);

} // namespace korvane
