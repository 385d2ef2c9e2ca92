// Date manager: construction, Julian dates, the calendar, date-times and
// system times, seasons and zodiac signs. Texts and stamps are in
// r_date_text.cpp, time zones in r_date_zones.cpp, moments in
// r_date_moment.cpp.
#include "foundation/r_date.h"

#include <chrono>
#include <cmath>

namespace korvane {

std::unique_ptr<TdateMan> dateman;

TdateMan& createDateMan() {
  if (!dateman) dateman = std::make_unique<TdateMan>();
  return *dateman;
}

void freeDateMan() {
  dateman.reset();
}

int64_t daysFromCivil(int64_t y, int64_t m, int64_t d) {
  // A month outside 1..12 counts on from the year's first: month 13 is
  // January of the next year, month 0 December of the one before.
  y += (m > 0 ? m - 1 : m - 12) / 12;
  m = ((m - 1) % 12 + 12) % 12 + 1;
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468 + 719163; // 719163: 1970-01-01 counted from 0001-01-01 as 0
}

bool civilFromDays(int64_t z, int32_t& y, int32_t& m, int32_t& d) {
  // The days whose year fits in 32 bits.
  static const int64_t first = daysFromCivil(INT32_MIN, 1, 1);
  static const int64_t last = daysFromCivil(INT32_MAX, 12, 31);
  if (z < first || z > last) {
    y = m = d = 0;
    return false;
  }
  z -= 719163; // to days since 1970-01-01
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  d = int32_t(doy - (153 * mp + 2) / 5 + 1);
  m = int32_t(mp < 10 ? mp + 3 : mp - 9);
  y = int32_t(yoe + era * 400 + (m <= 2));
  return true;
}

namespace {

constexpr int64_t msPerDay = 86400000;
constexpr double maxJulianDays = 1e11; // about 270 million years: beyond it years overflow

bool gregorianLeap(int32_t y) {
  return y % 4 == 0 && (y % 100 != 0 || y % 400 == 0);
}

int32_t gregorianMonthDays(int32_t y, int32_t m) {
  static constexpr int32_t len[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && gregorianLeap(y) ? 29 : len[m - 1];
}

// The date-time of a date in years 1..9999 (date part only); false when
// the date is impossible.
bool encodeDate(int32_t y, int32_t m, int32_t d, double& date) {
  if (y < 1 || y > 9999 || m < 1 || m > 12 || d < 1 || d > gregorianMonthDays(y, m)) return false;
  date = double(daysFromCivil(y, m, d) - daysFromCivil(1899, 12, 30));
  return true;
}

// A date part and a time of day joined: before 30 December 1899 the time
// counts away from zero.
double joinDateTime(double date, double time) {
  return date < 0 ? date - time : date + time;
}

struct Decoded {
  int32_t y = 0, m = 0, d = 0, h = 0, mi = 0, s = 0, ms = 0;
};

// A date-time to its parts, rounded to the millisecond. False for values
// that are not numbers or lie outside years 1..9999.
bool decodeDt(double dt, Decoded& r) {
  if (!std::isfinite(dt) || std::fabs(dt) > 3e6) return false;
  const int64_t total = int64_t(std::nearbyint(dt * double(msPerDay)));
  const int64_t days = total / msPerDay; // toward zero
  int64_t time = total % msPerDay;
  if (time < 0) time = -time;
  const int64_t date = days + daysFromCivil(1899, 12, 30);
  civilFromDays(date, r.y, r.m, r.d);
  if (r.y < 1 || r.y > 9999) return false;
  r.h = int32_t(time / 3600000);
  r.mi = int32_t(time / 60000 % 60);
  r.s = int32_t(time / 1000 % 60);
  r.ms = int32_t(time % 1000);
  return true;
}

double fracOf(double x) {
  return x - std::trunc(x);
}

int32_t roundEvenDate(double x) {
  return int32_t(std::nearbyint(x));
}

const char* const zodiacNames[12] = {"Aries",       "Taurus",    "Gemini",   "Cancer",
                                     "Leo",         "Virgo",     "Libra",    "Scorpio",
                                     "Sagittarius", "Capricorn", "Aquarius", "Pisces"};
constexpr int32_t zodiacDates[12][4] = {{3, 21, 4, 19},  {4, 20, 5, 20},   {5, 21, 6, 20},
                                        {6, 21, 7, 22},  {7, 23, 8, 22},   {8, 23, 9, 22},
                                        {9, 23, 10, 23}, {10, 24, 11, 21}, {11, 22, 12, 21},
                                        {12, 22, 1, 19}, {1, 20, 2, 18},   {2, 19, 3, 20}};

} // namespace

// ---------------------------------------------------------------------------
// Construction

TdateMan::TdateMan() {
  double d = 0;
  encodeDate(2010, 12, 1, d);
  defaultdate = d;
  flocal = std::make_unique<TlongTime>();
  for (int32_t i = 0; i < 12; i++) {
    auto z = std::make_unique<Tzodiac>();
    z->name = zodiacNames[i];
    z->symbol = uint16_t(94 + i);
    z->fromMonth = zodiacDates[i][0];
    z->fromDay = zodiacDates[i][1];
    z->toMonth = zodiacDates[i][2];
    z->toDay = zodiacDates[i][3];
    fzodiac.push_back(std::move(z));
  }
}

TdateMan::~TdateMan() = default;

void TdateMan::setWorking(int32_t y, int32_t m, int32_t d, int32_t h, int32_t mi, int32_t s,
                          int32_t ms) {
  fyear = y;
  fmonth = m;
  fday = d;
  fhour = h;
  fmin = mi;
  fsec = s;
  fmilli = ms;
}

// ---------------------------------------------------------------------------
// Julian dates (the method of Meeus, Astronomical Algorithms, chapter 7)

double TdateMan::getJulianDate(int32_t year, int32_t month, int32_t day, double gmt) {
  if (!std::isfinite(gmt)) return 0;
  int64_t y = year;
  int64_t m = month;
  double D = day;
  if (y < 0) y++;
  if (m == 0 && D == 0) D = 31;
  if (m < 3) {
    m += 12;
    y--;
  }
  double c = 365.25 * double(y);
  if (y < 0) c -= 0.75;
  const double C = std::trunc(c);
  const double E = std::trunc(30.6001 * double(m + 1));
  double B = 0;
  const bool gregorian = !(y < 1582 || (y == 1582 && m < 10) || (y == 1582 && m == 10 && D < 15));
  if (gregorian) {
    const int64_t A = y / 100;
    B = double(2 - A + A / 4);
  }
  const double j = B + C + E + D + 1720994.5 + gmt / 24;
  if (!std::isfinite(j) || std::fabs(j) > maxJulianDays) return 0;
  return j;
}

double TdateMan::EncodeJulian(int32_t year, int32_t month, int32_t day, int32_t hour,
                              int32_t minute, int32_t second) {
  return getJulianDate(year, month, day, hour + minute / 60.0 + second / 3600.0);
}

double TdateMan::EncodeJulian(int32_t year, int32_t month, int32_t day, double gmt) {
  return getJulianDate(year, month, day, gmt);
}

double TdateMan::EncodeJulian() {
  return EncodeJulian(fyear, fmonth, fday, fhour, fmin, fsec);
}

void TdateMan::DayFromJulian(double j, int32_t& year, int32_t& month, int32_t& day, double& gmt) {
  if (!std::isfinite(j) || std::fabs(j) > maxJulianDays) j = 0;
  // The method holds from Julian date -0.5 on. An earlier date is moved on
  // by whole four-year cycles of the Julian calendar (1461 days each) and
  // its year moved back by four years a cycle.
  double cycles = 0;
  if (j + 0.5 < 0) {
    cycles = std::ceil(-(j + 0.5) / 1461);
    j += cycles * 1461;
  }
  double Z = std::trunc(j + 0.5);
  const double F = fracOf(j + 0.5);
  if (Z > 2299160) {
    const double alpha = std::trunc((Z - 1867216.25) / 36524.25);
    Z = Z + 1 + alpha - std::trunc(alpha / 4);
  }
  const double B = Z + 1524;
  const double C = std::trunc((B - 122.1) / 365.25);
  const double D = std::trunc(365.25 * C);
  const double E = std::trunc((B - D) / 30.6001);
  const double rest = B - D + F - std::trunc(30.6001 * E);
  day = int32_t(std::trunc(rest));
  gmt = fracOf(rest) * 24;
  month = int32_t(E < 13.5 ? E - 1 : E - 13);
  double y = month > 2.5 ? C - 4716 : C - 4715; // astronomical, with a year 0
  y -= 4 * cycles;
  if (y < 1) y -= 1;
  year = int32_t(y);
}

void TdateMan::DecodeJulian(double j, int32_t& year, int32_t& month, int32_t& day, int32_t& hour,
                            int32_t& minute, int32_t& second) {
  double gmt = 0;
  DayFromJulian(j, year, month, day, gmt);
  hour = int32_t(std::trunc(gmt));
  const double mins = (gmt - hour) * 60;
  minute = int32_t(std::trunc(mins));
  second = roundEvenDate((mins - minute) * 60);
  if (second >= 60) {
    second = 0;
    minute++;
  }
  if (minute >= 60) {
    minute = 0;
    hour++;
  }
  if (hour >= 24) {
    hour = 0;
    day++;
  }
  if (day > DaysInMonth(year, month)) {
    day = 1;
    month++;
  }
  if (month > 12) {
    month = 1;
    year++;
    if (year == 0) year = 1; // no year 0
  }
  setWorking(year, month, day, hour, minute, second, 0);
}

void TdateMan::DecodeJulian(double j, double& dt) {
  int32_t y = 0, m = 0, d = 0;
  double gmt = 0;
  DayFromJulian(j, y, m, d, gmt);
  double date = 0;
  dt = encodeDate(y, m, d, date) ? date + gmt / 24 : defaultdate;
}

void TdateMan::DecodeJulian(double j) {
  int32_t y, m, d, h, mi, s;
  DecodeJulian(j, y, m, d, h, mi, s);
}

double TdateMan::DateTimeToJulian(double dt) {
  Decoded r;
  if (!decodeDt(dt, r)) return 0;
  setWorking(r.y, r.m, r.d, r.h, r.mi, r.s, 0);
  return getJulianDate(r.y, r.m, r.d, r.h + r.mi / 60.0 + r.s / 3600.0 + r.ms / 3600000.0);
}

double TdateMan::DateTimeFromJulian(double j) {
  const double dt = j - getJulianDate(1899, 12, 30, 0);
  return dt < 0 ? 0 : dt;
}

double TdateMan::NowJD() {
  return DateTimeToJulian(getgmtDt());
}

bool TdateMan::wholeday(const TlongTime& t) {
  return t.hour == 0 && t.minute == 0 && t.second == 0 && t.millisecond == 0;
}

bool TdateMan::WholeDay(double j) {
  if (!std::isfinite(j)) return false;
  double f = j - std::floor(j);
  return std::fabs(f - 0.5) < 0.5 / 86400;
}

// ---------------------------------------------------------------------------
// Calendar

int32_t TdateMan::DaysInMonth(int32_t year, int32_t month) {
  if (month < 1 || month > 12) return 0;
  if (month == 2) return year >= 0 && gregorianLeap(year) ? 29 : 28;
  return gregorianMonthDays(2001, month);
}

int32_t TdateMan::dayOfyear(int32_t year, int32_t month, int32_t day) {
  int64_t r = day;
  for (int32_t m = 1; m < month && m <= 12; m++) r += DaysInMonth(year, m);
  return r > INT32_MAX ? -1 : int32_t(r);
}

void TdateMan::reverseDayOfYear(int32_t dayOfYear, int32_t year, int32_t& month, int32_t& day) {
  month = 1;
  int32_t total = 0;
  while (month < 12 && total + DaysInMonth(year, month) < dayOfYear) {
    total += DaysInMonth(year, month);
    month++;
  }
  day = dayOfYear - total;
}

int32_t TdateMan::dayOfWeek(int32_t year, int32_t month, int32_t day) {
  // At 11:00 a Julian date is never 0, so 0 can only mean failure.
  const double j = getJulianDate(year, month, day, 11.0);
  if (j == 0) return -1;
  int32_t r = roundEvenDate(fracOf((j + 1.5) / 7) * 7);
  r %= 7;
  if (r < 0) r += 7;
  return r;
}

int32_t TdateMan::dayOfWeekDt(double dt) {
  int32_t dom = 0;
  return dayOfWeekDt(dt, dom);
}

int32_t TdateMan::dayOfWeekDt(double dt, int32_t& dayOfMonth) {
  Decoded r;
  if (!decodeDt(dt, r)) {
    dayOfMonth = 0;
    return 0;
  }
  dayOfMonth = r.d;
  return dayOfWeek(r.y, r.m, r.d);
}

int32_t TdateMan::weekOfYear(int32_t year, int32_t month, int32_t day) {
  auto mondayFirst = [this](int32_t y, int32_t m, int32_t d) {
    const int32_t w = dayOfWeek(y, m, d); // -1 when it cannot be computed
    return w == 0 ? 7 : w;
  };
  const int32_t w = mondayFirst(year, 1, 1);
  const int32_t doy = dayOfyear(year, month, day);
  const int32_t yearLength = dayOfyear(year, 12, 31);
  // A day outside the year, or a year too far out for the calendar.
  if (w < 0 || doy < 1 || doy > yearLength) return 0;
  const int32_t first = w <= 4 ? 1 : 0;
  int32_t r = first + (w - 1 + doy - 1) / 7;
  // Days before the first week belong to the last week of the year before,
  // which is 52 or 53 by the same rule.
  if (r == 0) {
    if (year == INT32_MIN) return 52;
    return weekOfYear(year == 1 ? -1 : year - 1, 12, 31);
  }
  if (r == 53 && year != INT32_MAX) {
    const int32_t next = mondayFirst(year == -1 ? 1 : year + 1, 1, 1);
    if (next >= 1 && next <= 4) r = 1;
  }
  return r;
}

int32_t TdateMan::minuteDt(double dt) {
  Decoded r;
  return decodeDt(dt, r) ? r.mi : 0;
}

// ---------------------------------------------------------------------------
// Date-times and system times

double TdateMan::EncodeDateTime(int32_t year, int32_t month, int32_t day, int32_t hour,
                                int32_t minute, int32_t second) {
  double date = 0;
  if (!encodeDate(year, month, day, date)) return defaultdate;
  if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59)
    return defaultdate;
  return joinDateTime(date, (hour * 3600.0 + minute * 60.0 + second) / 86400.0);
}

double TdateMan::EncodeDateTime(int32_t year, int32_t month, int32_t day, double gmt) {
  double date = 0;
  if (!encodeDate(year, month, day, date) || !std::isfinite(gmt)) return defaultdate;
  return date + gmt / 24;
}

double TdateMan::EncodeDateTime() {
  return EncodeDateTime(fyear, fmonth, fday, fhour, fmin, fsec);
}

bool TdateMan::DecodeDateTime(double dt, int32_t& year, int32_t& month, int32_t& day, int32_t& hour,
                              int32_t& minute, int32_t& second, int32_t& millisecond) {
  Decoded r;
  const bool ok = decodeDt(dt, r);
  if (!ok) r = Decoded();
  year = r.y;
  month = r.m;
  day = r.d;
  hour = r.h;
  minute = r.mi;
  second = r.s;
  millisecond = r.ms;
  return ok;
}

bool TdateMan::DecodeDateTime(double dt, int32_t& year, int32_t& month, int32_t& day, int32_t& hour,
                              int32_t& minute, int32_t& second) {
  int32_t ms = 0;
  return DecodeDateTime(dt, year, month, day, hour, minute, second, ms);
}

bool TdateMan::DecodeDateTime(double dt) {
  Decoded r;
  if (!decodeDt(dt, r)) return false;
  setWorking(r.y, r.m, r.d, r.h, r.mi, r.s, fmilli);
  return true;
}

bool TdateMan::DecodeTimeDT(double dt, int32_t& hour, int32_t& minute, int32_t& second,
                            int32_t& millisecond) {
  int32_t y, m, d;
  return DecodeDateTime(dt, y, m, d, hour, minute, second, millisecond);
}

TsystemTime TdateMan::DateTimeToSysTime(double dt) {
  TsystemTime st;
  Decoded r;
  if (!decodeDt(dt, r)) return st;
  st.wYear = uint16_t(r.y);
  st.wMonth = uint16_t(r.m);
  st.wDay = uint16_t(r.d);
  st.wHour = uint16_t(r.h);
  st.wMinute = uint16_t(r.mi);
  st.wSecond = uint16_t(r.s);
  st.wMilliseconds = uint16_t(r.ms);
  const int64_t days = daysFromCivil(r.y, r.m, r.d); // 1 January 0001 (a Monday) is day 1
  st.wDayOfWeek = uint16_t(days % 7);
  return st;
}

double TdateMan::SysTimeToDateTime(const TsystemTime& st) {
  double date = 0;
  if (!encodeDate(st.wYear, st.wMonth, st.wDay, date)) return defaultdate;
  if (st.wHour > 23 || st.wMinute > 59 || st.wSecond > 59) return defaultdate;
  return joinDateTime(date, (st.wHour * 3600.0 + st.wMinute * 60.0 + st.wSecond) / 86400.0);
}

TsystemTime TdateMan::getgmt() {
  using namespace std::chrono;
  const int64_t ms = duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
  int64_t days = ms / msPerDay;
  int64_t rest = ms % msPerDay;
  if (rest < 0) {
    rest += msPerDay;
    days--;
  }
  TsystemTime st;
  int32_t y, m, d;
  civilFromDays(days + daysFromCivil(1970, 1, 1), y, m, d);
  st.wYear = uint16_t(y);
  st.wMonth = uint16_t(m);
  st.wDay = uint16_t(d);
  st.wHour = uint16_t(rest / 3600000);
  st.wMinute = uint16_t(rest / 60000 % 60);
  st.wSecond = uint16_t(rest / 1000 % 60);
  st.wMilliseconds = uint16_t(rest % 1000);
  st.wDayOfWeek = uint16_t((days % 7 + 7 + 4) % 7); // 1 January 1970 was a Thursday
  setWorking(y, m, d, st.wHour, st.wMinute, st.wSecond, st.wMilliseconds);
  return st;
}

double TdateMan::getgmtDt() {
  return SysTimeToDateTime(getgmt());
}

void TdateMan::setgmtDt(double dt) {
  Decoded r;
  if (decodeDt(dt, r)) setWorking(r.y, r.m, r.d, r.h, r.mi, r.s, r.ms);
}

int32_t TdateMan::getyear() {
  TsystemTime st = getgmt();
  return st.wYear;
}

TlongTime& TdateMan::getLocal() {
  flocal->setdt(getLocalTime());
  return *flocal;
}

// ---------------------------------------------------------------------------
// Seasons and signs

double TdateMan::springEquiox(int32_t year) {
  return (double(year) - 2010) * tropicalYear + spring2010;
}

double TdateMan::summerSolstice(int32_t year) {
  return (double(year) - 2010) * tropicalYear + summer2010;
}

double TdateMan::autumnEquiox(int32_t year) {
  return (double(year) - 2010) * tropicalYear + autumn2010;
}

double TdateMan::winterSolstice(int32_t year) {
  return (double(year) - 2010) * tropicalYear + winter2010;
}

Tzodiac& TdateMan::getZodiac(int32_t index) {
  int32_t i = index % 12;
  if (i < 0) i += 12;
  return *fzodiac[size_t(i)];
}

int32_t TdateMan::ZodiacFromDate(int32_t month, int32_t day) {
  for (size_t i = 0; i < fzodiac.size(); i++) {
    const Tzodiac& z = *fzodiac[i];
    if ((month == z.fromMonth && day >= z.fromDay) || (month == z.toMonth && day <= z.toDay))
      return int32_t(i);
  }
  return -1;
}

} // namespace korvane
