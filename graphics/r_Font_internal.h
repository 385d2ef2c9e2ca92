#pragma once
// Routines shared by the font manager's text modules.
#include <string>
#include <vector>

namespace korvane {

// The UTF-8 sequences of a text, one per code point; a broken sequence gives
// its bytes one at a time.
std::vector<std::string> utf8CodePoints(const std::string& s);

} // namespace korvane
