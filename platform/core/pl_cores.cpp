// The processor cores a process may run on (see pl_cores.h).
#include "platform/core/pl_cores.h"

#include <thread>

#if defined(__linux__)
#include <sched.h>
#endif

namespace korvane::platform {

int32_t usableCores() {
#if defined(__linux__)
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) {
    const int n = CPU_COUNT(&set);
    if (n > 0) return n;
  }
#endif
  const unsigned n = std::thread::hardware_concurrency();
  return n > 0 ? int32_t(n) : 1;
}

} // namespace korvane::platform
