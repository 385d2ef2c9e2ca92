// DTED tiles on arbitrary bytes. The first byte chooses the form: 0 the
// bytes themselves as a tile at latitude 55, 1 the same at latitude 49,
// otherwise the bytes at the start of a tile of the right length at 55;
// heights and void filling are then asked at positions the bytes give.
#include <cstring>

#include "fuzz/foundation/scratch_folder.h"
#include "fuzz/terrain/fuzz_terrain_common.h"
#include "terrain/r_srtm.h"

using namespace korvane;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::setUp();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 1 << 20) return 0;
  const uint8_t form = data[0];
  data++;
  size--;
  const bool south = form == 1;
  const std::string file =
      fuzz::scratchFolder() + (south ? "/n49_w004_1arc_v3.dt2" : "/n55_w004_1arc_v3.dt2");
  if (form <= 1) {
    fuzz::writeFile(file, data, size);
  } else {
    std::string b(3428 + 1801 * 7214, '\0');
    std::memcpy(b.data(), data, std::min(size, b.size()));
    fuzz::writeFile(file, reinterpret_cast<const uint8_t*>(b.data()), b.size());
  }
  Tdt2 t;
  const bool ok = t.setname(file);
  if (!ok && t.err().empty()) fuzz::fail("refusal", "no cause given");
  if (!ok) return 0;
  double z = 0;
  for (size_t i = 0; i + 4 <= size && i < 64; i += 4) {
    const int32_t c = (data[i] | data[i + 1] << 8) % t.cols;
    const int32_t r = (data[i + 2] | data[i + 3] << 8) % t.rows;
    t.getHt(c, r);
    t.getZ(t.maxy - double(r) / (t.rows - 1), t.minx + double(c) / (t.cols - 1), z);
  }
  return 0;
}
