// UTF-8 of text read from files: one code point into a buffer the caller
// has sized (four bytes at most), the form appendUtf8 appends, for readers
// that decode into a buffer of their own; the length and code point of a
// well-formed sequence; and the repair of text that is not UTF-8 throughout.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace korvane {

// Writes cp at w and moves w past it; a surrogate or a value past U+10FFFF
// is written as U+FFFD.
inline void putUtf8(char*& w, char32_t cp) {
  if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
  if (cp < 0x80) {
    *w++ = char(cp);
    return;
  }
  if (cp < 0x800) {
    *w++ = char(0xC0 | (cp >> 6));
  } else if (cp < 0x10000) {
    *w++ = char(0xE0 | (cp >> 12));
    *w++ = char(0x80 | ((cp >> 6) & 0x3F));
  } else {
    *w++ = char(0xF0 | (cp >> 18));
    *w++ = char(0x80 | ((cp >> 12) & 0x3F));
    *w++ = char(0x80 | ((cp >> 6) & 0x3F));
  }
  *w++ = char(0x80 | (cp & 0x3F));
}

// The length of the well-formed UTF-8 sequence at p (n > 0 bytes left); 0
// when it is malformed: a stray continuation byte, an overlong form, a
// surrogate, a value past U+10FFFF or a sequence cut short.
inline size_t utf8Length(const unsigned char* p, size_t n) {
  const unsigned char c = p[0];
  const size_t len = c < 0x80             ? 1
                     : (c & 0xE0) == 0xC0 ? 2
                     : (c & 0xF0) == 0xE0 ? 3
                     : (c & 0xF8) == 0xF0 ? 4
                                          : 0;
  if (len == 0 || len > n || (len == 2 && c < 0xC2)) return 0;
  for (size_t i = 1; i < len; ++i)
    if ((p[i] & 0xC0) != 0x80) return 0;
  if (len == 3 && ((c == 0xE0 && p[1] < 0xA0) || (c == 0xED && p[1] >= 0xA0))) return 0;
  if (len == 4 && ((c == 0xF0 && p[1] < 0x90) || c > 0xF4 || (c == 0xF4 && p[1] >= 0x90))) return 0;
  return len;
}

// The code point of the well-formed sequence at p of length len.
inline char32_t utf8CodePoint(const unsigned char* p, size_t len) {
  if (len == 1) return p[0];
  if (len == 2) return char32_t(p[0] & 0x1F) << 6 | (p[1] & 0x3F);
  if (len == 3) return char32_t(p[0] & 0x0F) << 12 | char32_t(p[1] & 0x3F) << 6 | (p[2] & 0x3F);
  return char32_t(p[0] & 0x07) << 18 | char32_t(p[1] & 0x3F) << 12 | char32_t(p[2] & 0x3F) << 6 |
         (p[3] & 0x3F);
}

// U+FFFD, the replacement character, as UTF-8.
inline constexpr char kUtf8Replacement[] = "\xEF\xBF\xBD";

// The number of bytes of s from which on it is not UTF-8; s.size() when it
// is UTF-8 throughout.
size_t utf8ValidPrefix(const std::string& s, size_t from = 0);

// s with every byte that starts no well-formed sequence made U+FFFD, in
// place; text that is UTF-8 throughout is left as it is.
void repairUtf8(std::string& s);

} // namespace korvane
