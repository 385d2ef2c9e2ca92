// libFuzzer's two entry points for an executable that holds several targets:
// the name it is started by (fuzz_<target>, a link to it) chooses the target,
// whose own set-up then runs. Started by its own name, or one that names none
// of its targets, it lists them and stops.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "fuzz/common/fuzz_targets.h"

namespace {

int (*chosen)(const uint8_t*, size_t) = nullptr;

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  using korvane::fuzz::kTargets;
  const char* started = *argc > 0 ? (*argv)[0] : "";
  const char* base = std::strrchr(started, '/');
  base = base ? base + 1 : started;
  const char* name = std::strncmp(base, "fuzz_", 5) == 0 ? base + 5 : base;
  for (const korvane::fuzz::Ttarget* t = kTargets; t->name; ++t) {
    if (std::strcmp(t->name, name) != 0) continue;
    chosen = t->one;
    return t->init ? t->init(argc, argv) : 0;
  }
  std::fprintf(stderr, "%s names no fuzz target of this executable; start it as one of:\n", base);
  for (const korvane::fuzz::Ttarget* t = kTargets; t->name; ++t)
    std::fprintf(stderr, "  fuzz_%s\n", t->name);
  std::exit(2);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return chosen(data, size);
}
