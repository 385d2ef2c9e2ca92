#pragma once
// Shared by the terrain benchmarks: timing, medians and the synthetic hill
// they shade and contour.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <vector>

namespace kvterbench {

using Clock = std::chrono::steady_clock;

inline double ms(Clock::time_point t0) {
  return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

inline double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// A hill of 400 m over ground at 150 m, its top at (cx, cy) and its spread
// `sigma` metres, with ripples of 40 m.
inline double height(double x, double y, double cx, double cy, double sigma) {
  return 150 + 400 * std::exp(-((x - cx) * (x - cx) + (y - cy) * (y - cy)) / (2 * sigma * sigma)) +
         40 * std::sin(x / 900) * std::cos(y / 700);
}

} // namespace kvterbench
