// The three-word service's answer readers on arbitrary bytes: they answer
// true or false, never crash, and a position read is a number.
#include <cmath>
#include <string>

#include "fuzz/common/fuzz_common.h"
#include "web/r_what3words.h"

using namespace korvane;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::setUp();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::string words, nearest, clean;
  readW3wWords(text, words);
  double lng = 0, lat = 0;
  if (readW3wCoords(text, lng, lat, nearest) && (std::isnan(lng) || std::isnan(lat)))
    fuzz::fail("a position that is not a number", text.substr(0, 40), "");
  if (isThreeWords(text, clean) && w3wEncode(clean).find_first_of("&=?# ") != std::string::npos)
    fuzz::fail("an encoded address keeps a query character", clean, "");
  return 0;
}
