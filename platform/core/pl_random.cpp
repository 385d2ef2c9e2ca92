#include "platform/core/pl_random.h"

#include <sys/random.h>

#include <random>

namespace korvane::platform {

uint64_t randomWord() {
  uint64_t v = 0;
  if (::getrandom(&v, sizeof v, GRND_NONBLOCK) == ssize_t(sizeof v)) return v;
  std::random_device rd;
  return (uint64_t(rd()) << 32) ^ rd();
}

} // namespace korvane::platform
