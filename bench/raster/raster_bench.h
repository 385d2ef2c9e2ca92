#pragma once
// Timing of the raster benchmarks: a wall clock and the median of runs.
#include <algorithm>
#include <chrono>
#include <vector>

namespace kvbench {

// Seconds on a steady wall clock (differences only).
inline double wallSeconds() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// The middle value of v (the upper one of an even count).
inline double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

} // namespace kvbench
