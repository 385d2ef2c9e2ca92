// The DXF reader on arbitrary bytes: pairs, sections, blocks with deep,
// fanned-out and cyclic inserts, grids of inserts, bulges, huge counts. The
// placed-entity and vertex caps are kept low so each input reads in bounded
// time and memory. Round trip: what
// reads is written by the DXF writer and must read back.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "drawing/r_Data.h"
#include "formats/r_dxf.h"
#include "fuzz/common/fuzz_common.h"
#include "fuzz/foundation/scratch_folder.h"

using namespace korvane;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::setUp();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 262144) return 0;
  const std::string& name = fuzz::inputFile(data, size, ".dxf");
  TgobArray g;
  TReadDxf r(g);
  r.filename = name;
  r.maxPlaced = 200000;
  r.maxPoints = 4000000;
  r.maxLineBytes = 65536;
  if (!r.doImport()) {
    if (r.err().empty()) fuzz::fail("a failed read gives no cause", name);
    if (g.getcount() != 0) fuzz::fail("a failed read leaves objects", name);
    return 0;
  }
  for (int32_t i = 0; i < g.getcount(); ++i) {
    Tgob* ob = g.getItem(i);
    if (!ob || ob->xy.size() != 1 || ob->xy[0].empty())
      fuzz::fail("an object without points", name);
  }
  const std::string copy = fuzz::scratchFolder() + "/copy.dxf";
  TwriteDXF w;
  if (!w.write(g, copy)) fuzz::fail("a read drawing cannot be written", w.err());
  TgobArray back;
  TReadDxf again(back);
  again.filename = copy;
  if (!again.doImport()) fuzz::fail("a written file does not read back", again.err());
  return 0;
}
