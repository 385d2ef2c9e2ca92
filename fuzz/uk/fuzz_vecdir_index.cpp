// Vector tile index files on arbitrary bytes: a folder rebuilt from the
// index, listed and read over a box, saved again, and rebuilt from its own
// save with the same tiles.
#include <string>

#include "drawing/r_Data.h"
#include "fuzz/common/fuzz_common.h"
#include "fuzz/foundation/scratch_folder.h"
#include "uk/r_vecDir.h"

using namespace korvane;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  korvane::fuzz::setUp();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1 << 16) return 0;
  const std::string file = korvane::fuzz::scratchFolder() + "/tiles.idx";
  korvane::fuzz::writeFile(file, data, size);
  TvecDir d(file);
  d.listInView(-1e9, -1e9, 1e9, 1e9);
  if (d.startRead(-1)) {
    Tgob* ob = nullptr;
    for (int i = 0; i < 1000 && d.getnext(ob); ++i) {
    }
  }
  const std::string again = korvane::fuzz::scratchFolder() + "/again.idx";
  if (!d.saveIndex(again)) return 0;
  TvecDir e(again);
  if (e.count() != d.count()) korvane::fuzz::fail("the saved index lost tiles", file);
  for (int32_t i = 0; i < d.count(); ++i)
    if (e.getTile(i)->name != d.getTile(i)->name ||
        e.getTile(i)->category != d.getTile(i)->category)
      korvane::fuzz::fail("a tile changed through its index", file);
  return 0;
}
