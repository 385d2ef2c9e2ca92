// Date manager: day and month names, date and time texts, SQL stamps and
// reading stamps and date texts.
#include "foundation/r_date.h"

#include <cmath>
#include <cstdio>
#include <unicode/dtfmtsym.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

namespace korvane {

namespace {

const char* const englishDays[7] = {"Monday", "Tuesday",  "Wednesday", "Thursday",
                                    "Friday", "Saturday", "Sunday"};
const char* const englishMonths[12] = {"January",   "February", "March",    "April",
                                       "May",       "June",     "July",     "August",
                                       "September", "October",  "November", "December"};
const char* const monthAbbrevs[12] = {"jan", "feb", "mar", "apr", "may", "jun",
                                      "jul", "aug", "sep", "oct", "nov", "dec"};

constexpr size_t maxLocaleChars = 40;

// The first n code points of a UTF-8 text.
std::string firstChars(const std::string& s, size_t n) {
  size_t i = 0, count = 0;
  while (i < s.size() && count < n) {
    i++;
    while (i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) i++;
    count++;
  }
  return s.substr(0, i);
}

size_t charCount(const std::string& s) {
  size_t n = 0;
  for (unsigned char c : s)
    if ((c & 0xC0) != 0x80) n++;
  return n;
}

// Lower case by the root locale's rules, whatever the user's locale.
std::string lowerText(const std::string& s) {
  icu::UnicodeString u = icu::UnicodeString::fromUTF8(s);
  u.toLower(icu::Locale::getRoot());
  std::string r;
  u.toUTF8String(r);
  return r;
}

// The index of a month number for MonthName (-1, which names nothing, for
// a number outside 1..12).
int32_t monthIndexOf(int32_t month) {
  return month >= 1 && month <= 12 ? month - 1 : -1;
}

// A whole number with optional leading blanks and sign, nothing after it.
bool toInt(const std::string& s, int32_t& v) {
  size_t i = 0;
  while (i < s.size() && s[i] == ' ') i++;
  bool neg = false;
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) neg = s[i++] == '-';
  if (i >= s.size()) return false;
  int64_t r = 0;
  for (; i < s.size(); i++) {
    if (s[i] < '0' || s[i] > '9') return false;
    r = r * 10 + (s[i] - '0');
    if (r > INT32_MAX) return false;
  }
  v = int32_t(neg ? -r : r);
  return true;
}

// A stamp field: the value of its leading digits (after blanks and a sign);
// false when anything else follows or no digit is there, which ends reading.
bool stampField(const std::string& s, int32_t& v) {
  size_t i = 0;
  while (i < s.size() && s[i] == ' ') i++;
  bool neg = false;
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) neg = s[i++] == '-';
  const size_t start = i;
  int64_t r = 0;
  for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; i++)
    if (r <= INT32_MAX) r = r * 10 + (s[i] - '0');
  if (r > INT32_MAX) r = INT32_MAX;
  if (i > start) v = int32_t(neg ? -r : r);
  return i > start && i == s.size();
}

// Takes the text up to the next sep (the rest when there is none) off s.
std::string takeTo(std::string& s, char sep) {
  const size_t p = s.find(sep);
  std::string r = s.substr(0, p);
  s = p == std::string::npos ? std::string() : s.substr(p + 1);
  return r;
}

struct StampFields {
  int32_t y = 0, m = 1, d = 1, h = 0, mi = 0, s = 0;
};

// Reads "[-]year-month-day[ hour:minute:second]"; a field that is not a
// whole number keeps its leading digits and leaves the later fields at their
// defaults.
StampFields readStamp(const std::string& text) {
  StampFields f;
  std::string s = text;
  bool neg = false;
  if (!s.empty() && s[0] == '-') {
    neg = true;
    s.erase(0, 1);
  }
  bool ok = stampField(takeTo(s, '-'), f.y);
  if (ok) ok = stampField(takeTo(s, '-'), f.m);
  if (ok) ok = stampField(takeTo(s, ' '), f.d);
  if (ok && !s.empty()) {
    ok = stampField(takeTo(s, ':'), f.h);
    if (ok) ok = stampField(takeTo(s, ':'), f.mi);
    if (ok) stampField(s, f.s);
  }
  if (neg) f.y = -f.y;
  return f;
}

} // namespace

