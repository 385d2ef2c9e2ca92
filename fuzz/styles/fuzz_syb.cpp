// Symbol-set files (".syb") on arbitrary bytes: the set opened, every valid
// entry's metafile handed out by index and by code and drawn as a bitmap,
// and the set written as symbol styles into a settings file.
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
  if (size > 131072) return 0;
  const std::string file = fuzz::scratchFile("in.syb", data, size);
  TsymbSet set;
  if (!set.setFilename(file)) {
    if (set.entries != 0 || !set.list.empty()) std::abort(); // a refused set is left empty
    return 0;
  }
  if (set.entries != int32_t(set.list.size()) || set.names.size() != set.list.size()) std::abort();
  for (int32_t i = 0; i < set.entries && i < 64; ++i) {
    if (const std::vector<uint8_t>* meta = set.getsymbol(i)) TsymbSet::getbounds(*meta);
    set.getsymbolById(set.list[size_t(i)].code);
    set.GetAsBitmap(i);
  }
  set.getsymbol(-1);
  set.getsymbol(set.entries);
  const std::string ini = fuzz::scratchFolder() + "/symbols.ini";
  TZQini out(ini);
  set.save(out);
  return 0;
}
