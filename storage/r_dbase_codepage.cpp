// Code pages of dBase tables: conversion of text cells and field names with
// iconv, and the code page a table declares (language driver byte or ".cpg"
// file beside it).
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>

#include <iconv.h>

#include "platform/core/pl_file.h"
#include "foundation/r_utf8.h"
#include "storage/r_dbase_internal.h"
#include "platform/core/text_case.h"

namespace korvane {

namespace {

const char* codePageName(int32_t cp) {
  switch (cp) {
  case 437:
    return "CP437";
  case 1252:
    return "CP1252";
  case dbf_cp_latin1:
    return "ISO-8859-1";
  case dbf_cp_utf8:
    return "UTF-8";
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

// Converts `in`. With `strict` the first character that cannot be converted
// stops it (its offset in `failAt`, result false); otherwise it becomes
// U+FFFD and one input byte is skipped.
bool convert(const std::string& in, const char* to, const char* from, bool strict, std::string& out,
             size_t& failAt) {
  out.clear();
  iconv_t cd = converter(to, from);
  if (cd == iconv_t(-1)) {
    failAt = 0;
    return false;
  }
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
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
      if (strict) {
        failAt = size_t(ip - in.data());
        return false;
      }
      out += kUtf8Replacement;
      ++ip;
      --ileft;
      iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
  }
  return true;
}

std::string upperLetters(std::string s) {
  std::string r;
  for (char c : s)
    if (!std::isspace(static_cast<unsigned char>(c))) r += asciiRaise(c);
  return r;
}

} // namespace

std::string fromCodePage(const std::string& bytes, int32_t codepage) {
  if (plainAscii(bytes)) return bytes;
  std::string out;
  if (codepage == dbf_cp_utf8) {
    out = bytes;
    repairUtf8(out);
    return out;
  }
  size_t at = 0;
  convert(bytes, "UTF-8", codePageName(codepage), false, out, at);
  return out;
}

void recodeFromCodePage(std::string& s, int32_t codepage) {
  if (!plainAscii(s)) s = fromCodePage(s, codepage);
}

bool toCodePage(const std::string& text, int32_t codepage, std::string& out, std::string* bad) {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  if (const size_t i = utf8ValidPrefix(text); i < text.size()) {
    if (bad) *bad = "byte " + std::to_string(int(p[i])) + " that is not UTF-8";
    return false;
  }
  if (codepage == dbf_cp_utf8 || plainAscii(text)) {
    out = text;
    return true;
  }
  size_t at = 0;
  if (convert(text, codePageName(codepage), "UTF-8", true, out, at)) return true;
  if (bad) {
    const size_t n =
        at < text.size() ? std::max<size_t>(1, utf8Length(p + at, text.size() - at)) : 0;
    *bad = text.substr(at, n);
  }
  return false;
}

int32_t codePageOfCpg(const std::string& text) {
  const std::string t = upperLetters(text);
  static const struct {
    const char* name;
    int32_t cp;
  } names[] = {{"UTF-8", dbf_cp_utf8},
               {"UTF8", dbf_cp_utf8},
               {"65001", dbf_cp_utf8},
               {"1252", 1252},
               {"CP1252", 1252},
               {"WINDOWS-1252", 1252},
               {"ANSI1252", 1252},
               {"ISO-8859-1", dbf_cp_latin1},
               {"ISO8859-1", dbf_cp_latin1},
               {"ISO88591", dbf_cp_latin1},
               {"8859-1", dbf_cp_latin1},
               {"88591", dbf_cp_latin1},
               {"LATIN1", dbf_cp_latin1},
               {"28591", dbf_cp_latin1},
               {"850", 850},
               {"CP850", 850},
               {"OEM850", 850},
               {"437", 437},
               {"CP437", 437},
               {"OEM437", 437}};
  for (const auto& n : names)
    if (t == n.name) return n.cp;
  return 0;
}

std::string cpgFileOf(const std::string& dbfName) {
  const size_t slash = dbfName.find_last_of('/');
  const size_t dot = dbfName.find_last_of('.');
  const std::string stem = dot != std::string::npos && (slash == std::string::npos || dot > slash)
                               ? dbfName.substr(0, dot)
                               : dbfName;
  return stem + ".cpg";
}

bool readCpgBeside(const std::string& dbfName, std::string& text, std::string& found) {
  std::string why;
  found = cpgFileOf(dbfName);
  if (platform::readRegularFile(found, text, why, 64)) return true;
  found.replace(found.size() - 3, 3, "CPG");
  return platform::readRegularFile(found, text, why, 64);
}

int32_t tableCodePage(const TdbfHeader& h, const std::string& cpgSource) {
  // a ".cpg" file that names a code page we know wins over the language
  // driver byte, as other readers of shapefile tables take it
  std::string text, found;
  if (!cpgSource.empty() && readCpgBeside(cpgSource, text, found)) {
    const int32_t cp = codePageOfCpg(text);
    if (cp != 0) return cp;
  }
  if (h.ldid != 0) return h.codepage;
  return 850;
}

} // namespace korvane
