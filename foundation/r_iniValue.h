#pragma once
// The value form of settings files (see r_ini.h) for writers that lay out
// their own lines: a value that reading would not give back as it is, is
// written as "<esc>" followed by the value escaped.
#include <string>

namespace korvane {

// Whether `value` must be written escaped to read back as it is.
bool iniValueNeedsEscape(const std::string& value);
// The escaped form of `value`, whether it needs it or not.
std::string iniEscapeValue(const std::string& value);
// `value` as a line holds it: escaped when it needs to be, else as it is.
std::string iniValueText(const std::string& value);
// The value a line holds (already stripped): the escaped form decoded, any
// other text as it is.
std::string iniUnescapeValue(const std::string& text);

} // namespace korvane