// ---------------------------------------------------------------------------
// Names

std::string TdateMan::DayName(int32_t index) {
  int32_t i = index % 7;
  if (i < 0) i += 7;
  if (inEnglish) return englishDays[i];
  return GetLocaleStr(LOCALE_SDAYNAME1 + i, englishDays[i]);
}

std::string TdateMan::MonthName(int32_t index) {
  if (index < 0 || index > 11) return "";
  if (inEnglish) return englishMonths[index];
  return GetLocaleStr(LOCALE_SMONTHNAME1 + index, englishMonths[index]);
}

std::string TdateMan::GetLocaleStr(int32_t item, const std::string& def) {
  UErrorCode status = U_ZERO_ERROR;
  icu::DateFormatSymbols symbols(icu::Locale::getDefault(), status);
  if (U_FAILURE(status)) return def;
  int32_t count = 0;
  const icu::UnicodeString* names = nullptr;
  int32_t i = -1;
  if (item >= LOCALE_SDAYNAME1 && item < LOCALE_SDAYNAME1 + 7) {
    names =
        symbols.getWeekdays(count, icu::DateFormatSymbols::FORMAT, icu::DateFormatSymbols::WIDE);
    i = (item - LOCALE_SDAYNAME1 + 1) % 7 + 1; // ICU: 1 = Sunday .. 7 = Saturday
  } else if (item >= LOCALE_SMONTHNAME1 && item < LOCALE_SMONTHNAME1 + 12) {
    names = symbols.getMonths(count, icu::DateFormatSymbols::FORMAT, icu::DateFormatSymbols::WIDE);
    i = item - LOCALE_SMONTHNAME1;
  }
  if (!names || i < 0 || i >= count || names[i].isEmpty()) return def;
  std::string r;
  names[i].toUTF8String(r);
  return firstChars(r, maxLocaleChars);
}

int32_t TdateMan::MonthIndex(const std::string& name) {
  if (name.size() <= 2) {
    int32_t n = 0;
    return toInt(name, n) ? n - 1 : -1;
  }
  const std::string s = lowerText(firstChars(name, 3));
  for (int32_t i = 0; i < 12; i++)
    if (s == monthAbbrevs[i]) return i;
  return -1;
}

int32_t TdateMan::StrToMonthNumber(const std::string& text) {
  const std::string s = lowerText(firstChars(text, 3));
  for (int32_t i = 0; i < 12; i++)
    if (s == lowerText(firstChars(MonthName(i), 3))) return i;
  return -1;
}

// ---------------------------------------------------------------------------
// Texts

std::string TdateMan::str2(int32_t n) {
  std::string s = std::to_string(n);
  return s.size() == 1 ? "0" + s : s;
}

std::string TdateMan::str3(int32_t n) {
  std::string s = std::to_string(n);
  while (s.size() < 3) s = "0" + s;
  return s;
}

std::string TdateMan::LongDateStr(int32_t year, int32_t month, int32_t day) {
  return std::to_string(day) + " " + MonthName(monthIndexOf(month)) + " " + std::to_string(year);
}

std::string TdateMan::shortDateStr(int32_t year, int32_t month, int32_t day) {
  std::string name = MonthName(monthIndexOf(month));
  if (charCount(name) > 4) name = firstChars(name, 3);
  return std::to_string(day) + " " + name + " " + std::to_string(year);
}

std::string TdateMan::LongDateTimestr(int32_t year, int32_t month, int32_t day, int32_t hour,
                                      int32_t minute) {
  return LongDateStr(year, month, day) + " " + TimeStr(hour, minute);
}

std::string TdateMan::LongDateTimestr(int32_t year, int32_t month, int32_t day, int32_t hour,
                                      int32_t minute, int32_t second) {
  return LongDateStr(year, month, day) + " " + TimeStr(hour, minute, second);
}

