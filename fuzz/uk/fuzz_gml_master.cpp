// MasterMap Topography GML on arbitrary bytes: read into a drawing, then
// converted object by object into a drawing file.
#include "fuzz/uk/gml_fuzz_body.h"
#include "uk/r_gml.h"

using namespace korvane;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  korvane::fuzz::setUp();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1 << 20) return 0;
  gmlfuzz::run<TMasterMap>(data, size, "mm", [](TMasterMap& r, const std::string& f) {
    if (!r.setName(f)) return false;
    TMasterMap c;
    const std::string dra = korvane::fuzz::scratchFolder() + "/mm.dra";
    if (!c.convert(f, dra) && c.err().empty())
      korvane::fuzz::fail("a failed conversion without a cause", f);
    return true;
  });
  return 0;
}
