// The scanners on arbitrary bytes: geometry streaming, embedded settings,
// bounds and the type test.
#include "drawing/r_Dra.h"
#include "fuzz/common/fuzz_common.h"

using namespace korvane;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::setUp();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string& file = fuzz::inputFile(data, size);
  {
    TveryFastDra v(file);
    while (v.getnext()) {
    }
  }
  TreadDraIni ini;
  ini.setname(file);
  ini.columns().getcount();
  double x1, y1, x2, y2;
  DraBounds(file, x1, y1, x2, y2);
  DRAcontains(file, typeSet({o_line}));
  DRAcontains(file, typeSet({o_point, o_text, o_attribute}));
  return 0;
}
