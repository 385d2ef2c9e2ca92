// SRTM tiles on arbitrary bytes. The first byte chooses the form: 0 the
// bytes themselves as the file (a size that is no tile's is refused),
// otherwise the bytes at the start of a 1201 x 1201 tile of zeros; heights
// and void filling are then asked at positions the bytes give.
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
  const bool raw = data[0] == 0;
  data++;
  size--;
  const std::string file = fuzz::scratchFolder() + "/N51W001.hgt";
  if (raw) {
    fuzz::writeFile(file, data, size);
  } else {
    std::string b(2 * 1201 * 1201, '\0');
    std::memcpy(b.data(), data, std::min(size, b.size()));
    fuzz::writeFile(file, reinterpret_cast<const uint8_t*>(b.data()), b.size());
  }
  Thgt t;
  const bool ok = t.setname(file);
  if (!ok && t.err().empty()) fuzz::fail("refusal", "no cause given");
  if (!ok) return 0;
  double z = 0;
  for (size_t i = 0; i + 4 <= size && i < 64; i += 4) {
    const int32_t c = (data[i] | data[i + 1] << 8) % 1201,
                  r = (data[i + 2] | data[i + 3] << 8) % 1201;
    t.getHt(c, r);
    t.getZ(52 - r / 1200.0 - 0.0001, -1 + c / 1200.0 + 0.0001, z);
  }
  t.getZ(51, -1, z);
  t.getZ(52, 0, z);
  return 0;
}
