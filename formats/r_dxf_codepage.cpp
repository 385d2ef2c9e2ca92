// Text helpers of the DXF and MIF/MID files: TcodePage (iconv), the code-page
// names of both formats, Windows-1252 output with \U+xxxx escapes, DXF text
// codes and locale-free numbers.
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

#include <iconv.h>

#include "formats/r_dxf_internal.h"
#include "foundation/r_messages.h"
#include "foundation/r_object.h"
#include "foundation/r_utf8.h"
#include "platform/core/text_case.h"

namespace korvane::dxftext {

namespace {

// Windows-1252 bytes 0x80..0x9F and the code points they stand for (0 for
// the five bytes that stand for none).
const char32_t kDxfCp1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// The Windows-1252 byte of a code point; -1 when it has none.
int dxfCp1252Byte(char32_t cp) {
  if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return int(cp);
  for (int i = 0; i < 32; ++i)
    if (kDxfCp1252High[i] == cp && cp != 0) return 0x80 + i;
  return -1;
}

std::string dxfUpper(const std::string& s) {
  std::string r;
  for (char c : s)
    if (!std::isspace(static_cast<unsigned char>(c)) && c != '-' && c != '_') r += asciiRaise(c);
  return r;
}

int dxfHex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

} // namespace

struct TcodePage::Impl {
  iconv_t cd = iconv_t(-1);
  bool utf8 = false;
  bool neutral = false; // UTF-8 where the bytes are UTF-8, else Windows-1252
};

TcodePage::TcodePage(const std::string& iconvName) : fimpl(std::make_unique<Impl>()) {
  fname = iconvName.empty() ? "CP1252" : iconvName;
  if (dxfUpper(fname) == "UTF8") {
    fimpl->utf8 = true;
    return;
  }
  if (dxfUpper(fname) == "NEUTRAL") {
    fimpl->neutral = true;
    fname = "CP1252";
  }
  fimpl->cd = iconv_open("UTF-8", fname.c_str());
  if (fimpl->cd == iconv_t(-1)) {
    fname = "CP1252";
    fimpl->cd = iconv_open("UTF-8", "CP1252");
  }
}

TcodePage::~TcodePage() {
  if (fimpl->cd != iconv_t(-1)) iconv_close(fimpl->cd);
}

std::string TcodePage::toUtf8(const std::string& bytes) {
  if (plainAscii(bytes)) return bytes;
  if (fimpl->neutral && validUtf8(bytes)) return bytes;
  if (fimpl->utf8 || fimpl->cd == iconv_t(-1)) {
    std::string out = bytes;
    repairUtf8(out);
    return out;
  }
  std::string out;
  out.reserve(bytes.size() * 2);
  iconv_t cd = fimpl->cd;
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  char* ip = const_cast<char*>(bytes.data());
  size_t ileft = bytes.size();
  char buf[512];
  while (ileft > 0) {
    char* op = buf;
    size_t oleft = sizeof buf;
    const size_t r = iconv(cd, &ip, &ileft, &op, &oleft);
    out.append(buf, size_t(op - buf));
    if (r == size_t(-1) && errno != E2BIG) {
      out += kUtf8Replacement;
      ++ip;
      --ileft;
      iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
  }
  return out;
}

std::string dwgCodePageToIconv(const std::string& value) {
  const std::string v = dxfUpper(value);
  if (v == "UTF8") return "UTF-8";
  auto digits = [&](size_t from) {
    std::string d;
    for (size_t i = from; i < v.size() && std::isdigit(static_cast<unsigned char>(v[i])); ++i)
      d += v[i];
    return d;
  };
  if (v.rfind("ANSI", 0) == 0 && !digits(4).empty()) return "CP" + digits(4);
  if (v.rfind("DOS", 0) == 0 && !digits(3).empty()) return "CP" + digits(3);
  if (v.rfind("ISO8859", 0) == 0 && !digits(7).empty()) return "ISO-8859-" + digits(7);
  if (v == "MACINTOSH" || v == "MACROMAN") return "MACINTOSH";
  return "CP1252";
}

std::string mifCharsetToIconv(const std::string& value) {
  const std::string v = dxfUpper(value);
  if (v == "UTF8") return "UTF-8";
  if (v == "NEUTRAL" || v.empty()) return "NEUTRAL";
  if (v == "WINDOWSLATIN1") return "CP1252";
  if (v == "WINDOWSLATIN2") return "CP1250";
  if (v == "WINDOWSCYRILLIC") return "CP1251";
  if (v == "WINDOWSGREEK") return "CP1253";
  if (v == "WINDOWSTURKISH") return "CP1254";
  if (v == "WINDOWSHEBREW") return "CP1255";
  if (v == "WINDOWSARABIC") return "CP1256";
  if (v == "WINDOWSBALTICRIM") return "CP1257";
  if (v == "ISO88591") return "ISO-8859-1";
  if (v == "CODEPAGE437") return "CP437";
  if (v == "CODEPAGE850") return "CP850";
  if (v.rfind("CODEPAGE", 0) == 0 && v.size() > 8) return "CP" + v.substr(8);
  return "CP1252";
}

bool plainAscii(const std::string& s) {
  for (unsigned char c : s)
    if (c >= 0x80) return false;
  return true;
}

bool validUtf8(const std::string& s) {
  return utf8ValidPrefix(s) == s.size();
}

bool utf8ToCp1252(const std::string& s, std::string& out) {
  std::string r;
  r.reserve(s.size());
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  for (size_t i = 0; i < s.size();) {
    const size_t n = utf8Length(p + i, s.size() - i);
    if (n == 0) return false;
    const int b = dxfCp1252Byte(utf8CodePoint(p + i, n));
    if (b < 0) return false;
    r += char(b);
    i += n;
  }
  out = std::move(r);
  return true;
}

std::string utf8ToCp1252Escaped(const std::string& s) {
  std::string r;
  r.reserve(s.size());
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  for (size_t i = 0; i < s.size();) {
    const size_t n = utf8Length(p + i, s.size() - i);
    const char32_t cp = n == 0 ? 0xFFFD : utf8CodePoint(p + i, n);
    const int b = dxfCp1252Byte(cp);
    if (b >= 0) {
      r += char(b);
    } else {
      char buf[16];
      std::snprintf(buf, sizeof buf, "\\U+%04X", unsigned(cp));
      r += buf;
    }
    i += n == 0 ? 1 : n;
  }
  return r;
}

std::string decodeDxfText(const std::string& s) {
  if (s.find('\\') == std::string::npos && s.find("%%") == std::string::npos) return s;
  std::string r;
  r.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    if (s[i] == '\\' && i + 6 < s.size() + 0 && (s[i + 1] == 'U' || s[i + 1] == 'u') &&
        s[i + 2] == '+') {
      // 4 hex digits as written by CAD programs; up to 6 for code points
      // beyond the basic plane.
      size_t j = i + 3;
      uint32_t cp = 0;
      while (j < s.size() && j < i + 9 && dxfHex(s[j]) >= 0)
        cp = cp * 16 + uint32_t(dxfHex(s[j++]));
      if (j - (i + 3) >= 4) {
        appendUtf8(r, char32_t(cp));
        i = j;
        continue;
      }
    }
    if (s[i] == '%' && i + 2 < s.size() && s[i + 1] == '%') {
      const char c = asciiFold(s[i + 2]);
      if (c == 'd') {
        r += "\xC2\xB0";
        i += 3;
        continue;
      }
      if (c == 'p') {
        r += "\xC2\xB1";
        i += 3;
        continue;
      }
      if (c == 'c') {
        r += "\xE2\x8C\x80";
        i += 3;
        continue;
      }
      if (c == '%') {
        r += '%';
        i += 3;
        continue;
      }
      if (c == 'u' || c == 'o' || c == 'k') {
        i += 3;
        continue;
      }
    }
    r += s[i++];
  }
  return r;
}

std::string fixed(double v, int32_t decimals) {
  if (!(v == v)) v = 0;
  if (v == 0) v = 0; // no "-0.00"
  std::string out = fixedText(v, decimals);
  if (out.size() > 1 && out[0] == '-') {
    bool zero = true;
    for (char c : out)
      if (c >= '1' && c <= '9') zero = false;
    if (zero) out.erase(0, 1);
  }
  return out;
}

bool parseDouble(const std::string& s, double& v) {
  size_t a = 0, b = s.size();
  while (a < b && std::isspace(static_cast<unsigned char>(s[a]))) ++a;
  while (b > a && std::isspace(static_cast<unsigned char>(s[b - 1]))) --b;
  if (a < b && s[a] == '+') ++a;
  if (a == b) return false;
  const auto res = std::from_chars(s.data() + a, s.data() + b, v);
  return res.ec == std::errc() && res.ptr == s.data() + b && std::isfinite(v);
}

bool parseInt(const std::string& s, int64_t& v) {
  size_t a = 0, b = s.size();
  while (a < b && std::isspace(static_cast<unsigned char>(s[a]))) ++a;
  while (b > a && std::isspace(static_cast<unsigned char>(s[b - 1]))) --b;
  if (a < b && s[a] == '+') ++a;
  if (a == b) return false;
  const auto res = std::from_chars(s.data() + a, s.data() + b, v);
  return res.ec == std::errc() && res.ptr == s.data() + b;
}

} // namespace korvane::dxftext
