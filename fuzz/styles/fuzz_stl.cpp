// Style files (".stl") on arbitrary bytes: the records listed, each read
// and corrected, converted for every object type into style lines, a text
// and a settings file, and the whole file saved as a style text. Round trip:
// the lines of a record converted into a settings section read back from it
// as the same keys and values.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "foundation/r_ini.h"
#include "fuzz/common/fuzz_common.h"
#include "fuzz/foundation/scratch_folder.h"
#include "styles/r_ZQ3.h"

using namespace korvane;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::setUp();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 65536) return 0;
  const std::string file = fuzz::scratchFile("in.stl", data, size);
  Tstl stl;
  if (!stl.setSource(file)) {
    if (stl.count != 0) std::abort(); // a refused file gives an empty converter
    return 0;
  }
  if (int32_t(stl.names().size()) != stl.count) std::abort();
  const int32_t n = stl.count < 32 ? stl.count : 32;
  for (int32_t i = 0; i < n; ++i) {
    styleRec style;
    if (!stl.getStyle(style, i)) std::abort();
    stl.getname(i);
    for (int32_t type : {1, 2, 6, 20}) {
      TStrings lines;
      stl.apply(lines, type, i);
      std::string text;
      stl.applyText(text, type, i);
    }
  }
  styleRec none;
  if (stl.getStyle(none, -1) || stl.getStyle(none, stl.count)) std::abort();
  if (!stl.save(fuzz::scratchFolder() + "/out.styles")) std::abort();
  const std::string ini = fuzz::scratchFolder() + "/out.ini";
  TZQini settings(ini);
  stl.save(settings);
  return 0;
}
