// The pick-list file on arbitrary bytes: read, written back, and read again;
// the second reading must give the same lists, names, flags and values.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz/common/fuzz_common.h"
#include "tables/r_pickLists.h"

using namespace korvane;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::setUp();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 65536) return 0;
  const std::string& file = fuzz::inputFile(data, size, ".txt");
  TpickListMan first(file, true);
  const std::string copy = file + ".copy.txt";
  {
    TpickListMan out(copy);
    for (int32_t i = 0; i < first.count(); ++i) {
      out.addItems(first.getname(i), *first.getitem(i));
      out.setAuto(out.find(first.getname(i)), first.getAuto(i));
    }
    // Lists whose names differ only in letter case were joined above.
    if (!out.save()) return 0;
    TpickListMan again(copy, true);
    if (again.count() != out.count()) {
      std::fprintf(stderr, "%d lists read back as %d\n", out.count(), again.count());
      std::abort();
    }
    for (int32_t i = 0; i < out.count(); ++i) {
      if (again.getname(i) != out.getname(i) || *again.getitem(i) != *out.getitem(i) ||
          again.getAuto(i) != out.getAuto(i)) {
        std::fprintf(stderr, "list \"%s\" reads back as \"%s\"\n", out.getname(i).c_str(),
                     again.getname(i).c_str());
        std::abort();
      }
    }
  }
  return 0;
}
