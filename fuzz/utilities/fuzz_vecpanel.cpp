// The Vector section's readers of typed values: the cell grid generator with
// arbitrary numbers (NaN, infinities, 1e300, zero and negative gaps, edges
// and sizes) and the hierarchy's level-caption splitter with arbitrary
// bytes. Neither may crash; the grid never exceeds its cell limit, and a
// refused grid leaves the drawing empty.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

#include "drawing/r_Data.h"
#include "fuzz/common/fuzz_common.h"
#include "utilities/vector/r_generatePanel.h"
#include "utilities/vector/r_utilityVec.h"

using namespace korvane;

namespace {

double numberFV(const uint8_t*& p, size_t& n) {
  if (n == 0) return 0;
  const uint8_t kind = *p++;
  --n;
  switch (kind % 12) {
  case 0:
    return std::numeric_limits<double>::quiet_NaN();
  case 1:
    return std::numeric_limits<double>::infinity();
  case 2:
    return -std::numeric_limits<double>::infinity();
  case 3:
    return 1e300;
  case 4:
    return -1e300;
  case 5:
    return 0;
  case 6:
    return 1e-300;
  default:
    break;
  }
  double d = 0;
  if (n >= sizeof d) {
    std::memcpy(&d, p, sizeof d);
    p += sizeof d;
    n -= sizeof d;
    return d;
  }
  // Small values that make real grids.
  int16_t v = 0;
  if (n >= 2) {
    v = int16_t(p[0] | (p[1] << 8));
    p += 2;
    n -= 2;
  }
  return double(v) / (kind % 5 + 1);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = [] {
    korvane::fuzz::setUp();
    return true;
  }();
  (void)ready;
  if (size == 0 || size > 4096) return 0;
  const uint8_t* p = data;
  size_t n = size;
  TcellGrid grid;
  grid.option = int32_t(*p++ % 4) - (size > 200 ? 1 : 0);
  --n;
  grid.xc = numberFV(p, n);
  grid.yc = numberFV(p, n);
  grid.wid = numberFV(p, n);
  grid.hei = numberFV(p, n);
  grid.edge = numberFV(p, n);
  grid.cellheight = numberFV(p, n);
  grid.gap = numberFV(p, n);
  TgobArray g;
  std::string why;
  const double count = cellCount(grid);
  // Grids within the limit but past a few thousand cells only repeat work.
  if (count > 5000 && count <= maxGridCells) return 0;
  const bool made = generateCells(grid, g, why);
  if (made && (g.count() > maxGridCells || double(g.count()) > count))
    korvane::fuzz::fail("grid", "more cells than counted", why);
  if (!made && (g.count() != 0 || why.empty()))
    korvane::fuzz::fail("grid", "a refusal left cells", why);
  // The rest of the bytes as a caption split into level parts.
  TutilityVec u;
  u.colList = {col_caption};
  TgobArray c;
  const int32_t k = c.add(o_point, Txyvalues{{0, 0}});
  c.getItem(k)->fcaption = std::string(reinterpret_cast<const char*>(p), n);
  TStrings parts;
  u.getLevelCaption(parts, *c.getItem(k));
  size_t total = 0;
  for (const std::string& s : parts) total += s.size();
  if (total > n) korvane::fuzz::fail("levels", "parts longer than the caption", "");
  return 0;
}
