// Number, boolean and key=value texts of the environment object:
// isEqual, DoubleToStr (all forms), DoubleToStrUK, getdecplaces, DoubleToString,
// DoubleToStringUK, StrToDouble, IsNumeric, StrToDoubleUK, StrToInt,
// StrToCardinal, strToRGB, StrAsBool, fuzzyBoolAsStr, StrAsFuzzyBool,
// IndexOfKey, IndexOfValue, clearKey, ReadS, ReadI, ReadC, ReadD, ReadDUK,
// readRGB, WriteS, WriteI, WriteDUK, numberSort.
//
// Numbers are turned into text and back with std::to_chars / std::from_chars
// only, so the C library's LC_NUMERIC never reaches a text.
#include "foundation/r_base.h"
#include "foundation/r_numberText.h"
#include "platform/core/text_case.h"
#include "foundation/r_os_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace korvane {

namespace {

constexpr int32_t kMaxPlaces = 1000;       // more decimals than any 64-bit float has
constexpr int kSignificant = 18;           // digits of a value that DoubleToStr uses
constexpr int32_t kNotANumber = -99999999; // what StrToInt(s, i) stores for bad text

bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Text without leading and trailing characters below code 33.
std::string trim33(const std::string& s) {
  size_t a = 0, b = s.size();
  while (a < b && static_cast<unsigned char>(s[a]) < 33) ++a;
  while (b > a && static_cast<unsigned char>(s[b - 1]) < 33) --b;
  return s.substr(a, b - a);
}

void replaceAll(std::string& s, const std::string& from, const std::string& to) {
  if (from.empty()) return;
  std::string r;
  size_t pos = 0;
  for (;;) {
    size_t hit = s.find(from, pos);
    if (hit == std::string::npos) break;
    r.append(s, pos, hit - pos);
    r += to;
    pos = hit + from.size();
  }
  r.append(s, pos, std::string::npos);
  s.swap(r);
}

// Reads a number text: blanks (code 32) before, optional sign, digits,
// optionally '.' and digits, optionally an exponent with at least one digit;
// nothing after. A lone '.' (with optional sign) reads as 0.
bool parseNumberText(const std::string& s, double& d) {
  size_t i = 0, n = s.size();
  while (i < n && s[i] == ' ') ++i;
  bool negative = false;
  if (i < n && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  const size_t mantissa = i;
  size_t digits = 0;
  while (i < n && isDigit(s[i])) ++i, ++digits;
  bool point = false;
  if (i < n && s[i] == '.') {
    point = true;
    ++i;
    while (i < n && isDigit(s[i])) ++i, ++digits;
  }
  if (digits == 0) {
    if (point && i == n) {
      d = negative ? -0.0 : 0.0;
      return true;
    }
    return false;
  }
  if (i < n && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < n && (s[i] == '+' || s[i] == '-')) ++i;
    size_t expDigits = 0;
    while (i < n && isDigit(s[i])) ++i, ++expDigits;
    if (expDigits == 0) return false;
  }
  if (i != n) return false;
  // from_chars reads neither a leading '+' nor a mantissa that starts or
  // ends with '.': give it "0.5" for ".5" and "5" for "5.".
  std::string t;
  t.reserve(n - mantissa + 2);
  size_t j = mantissa;
  if (s[j] == '.') t += '0';
  for (; j < n; ++j) {
    if (s[j] == '.' && (j + 1 == n || !isDigit(s[j + 1]))) continue;
    t += s[j];
  }
  double v = 0;
  auto res = std::from_chars(t.data(), t.data() + t.size(), v, std::chars_format::general);
  if (res.ptr != t.data() + t.size()) return false;
  if (res.ec == std::errc::result_out_of_range) {
    // Tiny values read as 0; values too large for a 64-bit float are not numbers.
    size_t e = t.find_first_of("eE");
    if (e == std::string::npos || t[e + 1] != '-') return false;
    v = 0;
  } else if (res.ec != std::errc()) {
    return false;
  }
  d = negative ? -v : v;
  return true;
}

// Reads an integer text into a 64-bit value: blanks before, optional sign,
// decimal digits or hex digits after "$", "0x", "0X", "x" or "X"; nothing
// after. False when the value lies outside [lo, hi].
bool parseIntegerText(const std::string& s, int64_t lo, int64_t hi, int64_t& out) {
  size_t i = 0, n = s.size();
  while (i < n && s[i] == ' ') ++i;
  bool negative = false;
  if (i < n && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  int base = 10;
  if (i < n && s[i] == '$') {
    base = 16;
    ++i;
  } else if (i + 1 < n && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
    base = 16;
    i += 2;
  } else if (i < n && (s[i] == 'x' || s[i] == 'X')) {
    base = 16;
    ++i;
  }
  if (i == n) return false;
  // Magnitudes up to 2^63 fit an unsigned 64-bit accumulator with room to spare.
  constexpr uint64_t limit = uint64_t(1) << 63;
  uint64_t v = 0;
  for (; i < n; ++i) {
    int dv = base == 16 ? hexValue(s[i]) : (isDigit(s[i]) ? s[i] - '0' : -1);
    if (dv < 0) return false;
    if (v > (limit - dv) / base) return false;
    v = v * base + dv;
  }
  if (negative) {
    if (v == limit) {
      out = std::numeric_limits<int64_t>::min();
    } else {
      out = -static_cast<int64_t>(v);
    }
  } else {
    if (v == limit) return false;
    out = static_cast<int64_t>(v);
  }
  return out >= lo && out <= hi;
}

std::string keyOf(const std::string& line) {
  size_t eq = line.find('=');
  return eq == std::string::npos ? std::string() : line.substr(0, eq);
}

std::string valueOf(const std::string& line) {
  size_t eq = line.find('=');
  return eq == std::string::npos ? std::string() : line.substr(eq + 1);
}

// Splits "r,g,b" into three fields with the environment's field splitter;
// a field that is missing comes back empty.
void rgbFields(std::string s, std::string (&f)[3]) {
  for (auto& field : f) field = osText().GetnextEx(s, ',');
}

} // namespace

bool TosNumbers::isEqual(double a, double b, double snap) const {
  return std::fabs(a - b) < snap;
}

std::string TosNumbers::DoubleToStr(double d, int32_t places, const std::string& separator) const {
  if (std::isnan(d)) return "NAN";
  if (std::isinf(d)) return d < 0 ? "-INF" : "INF";
  places = std::clamp(places, 0, kMaxPlaces);
  // digits[k] has weight 10^(exp10 - k); 18 significant digits of |d|.
  std::string digits(kSignificant, '0');
  int exp10 = 0;
  if (d != 0) {
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(d), std::chars_format::scientific,
                             kSignificant - 1);
    std::string sci(buf, res.ptr);
    size_t e = sci.find('e');
    exp10 = std::atoi(sci.c_str() + e + 1);
    digits.clear();
    for (size_t k = 0; k < e; ++k)
      if (isDigit(sci[k])) digits += sci[k];
  }
  // Keep the digits down to weight 10^-places, rounding half away from zero
  // on the first digit dropped.
  const long keep = static_cast<long>(exp10) + places + 1; // digits kept
  std::string kept;
  int lead = exp10; // weight of kept[0]
  if (keep <= 0) {
    kept = "0";
    lead = -places;
    if (keep == 0 && digits[0] >= '5') kept = "1";
  } else {
    kept = digits.substr(0, std::min<long>(keep, kSignificant));
    if (keep < kSignificant && digits[keep] >= '5') {
      long k = static_cast<long>(kept.size()) - 1;
      while (k >= 0 && kept[k] == '9') kept[k--] = '0';
      if (k < 0) {
        kept.insert(kept.begin(), '1');
        ++lead;
      } else {
        ++kept[k];
      }
    }
    if (static_cast<long>(kept.size()) < keep) kept.append(keep - kept.size(), '0');
  }
  // kept now covers weights lead .. -places; lay it out as whole part and decimals.
  std::string whole, frac;
  if (lead >= 0) {
    whole = kept.substr(0, lead + 1);
    frac = kept.substr(lead + 1);
  } else {
    whole = "0";
    frac = std::string(-lead - 1, '0') + kept;
  }
  size_t nz = whole.find_first_not_of('0');
  whole = nz == std::string::npos ? "0" : whole.substr(nz);
  std::string r;
  if (d < 0) r += '-';
  r += whole;
  if (places > 0) {
    r += separator;
    r += frac;
  }
  return r;
}

