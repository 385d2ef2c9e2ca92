// TdbfWriter: a whole dBase table built in memory and written at once (layout
// in r_dbase.cpp; the records end with the end-of-file byte 0x1A).
#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <ctime>

#include "foundation/r_date.h"
#include "foundation/r_fileTypes.h"
#include "platform/core/byte_order.h"
#include "storage/r_dbase.h"
#include "storage/r_dbase_internal.h"
#include "platform/core/text_case.h"

namespace korvane {

namespace {

constexpr size_t dbfWriterHeader = 32;

std::string dbfWriterTrim(const std::string& s) {
  size_t a = 0, b = s.size();
  while (a < b && static_cast<unsigned char>(s[a]) <= ' ') ++a;
  while (b > a && static_cast<unsigned char>(s[b - 1]) <= ' ') --b;
  return s.substr(a, b - a);
}

// The stored bytes cut to n without splitting a UTF-8 letter.
std::string dbfWriterCut(const std::string& s, size_t n, int32_t codepage) {
  if (s.size() <= n) return s;
  if (codepage == dbf_cp_utf8)
    while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) --n;
  return s.substr(0, n);
}

bool dbfWriterDigits(const std::string& s, size_t a, size_t n, int32_t& v) {
  if (a + n > s.size()) return false;
  for (size_t i = a; i < a + n; ++i)
    if (s[i] < '0' || s[i] > '9') return false;
  v = 0;
  for (size_t i = a; i < a + n; ++i) v = v * 10 + (s[i] - '0');
  return true;
}

bool dbfWriterValidDate(int32_t y, int32_t m, int32_t d) {
  if (y < 1 || y > 9999 || m < 1 || m > 12 || d < 1 || d > 31) return false;
  int32_t y2, m2, d2;
  civilFromDays(daysFromCivil(y, m, d), y2, m2, d2);
  return y2 == y && m2 == m && d2 == d;
}

// "YYYYMMDD" of a date text; empty when the text is no date.
std::string dbfWriterDate(const std::string& s) {
  int32_t y = 0, m = 0, d = 0;
  bool ok = false;
  if (s.size() == 8 && dbfWriterDigits(s, 0, 8, y)) {
    ok = dbfWriterDigits(s, 0, 4, y) && dbfWriterDigits(s, 4, 2, m) && dbfWriterDigits(s, 6, 2, d);
  } else if (s.size() >= 10 && (s[4] == '-' || s[4] == '/') && s[7] == s[4] &&
             (s.size() == 10 || s[10] == ' ' || s[10] == 'T')) {
    ok = dbfWriterDigits(s, 0, 4, y) && dbfWriterDigits(s, 5, 2, m) && dbfWriterDigits(s, 8, 2, d);
  } else if (s.size() >= 8 && s[4] == ' ') {
    // "2024 February 29", as dates are shown
    const size_t sp = s.find(' ', 5);
    if (sp != std::string::npos && dbfWriterDigits(s, 0, 4, y)) {
      const std::string month = s.substr(5, sp - 5);
      const std::string day = dbfWriterTrim(s.substr(sp + 1));
      m = month.size() >= 3 ? createDateMan().MonthIndex(month) + 1 : 0;
      ok = m >= 1 && !day.empty() && day.size() <= 2 && dbfWriterDigits(day, 0, day.size(), d);
    }
  }
  if (!ok || !dbfWriterValidDate(y, m, d)) return "";
  char buf[16];
  snprintf(buf, sizeof buf, "%04d%02d%02d", int(y), int(m), int(d));
  return buf;
}

// The digits of a number for a field with `decimals` places; empty when the
// text is no finite number.
std::string dbfWriterNumber(const std::string& s, int32_t decimals) {
  const char* b = s.data() + (!s.empty() && s[0] == '+' ? 1 : 0);
  const char* e = s.data() + s.size();
  if (decimals == 0) {
    // whole numbers go through as written, so that no digit is lost to a double
    int64_t i = 0;
    const auto r = std::from_chars(b, e, i);
    if (r.ec == std::errc() && r.ptr == e && b != e) return std::to_string(i);
  }
  double v = 0;
  const auto r = std::from_chars(b, e, v);
  if (r.ec != std::errc() || r.ptr != e || b == e || !std::isfinite(v)) return "";
  char buf[400];
  snprintf(buf, sizeof buf, "%.*f", int(std::clamp(decimals, 0, 30)), v);
  std::string out = buf;
  if (out[0] == '-' && out.find_first_not_of("-0.") == std::string::npos) out.erase(0, 1);
  return out;
}

} // namespace

TdbfWriter::TdbfWriter() = default;
TdbfWriter::~TdbfWriter() = default;

