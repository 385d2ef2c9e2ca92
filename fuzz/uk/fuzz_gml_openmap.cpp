// OpenMap Local GML on arbitrary bytes: read, then converted object by
// object into a drawing file.
#include "fuzz/uk/gml_fuzz_body.h"
#include "uk/r_gml.h"

using namespace korvane;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  korvane::fuzz::setUp();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1 << 20) return 0;
  gmlfuzz::run<TOpenMap>(data, size, "om", [](TOpenMap& r, const std::string& f) {
    if (!r.setName(f)) return false;
    TOpenMap c;
    if (!c.convert(f, korvane::fuzz::scratchFolder() + "/om.dra") && c.err().empty())
      korvane::fuzz::fail("a failed conversion without a cause", f);
    return true;
  });
  return 0;
}