std::string TdateMan::LongDateStr(double j) {
  if (j == time_immemorial) return "Always";
  if (j == time_forever) return "Forever";
  int32_t y, m, d, h, mi, s;
  DecodeJulian(j, y, m, d, h, mi, s);
  return LongDateStr(y, m, d);
}

std::string TdateMan::LongDateTimestr(double j) {
  if (j == time_immemorial || j == time_forever) return LongDateStr(j);
  int32_t y, m, d, h, mi, s;
  DecodeJulian(j, y, m, d, h, mi, s);
  return LongDateTimestr(y, m, d, h, mi, s);
}

std::string TdateMan::LongDateStrDT(double dt) {
  int32_t y, m, d, h, mi, s;
  DecodeDateTime(dt, y, m, d, h, mi, s);
  return LongDateStr(y, m, d);
}

std::string TdateMan::shortDateStrDT(double dt) {
  int32_t y, m, d, h, mi, s;
  DecodeDateTime(dt, y, m, d, h, mi, s);
  return shortDateStr(y, m, d);
}

std::string TdateMan::LongDateTimestrDT(double dt, bool withSeconds) {
  int32_t y, m, d, h, mi, s;
  DecodeDateTime(dt, y, m, d, h, mi, s);
  return withSeconds ? LongDateTimestr(y, m, d, h, mi, s) : LongDateTimestr(y, m, d, h, mi);
}

std::string TdateMan::TimeStr(int32_t hour, int32_t minute) {
  if (useAmPm) return TimeStrAMPM(hour, minute);
  return str2(hour) + ":" + str2(minute);
}

std::string TdateMan::TimeStr(int32_t hour, int32_t minute, int32_t second) {
  if (useAmPm) return TimeStrAMPM(hour, minute, second);
  return str2(hour) + ":" + str2(minute) + ":" + str2(second);
}

std::string TdateMan::TimeStr(int32_t hour, int32_t minute, int32_t second, int32_t millisecond) {
  if (useAmPm) return TimeStrAMPM(hour, minute, second);
  return str2(hour) + ":" + str2(minute) + ":" + str2(second) + "." + str3(millisecond);
}

std::string TdateMan::TimeStr(double j) {
  int32_t y, m, d, h, mi, s;
  DecodeJulian(j, y, m, d, h, mi, s);
  return TimeStr(h, mi, s);
}

std::string TdateMan::TimeStrAMPM(int32_t hour, int32_t minute) {
  if (hour < 12) {
    if (hour == 0) hour = 12;
    if (hour == 12 && minute == 0) return "12 midnight";
    return std::to_string(hour) + ":" + str2(minute) + " a.m.";
  }
  if (hour > 12) hour -= 12;
  if (hour == 12 && minute == 0) return "12 Noon";
  return std::to_string(hour) + ":" + str2(minute) + " p.m.";
}

std::string TdateMan::TimeStrAMPM(int32_t hour, int32_t minute, int32_t second) {
  const std::string tail = ":" + str2(minute) + ":" + str2(second);
  if (hour < 12) {
    if (hour == 0) hour = 12;
    if (hour == 12 && minute == 0 && second == 0) return "12 midnight";
    return std::to_string(hour) + tail + " a.m.";
  }
  if (hour > 12) hour -= 12;
  if (hour == 12 && minute == 0 && second == 0) return "12 Noon";
  return std::to_string(hour) + tail + " p.m.";
}

namespace {

// Seconds rounded from the milliseconds (halves to even), carrying into the
// minute and hour; hour 24 becomes 0.
void roundSeconds(int32_t& h, int32_t& mi, int32_t& s, int32_t ms) {
  s = int32_t(std::nearbyint(s + ms / 1000.0));
  if (s >= 60) {
    s -= 60;
    mi++;
  }
  if (mi >= 60) {
    mi -= 60;
    h++;
  }
  if (h >= 24) h = 0;
}

} // namespace

