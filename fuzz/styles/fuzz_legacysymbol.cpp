// Legacy symbol definitions on arbitrary bytes: read, written, read and
// written again; once written, a definition reads back as itself.
#include <string>

#include "fuzz/common/fuzz_common.h"
#include "styles/legacy/r_legacySymbol.h"

using namespace korvane;
using namespace korvane::r_style;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::setUp();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 65536) return 0;
  const std::string text(reinterpret_cast<const char*>(data), size);
  Tsymbol s;
  s.setdef(text);
  // The first writing settles what reading forgave (quotes, rounding).
  const std::string first = s.getdef();
  Tsymbol t;
  t.setdef(first);
  const std::string second = t.getdef();
  Tsymbol u;
  u.setdef(second);
  const std::string third = u.getdef();
  if (second != third) fuzz::fail("definition not stable", second, third);
  return 0;
}
