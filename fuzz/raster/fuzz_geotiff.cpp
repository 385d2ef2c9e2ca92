// GeoTIFF georeference on arbitrary bytes: the pixel scale, tie point and
// raster type of the first directory read, then written into a copy. Round
// trips: a georeference written into a classic TIFF must read back as
// written (the place given and, when one was read, the place read), and the
// written file must read again as a TIFF of the same size.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "fuzz/common/fuzz_common.h"
#include "fuzz/foundation/scratch_folder.h"
#include "raster/r_geoTiff.h"

using namespace korvane;

namespace {

bool close(double a, double b) {
  return std::fabs(a - b) <= 1e-9 * (1 + std::fabs(b));
}

// Writes the place into a copy of `file` and reads it back.
void writeAndRead(const std::string& file, const TgeoTiff& first, double mp, double x1, double y2,
                  int32_t epsg) {
  if (!(mp > 0) || !std::isfinite(mp) || !std::isfinite(x1) || !std::isfinite(y2)) return;
  const std::string copy = fuzz::scratchFolder() + "/copy.tif";
  std::error_code ec;
  std::filesystem::remove(copy, ec);
  std::filesystem::copy_file(file, copy, ec);
  if (ec) { // the scratch folder, not the reader: said and passed over
    std::fprintf(stderr, "cannot copy the input: %s\n", ec.message().c_str());
    return;
  }
  TgeoTiff w;
  if (!w.setcalibration(copy, mp, x1, y2, epsg)) return; // no classic TIFF
  TgeoTiff r;
  double bmp = 0, bx1 = 0, by2 = 0;
  if (!r.getcalibration(copy, bmp, bx1, by2)) {
    std::fprintf(stderr, "a georeference written does not read back: %s\n", r.err().c_str());
    std::abort();
  }
  if (!close(bmp, mp) || !close(bx1, x1) || !close(by2, y2)) {
    std::fprintf(stderr, "written %.17g %.17g %.17g, read %.17g %.17g %.17g\n", mp, x1, y2, bmp,
                 bx1, by2);
    std::abort();
  }
  if (first.width && (r.width != first.width || r.height != first.height)) {
    std::fprintf(stderr, "size %dx%d became %dx%d\n", first.width, first.height, r.width, r.height);
    std::abort();
  }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::setUp();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 262144) return 0;
  static const int32_t codes[] = {0, 27700, 4326, 29903};
  const int32_t epsg = codes[data[0] & 3];
  const std::string file = fuzz::scratchFile("in.tif", data + 1, size - 1);
  TgeoTiff t;
  double mp = 0, x1 = 0, y2 = 0;
  const bool georeferenced = t.getcalibration(file, mp, x1, y2);
  writeAndRead(file, t, 0.25, 412345.5, 301234.75, epsg);
  if (georeferenced) writeAndRead(file, t, mp, x1, y2, epsg);
  return 0;
}