bool TdbfWriter::begin(const std::vector<Field>& fields, int32_t codepage) {
  setproc("begin");
  ProcGuard g(*this);
  ffields.clear();
  foffset.clear();
  fbytes.clear();
  frows = 0;
  refused = 0;
  firstRefused.clear();
  fcodepage = codepage;
  if (fields.empty()) {
    seterr("no fields");
    return g.fail();
  }
  std::vector<std::string> stored; // names as stored, for the uniqueness test
  std::vector<uint8_t> desc;
  int32_t recordSize = 1;
  for (const Field& in : fields) {
    Field f = in;
    if (f.letter != 'C' && f.letter != 'N' && f.letter != 'L' && f.letter != 'D') {
      seterr("the field " + f.name + " has the type letter " + std::string(1, f.letter) +
             ", which this writer does not write");
      return g.fail();
    }
    if (f.width < 1 || f.width > 255) {
      seterr("the field " + f.name + " has a width of " + std::to_string(f.width));
      return g.fail();
    }
    f.decimals = f.letter == 'N' ? std::clamp(f.decimals, 0, std::max(0, f.width - 2)) : 0;
    std::string text = f.name;
    for (char& c : text) {
      if (!allowLowerCase && c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
      if (c == ' ') c = '_';
    }
    if (text.empty()) text = "FIELD";
    std::string name, bad;
    if (!toCodePage(text, codepage, name, &bad)) {
      seterr("the field name " + text + " holds \"" + bad + "\", which code page " +
             std::to_string(codepage) + " cannot hold");
      return g.fail();
    }
    name = dbfWriterCut(name, 11, codepage);
    const std::string base = name;
    auto taken = [&](const std::string& n) {
      return std::any_of(stored.begin(), stored.end(),
                         [&](const std::string& o) { return sameTextIgnoringCase(o, n); });
    };
    for (int32_t k = 1; taken(name) && k < 100; ++k)
      name = dbfWriterCut(base, k < 10 ? 8 : 7, codepage) + "_" + std::to_string(k);
    if (taken(name)) {
      seterr("no free name for the field " + text);
      return g.fail();
    }
    stored.push_back(name);
    f.name = fromCodePage(name, codepage);
    uint8_t d[32] = {};
    std::copy(name.begin(), name.end(), d);
    d[11] = uint8_t(f.letter);
    d[16] = uint8_t(f.width);
    d[17] = uint8_t(f.decimals);
    desc.insert(desc.end(), d, d + 32);
    foffset.push_back(recordSize);
    recordSize += f.width;
    ffields.push_back(f);
  }
  if (recordSize > 65535 || 32 * ffields.size() + 33 > 65535) {
    seterr("the fields take more than the 65,535 bytes a record may hold");
    ffields.clear();
    return g.fail();
  }
  frecordSize = recordSize;
  fbytes.assign(dbfWriterHeader, 0);
  const std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  fbytes[0] = 3;
  fbytes[1] = uint8_t(tm.tm_year & 0xFF);
  fbytes[2] = uint8_t(tm.tm_mon + 1);
  fbytes[3] = uint8_t(tm.tm_mday);
  storeLe16(&fbytes[8], uint16_t(32 * ffields.size() + 33));
  storeLe16(&fbytes[10], uint16_t(recordSize));
  fbytes[29] = driverOfCodePage(codepage);
  fbytes.insert(fbytes.end(), desc.begin(), desc.end());
  fbytes.push_back(0x0D);
  return true;
}

void TdbfWriter::refuse(const Field& f, const std::string& value) {
  if (refused++ == 0) firstRefused = f.name + " \"" + value + "\"";
}

void TdbfWriter::addRow(const TStrings& cells) {
  if (ffields.empty()) return;
  const size_t at = fbytes.size();
  fbytes.resize(at + size_t(frecordSize), ' ');
  uint8_t* rec = fbytes.data() + at;
  for (size_t i = 0; i < ffields.size(); ++i) {
    const Field& f = ffields[i];
    uint8_t* cell = rec + foffset[i];
    const std::string v = i < cells.size() ? dbfWriterTrim(cells[i]) : std::string();
    const size_t w = size_t(f.width);
    switch (f.letter) {
    case 'C': {
      if (cells.size() <= i || cells[i].empty()) break;
      std::string& out = fscratch;
      std::string bad;
      if (!toCodePage(cells[i], fcodepage, out, &bad)) {
        refuse(f, cells[i]);
        break;
      }
      if (out.size() > w) {
        refuse(f, cells[i]); // kept cut to the field
        out = dbfWriterCut(out, w, fcodepage);
      }
      std::copy(out.begin(), out.end(), cell);
      break;
    }
    case 'N': {
      if (v.empty()) break;
      const std::string digits = dbfWriterNumber(v, f.decimals);
      if (digits.empty() || digits.size() > w) {
        refuse(f, v);
        break;
      }
      std::copy(digits.begin(), digits.end(), cell + (w - digits.size()));
      break;
    }
    case 'L': {
      std::string l = v;
      asciiLowerInPlace(l);
      if (l == "yes" || l == "true" || l == "t" || l == "y" || l == "1")
        cell[0] = 'T';
      else if (l == "no" || l == "false" || l == "f" || l == "n" || l == "0")
        cell[0] = 'F';
      else
        cell[0] = '?';
      if (!v.empty() && cell[0] == '?') refuse(f, v);
      break;
    }
    case 'D': {
      if (v.empty()) {
        // GDAL's null date: blanks would read there as a value never set
        std::fill(cell, cell + std::min<size_t>(w, 8), uint8_t('0'));
        break;
      }
      const std::string d = dbfWriterDate(v);
      if (d.empty() || d.size() > w) {
        refuse(f, v);
        break;
      }
      std::copy(d.begin(), d.end(), cell);
      break;
    }
    default:
      break;
    }
  }
  ++frows;
}

bool TdbfWriter::save(const std::string& target) {
  setproc("save");
  ProcGuard g(*this);
  if (ffields.empty()) {
    seterr("no fields");
    return g.fail();
  }
  storeLe32(&fbytes[4], uint32_t(frows));
  std::string bytes;
  bytes.reserve(fbytes.size() + 1);
  bytes.assign(fbytes.begin(), fbytes.end());
  bytes.push_back(0x1A);
  if (!writeCpg(target, fcodepage) || !replaceFileAtomically(target, bytes)) {
    seterr("cannot write " + target);
    return g.fail();
  }
  return true;
}

} // namespace korvane
