// The MIF/MID reader on arbitrary bytes. The input is the MID file as a
// part (fuzz::takePart), then the MIF file. Round trip: a pair that reads
// is written by the MIF writer and must read back with as many objects.
#include <cstdint>
#include <string>

#include "drawing/r_Data.h"
#include "formats/r_mif.h"
#include "fuzz/common/fuzz_common.h"
#include "fuzz/foundation/scratch_folder.h"

using namespace korvane;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::setUp();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 262144) return 0;
  const std::string mid = fuzz::takePart(data, size);
  const std::string base = fuzz::scratchFolder() + "/pair";
  fuzz::writeFile(base + ".mid", reinterpret_cast<const uint8_t*>(mid.data()), mid.size());
  fuzz::writeFile(base + ".mif", data, size);
  TgobArray g;
  TreadMif r;
  if (!r.read(g, base + ".mif")) {
    if (r.err().empty()) fuzz::fail("a failed read gives no cause", base);
    return 0;
  }
  TwriteMif w;
  const std::string copy = fuzz::scratchFolder() + "/copy.mif";
  if (!w.write(g, copy, "CoordSys Earth Projection 8,79,\"m\",-2,49,0.9996012717,400000,-100000"))
    fuzz::fail("a read pair cannot be written", w.err());
  TgobArray back;
  TreadMif again;
  if (!again.read(back, copy)) fuzz::fail("a written pair does not read back", again.err());
  if (back.getcount() != g.getcount())
    fuzz::fail("a written pair reads back with other objects", std::to_string(g.getcount()),
               std::to_string(back.getcount()));
  return 0;
}