std::string TdateMan::TimeStrDT(double dt, bool withSeconds, bool withMilliseconds) {
  int32_t h, mi, s, ms;
  DecodeTimeDT(dt, h, mi, s, ms);
  if (withMilliseconds) return TimeStr(h, mi, s, ms);
  if (withSeconds) {
    roundSeconds(h, mi, s, ms);
    return TimeStr(h, mi, s);
  }
  return TimeStr(h, mi);
}

std::string TdateMan::TimeStrDT(double dt, bool withSeconds) {
  return TimeStrDT(dt, withSeconds, false);
}

std::string TdateMan::TimeStrDT(double dt) {
  int32_t h, mi, s, ms;
  DecodeTimeDT(dt, h, mi, s, ms);
  return TimeStr(h, mi, s);
}

std::string TdateMan::TimeStrDTampm(double dt, bool withSeconds) {
  int32_t h, mi, s, ms;
  DecodeTimeDT(dt, h, mi, s, ms);
  if (!withSeconds) return TimeStrAMPM(h, mi);
  roundSeconds(h, mi, s, ms);
  return TimeStrAMPM(h, mi, s);
}

std::string TdateMan::TimeStrDTampm(double dt) {
  int32_t h, mi, s, ms;
  DecodeTimeDT(dt, h, mi, s, ms);
  return TimeStrAMPM(h, mi, s);
}

// ---------------------------------------------------------------------------
// SQL stamps

std::string TdateMan::SQLtimestamp(int32_t year, int32_t month, int32_t day, int32_t hour,
                                   int32_t minute, int32_t second) {
  return std::to_string(year) + "-" + str2(month) + "-" + str2(day) + " " + str2(hour) + ":" +
         str2(minute) + ":" + str2(second);
}

std::string TdateMan::SQLtimestamp(double j) {
  int32_t y, m, d, h, mi, s;
  DecodeJulian(j, y, m, d, h, mi, s);
  return SQLtimestamp(y, m, d, h, mi, s);
}

std::string TdateMan::SQLtimestamp() {
  return SQLtimestampDT(getLocalTime());
}

std::string TdateMan::SQLtimestamp2(double j) {
  if (j == time_immemorial || j == time_forever) return LongDateStr(j);
  return SQLtimestamp(j);
}

std::string TdateMan::SQLdatestamp() {
  return SQLdatestampDT(getLocalTime());
}

std::string TdateMan::SQLdatestamp(double j) {
  int32_t y, m, d, h, mi, s;
  DecodeJulian(j, y, m, d, h, mi, s);
  return std::to_string(y) + "-" + str2(m) + "-" + str2(d);
}

std::string TdateMan::SQLdatestamp2(double j) {
  if (j == time_immemorial || j == time_forever) return LongDateStr(j);
  return SQLdatestamp(j);
}

std::string TdateMan::SQLtimestampDT(double dt) {
  return SQLtimestampDT(dt, false);
}

std::string TdateMan::SQLtimestampDT(double dt, bool withMilliseconds) {
  int32_t y, m, d, h, mi, s, ms;
  if (!DecodeDateTime(dt, y, m, d, h, mi, s, ms)) return "invalid date";
  std::string r = SQLtimestamp(y, m, d, h, mi, s);
  if (withMilliseconds) r += "." + str3(ms);
  return r;
}

std::string TdateMan::SQLtimeOnlyStampDT(double dt, bool withMilliseconds) {
  int32_t y, m, d, h, mi, s, ms;
  if (!DecodeDateTime(dt, y, m, d, h, mi, s, ms)) return "invalid date";
  std::string r = str2(h) + ":" + str2(mi) + ":" + str2(s);
  if (withMilliseconds) r += "." + str3(ms);
  return r;
}

std::string TdateMan::SQLdatestampDT(double dt) {
  int32_t y, m, d, h, mi, s;
  if (!DecodeDateTime(dt, y, m, d, h, mi, s)) return "invalid date";
  return std::to_string(y) + "-" + str2(m) + "-" + str2(d);
}

std::string TdateMan::SQLfriendly(const std::string& stamp) {
  if (stamp == "-4713-01-01 12:00:00") return "Always";
  if (stamp.find("00:00:00") == std::string::npos) return stamp;
  std::string r = stamp.substr(0, stamp.find(' '));
  if (r == "9999-01-01") return "Forever";
  return r;
}

