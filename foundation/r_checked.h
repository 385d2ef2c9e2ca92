#pragma once
// Checked conversions of numbers read from files and user text into
// integers. Converting a double that is not finite or lies outside the
// target type's range is undefined behaviour in C++; every reader that turns
// a number from outside into an integer goes through these instead, and a
// value that does not fit is refused (false, `out` unchanged) for the reader
// to report or replace.
#include <cmath>
#include <cstdint>
#include <limits>

namespace korvane {

// `d` rounded to the nearest integer, halves to even (as std::nearbyint in
// the default rounding mode); false for NaN, infinities and values outside
// int32_t.
inline bool roundToInt32(double d, int32_t& out) {
  if (!std::isfinite(d)) return false;
  const double r = std::nearbyint(d);
  if (r < double(std::numeric_limits<int32_t>::min()) ||
      r > double(std::numeric_limits<int32_t>::max()))
    return false;
  out = int32_t(r);
  return true;
}

// As roundToInt32, halves away from zero (as std::lround).
inline bool roundHalfAwayToInt32(double d, int32_t& out) {
  if (!std::isfinite(d)) return false;
  const double r = std::round(d);
  if (r < double(std::numeric_limits<int32_t>::min()) ||
      r > double(std::numeric_limits<int32_t>::max()))
    return false;
  out = int32_t(r);
  return true;
}

// `d` without its fraction (toward zero, as a cast); false for NaN,
// infinities and values outside int32_t.
inline bool truncToInt32(double d, int32_t& out) {
  if (!std::isfinite(d)) return false;
  const double t = std::trunc(d);
  if (t < double(std::numeric_limits<int32_t>::min()) ||
      t > double(std::numeric_limits<int32_t>::max()))
    return false;
  out = int32_t(t);
  return true;
}

// `d` rounded as roundToInt32, or `fallback` when it does not fit.
inline int32_t roundToInt32Or(double d, int32_t fallback) {
  int32_t v = fallback;
  return roundToInt32(d, v) ? v : fallback;
}

} // namespace korvane
