// Help pages as the script editor's help pane reads them: any bytes parsed as
// HTML and searched for a command's anchor must give text without the
// page's markup or scripts, or nothing with a reason; nothing may crash,
// hang or reach the network.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/common/fuzz_common.h"
#include "utilities/tabs/r_macroPanel.h"

using namespace korvane;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = (fuzz::setUp(), true);
  (void)ready;
  const std::string html(reinterpret_cast<const char*>(data), size);
  for (const char* anchor : {"goto", "save screen", "x"}) {
    std::string why;
    const std::string text = macroHelpText(html, anchor, why);
    if (text.empty() == why.empty()) fuzz::fail("not one of text and reason", text, why);
    if (size > kMacroHelpLimit && !text.empty()) fuzz::fail("an oversized page was read", text);
  }
  return 0;
}
