#pragma once
// Helpers shared by the GeoPackage sources only.
#include <string>

namespace korvane {

// Equal texts with ASCII letter case ignored (table and column names).
inline bool gpkgSameText(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = char(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = char(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

} // namespace korvane
