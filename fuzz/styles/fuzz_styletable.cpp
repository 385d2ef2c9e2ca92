// Comma-separated style tables on arbitrary bytes: a table either reads
// whole or leaves the set as it was; one that reads exports and reads back
// as the same styles.
#include <string>

#include "fuzz/common/fuzz_common.h"
#include "styles/legacy/r_legacyExchange.h"
#include "styles/legacy/r_legacyStyleSet.h"

using namespace korvane;
using namespace korvane::r_style;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::setUp();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 65536) return 0;
  const std::string& file = fuzz::inputFile(data, size, ".csv");
  Tstylesetrec set;
  set.setProperty("7.name", "kept");
  std::string err;
  if (!importStyles(file, set, err)) {
    if (set.getcount() != 1 || set.getrec(0)->read("name") != "kept")
      fuzz::fail("a refused table changed the set", err);
    return 0;
  }
  if (!ExportStyles(set, file + ".out.csv", {}, err)) fuzz::fail("export", err);
  Tstylesetrec again;
  if (!importStyles(file + ".out.csv", again, err)) fuzz::fail("exported table refused", err);
  if (again.getcount() != set.getcount())
    fuzz::fail("style count", std::to_string(set.getcount()), std::to_string(again.getcount()));
  for (int32_t i = 0; i < set.getcount(); ++i)
    if (set.getrec(i)->uid != again.getrec(i)->uid ||
        set.getrec(i)->obType != again.getrec(i)->obType)
      fuzz::fail("uid or type", set.getrec(i)->uid, again.getrec(i)->uid);
  return 0;
}
