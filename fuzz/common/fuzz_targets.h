#pragma once
// The fuzz targets of one executable (fuzz/CMakeLists.txt builds the targets
// of a folder as one): each target's name, entry point and set-up.
#include <cstddef>
#include <cstdint>

namespace korvane::fuzz {

struct Ttarget {
  const char* name; // the target's name without the "fuzz_" prefix
  int (*one)(const uint8_t* data, size_t size);
  int (*init)(int* argc, char*** argv); // or nullptr
};

// The executable's targets, ended by one whose name is nullptr.
extern const Ttarget kTargets[];

} // namespace korvane::fuzz
