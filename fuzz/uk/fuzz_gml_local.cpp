// VectorMap Local GML on arbitrary bytes: read, its groups copied out of a
// box, and the drawing saved.
#include "drawing/r_Data.h"
#include "fuzz/uk/gml_fuzz_body.h"
#include "uk/r_gml.h"

using namespace korvane;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  korvane::fuzz::setUp();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1 << 20) return 0;
  gmlfuzz::run<TVectorMapLocal>(data, size, "vml", [](TVectorMapLocal& r, const std::string& f) {
    if (!r.setName(f)) return false;
    TgobArray out;
    r.read(out, -1e300, -1e300, 1e300, 1e300, 0xFFFFFFFFu);
    gmlfuzz::checkDrawing(&out, f);
    r.saveAs(korvane::fuzz::scratchFolder() + "/vml.dra");
    return true;
  });
  return 0;
}
