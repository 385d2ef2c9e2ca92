#pragma once
// Symbol marks. The desktop has no Wingdings or Webdings: each mark the
// program draws in them is looked up by font and character code and drawn as
// the Unicode symbol of the same meaning in `face`.
#include <string>

namespace korvane {

struct TsymbolMark {
  std::string text; // UTF-8
  std::string face; // "DejaVu Sans" or "Symbola"
};

// False for a font other than the two, or a code not in the table.
bool symbolMark(const std::string& symbolFont, char16_t code, TsymbolMark& out);

} // namespace korvane