// ---------------------------------------------------------------------------
// Reading stamps and date texts

double TdateMan::SQLtime(const std::string& text) {
  if (text.empty() || text == "always") return time_immemorial;
  if (text == "forever") return time_forever;
  const StampFields f = readStamp(text);
  setWorking(f.y, f.m, f.d, f.h, f.mi, f.s, 0);
  return EncodeJulian();
}

void TdateMan::SQLdate(const std::string& text, int32_t& year, int32_t& month, int32_t& day,
                       int32_t& hour, int32_t& minute, int32_t& second) {
  StampFields f;
  if (text.empty() || text == "always")
    f.y = -9999;
  else if (text == "forever")
    f.y = 9999;
  else
    f = readStamp(text);
  year = f.y;
  month = f.m;
  day = f.d;
  hour = f.h;
  minute = f.mi;
  second = f.s;
}

void TdateMan::SQLdate(const std::string& text, double& dt) {
  int32_t y, m, d, h, mi, s;
  SQLdate(text, y, m, d, h, mi, s);
  dt = EncodeDateTime(y, m, d, h, mi, s);
}

double TdateMan::SQLtimeDT(const std::string& text) {
  const double j = SQLtime(text);
  return j == 0 ? 0 : DateTimeFromJulian(j);
}

double TdateMan::cellDateTime(const std::string& text) {
  if (text.empty()) return 0;
  TdateValue v;
  if (!readDateValue(text, v)) return SQLtimeDT(text);
  return EncodeDateTime(v.year, v.month, v.day, v.hour, v.minute, v.second) +
         v.millisecond / 86400000.0;
}

bool TdateMan::strToDate(const std::string& text, double& dt) {
  int32_t y = 0, m = 0, d = 0;
  if (text.size() == 8) {
    if (!toInt(text.substr(0, 4), y) || !toInt(text.substr(4, 2), m) ||
        !toInt(text.substr(6, 2), d))
      return false;
  } else if (text.size() > 8 && text[4] == ' ') {
    std::string rest = text.substr(5);
    const std::string name = takeTo(rest, ' ');
    if (!toInt(text.substr(0, 4), y) || !toInt(rest, d)) return false;
    if (name.size() <= 2 && !toInt(name, m)) return false;
    m = MonthIndex(name) + 1;
  } else if (text.size() > 8 && text[4] == '-') {
    if (!toInt(text.substr(0, 4), y) || !toInt(text.substr(5, 2), m) ||
        !toInt(text.substr(8, 2), d))
      return false;
  } else {
    return false;
  }
  dt = EncodeDateTime(y, m, d, 0.0);
  return true;
}

// ---------------------------------------------------------------------------
// Date cells

namespace {

// Reads 1 to `most` digits at s[i] (at least `least`); false when fewer.
bool dateCellDigits(const std::string& s, size_t& i, size_t least, size_t most, int32_t& v) {
  const size_t start = i;
  v = 0;
  while (i < s.size() && i - start < most && s[i] >= '0' && s[i] <= '9')
    v = v * 10 + (s[i++] - '0');
  return i - start >= least;
}

// The month (1..12) of a month name or its first three letters, in English
// or in the user's language; 0 for none.
int32_t dateCellMonth(const std::string& word) {
  if (word.empty()) return 0;
  const std::string w = lowerText(word);
  for (int32_t i = 0; i < 12; i++) {
    const std::string full = lowerText(englishMonths[i]);
    if (w == full || (w.size() >= 3 && full.compare(0, w.size(), w) == 0)) return i + 1;
  }
  TdateMan& dm = createDateMan();
  for (int32_t i = 0; i < 12; i++) {
    const std::string full = lowerText(dm.GetLocaleStr(LOCALE_SMONTHNAME1 + i, englishMonths[i]));
    if (w == full || (charCount(w) >= 3 && w == firstChars(full, charCount(w)))) return i + 1;
  }
  return 0;
}

// The letters of a month name at s[i], up to a blank or the end.
std::string dateCellWord(const std::string& s, size_t& i) {
  const size_t start = i;
  while (i < s.size() && s[i] != ' ' && !(s[i] >= '0' && s[i] <= '9')) ++i;
  return s.substr(start, i - start);
}

} // namespace

