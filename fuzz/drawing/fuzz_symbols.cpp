// Custom symbol texts on arbitrary bytes: each line read as a one-line
// definition and as a property of the older key-and-value form, and the whole
// input as a symbol library file (plain lines and the settings-file form).
// Whatever a definition reads must write, read and write again to the same
// text.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "drawing/r_Data.h"
#include "drawing/r_DataSymbols.h"
#include "fuzz/common/fuzz_common.h"

using namespace korvane;

namespace {

// A definition written from what was read is read back to the same text.
void checkStable(TsymbolElements& s) {
  const std::string once = s.getdef();
  TsymbolElements back;
  back.setdef(once);
  const std::string twice = back.getdef();
  if (twice != once) {
    std::fprintf(stderr, "written:   %s\nrewritten: %s\n", once.c_str(), twice.c_str());
    std::abort();
  }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::setUp();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 16384) return 0;
  const std::string text(reinterpret_cast<const char*>(data), size);
  TsymbolElements older;
  older.code = customSymbolBase;
  TelementRec& e = *older.getitem(older.add());
  size_t start = 0;
  for (int n = 0; start <= text.size() && n < 32; ++n) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(start, end - start);
    TsymbolElements s;
    s.setdef(line);
    checkStable(s);
    for (int32_t i = 0; i < s.getcount(); ++i) s.getHasLines();
    const size_t eq = line.find('=');
    if (eq != std::string::npos) e.setProperty(line.substr(0, eq), line.substr(eq + 1));
    start = end + 1;
  }
  checkStable(older);

  const std::string& file = fuzz::inputFile(data, size, ".txt");
  {
    TcustomSymbols lib;
    lib.loadFromTextFile(file);
    for (int32_t i = 0; i < lib.getcount(); ++i)
      if (TsymbolElements* s = lib.getItem(i)) checkStable(*s);
  }
  fuzz::writeFile(file, data, size);
  TcustomSymbols lib;
  lib.loadFromFile(file);
  for (int32_t i = 0; i < lib.getcount(); ++i)
    if (TsymbolElements* s = lib.getItem(i)) checkStable(*s);
  return 0;
}
