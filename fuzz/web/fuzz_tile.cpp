// The tile check and decoder on arbitrary bytes: a tile it accepts is a
// decoded bitmap of at most 512 pixels a side, 24-bit or 32-bit with alpha.
#include <string>

#include "foundation/r_fileTypes.h"
#include "fuzz/common/fuzz_common.h"
#include "web/r_xyzTiles.h"

using namespace korvane;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::setUp();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > size_t(kTileMaxBytes)) return 0;
  int32_t format = file_jpeg;
  std::string why;
  TdibSection bm;
  if (checkTileImage(data, size, format, why, &bm)) {
    if (bm.width() <= 0 || bm.height() <= 0 || bm.width() > kTileMaxSide ||
        bm.height() > kTileMaxSide)
      fuzz::fail("an accepted tile out of bounds", std::to_string(bm.width()),
                 std::to_string(bm.height()));
    if (format != file_jpeg && format != file_png) fuzz::fail("a tile of no format", "", "");
    if (bm.bitCount() != 24 && bm.bitCount() != 32)
      fuzz::fail("a tile neither 24-bit nor with alpha", std::to_string(bm.bitCount()), "");
  }
  return 0;
}
