#include "platform/shell/sh_sysinfo.h"

#include <sched.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysinfo.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>

#include "platform/core/pl_error.h"

namespace korvane::platform {

namespace {

// A "Name: value kB" line of /proc/meminfo in bytes; -1 when absent.
int64_t meminfo(const std::string& text, const char* name) {
  const std::string key = std::string("\n") + name + ":";
  const size_t at = ("\n" + text).find(key);
  if (at == std::string::npos) return -1;
  size_t i = at + key.size() - 1;
  while (i < text.size() && text[i] == ' ') ++i;
  int64_t v = 0;
  bool any = false;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    v = v * 10 + (text[i] - '0');
    any = true;
  }
  return any ? v * 1024 : -1;
}

} // namespace

bool memoryStatus(int32_t& totalMb, int32_t& usedMb) {
  std::ifstream in("/proc/meminfo");
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  int64_t total = meminfo(text, "MemTotal");
  int64_t avail = meminfo(text, "MemAvailable");
  if (total < 0 || avail < 0) {
    struct sysinfo si {};
    if (sysinfo(&si) != 0) return fail("the system does not report its memory");
    total = int64_t(si.totalram) * si.mem_unit;
    avail = int64_t(si.freeram + si.bufferram) * si.mem_unit;
  }
  constexpr int64_t MiB = 1048576;
  totalMb = int32_t(std::min<int64_t>(total / MiB, INT32_MAX));
  usedMb = int32_t(std::min<int64_t>(std::max<int64_t>(total - avail, 0) / MiB, INT32_MAX));
  return true;
}

int32_t processorCount() {
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(CPU_COUNT(&set), 1);
  return int32_t(std::max<long>(sysconf(_SC_NPROCESSORS_ONLN), 1));
}

std::string osName() {
  for (const char* file : {"/etc/os-release", "/usr/lib/os-release"}) {
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
      if (line.rfind("PRETTY_NAME=", 0) != 0) continue;
      std::string v = line.substr(12);
      if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        v = v.substr(1, v.size() - 2);
      if (!v.empty()) return v;
    }
  }
  utsname u{};
  return uname(&u) == 0 ? std::string(u.sysname) : std::string("Linux");
}

std::string osVersion() {
  utsname u{};
  return uname(&u) == 0 ? std::string(u.release) : std::string();
}

std::string machineName() {
  struct utsname u {};
  return ::uname(&u) == 0 ? std::string(u.machine) : std::string();
}

bool runsAsAdministrator() {
  return ::geteuid() == 0;
}

int64_t executableWriteTime() {
  struct stat st {};
  if (::stat("/proc/self/exe", &st) != 0) return -1;
  return int64_t(st.st_mtime);
}

int64_t freeBytes(const std::string& path) {
  struct statvfs sv {};
  if (::statvfs(path.c_str(), &sv) != 0) return -1;
  return int64_t(sv.f_bavail) * int64_t(sv.f_frsize);
}

std::string makePrivateFolder(const std::string& prefix) {
  std::string name = prefix + "XXXXXX";
  if (!::mkdtemp(name.data())) {
    setLastError("cannot make a private folder " + prefix + "...: " + std::strerror(errno));
    return "";
  }
  return name;
}

} // namespace korvane::platform
