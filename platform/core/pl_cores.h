#pragma once
// The processor cores a process may run its threads on.
#include <cstdint>

namespace korvane::platform {

// The cores this process may run on (the system's affinity mask, as a
// launcher such as taskset sets it; every core the system has where it
// keeps none), at least 1.
int32_t usableCores();

} // namespace korvane::platform
