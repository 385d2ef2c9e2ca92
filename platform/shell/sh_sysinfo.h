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
// The machine's hardware name as `uname -m` gives it ("x86_64"); empty when unknown.
std::string machineName();
// True when the program runs with the rights of the administrator (root).
bool runsAsAdministrator();
// The running executable's last-write time in Unix seconds; -1 when unknown.
int64_t executableWriteTime();
// Bytes free to this user on the file system holding `path`; -1 when unknown.
int64_t freeBytes(const std::string& path);
// Makes a new folder only the user may enter (mode 0700) whose name is
// `prefix` followed by six random characters; its path without a trailing
// '/', or empty (cause recorded) when it cannot be made.
std::string makePrivateFolder(const std::string& prefix);

} // namespace korvane::platform