std::string TosNumbers::DoubleToStr(double d, int32_t places) const {
  return DoubleToStr(d, places, UKformatDecimals ? std::string(".") : decimalseparator);
}

std::string fixedText(double v, int32_t places) {
  places = std::clamp(places, 0, 350);
  // 309 digits before the point for the largest double, a sign and a point
  std::string out(static_cast<size_t>(places) + 320, '\0');
  const auto res =
      std::to_chars(out.data(), out.data() + out.size(), v, std::chars_format::fixed, places);
  out.resize(res.ec == std::errc() ? static_cast<size_t>(res.ptr - out.data()) : 0);
  return out;
}

std::string trimmedFixedText(double v, int32_t places) {
  std::string s = fixedText(v, places);
  if (s.find('.') != std::string::npos) {
    while (!s.empty() && s.back() == '0') s.pop_back();
    if (!s.empty() && s.back() == '.') s.pop_back();
  }
  if (s == "-0") s = "0";
  return s;
}

std::string TosNumbers::DoubleToStrUK(double d, int32_t places) const {
  return DoubleToStr(d, places, ".");
}

int32_t TosNumbers::getdecplaces(double d, int32_t max) const {
  if (max <= 0 || !std::isfinite(d) || d == std::trunc(d)) return 0;
  std::string t = DoubleToStr(d, max, ".");
  int32_t zeros = 0;
  for (size_t k = t.size(); k > 0 && t[k - 1] == '0'; --k) ++zeros;
  return std::max(0, max - zeros);
}

