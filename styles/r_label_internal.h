#pragma once
// Helpers of the label drawing shared with its tests; not part of the public header.
#include <string>

namespace korvane::label_internal {

// The texts written under a split circle for an area in square metres: the
// whole hectares and "." with two decimals ("1" and ".23" for 12 345 m²);
// decimals that round to 100 carry into the whole part.
void hectareTexts(double squareMetres, std::string& whole, std::string& decimals);

} // namespace korvane::label_internal
