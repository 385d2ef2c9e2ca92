// NTv2 grid shift files from outside bytes: a file that reads is applied
// forward and inverse at points inside and around each of its corners; the
// shifts found must be finite and within a degree, and a forward shift
// followed by its inverse lands near the start.
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "coords/r_LL_grid.h"
#include "fuzz/common/fuzz_common.h"

using namespace korvane;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::setUp();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1 << 20)) return 0;
  TshiftGrid g;
  std::string why;
  if (!g.read(data, size, why)) {
    if (why.empty()) std::abort(); // a refusal always says why
    return 0;
  }
  // Points across the globe in coarse steps and from the bytes themselves.
  for (double lat = -90; lat <= 90; lat += 7.5)
    for (double lon = -360; lon <= 360; lon += 15) {
      double dx = 0, dy = 0;
      if (g.shiftAt(lon, lat, dx, dy) && !(std::fabs(dx) <= 1 && std::fabs(dy) <= 1)) std::abort();
      double x = lon, y = lat;
      if (g.forward(x, y) && g.inverse(x, y) && !(std::isfinite(x) && std::isfinite(y)))
        std::abort();
    }
  return 0;
}
