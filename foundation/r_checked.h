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

// A whole number `w` into `out` when it lies within int32_t; false for NaN,
// infinities and values outside, `out` unchanged.
inline bool wholeToInt32(double w, int32_t& out) {
  if (!(w >= double(std::numeric_limits<int32_t>::min()) &&
        w <= double(std::numeric_limits<int32_t>::max())))
    return false;
  out = int32_t(w);
  return true;
}

// `d` rounded to the nearest integer, halves to even (as std::nearbyint in
// the default rounding mode); false for NaN, infinities and values outside
// int32_t.
inline bool roundToInt32(double d, int32_t& out) {
  return wholeToInt32(std::nearbyint(d), out);
}

// As roundToInt32, halves away from zero (as std::lround).
inline bool roundHalfAwayToInt32(double d, int32_t& out) {
  return wholeToInt32(std::round(d), out);
}

// `d` without its fraction (toward zero, as a cast); false as roundToInt32.
inline bool truncToInt32(double d, int32_t& out) {
  return wholeToInt32(std::trunc(d), out);
}

// `d` rounded as roundToInt32, or `fallback` when it does not fit.
inline int32_t roundToInt32Or(double d, int32_t fallback) {
  int32_t v = fallback;
  return roundToInt32(d, v) ? v : fallback;
}

} // namespace korvane
