#pragma once
// A reader's counted note of what it left out or changed: "1 way … was left
// out", "3 ways … were left out", and no note at all when there are none.
#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/r_object.h"

namespace korvane {

// Adds "n" and `one` (n is 1) or `many` to `notes` when n is above 0.
inline void addCountedNote(TStrings& notes, int64_t n, std::string_view one,
                           std::string_view many) {
  if (n > 0) notes.push_back(std::to_string(n) + std::string(n == 1 ? one : many));
}

} // namespace korvane