std::string TosNumbers::DoubleToString(double d, int32_t maxdecplaces,
                                       const std::string& separator) const {
  return DoubleToStr(d, getdecplaces(d, maxdecplaces), separator);
}

std::string TosNumbers::DoubleToString(double d, int32_t maxdecplaces) const {
  return DoubleToStr(d, getdecplaces(d, maxdecplaces));
}

std::string TosNumbers::DoubleToStringUK(double d, int32_t maxdecplaces) const {
  return DoubleToStr(d, getdecplaces(d, maxdecplaces), ".");
}

bool TosNumbers::StrToDouble(const std::string& s, double& d) const {
  if (UKformatDecimals) return StrToDoubleUK(s, d);
  std::string t = s;
  replaceAll(t, thousandseparator, "");
  if (decimalseparator != ".") replaceAll(t, decimalseparator, ".");
  return parseNumberText(t, d);
}

double TosNumbers::StrToDouble(const std::string& s) const {
  double d = 0;
  return StrToDouble(s, d) ? d : 0;
}

bool TosNumbers::IsNumeric(const std::string& s) const {
  double d = 0;
  return StrToDouble(s, d);
}

bool TosNumbers::StrToDoubleUK(const std::string& s, double& d) const {
  std::string t = s;
  std::replace(t.begin(), t.end(), ',', '.');
  return parseNumberText(t, d);
}

double TosNumbers::StrToDoubleUK(const std::string& s) const {
  double d = 0;
  return StrToDoubleUK(s, d) ? d : 0;
}

int32_t TosNumbers::StrToInt(const std::string& s) const {
  int64_t v = 0;
  return parseIntegerText(s, INT32_MIN, INT32_MAX, v) ? static_cast<int32_t>(v) : 0;
}

bool TosNumbers::StrToInt(const std::string& s, int32_t& i) const {
  int64_t v = 0;
  i = parseIntegerText(s, INT32_MIN, INT32_MAX, v) ? static_cast<int32_t>(v) : kNotANumber;
  return i != kNotANumber;
}

uint32_t TosNumbers::StrToCardinal(const std::string& s) const {
  int64_t v = 0;
  if (!parseIntegerText(s, INT64_MIN, INT64_MAX, v)) return 0;
  return static_cast<uint32_t>(static_cast<uint64_t>(v));
}

bool TosNumbers::StrToCardinal(const std::string& s, uint32_t& c) const {
  int64_t v = 0;
  if (!parseIntegerText(s, 0, INT64_MAX, v)) return false;
  c = static_cast<uint32_t>(static_cast<uint64_t>(v));
  return true;
}

int32_t TosNumbers::strToRGB(const std::string& s) const {
  std::string f[3];
  rgbFields(s, f);
  int32_t rgb = 0;
  for (int k = 0; k < 3; ++k)
    if (!f[k].empty()) rgb |= (StrToInt(f[k]) & 0xFF) << (8 * k);
  return rgb;
}

bool TosNumbers::StrAsBool(const std::string& s) const {
  std::string t = asciiLower(s);
  return t == "yes" || t == "true" || t == "1" || t == "y" || t == "t";
}

std::string TosNumbers::fuzzyBoolAsStr(uint8_t v) const {
  static const char* const names[] = {"no", "yes", "unknown", "maybe"};
  return v < 4 ? names[v] : "";
}

uint8_t TosNumbers::StrAsFuzzyBool(const std::string& s) const {
  if (StrAsBool(s)) return 1;
  std::string t = asciiLower(s);
  if (t == "no" || t == "false" || t == "0" || t == "n" || t == "f") return 0;
  if (t == "maybe") return 3;
  return 2;
}

