#pragma once
// Helpers shared by the recent-files store, the column settings and the data
// links for their "key=value" setting lines.
#include <string>

namespace korvane::filelines {

bool startsWith(const std::string& s, const std::string& prefix);
// The text before the first '=' (the whole line when there is none).
std::string keyOf(const std::string& line);
// The text after the first '=' (empty when there is none).
std::string valueOf(const std::string& line);

} // namespace korvane::filelines
