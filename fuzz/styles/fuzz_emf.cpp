// The enhanced-metafile player on arbitrary bytes: the header, then the
// records played into small pictures: the frame filling the picture, a
// quarter of it, and four times larger than it (clipped to the picture),
// each on a fresh 24-bit bitmap.
#include <cstdlib>
#include <string>

#include "fuzz/common/fuzz_common.h"
#include "platform/gdi/canvas.h"
#include "styles/r_emf.h"

using namespace korvane;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::setUp();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 65536) return 0;
  TemfHeader header;
  if (!readEmfHeader(data, size, header)) {
    Tbitmap bm(8, 8);
    if (playEnhMetaFile(bm.Canvas(), data, size, {0, 0, 8, 8})) std::abort();
    return 0;
  }
  const TRect dests[] = {{0, 0, 40, 40}, {10, 10, 20, 20}, {-60, -60, 100, 100}};
  for (const TRect& dest : dests) {
    Tbitmap bm(40, 40);
    int32_t skipped = 0;
    std::string error;
    playEnhMetaFile(bm.Canvas(), data, size, dest, &skipped, &error);
    if (skipped < 0) std::abort();
  }
  return 0;
}
