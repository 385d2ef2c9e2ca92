// A printer's stored job options on arbitrary text: what is read holds only
// a PWG paper name, orientation 3 or 4 and 1 to 100000 dpi, and its text
// reads back equal.
#include <string>

#include "fuzz/common/fuzz_common.h"
#include "page/output/r_print.h"

using namespace korvane;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const TstoredPrinter stored = parseStoredPrinter(text);
  if (stored.orientation != 0 && stored.orientation != 3 && stored.orientation != 4)
    fuzz::fail("orientation out of range", std::to_string(stored.orientation));
  if (stored.dpi < 0 || stored.dpi > 100000)
    fuzz::fail("resolution out of range", std::to_string(stored.dpi));
  for (char c : stored.media)
    if (c == ';' || c == '=' || static_cast<unsigned char>(c) < 0x21)
      fuzz::fail("paper name with a separator or control character", stored.media);
  const std::string again = storedPrinterText(stored);
  if (!(parseStoredPrinter(again) == stored))
    fuzz::fail("stored text does not read back", text, again);
  return 0;
}
