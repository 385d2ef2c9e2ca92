#pragma once
// Helpers shared by the style library sources; not part of the public header.
#include <cstdint>

namespace korvane::ms_internal {

// A fresh uid in the type's block: r + 1 + block start, 0 <= r < 999999998,
// never a multiple of 10,000 (the built-in styles' uids), from the style
// unit's own generator (seeded once per process).
uint32_t drawUid(int32_t obType);

} // namespace korvane::ms_internal
