// The DXF reader on arbitrary bytes: pairs, sections, blocks with deep,
// fanned-out and cyclic inserts, grids of inserts, bulges, huge counts. The
// placed-entity and vertex caps are kept low so each input reads in bounded
// time and memory. Round trip: what
// reads is written by the DXF writer and must read back. The reading that
// hands on each object as it is made (a DXF layer's conversion) must fail
// where the whole read fails and hand on the same objects otherwise.
#include <algorithm>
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

namespace {

void limit(TReadDxf& r) {
  r.maxPlaced = 200000;
  r.maxPoints = 4000000;
  r.maxLineBytes = 65536;
}

// What one object is, to compare two readings.
std::string digest(Tgob& ob) {
  std::string d = std::to_string(ob.obType()) + " " + std::to_string(ob.styleNumber) + " " +
                  std::to_string(ob.uid) + " [" + ob.getcaption() + "]";
  for (const std::string& v : ob.getDataList()) d += " <" + v + ">";
  for (const Txyvalues& part : ob.xy)
    for (const xyrec& p : part) d += " " + std::to_string(p.x) + "," + std::to_string(p.y);
  return d + "\n";
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 262144) return 0;
  const std::string& name = fuzz::inputFile(data, size, ".dxf");
  TgobArray g;
  TReadDxf r(g);
  r.filename = name;
  limit(r);
  const bool read = r.doImport();
  TgobArray eachG;
  TReadDxf each(eachG);
  each.filename = name;
  limit(each);
  std::string handed;
  const bool readEach = each.importEach([&](Tgob& ob) {
    handed += digest(ob);
    return true;
  });
  if (readEach != read) fuzz::fail("the reading object by object fails otherwise", name);
  if (!read) {
    if (r.err().empty()) fuzz::fail("a failed read gives no cause", name);
    if (g.getcount() != 0) fuzz::fail("a failed read leaves objects", name);
    return 0;
  }
  std::string whole;
  for (int32_t i = 0; i < g.getcount(); ++i) {
    Tgob* ob = g.getItem(i);
    // one part, or a hatch's rings, none of them empty
    if (!ob || ob->xy.empty() || (ob->xy.size() > 1 && ob->obType() != o_polyGon) ||
        std::any_of(ob->xy.begin(), ob->xy.end(), [](const Txyvalues& p) { return p.empty(); }))
      fuzz::fail("an object without points", name);
    whole += digest(*ob);
  }
  if (handed != whole) fuzz::fail("the reading object by object hands on other objects", name);
  const std::string copy = fuzz::scratchFolder() + "/copy.dxf";
  TwriteDXF w;
  if (!w.write(g, copy)) fuzz::fail("a read drawing cannot be written", w.err());
  TgobArray back;
  TReadDxf again(back);
  again.filename = copy;
  if (!again.doImport()) fuzz::fail("a written file does not read back", again.err());
  return 0;
}
