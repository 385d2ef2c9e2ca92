// Date manager: the time-zone table and conversions between UTC and the
// local time of a zone. Zones are named by their Windows names, as stored
// data holds them; ICU maps each to an IANA zone whose rules do the work.
#include "foundation/r_date.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <cstdio>
#include <unicode/basictz.h>
#include <unicode/calendar.h>
#include <unicode/strenum.h>
#include <unicode/timezone.h>
#include <unicode/tzrule.h>
#include <unicode/ucal.h>
#include <unicode/unistr.h>

namespace korvane {

struct Ttz::Impl {
  std::unique_ptr<icu::BasicTimeZone> zone; // never none once made
};

Ttz::Ttz() = default;
Ttz::~Ttz() = default;

namespace {

constexpr double unixEpochDays = 25569; // date-time of 1 January 1970
constexpr double msPerDay = 86400000.0;
constexpr const char* fallbackZone = "GMT Standard Time";

std::string utf8(const icu::UnicodeString& u) {
  std::string r;
  u.toUTF8String(r);
  return r;
}

std::string lowerAscii(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return s;
}

// Date-times count away from zero before 30 December 1899; these map them
// to and from a continuous day count.
double linearFromDateTime(double dt) {
  if (dt >= 0) return dt;
  const double d = std::trunc(dt);
  return d + std::fabs(dt - d);
}

double dateTimeFromLinear(double l) {
  if (l >= 0) return l;
  const double d = std::floor(l);
  const double t = l - d;
  return d == 0 ? t : d - t;
}

// Whole milliseconds, so that an instant on a change of clock is not taken
// for the millisecond before it.
double udateFromDateTime(double dt) {
  return std::nearbyint((linearFromDateTime(dt) - unixEpochDays) * msPerDay);
}

double dateTimeFromUdate(UDate u) {
  return dateTimeFromLinear(u / msPerDay + unixEpochDays);
}

// The ICU zone for an IANA id; UTC when ICU does not know it; none when
// even that cannot be made.
std::unique_ptr<icu::BasicTimeZone> makeZone(const icu::UnicodeString& iana) {
  std::unique_ptr<icu::TimeZone> tz(icu::TimeZone::createTimeZone(iana));
  auto* basic = dynamic_cast<icu::BasicTimeZone*>(tz.get());
  if (basic && *tz != icu::TimeZone::getUnknown()) {
    tz.release();
    return std::unique_ptr<icu::BasicTimeZone>(basic);
  }
  std::unique_ptr<icu::TimeZone> utc(icu::TimeZone::createTimeZone("Etc/UTC"));
  return std::unique_ptr<icu::BasicTimeZone>(dynamic_cast<icu::BasicTimeZone*>(utc.release()));
}

// A yearly rule as the Windows record gives it: month, day of week, week
// of the month (5 = last) and the local time of the change.
TsystemTime ruleDate(const icu::AnnualTimeZoneRule& rule, int32_t rawMs, int32_t savingsBeforeMs) {
  TsystemTime st;
  const icu::DateTimeRule* r = rule.getRule();
  if (!r) return st;
  st.wMonth = uint16_t(r->getRuleMonth() + 1);
  st.wDayOfWeek = uint16_t(std::max(0, r->getRuleDayOfWeek() - 1));
  int32_t week = 1;
  switch (r->getDateRuleType()) {
  case icu::DateTimeRule::DOW:
    week = r->getRuleWeekInMonth() < 0 ? 5 : r->getRuleWeekInMonth();
    break;
  case icu::DateTimeRule::DOW_GEQ_DOM:
    week = (r->getRuleDayOfMonth() - 1) / 7 + 1;
    break;
  case icu::DateTimeRule::DOW_LEQ_DOM:
    week = r->getRuleDayOfMonth() >= 28 ? 5 : r->getRuleDayOfMonth() / 7;
    break;
  default:
    st.wDayOfWeek = 0;
    week = r->getRuleDayOfMonth();
    break;
  }
  st.wDay = uint16_t(std::clamp(week, 1, 31));
  int64_t ms = r->getRuleMillisInDay();
  if (r->getTimeRuleType() == icu::DateTimeRule::UTC_TIME)
    ms += rawMs + savingsBeforeMs;
  else if (r->getTimeRuleType() == icu::DateTimeRule::STANDARD_TIME)
    ms += savingsBeforeMs;
  ms = ((ms % 86400000) + 86400000) % 86400000;
  st.wHour = uint16_t(ms / 3600000);
  st.wMinute = uint16_t(ms / 60000 % 60);
  st.wSecond = uint16_t(ms / 1000 % 60);
  return st;
}

// The record of a zone's rules as they stand at `now`.
TtimeZoneInformation zoneInfo(icu::BasicTimeZone& zone, UDate now) {
  TtimeZoneInformation info;
  UErrorCode status = U_ZERO_ERROR;
  icu::InitialTimeZoneRule* initial = nullptr;
  icu::AnnualTimeZoneRule* stdRule = nullptr;
  icu::AnnualTimeZoneRule* dstRule = nullptr;
  zone.getSimpleRulesNear(now, initial, stdRule, dstRule, status);
  std::unique_ptr<icu::InitialTimeZoneRule> a(initial);
  std::unique_ptr<icu::AnnualTimeZoneRule> b(stdRule), c(dstRule);
  int32_t raw = zone.getRawOffset();
  if (U_SUCCESS(status) && initial) raw = initial->getRawOffset();
  info.Bias = -raw / 60000;
  if (U_SUCCESS(status) && stdRule && dstRule) {
    const int32_t savings = dstRule->getDSTSavings();
    info.DaylightBias = -savings / 60000;
    info.DaylightDate = ruleDate(*dstRule, raw, 0);
    info.StandardDate = ruleDate(*stdRule, raw, savings);
  }
  return info;
}

std::string displayText(int32_t bias, const std::string& iana) {
  const int32_t off = -bias;
  const int32_t a = std::abs(off);
  char buf[32];
  std::snprintf(buf, sizeof buf, "(UTC%c%02d:%02d) ", off < 0 ? '-' : '+', a / 60, a % 60);
  std::string place = iana;
  std::replace(place.begin(), place.end(), '_', ' ');
  return buf + place;
}

} // namespace

// ---------------------------------------------------------------------------
// Reading the table

void TdateMan::readZones() {
  fzonesRead = true;
  ftimezones.clear();
  fTZname.clear();
  fTZdayname.clear();
  try {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::StringEnumeration> ids(icu::TimeZone::createTimeZoneIDEnumeration(
        UCAL_ZONE_TYPE_CANONICAL, nullptr, nullptr, status));
    std::set<std::string> names;
    if (U_SUCCESS(status) && ids) {
      while (const icu::UnicodeString* id = ids->snext(status)) {
        if (U_FAILURE(status)) break;
        UErrorCode st = U_ZERO_ERROR;
        icu::UnicodeString win;
        icu::TimeZone::getWindowsID(*id, win, st);
        if (U_SUCCESS(st) && !win.isEmpty()) names.insert(utf8(win));
      }
    }
    const UDate now = icu::Calendar::getNow();
    for (const std::string& name : names) {
      TtzEntry e;
      e.name = name;
      UErrorCode st = U_ZERO_ERROR;
      icu::UnicodeString iana;
      icu::TimeZone::getIDForWindowsID(icu::UnicodeString::fromUTF8(name), nullptr, iana, st);
      std::unique_ptr<icu::BasicTimeZone> zone;
      if (U_SUCCESS(st) && !iana.isEmpty()) zone = makeZone(iana);
      if (zone) {
        auto tz = std::make_unique<Ttz>();
        tz->fimpl = std::make_unique<Ttz::Impl>();
        tz->fimpl->zone = std::move(zone);
        tz->index = int32_t(ftimezones.size());
        tz->ianaID = utf8(iana);
        tz->info = zoneInfo(*tz->fimpl->zone, now);
        tz->display = displayText(tz->info.Bias, tz->ianaID);
        e.tz = std::move(tz);
      }
      ftimezones.push_back(std::move(e));
    }
    // The computer's zone: the host's IANA zone by its Windows name.
    std::unique_ptr<icu::TimeZone> host(icu::TimeZone::detectHostTimeZone());
    if (host) {
      icu::UnicodeString id, win;
      host->getID(id);
      UErrorCode st = U_ZERO_ERROR;
      icu::UnicodeString canonical;
      UBool isSystem = false;
      icu::TimeZone::getCanonicalID(id, canonical, isSystem, st);
      if (U_FAILURE(st)) canonical = id;
      st = U_ZERO_ERROR;
      icu::TimeZone::getWindowsID(canonical, win, st);
      if (U_SUCCESS(st)) fTZname = utf8(win);
    }
    if (!fTZname.empty()) {
      fTZdayname = fTZname;
      const size_t p = fTZdayname.rfind("Standard Time");
      if (p != std::string::npos) fTZdayname.replace(p, 13, "Daylight Time");
      if (fTZdayname == "GMT Daylight Time") fTZdayname = "British Summer Time";
    }
  } catch (...) {
    // Out of memory while reading: the table stays as far as it got.
  }
}

// The zone of that Windows name (case ignored); "GMT Standard Time" for an
// unknown name; none (meaning UTC) when that is missing too.
Ttz* TdateMan::findZone(const std::string& zoneName) {
  zones();
  const std::string want = lowerAscii(zoneName);
  Ttz* fallback = nullptr;
  for (TtzEntry& e : ftimezones) {
    if (lowerAscii(e.name) == want) return e.tz.get();
    if (e.name == fallbackZone) fallback = e.tz.get();
  }
  return fallback;
}

// ---------------------------------------------------------------------------
// Conversions

namespace {

// Local date-time in the zone (UTC for none) of a UTC date-time.
double toLocal(Ttz* tz, double utcDt) {
  if (!tz || !std::isfinite(utcDt)) return utcDt;
  const UDate u = udateFromDateTime(utcDt);
  int32_t raw = 0, dst = 0;
  UErrorCode st = U_ZERO_ERROR;
  tz->fimpl->zone->getOffset(u, false, raw, dst, st);
  if (U_FAILURE(st)) return utcDt;
  return dateTimeFromUdate(u + raw + dst);
}

// Drops the milliseconds of a date-time.
double dropMs(TdateMan& dm, double dt) {
  int32_t y, m, d, h, mi, s;
  if (!dm.DecodeDateTime(dt, y, m, d, h, mi, s)) return dt;
  return dm.EncodeDateTime(y, m, d, h, mi, s);
}

double sysTimeWithMs(TdateMan& dm, const TsystemTime& st) {
  const double dt = dm.SysTimeToDateTime(st);
  return dateTimeFromLinear(linearFromDateTime(dt) + st.wMilliseconds / msPerDay);
}

} // namespace

TtimeZoneInformation TdateMan::getTzi(const std::string& zoneName) {
  Ttz* tz = findZone(zoneName);
  return tz ? tz->info : TtimeZoneInformation();
}

double TdateMan::localtimeFromName(const std::string& zoneName, const TsystemTime& utc) {
  return toLocal(findZone(zoneName), sysTimeWithMs(*this, utc));
}

double TdateMan::localtimeFromName(const std::string& zoneName, double utcDateTime) {
  return localtimeFromName(zoneName, DateTimeToSysTime(utcDateTime));
}

double TdateMan::localtimeFromNameJD(const std::string& zoneName, double utcJulian) {
  return localtimeFromName(zoneName, DateTimeFromJulian(utcJulian));
}

double TdateMan::LocalTimeFromIndex(int32_t index, const TsystemTime& utc) {
  zones();
  Ttz* tz = index >= 0 && size_t(index) < ftimezones.size() ? ftimezones[size_t(index)].tz.get()
                                                            : nullptr;
  return toLocal(tz, sysTimeWithMs(*this, utc));
}

double TdateMan::SysTimeToLocalTime(const TsystemTime& utc) {
  return LocalTimeFromGMT(SysTimeToDateTime(utc));
}

double TdateMan::LocalTimeFromGMT(double utcDateTime) {
  if (!std::isfinite(utcDateTime)) return defaultdate;
  const UDate u = udateFromDateTime(utcDateTime);
  std::unique_ptr<icu::TimeZone> host(icu::TimeZone::detectHostTimeZone());
  int32_t raw = 0, dst = 0;
  UErrorCode st = U_ZERO_ERROR;
  if (host) host->getOffset(u, false, raw, dst, st);
  if (!host || U_FAILURE(st)) raw = dst = 0;
  return dropMs(*this, dateTimeFromUdate(u + raw + dst));
}

double TdateMan::GMTfromLocalTime(const std::string& zoneName, double localDateTime) {
  Ttz* tz = findZone(zoneName);
  double utc = localDateTime;
  if (tz && std::isfinite(localDateTime)) {
    const UDate u = udateFromDateTime(localDateTime);
    int32_t raw = 0, dst = 0;
    UErrorCode st = U_ZERO_ERROR;
    tz->fimpl->zone->getOffsetFromLocal(u, UCAL_TZ_LOCAL_STANDARD_FORMER,
                                        UCAL_TZ_LOCAL_DAYLIGHT_FORMER, raw, dst, st);
    if (U_SUCCESS(st)) utc = dateTimeFromUdate(u - raw - dst);
  }
  return SysTimeToDateTime(DateTimeToSysTime(utc));
}

double TdateMan::getLocalTime() {
  const TsystemTime now = getgmt();
  const UDate u = udateFromDateTime(sysTimeWithMs(*this, now));
  std::unique_ptr<icu::TimeZone> host(icu::TimeZone::detectHostTimeZone());
  int32_t raw = 0, dst = 0;
  UErrorCode st = U_ZERO_ERROR;
  if (host) host->getOffset(u, false, raw, dst, st);
  if (!host || U_FAILURE(st)) raw = dst = 0;
  const double local = dateTimeFromUdate(u + raw + dst);
  setgmtDt(local);
  return dropMs(*this, local);
}

bool TdateMan::isDaylightSaving(const std::string& zoneName, const TsystemTime& utc,
                                double& hours) {
  Ttz* tz = findZone(zoneName);
  const double utcDt = sysTimeWithMs(*this, utc);
  const double local = toLocal(tz, utcDt);
  const int32_t d =
      int32_t(std::nearbyint((linearFromDateTime(local) - linearFromDateTime(utcDt)) * 1440));
  lastDaylightBias = tz ? tz->info.DaylightBias : 0;
  hours = d / 60.0;
  if (!tz) return false;
  int32_t raw = 0, dst = 0;
  UErrorCode st = U_ZERO_ERROR;
  tz->fimpl->zone->getOffset(udateFromDateTime(utcDt), false, raw, dst, st);
  return U_SUCCESS(st) && dst != 0;
}

bool TdateMan::isDaylightSaving(const std::string& zoneName, const TsystemTime& utc) {
  double hours = 0;
  return isDaylightSaving(zoneName, utc, hours);
}

bool TdateMan::isDaylightSaving(const std::string& zoneName) {
  const TsystemTime now = getgmt();
  return isDaylightSaving(zoneName, now);
}

} // namespace korvane
