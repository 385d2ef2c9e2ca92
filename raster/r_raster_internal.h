#pragma once
// Helpers shared by the raster manager's sources; not part of its interface.
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "foundation/r_progress.h"
#include "platform/core/byte_order.h"
#include "platform/imaging/image_codec.h"

namespace korvane {
class TdibSection;
}

namespace korvane::rasterint {

// A file read at any offset, for the TIFF directory walk. ok() is false when
// the file cannot be opened.
class TfileSource : public TbyteSource {
public:
  explicit TfileSource(const std::string& name);
  bool ok() const { return fok; }
  uint64_t size() const override { return fsize; }
  bool read(uint64_t off, void* buf, size_t n) const override;

private:
  mutable std::ifstream f;
  uint64_t fsize = 0;
  bool fok = false;
};

// The progress of a long raster loop over the progress path: each change of
// the whole percentage goes out as the environment's (progressAlone, the
// busy window's bar) and lets the desktop talk to the windows; the user's stop
// is the progress path's cancel request (cancelRequestedNow). Made at the
// loop's start, which forgets a stale request.
class TrasterProgress final : public TprogressReport {
public:
  TrasterProgress();
  // Reports percent (0..100) when its whole value differs from the last.
  void percent(double percent) override;
  // Reports percent every call.
  void setpercent(double percent);
  // True once the user has asked to stop.
  bool aborted();
  bool cancelled() override { return aborted(); }
  // Ends the display: percentage 0, no stop pending.
  void quit();

private:
  double flast = 0; // the whole percentage last reported
};

// The three GeoTIFF tags of an image whose west edge is x1 and north edge y2
// at pixels mp wide and mpy high: ModelPixelScale (33550), ModelTiepoint
// (33922) on the outer corner of pixel (0, 0), and the geo keys (34735) with
// the raster type PixelIsArea and, for epsg > 0, the model type and
// coordinate system.
std::vector<TtiffTag> geoTiffTags(double mp, double mpy, double x1, double y2, int32_t epsg);

// The kernel of Tstretch (raster/r_stretch.h), through which the program
// warps: copies the pixels of target triangle t[0..2] from the source
// positions s[0..2] (fractional pixels, x right, y down): each target pixel
// whose centre lies in the triangle (edges included) takes the source pixel
// under the affine image of that centre, clamped to the source. Both bitmaps
// of one depth (1, 8, 24 or 32 bits); a degenerate triangle draws nothing.
// Below 100 percent each pixel moves towards the source pixel by that
// percentage (24- and 32-bit targets). Pixels whose centre lies within
// `widen` pixels of an edge are drawn too (0: not widened).
void warpTriangle(const TdibSection& src, TdibSection& dst, const double (&t)[3][2],
                  const double (&s)[3][2], int32_t percent, double widen);

} // namespace korvane::rasterint
