#pragma once
// Helpers shared by the GeoPackage sources only.
#include <cstdint>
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

// The object type of a table's geometry type name (any case): o_point,
// o_line or o_polyGon for the point, curve and surface types and their multi
// forms; 0 for GEOMETRY, GEOMETRYCOLLECTION and names not known, whose rows
// may hold any type.
int32_t gpkgTableKind(const std::string& typeName);

} // namespace korvane
