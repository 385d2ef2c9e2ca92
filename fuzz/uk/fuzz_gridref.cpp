// Grid references and tile names on arbitrary input: the bytes are read as
// doubles (any bit pattern: NaN, infinities, 1e308) for OScoord, tile names
// and the tile walk, and as text for GridReftoXY, getTileSW and getTileBox.
// Every call must end in bounded time without a fault.
#include <cmath>
#include <cstring>
#include <string>

#include "coords/r_ukGridRef.h"
#include "fuzz/common/fuzz_common.h"

using namespace korvane;

namespace {

double fgrDouble(const uint8_t*& p, const uint8_t* end) {
  double v = 0;
  if (end - p >= 8) {
    std::memcpy(&v, p, 8);
    p += 8;
  }
  return v;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::setUp();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4096) return 0;
  TukGridRef g;
  const std::string text(reinterpret_cast<const char*>(data), size);
  double x = 0, y = 0, w = 0, x2 = 0, y2 = 0;
  g.GridReftoXY(text, x, y);
  g.getTileSW(text, x, y, w);
  g.getTileBox(text, x, y, x2, y2);
  int32_t a = 0, b = 0, c = 0, d = 0;
  g.getTileBox(text, a, b, c, d);

  const uint8_t* p = data;
  const uint8_t* end = data + size;
  const double v[4] = {fgrDouble(p, end), fgrDouble(p, end), fgrDouble(p, end), fgrDouble(p, end)};
  int32_t width = 0;
  if (end - p >= 4) std::memcpy(&width, p, 4);
  for (const int32_t figures : {-1, 0, 2, 4, 6, 8, 10, width})
    for (const bool sub : {false, true})
      for (const bool spaces : {false, true}) {
        const std::string ref = g.OScoord(v[0], v[1], figures, sub, spaces);
        g.GridReftoXY(ref, x, y);
      }
  const int32_t ix = std::isfinite(v[0]) && std::fabs(v[0]) < 2e9 ? int32_t(v[0]) : 0;
  const int32_t iy = std::isfinite(v[1]) && std::fabs(v[1]) < 2e9 ? int32_t(v[1]) : 0;
  for (const int32_t tw : {100000, 10000, 5000, 1000, width}) {
    const std::string name = g.getTileName(ix, iy, tw);
    g.getTileSW(name, x, y, w);
  }
  size_t calls = 0;
  g.EnumerateTiles(v[0], v[1], v[2], v[3], width, [&](TzqObject*) { ++calls; });
  if (calls > TukGridRef::kMaxTiles) __builtin_trap();
  return 0;
}