int32_t TosNumbers::IndexOfKey(const TStrings& list, const std::string& key) const {
  for (size_t i = 0; i < list.size(); ++i)
    if (sameTextIgnoringCase(trim33(keyOf(list[i])), key)) return static_cast<int32_t>(i);
  return -1;
}

int32_t TosNumbers::IndexOfValue(const TStrings& list, const std::string& value) const {
  for (size_t i = 0; i < list.size(); ++i)
    if (sameTextIgnoringCase(trim33(valueOf(list[i])), value)) return static_cast<int32_t>(i);
  return -1;
}

void TosNumbers::clearKey(TStrings& list, const std::string& key) const {
  int32_t i = IndexOfKey(list, key);
  if (i >= 0) list.erase(list.begin() + i);
}

std::string TosNumbers::ReadS(const TStrings& list, const std::string& key,
                              const std::string& def) const {
  int32_t i = IndexOfKey(list, key);
  return i < 0 ? def : trim33(valueOf(list[i]));
}

std::string TosNumbers::ReadS(const std::string& text, const std::string& key,
                              const std::string& def) const {
  return ReadS(textLines(text), key, def);
}

int32_t TosNumbers::ReadI(const TStrings& list, const std::string& key, int32_t def) const {
  return StrToInt(ReadS(list, key, std::to_string(def)));
}

uint32_t TosNumbers::ReadC(const TStrings& list, const std::string& key, uint32_t def) const {
  uint32_t c = def;
  return StrToCardinal(ReadS(list, key, std::to_string(def)), c) ? c : def;
}

double TosNumbers::ReadD(const TStrings& list, const std::string& key, double def) const {
  return StrToDouble(ReadS(list, key, DoubleToStr(def)));
}

double TosNumbers::ReadDUK(const TStrings& list, const std::string& key, double def) const {
  return StrToDoubleUK(ReadS(list, key, DoubleToStrUK(def)));
}

int32_t TosNumbers::readRGB(const TStrings& list, const std::string& key, int32_t def) const {
  std::string f[3];
  rgbFields(ReadS(list, key, "0,0,0"), f);
  int32_t rgb = 0;
  for (int k = 0; k < 3; ++k) {
    int32_t byte = f[k].empty() ? (def >> (8 * k)) & 0xFF : StrToInt(f[k]) & 0xFF;
    rgb |= byte << (8 * k);
  }
  return rgb;
}

void TosNumbers::WriteS(TStrings& list, const std::string& key, const std::string& value) const {
  int32_t i = IndexOfKey(list, key);
  if (i >= 0)
    list[i] = key + "=" + value;
  else
    list.push_back(key + "=" + value);
}

void TosNumbers::WriteS(std::string& text, const std::string& key, const std::string& value) const {
  TStrings lines = textLines(text);
  WriteS(lines, key, value);
  text.clear();
  for (const auto& l : lines) text += l + "\r\n";
}

void TosNumbers::WriteI(TStrings& list, const std::string& key, int32_t value) const {
  WriteS(list, key, std::to_string(value));
}

void TosNumbers::WriteDUK(TStrings& list, const std::string& key, double value) const {
  WriteS(list, key, DoubleToStrUK(value));
}

void TosNumbers::numberSort(TStrings& list, bool alphaSort) const {
  if (list.size() < 2) return;
  std::vector<double> numbers;
  TStrings texts;
  bool fractional = false;
  for (const auto& s : list) {
    double d = 0;
    if (StrToDouble(s, d)) {
      numbers.insert(std::upper_bound(numbers.begin(), numbers.end(), d), d);
      if (d != std::trunc(d)) fractional = true;
    } else {
      texts.push_back(s);
    }
  }
  if (alphaSort)
    std::stable_sort(texts.begin(), texts.end(), [](const std::string& a, const std::string& b) {
      return osText().CompareText(a, b) < 0;
    });
  list.clear();
  for (double d : numbers) list.push_back(fractional ? DoubleToString(d, 12) : DoubleToStr(d, 0));
  list.insert(list.end(), texts.begin(), texts.end());
}

// Splits text into lines at CR LF, LF or CR.
TStrings textLines(const std::string& text) {
  TStrings lines;
  std::string cur;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '\r' || c == '\n') {
      lines.push_back(cur);
      cur.clear();
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      cur += c;
    }
  }
  if (!cur.empty()) lines.push_back(cur);
  return lines;
}

} // namespace korvane
