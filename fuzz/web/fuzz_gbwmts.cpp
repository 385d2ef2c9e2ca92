// The GB WMTS capabilities reader on arbitrary documents: what it keeps is
// British National Grid matrix sets of usable matrices within the limits.
#include <string>

#include "fuzz/common/fuzz_common.h"
#include "web/r_gbWmts.h"
#include "web/r_xyzTiles.h"

using namespace korvane;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::setUp();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  TgbWmts g;
  g.fetch = [](const std::string&, std::string&, int64_t) { return false; };
  const bool ok = g.readCapabilities(std::string(reinterpret_cast<const char*>(data), size));
  size_t matrices = 0;
  for (const TwMatrixset& s : g.ms)
    for (const TwMatrix& m : s.a) {
      ++matrices;
      if (!(m.mp > 0) || m.width < 1 || m.width > kTileMaxSide || m.height < 1 ||
          m.height > kTileMaxSide || m.cols < 1 || m.rows < 1)
        fuzz::fail("an unusable matrix kept", m.name);
    }
  if (matrices > 100000) fuzz::fail("more matrices than the limit", std::to_string(matrices));
  if (!ok && !g.ms.empty()) fuzz::fail("a refused document kept matrix sets", g.lastError);
  return 0;
}
