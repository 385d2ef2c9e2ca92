#pragma once
// Helpers shared by the readers of older binary files (r_ZQ3_*.cpp).
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "foundation/r_object.h"

namespace korvane::zq3detail {

// Largest older file read whole (they are a few megabytes at most).
constexpr int64_t kMaxOldFileBytes = 256ll << 20;

// Reads a whole regular file; false when it cannot be read or is too large.
inline bool readWholeFile(const std::string& path, std::vector<uint8_t>& out) {
  out.clear();
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  bool ok = std::fseek(f, 0, SEEK_END) == 0;
  const long len = ok ? std::ftell(f) : -1;
  ok = ok && len >= 0 && len <= kMaxOldFileBytes && std::fseek(f, 0, SEEK_SET) == 0;
  if (ok) {
    out.resize(size_t(len));
    ok = len == 0 || std::fread(out.data(), 1, size_t(len), f) == size_t(len);
  }
  std::fclose(f);
  if (!ok) out.clear();
  return ok;
}

// A name in the Western single-byte code page (1252) as UTF-8 on one line.
inline std::string ansiToUtf8(const uint8_t* p, size_t n) {
  static constexpr char16_t high[32] = {
      0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
      0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD, 0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
      0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178};
  std::string s;
  s.reserve(n);
  for (size_t i = 0; i < n; ++i) {
    const uint8_t c = p[i];
    // A name is one line of text: control characters become blanks.
    if (c < 0x20 || c == 0x7F)
      s += ' ';
    else if (c < 0x80)
      s += char(c);
    else
      appendUtf8(s, c < 0xA0 ? high[c - 0x80] : char32_t(c));
  }
  return s;
}

} // namespace korvane::zq3detail
