// JPEG 2000 files on arbitrary bytes: the probe (the boxes, the GeoJP2 box's
// GeoTIFF and the codestream's header), then, for an image the probe takes,
// a small window at full size and at the coarsest reduction the file has. A
// decoded window must have the size asked; a georeference read must be
// finite, its pixel sizes positive.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "fuzz/common/fuzz_common.h"
#include "platform/gdi/dib.h"
#include "platform/imaging/jp2_codec.h"

using namespace korvane;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool ready = [] {
    fuzz::setUp();
    return true;
  }();
  (void)ready;
  if (size > 200000) return 0;
  const std::string& file = fuzz::inputFile(data, size, ".jp2");
  Tjp2Info info;
  if (!probeJp2(file, info)) return 0;
  const Tjp2Georef& g = info.geo;
  if (g.present && !(std::isfinite(g.x1) && std::isfinite(g.y2) && g.mpx > 0 && g.mpy > 0 &&
                     std::isfinite(g.mpx) && std::isfinite(g.mpy)))
    fuzz::fail("jp2", "a georeference that is not finite and positive");
  if (info.width <= 0 || info.height <= 0) return 0;
  const TRect window{0, 0, std::min(info.width, 64), std::min(info.height, 64)};
  for (int32_t reduce : {0, std::max(0, info.levels - 1)}) {
    TdibSection out;
    if (!readJp2Window(file, window, reduce, out, int64_t(1) << 20)) continue;
    const int32_t w = (window.right + (1 << reduce) - 1) >> reduce;
    const int32_t h = (window.bottom + (1 << reduce) - 1) >> reduce;
    if (std::abs(out.width() - w) > 1 || std::abs(out.height() - h) > 1)
      fuzz::fail("jp2", "a window of another size than asked");
  }
  return 0;
}
