#pragma once
// A folder for the files a fuzz target writes on every run: in memory
// (/dev/shm) where there is one, so that runs are not held up by the disk,
// else the private home folder. scripts/fuzz names it (KVFUZZ_SCRATCH: in
// memory where it can be, and of the same length either way), so that its
// name is the same on every run. Made on first use and removed when the
// fuzzer exits. Call after fuzz::setUp().
#include <cstdlib>
#include <filesystem>
#include <string>

#include <stdlib.h>

#include "fuzz/common/fuzz_common.h"

namespace korvane::fuzz {

inline const std::string& scratchFolder() {
  static const std::string folder = [] {
    char pattern[] = "/dev/shm/kvfuzz-XXXXXX";
    const char* given = std::getenv("KVFUZZ_SCRATCH");
    const char* dir = given && *given == '/' ? given : mkdtemp(pattern);
    std::string f = dir ? dir : inputFile(nullptr, 0, "") + ".d";
    std::filesystem::create_directories(f);
    removeAtExit(f);
    return f;
  }();
  return folder;
}

// Writes `data` to `name` in the scratch folder and returns the file's full name.
inline std::string scratchFile(const std::string& name, const uint8_t* data, size_t size) {
  const std::string file = scratchFolder() + "/" + name;
  writeFile(file, data, size);
  return file;
}

} // namespace korvane::fuzz
