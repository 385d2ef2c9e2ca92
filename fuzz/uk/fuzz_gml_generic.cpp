// Any GML on arbitrary bytes through the import dispatcher, which detects
// the product and reads it with its reader (the generic reader when none),
// and the generic reader directly.
#include "fuzz/uk/gml_fuzz_body.h"
#include "uk/r_gml.h"

using namespace korvane;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  korvane::fuzz::setUp();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1 << 20) return 0;
  gmlfuzz::run<TgenericGML>(data, size, "gen", [](TgenericGML& r, const std::string& f) {
    {
      Tgml2 d(f);
      if (!d.ok() && d.err().empty()) korvane::fuzz::fail("a failed import without a cause", f);
      gmlfuzz::checkDrawing(d.g(), f);
    }
    return r.setname(f);
  });
  return 0;
}
