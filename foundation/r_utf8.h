// One code point as UTF-8 into a buffer the caller has sized (four bytes at
// most): the form appendUtf8 appends, for readers that decode into a buffer
// of their own.
#pragma once

#include <cstdint>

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

} // namespace korvane
