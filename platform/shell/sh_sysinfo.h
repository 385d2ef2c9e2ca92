#pragma once
// System information: physical memory, processor count and the operating
// system's name and version.
#include <cstdint>
#include <string>

namespace korvane::platform {

// Physical memory in whole mebibytes: total, and in use (total less available).
// False when the system does not say.
bool memoryStatus(int32_t& totalMb, int32_t& usedMb);
// Processors available to this process (at least 1).
int32_t processorCount();
// The distribution's name ("Debian GNU/Linux 12 (bookworm)"), else the kernel's name.
std::string osName();
// The kernel release ("6.1.0-18-amd64"); empty when unknown.
std::string osVersion();

} // namespace korvane::platform
