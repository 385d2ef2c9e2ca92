// x,y,z grids on arbitrary bytes: the regular-grid check, the loader and the
// grid it makes.
#include "fuzz/foundation/scratch_folder.h"
#include "fuzz/terrain/fuzz_terrain_common.h"

using namespace korvane;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::setUp();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1 << 20) return 0;
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  TxyzGrid x;
  Tgrid g;
  const bool ok = x.readBytes(g, bytes);
  if (!ok && x.err().empty()) fuzz::fail("refusal", "no cause given");
  fuzz::checkGrid(g, size, 6); // "x,y,z" and a line end at the least
  if (ok) fuzz::walkGrid(g);
  const std::string file = fuzz::scratchFolder() + "/in.xyz";
  fuzz::writeFile(file, data, size);
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0, cell = 0;
  int32_t cols = 0, rows = 0;
  if (TerBounds(file, x1, y1, x2, y2, cell, cols, rows) != ok)
    fuzz::fail("bounds", "TerBounds and the loader disagree");
  return 0;
}
