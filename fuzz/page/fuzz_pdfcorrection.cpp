// The georeferenced PDF's correction file on arbitrary bytes: the shift it
// gives is 0 or a finite number of at most 1000 mm each way.
#include <cmath>

#include "fuzz/common/fuzz_common.h"
#include "page/model/r_pageOutput.h"

using namespace korvane;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool ready = [] {
    fuzz::setUp();
    return true;
  }();
  (void)ready;
  const std::string& file = fuzz::inputFile(data, size, ".txt");
  double left = -1, top = -1;
  readPdfCorrection(file, left, top);
  if (!std::isfinite(left) || !std::isfinite(top) || std::fabs(left) > 1000 ||
      std::fabs(top) > 1000)
    fuzz::fail("correction out of range", std::to_string(left), std::to_string(top));
  return 0;
}
