// The repair of text that is not UTF-8 throughout.
#include "foundation/r_utf8.h"

namespace korvane {

size_t utf8ValidPrefix(const std::string& s, size_t from) {
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  const size_t n = s.size();
  size_t i = from;
  while (i < n) {
    if (p[i] < 0x80) {
      ++i;
      continue;
    }
    const size_t len = utf8Length(p + i, n - i);
    if (len == 0) return i;
    i += len;
  }
  return n;
}

void repairUtf8(std::string& s) {
  size_t j = utf8ValidPrefix(s);
  if (j == s.size()) return;
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  const size_t n = s.size();
  std::string out(s, 0, j);
  out.reserve(n + 8);
  while (j < n) {
    const size_t len = utf8Length(p + j, n - j);
    if (len) {
      out.append(s, j, len);
      j += len;
    } else {
      out += kUtf8Replacement;
      ++j;
    }
  }
  s.swap(out);
}

} // namespace korvane
