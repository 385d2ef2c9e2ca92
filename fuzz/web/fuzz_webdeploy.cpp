// The deployment file reader on arbitrary text: every server it accepts is an
// http(s) address without blanks or control characters.
#include <string>

#include "fuzz/common/fuzz_common.h"
#include "web/r_webDeploy.h"

using namespace korvane;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::setUp();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1 << 16) return 0;
  const std::string text(reinterpret_cast<const char*>(data), size);
  TwebDeploy d;
  std::string why;
  parseWebDeploy(text, d, why);
  for (const std::string* s :
       {&d.what3words, &d.openStreetMap, &d.openTopoMap, &d.worldImagery, &d.dataHub}) {
    if (s->empty()) continue;
    if (s->rfind("https://", 0) != 0 && s->rfind("http://", 0) != 0)
      fuzz::fail("a server that is not http(s)", *s, "");
    for (unsigned char c : *s)
      if (c <= ' ' || c >= 127) fuzz::fail("a server with a blank", *s, "");
  }
  return 0;
}
