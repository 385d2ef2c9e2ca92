#include "fuzz/common/fuzz_common.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "foundation/r_base.h"
#include "foundation/r_log.h"

namespace korvane::fuzz {

namespace {
std::string home;
std::string input;
} // namespace

void removeAtExit(const std::string& folder) {
  // Kept for the whole run: the exit handler needs them after static objects are gone.
  static std::vector<std::string>* folders = nullptr;
  if (!folders) {
    folders = new std::vector<std::string>;
    std::atexit([] {
      std::error_code ec;
      for (const std::string& f : *folders) std::filesystem::remove_all(f, ec);
    });
  }
  folders->push_back(folder);
}

void setUp() {
  char pattern[] = "/tmp/kvfuzz-XXXXXX";
  const char* dir = mkdtemp(pattern);
  if (!dir) std::abort();
  home = dir;
  removeAtExit(home);
  for (const char* sub : {"config", "data", "cache", "runtime", "tmp"})
    std::filesystem::create_directories(home + "/" + sub);
  setenv("HOME", home.c_str(), 1);
  setenv("XDG_CONFIG_HOME", (home + "/config").c_str(), 1);
  setenv("XDG_DATA_HOME", (home + "/data").c_str(), 1);
  setenv("XDG_CACHE_HOME", (home + "/cache").c_str(), 1);
  setenv("XDG_RUNTIME_DIR", (home + "/runtime").c_str(), 1);
  setenv("TMPDIR", (home + "/tmp").c_str(), 1);
  createOs();
  // Bad records are logged: lines go straight to nowhere instead of the whole
  // log being rewritten after each one.
  log("fuzzing");
  if (r_log::log) r_log::log->setName("/dev/null");
}

void writeFile(const std::string& name, const uint8_t* data, size_t size) {
  FILE* f = std::fopen(name.c_str(), "wb");
  if (!f) std::abort();
  if (size && std::fwrite(data, 1, size, f) != size) std::abort();
  std::fclose(f);
}

const std::string& inputFile(const uint8_t* data, size_t size, const char* extension) {
  input = home + "/input" + extension;
  writeFile(input, data, size);
  return input;
}

std::string takePart(const uint8_t*& data, size_t& size) {
  if (size < 2) {
    size = 0;
    return {};
  }
  size_t n = size_t(data[0]) | size_t(data[1]) << 8;
  data += 2, size -= 2;
  if (n > size) n = size;
  std::string s(reinterpret_cast<const char*>(data), n);
  data += n, size -= n;
  return s;
}

void fail(const char* what, const std::string& detail) {
  std::fprintf(stderr, "%s: %s\n", what, detail.c_str());
  std::abort();
}

void fail(const char* what, const std::string& a, const std::string& b) {
  std::fprintf(stderr, "%s:\n  %s\n  %s\n", what, a.c_str(), b.c_str());
  std::abort();
}

} // namespace korvane::fuzz
