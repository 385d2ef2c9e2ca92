// Code-page conversion of dBase text cells and field names with iconv.
#include <cerrno>
#include <cstring>
#include <map>

#include <iconv.h>

#include "storage/r_dbase_internal.h"

namespace korvane {

namespace {

const char* codePageName(int32_t cp) {
  switch (cp) {
  case 437:
    return "CP437";
  case 1252:
    return "CP1252";
  default:
    return "CP850";
  }
}

bool plainAscii(const std::string& s) {
  for (unsigned char c : s)
    if (c >= 0x80) return false;
  return true;
}

// One converter per direction and code page, kept for the run.
struct Converters {
  std::map<std::pair<std::string, std::string>, iconv_t> m;
  ~Converters() {
    for (auto& e : m)
      if (e.second != iconv_t(-1)) iconv_close(e.second);
  }
};

iconv_t converter(const char* to, const char* from) {
  static Converters converters;
  auto& cache = converters.m;
  auto key = std::make_pair(std::string(to), std::string(from));
  auto it = cache.find(key);
  if (it != cache.end()) return it->second;
  iconv_t cd = iconv_open(to, from);
  cache[key] = cd;
  return cd;
}

// Converts, replacing what cannot be converted by "?" and skipping one
// input character (a UTF-8 sequence when reading UTF-8).
std::string convert(const std::string& in, const char* to, const char* from, bool fromUtf8) {
  iconv_t cd = converter(to, from);
  if (cd == iconv_t(-1)) return in;
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  std::string out;
  out.reserve(in.size() * 2);
  char* ip = const_cast<char*>(in.data());
  size_t ileft = in.size();
  char buf[256];
  while (ileft > 0) {
    char* op = buf;
    size_t oleft = sizeof buf;
    const size_t r = iconv(cd, &ip, &ileft, &op, &oleft);
    out.append(buf, size_t(op - buf));
    if (r == size_t(-1) && errno != E2BIG) {
      out += '?';
      size_t skip = 1;
      if (fromUtf8)
        while (skip < ileft && (static_cast<unsigned char>(ip[skip]) & 0xC0) == 0x80) ++skip;
      ip += skip;
      ileft -= std::min(skip, ileft);
      iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
  }
  return out;
}

} // namespace

std::string fromCodePage(const std::string& bytes, int32_t codepage) {
  if (plainAscii(bytes)) return bytes;
  return convert(bytes, "UTF-8", codePageName(codepage), false);
}

std::string toCodePage(const std::string& text, int32_t codepage) {
  if (plainAscii(text)) return text;
  return convert(text, codePageName(codepage), "UTF-8", true);
}

} // namespace korvane