bool readDateValue(const std::string& text, TdateValue& out) {
  const size_t b = text.find_first_not_of(' ');
  if (b == std::string::npos) return false;
  const std::string s = text.substr(b, text.find_last_not_of(' ') - b + 1);
  TdateValue v;
  size_t i = 0;
  int32_t first = 0;
  if (!dateCellDigits(s, i, 1, 8, first)) return false;
  const size_t lead = i;
  const char sep = i < s.size() ? s[i] : '\0';
  bool ok = false;
  if (lead == 8) { // 20240229
    v.year = first / 10000;
    v.month = first / 100 % 100;
    v.day = first % 100;
    ok = true;
  } else if (lead == 4 && (sep == '-' || sep == '/' || sep == '.')) { // 2024-02-29
    v.year = first;
    ok = dateCellDigits(s, ++i, 1, 2, v.month) && i < s.size() && s[i] == sep &&
         dateCellDigits(s, ++i, 1, 2, v.day);
  } else if (lead == 4 && sep == ' ') { // 2024 February 29
    v.year = first;
    v.month = dateCellMonth(dateCellWord(s, ++i));
    ok = v.month > 0 && i < s.size() && s[i] == ' ' && dateCellDigits(s, ++i, 1, 2, v.day);
  } else if (lead <= 2 && (sep == '/' || sep == '.' || sep == '-')) { // 29/02/2024
    v.day = first;
    ok = dateCellDigits(s, ++i, 1, 2, v.month) && i < s.size() && s[i] == sep &&
         dateCellDigits(s, ++i, 4, 4, v.year);
  } else if (lead <= 2 && sep == ' ') { // 29 February 2024
    v.day = first;
    v.month = dateCellMonth(dateCellWord(s, ++i));
    ok = v.month > 0 && i < s.size() && s[i] == ' ' && dateCellDigits(s, ++i, 4, 4, v.year);
  }
  if (!ok || (i < s.size() && s[i] >= '0' && s[i] <= '9')) return false;
  if (i < s.size() && (s[i] == ' ' || s[i] == 'T')) {
    ++i;
    v.hasTime = true;
    if (!dateCellDigits(s, i, 1, 2, v.hour) || i >= s.size() || s[i] != ':' ||
        !dateCellDigits(s, ++i, 2, 2, v.minute))
      return false;
    if (i < s.size() && s[i] == ':') {
      if (!dateCellDigits(s, ++i, 2, 2, v.second)) return false;
      if (i < s.size() && (s[i] == '.' || s[i] == ',')) {
        ++i;
        const size_t start = i;
        int32_t scale = 100;
        for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i, scale /= 10)
          v.millisecond += (s[i] - '0') * scale;
        if (i == start) return false;
      }
    }
    if (i < s.size() && s[i] == 'Z') ++i;
  }
  if (i != s.size()) return false;
  if (v.year < 1 || v.year > 9999 || v.month < 1 || v.month > 12 || v.day < 1 || v.hour > 23 ||
      v.minute > 59 || v.second > 59)
    return false;
  int32_t y = 0, m = 0, d = 0;
  if (!civilFromDays(daysFromCivil(v.year, v.month, v.day), y, m, d) || d != v.day) return false;
  out = v;
  return true;
}

std::string isoDateValue(const std::string& text, bool withTime) {
  TdateValue v;
  if (!readDateValue(text, v)) return "";
  char buf[48];
  if (!withTime)
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", v.year, v.month, v.day);
  else if (v.millisecond == 0)
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d", v.year, v.month, v.day, v.hour,
                  v.minute, v.second);
  else
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%03d", v.year, v.month, v.day,
                  v.hour, v.minute, v.second, v.millisecond);
  return buf;
}

} // namespace korvane
