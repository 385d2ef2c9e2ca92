#pragma once
// The program's one source of randomness: every random file name, uid and
// seed draws here.
#include <cstdint>

namespace korvane::platform {

// 64 bits from the system's randomness (getrandom; the standard library's
// random device where that is refused).
uint64_t randomWord();

} // namespace korvane::platform
