// Colour files as the Colours section imports and exports them: any bytes
// read as a settings file, imported into an empty library, exported and
// imported again into another must give the same names and colour texts,
// every name valid; nothing may crash or hang.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "foundation/r_ini.h"
#include "fuzz/common/fuzz_common.h"
#include "utilities/tabs/r_resColours.h"

using namespace korvane;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = (fuzz::setUp(), true);
  (void)ready;
  if (size > 1 << 16) return 0;
  auto source = TZQini::fromText(std::string(reinterpret_cast<const char*>(data), size));
  if (!source) return 0;
  TZQini first;
  importColours(first, *source);
  TiniLines* a = first.getSection("colours");
  if (!a) return 0;
  for (int32_t i = 0; i < a->count(); ++i) {
    const std::string& line = (*a)[i];
    const std::string name = line.substr(0, line.find('='));
    if (line.find('=') == std::string::npos || !colourNameError(name).empty())
      fuzz::fail("imported name not valid", line);
  }
  const std::string text = first.asText();
  auto again = TZQini::fromText(text);
  if (!again) fuzz::fail("export not readable", text);
  TZQini second;
  importColours(second, *again);
  TiniLines* b = second.getSection("colours");
  const std::string one = a->strings().empty() ? "" : first.asText();
  const std::string two = b ? second.asText() : "";
  if (one != two) fuzz::fail("colours changed on a second import", one, two);
  return 0;
}
