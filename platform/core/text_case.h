#pragma once
// Letter case of names and keywords: equality, order and prefixes with the
// ASCII letters A..Z folded to a..z and every other byte compared as it is
// (the folding of SQLite's NOCASE and of Windows file, font and zone names).
// The one such comparison of the program: Tos::CompareText folds its ASCII
// part with asciiFold too, and goes on to the Unicode folding for text
// past it.
#include <cstddef>
#include <string>
#include <string_view>

namespace korvane {

constexpr char asciiFold(char c) {
  return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

// c with a..z made A..Z, every other byte as it is.
constexpr char asciiRaise(char c) {
  return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c;
}

// a and b are equal with A..Z folded.
constexpr bool sameTextIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (asciiFold(a[i]) != asciiFold(b[i])) return false;
  return true;
}

// The order of a and b with A..Z folded, bytes compared unsigned, a shorter
// text before a longer one it starts: -1, 0 or 1.
constexpr int compareTextIgnoringCase(std::string_view a, std::string_view b) {
  const size_t n = a.size() < b.size() ? a.size() : b.size();
  for (size_t i = 0; i < n; ++i) {
    const unsigned char x = static_cast<unsigned char>(asciiFold(a[i]));
    const unsigned char y = static_cast<unsigned char>(asciiFold(b[i]));
    if (x != y) return x < y ? -1 : 1;
  }
  return a.size() == b.size() ? 0 : a.size() < b.size() ? -1 : 1;
}

constexpr bool lessTextIgnoringCase(std::string_view a, std::string_view b) {
  return compareTextIgnoringCase(a, b) < 0;
}

// s with A..Z made a..z and every other byte as it is (UTF-8 past ASCII is
// left whole): the lower-case copy of a name, key or extension.
inline std::string asciiLower(std::string s) {
  for (char& c : s) c = asciiFold(c);
  return s;
}
inline void asciiLowerInPlace(std::string& s) {
  for (char& c : s) c = asciiFold(c);
}

// s with a..z made A..Z and every other byte as it is: the upper-case copy
// of a caption, a key or a DXF name.
inline std::string asciiUpper(std::string s) {
  for (char& c : s) c = asciiRaise(c);
  return s;
}
inline void asciiUpperInPlace(std::string& s) {
  for (char& c : s) c = asciiRaise(c);
}

// s starts with prefix, A..Z folded.
constexpr bool startsWithIgnoringCase(std::string_view s, std::string_view prefix) {
  return s.size() >= prefix.size() && sameTextIgnoringCase(s.substr(0, prefix.size()), prefix);
}

} // namespace korvane
