#pragma once
// Helpers shared by the style choice's sources.
#include <cstdint>
#include <string>

namespace korvane {

// v with that many decimals, '.' as separator.
std::string scFixed(double v, int32_t decimals);
// A whole number (trimmed, an optional sign); false for any other text.
bool scInt(const std::string& text, int64_t& value);
// The text after the first ':', trimmed; empty without one.
std::string scAfterColon(const std::string& text);

} // namespace korvane
