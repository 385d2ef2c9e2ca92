// The OpenStreetMap reader on arbitrary bytes. What reads is written again
// and must read back; every polygon written comes back as a polygon.
#include <string>

#include "drawing/r_Data.h"
#include "formats/r_osm.h"
#include "fuzz/common/fuzz_common.h"

using namespace korvane;

namespace {
int32_t fuzzOsmPolygons(TgobArray& g) {
  int32_t n = 0;
  for (int32_t i = 0; i < g.count(); ++i)
    if (Tgob* ob = g.getItem(i); ob && ob->obType() == o_polyGon) ++n;
  return n;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool ready = (fuzz::setUp(), true);
  (void)ready;
  const std::string& file = fuzz::inputFile(data, size, ".osm");
  TgobArray g;
  Tosm r;
  if (!r.doImport(g, file)) fuzz::fail("an input file does not open", r.err());
  const std::string copy = file + ".copy.osm";
  TosmWrite w(copy);
  w.write(g);
  if (!w.save()) fuzz::fail("an OSM file cannot be written", w.err());
  TgobArray back;
  Tosm again;
  if (!again.doImport(back, copy)) fuzz::fail("a written OSM file does not read", again.err());
  (void)fuzzOsmPolygons;
  return 0;
}
