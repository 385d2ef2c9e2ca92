// TlongTime: a moment that may also be always, forever or undefined.
#include "foundation/r_date.h"

#include <algorithm>
#include <chrono>
#include <tuple>

namespace korvane {

namespace {

constexpr double openEndDays = 9999; // difference in days against always or forever

TdateMan& dm() {
  return createDateMan();
}

auto fieldsOf(const TlongTime& t) {
  return std::make_tuple(t.year, t.month, t.day, t.hour, t.minute, t.second);
}

} // namespace

TlongTime::TlongTime() {
  using namespace std::chrono;
  const auto now = system_clock::now();
  const auto days = floor<std::chrono::days>(now);
  const year_month_day ymd{days};
  const auto ms = duration_cast<milliseconds>(now - days).count();
  year = int32_t(ymd.year());
  month = int32_t(unsigned(ymd.month()));
  day = int32_t(unsigned(ymd.day()));
  hour = int32_t(ms / 3600000);
  minute = int32_t(ms / 60000 % 60);
  second = int32_t(ms / 1000 % 60);
  millisecond = int32_t(ms % 1000);
}

void TlongTime::setAlways(bool flag) {
  mode = flag ? 0 : 1;
  fundefined = false;
}

void TlongTime::setforever(bool flag) {
  mode = flag ? 2 : 1;
  fundefined = false;
}

std::string TlongTime::getstamp() const {
  if (fundefined) return "";
  if (mode == 0) return "-9999-01-01 00:00:00";
  if (mode == 2) return "9999-01-01 00:00:00";
  return dm().SQLtimestamp(year, month, day, hour, minute, second);
}

void TlongTime::setstamp(const std::string& text) {
  if (text.empty()) {
    fundefined = true;
    mode = 0;
    return;
  }
  fundefined = false;
  std::string s = text;
  std::transform(s.begin(), s.end(), s.begin(),
                 [](unsigned char c) { return char(c >= 'A' && c <= 'Z' ? c + 32 : c); });
  if (s == "always" || s.rfind("-9999", 0) == 0) {
    mode = 0;
  } else if (s == "forever" || s.rfind("9999", 0) == 0) {
    mode = 2;
  } else {
    mode = 1;
    dm().SQLdate(text, year, month, day, hour, minute, second);
  }
}

double TlongTime::getdt() const {
  if (mode == 0) return dm().EncodeDateTime(1900, 1, 1, 0, 0, 0);
  if (mode == 2) return dm().EncodeDateTime(9999, 1, 1, 0, 0, 0);
  return dm().EncodeDateTime(year, month, day, hour, minute, second);
}

void TlongTime::setdt(double dt) {
  int32_t y, m, d, h, mi, s;
  mode = 1;
  fundefined = false;
  if (!dm().DecodeDateTime(dt, y, m, d, h, mi, s)) return;
  year = y;
  month = m;
  day = d;
  hour = h;
  minute = mi;
  second = s;
}

double TlongTime::getj() const {
  if (mode == 0) return time_immemorial;
  if (mode == 2) return time_forever;
  return dm().EncodeJulian(year, month, day, hour, minute, second) - timeZone / 24;
}

void TlongTime::setj(double j) {
  mode = 1;
  fundefined = false;
  dm().DecodeJulian(j + timeZone / 24, year, month, day, hour, minute, second);
}

std::string TlongTime::LongDateTimeStr() const {
  if (fundefined) return "undefined";
  if (mode == 0) return "always";
  if (mode == 2) return "forever";
  return dm().LongDateTimestr(year, month, day, hour, minute, second);
}

std::string TlongTime::LongDateStr() const {
  if (fundefined) return "undefined";
  if (mode == 0) return "always";
  if (mode == 2) return "forever";
  return dm().LongDateStr(year, month, day);
}

void TlongTime::assign(const TlongTime* other) {
  if (!other || other == this) return;
  year = other->year;
  month = other->month;
  day = other->day;
  hour = other->hour;
  minute = other->minute;
  second = other->second;
  millisecond = other->millisecond;
  mode = other->mode;
  fundefined = other->fundefined;
}

bool TlongTime::Greater(const TlongTime& other) const {
  if (mode == 0) return false;
  if (mode == 2) return other.mode != 2;
  if (other.mode == 0) return true;
  if (other.mode == 2) return false;
  return fieldsOf(*this) > fieldsOf(other);
}

bool TlongTime::GreaterOrEqual(const TlongTime& other) const {
  if (mode == 0) return other.mode == 0;
  if (mode == 2) return true;
  return Greater(other) || (other.mode == 1 && fieldsOf(*this) == fieldsOf(other));
}

double TlongTime::DaysGreaterThan(const TlongTime& other) const {
  if (mode == other.mode && mode != 1) return 0;
  if (mode == 2 || other.mode == 0) return openEndDays;
  if (mode == 0 || other.mode == 2) return -openEndDays;
  if (year < 1900 || other.year < 1900) return getj() - other.getj();
  return getdt() - other.getdt();
}

void TlongTime::addTime(double days) {
  if (mode != 1) return;
  if (year < 1900)
    setj(getj() + days);
  else
    setdt(getdt() + days);
}

void TlongTime::addMonth(int32_t months) {
  // Carry in a count without a gap at year 0 (year -1 is the year before 1).
  const bool gapless = year != 0;
  const int64_t m0 = int64_t(month) - 1 + months; // months from January of the year
  int64_t y = (year < 0 ? int64_t(year) + 1 : year) + (m0 >= 0 ? m0 / 12 : (m0 - 11) / 12);
  const int64_t m = ((m0 % 12) + 12) % 12 + 1;
  if (gapless && y <= 0) y--;
  // A year beyond 32 bits leaves the moment as it was.
  if (y < INT32_MIN || y > INT32_MAX) return;
  month = int32_t(m);
  year = int32_t(y);
  const int32_t len = dm().DaysInMonth(year, month);
  if (day > len) day = len;
}

double TlongTime::timeInHours() const {
  return hour + minute / 60.0 + second / 3600.0;
}

void TlongTime::asSysTime(TsystemTime& st) const {
  int32_t y = year, m = month, d = day, h = hour, mi = minute, s = second;
  if (timeZone != 0) {
    TdateMan& man = dm();
    man.DecodeJulian(man.EncodeJulian(y, m, d, h, mi, s) - timeZone / 24, y, m, d, h, mi, s);
  }
  st.wYear = uint16_t(y);
  st.wMonth = uint16_t(m);
  st.wDay = uint16_t(d);
  st.wHour = uint16_t(h);
  st.wMinute = uint16_t(mi);
  st.wSecond = uint16_t(s);
  st.wMilliseconds = 0;
}

} // namespace korvane
