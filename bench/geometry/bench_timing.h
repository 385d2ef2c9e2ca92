#pragma once
// Timing for the geometry benchmarks: the best of several runs.
#include <chrono>

namespace kvbench {

// The shortest of `runs` runs of f, milliseconds.
template <class F> double bestMs(int runs, F&& f) {
  using Clock = std::chrono::steady_clock;
  double best = 0;
  for (int r = 0; r < runs; r++) {
    const auto t0 = Clock::now();
    f();
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    if (r == 0 || ms < best) best = ms;
  }
  return best;
}

} // namespace kvbench
