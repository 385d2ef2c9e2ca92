// Attribute dates in the forms drawings hold, read into their parts and
// written as ISO 8601 (CSV export) or as a MID file's yyyymmdd.
#include <cctype>
#include <cstdio>
#include <string>

#include "formats/r_csv_internal.h"
#include "foundation/r_date.h"

namespace korvane::csvtext {

namespace {

// Exactly `n` digits at `i` (advanced past them) into `v`.
bool csvDateDigits(const std::string& s, size_t& i, size_t n, int32_t& v) {
  if (i + n > s.size()) return false;
  v = 0;
  for (size_t k = 0; k < n; ++k, ++i) {
    if (!std::isdigit(static_cast<unsigned char>(s[i]))) return false;
    v = v * 10 + (s[i] - '0');
  }
  return true;
}

// One or two digits at `i` into `v`.
bool csvDateShort(const std::string& s, size_t& i, int32_t& v) {
  if (i >= s.size() || !std::isdigit(static_cast<unsigned char>(s[i]))) return false;
  v = s[i++] - '0';
  if (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) v = v * 10 + (s[i++] - '0');
  return true;
}

// The date at the front of `s`, `i` left past it.
bool csvDatePart(const std::string& s, size_t& i, TdateParts& d) {
  int32_t a = 0;
  if (csvDateDigits(s, i, 4, a)) {
    d.year = a;
    if (i < s.size() && (s[i] == '-' || s[i] == '/' || s[i] == '.')) {
      const char sep = s[i++];
      return csvDateShort(s, i, d.month) && i < s.size() && s[i++] == sep &&
             csvDateShort(s, i, d.day);
    }
    if (i < s.size() && s[i] == ' ') {
      // "2024 February 29": a month name between the year and the day
      const size_t from = ++i;
      while (i < s.size() && !std::isspace(static_cast<unsigned char>(s[i])) &&
             !std::isdigit(static_cast<unsigned char>(s[i])))
        ++i;
      const std::string name = s.substr(from, i - from);
      if (name.size() < 3) return false;
      TdateMan& dm = createDateMan();
      int32_t m = dm.MonthIndex(name);
      if (m < 0) m = dm.StrToMonthNumber(name);
      if (m < 0 || i >= s.size() || s[i++] != ' ') return false;
      d.month = m + 1;
      return csvDateShort(s, i, d.day);
    }
    return csvDateDigits(s, i, 2, d.month) && csvDateDigits(s, i, 2, d.day);
  }
  // day first, as British dates are written: "29/02/2024", "29.02.2024"
  i = 0;
  if (!csvDateShort(s, i, d.day) || i >= s.size() || (s[i] != '/' && s[i] != '.' && s[i] != '-'))
    return false;
  const char sep = s[i++];
  return csvDateShort(s, i, d.month) && i < s.size() && s[i++] == sep &&
         csvDateDigits(s, i, 4, d.year);
}

} // namespace

bool readDateValue(const std::string& text, TdateParts& d) {
  d = TdateParts{};
  size_t a = 0, b = text.size();
  while (a < b && std::isspace(static_cast<unsigned char>(text[a]))) ++a;
  while (b > a && std::isspace(static_cast<unsigned char>(text[b - 1]))) --b;
  const std::string s = text.substr(a, b - a);
  size_t i = 0;
  if (!csvDatePart(s, i, d)) return false;
  if (i < s.size() && (s[i] == ' ' || s[i] == 'T')) {
    ++i;
    if (!csvDateDigits(s, i, 2, d.hour) || i >= s.size() || s[i++] != ':' ||
        !csvDateDigits(s, i, 2, d.minute))
      return false;
    if (i < s.size() && s[i] == ':') {
      if (!csvDateDigits(s, ++i, 2, d.second)) return false;
      if (i < s.size() && (s[i] == '.' || s[i] == ',')) {
        ++i;
        int32_t scale = 100, digits = 0;
        while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) {
          d.millisecond += (s[i++] - '0') * scale;
          scale /= 10;
          ++digits;
        }
        if (digits == 0) return false;
      }
    }
    if (i < s.size() && s[i] == 'Z') ++i;
    d.hasTime = true;
  }
  if (i != s.size() || d.year < 1 || d.month < 1 || d.month > 12 || d.day < 1 || d.hour > 23 ||
      d.minute > 59 || d.second > 59)
    return false;
  return d.day <= createDateMan().DaysInMonth(d.year, d.month);
}

std::string isoDateText(const TdateParts& d, bool withTime) {
  char buf[64];
  if (!withTime)
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", d.year, d.month, d.day);
  else if (d.millisecond > 0)
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%03d", d.year, d.month, d.day,
                  d.hour, d.minute, d.second, d.millisecond);
  else
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d", d.year, d.month, d.day, d.hour,
                  d.minute, d.second);
  return buf;
}

} // namespace korvane::csvtext
