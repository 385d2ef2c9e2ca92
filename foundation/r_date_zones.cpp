// Date manager: the time-zone table and conversions between UTC and the
// local time of a zone. Zones are named by their Windows names, as stored
// data holds them; ICU maps each to an IANA zone, and the zone's offsets
// and daylight-saving rules are read from the system's time-zone database
// (TZif files under /usr/share/zoneinfo, or $TZDIR), so that they follow
// the system's updates rather than the rules built into ICU.
//
// Operations: Ttz::loadTZif, Ttz::loadPosix, Ttz::offsetAt, Ttz::utcOfLocal,
// TdateMan::readZones, findZone, getTzi, localtimeFromName,
// localtimeFromNameJD, LocalTimeFromIndex, SysTimeToLocalTime,
// LocalTimeFromGMT, GMTfromLocalTime, getLocalTime, isDaylightSaving.
#include "foundation/r_date.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <set>
#include <unicode/strenum.h>
#include <unicode/timezone.h>
#include <unicode/ucal.h>
#include <unicode/unistr.h>
#include <unistd.h>

#include "foundation/r_messages.h"
#include "platform/core/byte_order.h"
#include "platform/core/text_case.h"

namespace korvane {

namespace {

constexpr double unixEpochDaysZones = 25569; // date-time of 1 January 1970
constexpr double msPerDayZones = 86400000.0;
constexpr int64_t secondsPerDay = 86400;
constexpr const char* fallbackZone = "GMT Standard Time";
constexpr size_t maxZoneFile = 1 << 20; // bytes; real TZif files are a few kilobytes
// Instants beyond this many seconds from 1970 (about 31,700 years) take the
// zone's standard offset: no calendar rule is evaluated that far out.
constexpr int64_t farSeconds = 1000000000000;

// A yearly rule of a POSIX TZ text: the day of the change and the local
// time of day (seconds, -167 to 167 hours) at which the clock changes.
struct PosixRule {
  char kind = 'M'; // 'J': day 1..365 without 29 February; 'N': day 0..365; 'M': month.week.day
  int32_t n = 0;   // J and N: the day
  int32_t month = 0, week = 0, weekday = 0; // M: 1..12, 1..5 (5 = last), 0 = Sunday
  int32_t time = 7200;
};

struct PosixTz {
  int32_t stdOff = 0; // seconds east of UTC
  bool hasDst = false;
  int32_t dstOff = 0;
  PosixRule start, end; // start: to daylight time (in standard time); end: back (in daylight time)
};

struct LocalType {
  int32_t utoff = 0; // seconds east of UTC
  bool isdst = false;
};

} // namespace

struct Ttz::Impl {
  std::vector<int64_t> times;   // transitions, Unix seconds, strictly ascending
  std::vector<uint8_t> idx;     // type index of each transition
  std::vector<LocalType> types; // at least one
  bool hasFooter = false;       // footer rules instants from the last transition on
  PosixTz footer;
};

Ttz::Ttz() = default;
Ttz::~Ttz() = default;

namespace {

std::string utf8(const icu::UnicodeString& u) {
  std::string r;
  u.toUTF8String(r);
  return r;
}

int64_t floorDiv(int64_t a, int64_t b) {
  int64_t q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) q--;
  return q;
}

bool leapYear(int64_t y) {
  return y % 4 == 0 && (y % 100 != 0 || y % 400 == 0);
}

// Unix day (days since 1 January 1970) of a proleptic Gregorian date.
int64_t unixDay(int64_t y, int64_t m, int64_t d) {
  return daysFromCivil(y, m, d) - daysFromCivil(1970, 1, 1);
}

// ---------------------------------------------------------------------------
// POSIX TZ texts: std offset [dst [offset] [,start[/time],end[/time]]]

class PosixParser {
public:
  explicit PosixParser(const std::string& s) : s(s) {}

  bool parse(PosixTz& tz) {
    int32_t off = 0;
    if (!name() || !hms(24, off)) return false;
    tz.stdOff = -off;
    if (at_end()) return true;
    if (!name()) return false;
    tz.hasDst = true;
    tz.dstOff = tz.stdOff + 3600;
    if (!at_end() && peek() != ',') {
      if (!hms(24, off)) return false;
      tz.dstOff = -off;
    }
    if (at_end()) {
      // No rules: the C library's default, the United States' rules.
      tz.start = {'M', 0, 3, 2, 0, 7200};
      tz.end = {'M', 0, 11, 1, 0, 7200};
      return true;
    }
    if (!take(',') || !rule(tz.start) || !take(',') || !rule(tz.end)) return false;
    return at_end();
  }

private:
  const std::string& s;
  size_t i = 0;

  bool at_end() const { return i >= s.size(); }
  char peek() const { return at_end() ? '\0' : s[i]; }
  bool take(char c) {
    if (peek() != c) return false;
    i++;
    return true;
  }
  static bool alpha(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
  static bool digit(char c) { return c >= '0' && c <= '9'; }

  // A zone abbreviation: three or more letters, or <...> of letters,
  // digits, '+' and '-'.
  bool name() {
    const size_t from = i;
    if (take('<')) {
      while (!at_end() && (alpha(peek()) || digit(peek()) || peek() == '+' || peek() == '-')) i++;
      const size_t len = i - from - 1;
      return take('>') && len >= 3;
    }
    while (!at_end() && alpha(peek())) i++;
    return i - from >= 3;
  }

  bool number(int32_t maxDigits, int32_t& v) {
    v = 0;
    int32_t n = 0;
    while (!at_end() && digit(peek()) && n < maxDigits) {
      v = v * 10 + (s[i++] - '0');
      n++;
    }
    return n > 0 && !(digit(peek()) && n == maxDigits);
  }

  // [+-]hh[:mm[:ss]] in seconds; hours up to maxHours.
  bool hms(int32_t maxHours, int32_t& secs) {
    bool neg = false;
    if (peek() == '+' || peek() == '-') neg = s[i++] == '-';
    int32_t h = 0, m = 0, sec = 0;
    if (!number(3, h) || h > maxHours) return false;
    if (take(':')) {
      if (!number(2, m) || m > 59) return false;
      if (take(':') && (!number(2, sec) || sec > 59)) return false;
    }
    secs = h * 3600 + m * 60 + sec;
    if (neg) secs = -secs;
    return true;
  }

  bool rule(PosixRule& r) {
    if (take('J')) {
      r.kind = 'J';
      if (!number(3, r.n) || r.n < 1 || r.n > 365) return false;
    } else if (take('M')) {
      r.kind = 'M';
      if (!number(2, r.month) || r.month < 1 || r.month > 12 || !take('.') || !number(1, r.week) ||
          r.week < 1 || r.week > 5 || !take('.') || !number(1, r.weekday) || r.weekday > 6)
        return false;
    } else {
      r.kind = 'N';
      if (!number(3, r.n) || r.n > 365) return false;
    }
    r.time = 7200;
    if (take('/')) return hms(167, r.time);
    return true;
  }
};

// Unix day on which the rule falls in year y.
int64_t ruleDay(const PosixRule& r, int64_t y) {
  if (r.kind == 'J') return unixDay(y, 1, 1) + r.n - 1 + (leapYear(y) && r.n >= 60 ? 1 : 0);
  if (r.kind == 'N') return unixDay(y, 1, 1) + r.n;
  const int64_t first = unixDay(y, r.month, 1);
  const int64_t firstWeekday = ((first + 4) % 7 + 7) % 7; // 1 January 1970 was a Thursday
  int64_t day = 1 + (r.weekday - firstWeekday + 7) % 7 + (r.week - 1) * 7;
  static constexpr int32_t len[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const int64_t monthLen = r.month == 2 && leapYear(y) ? 29 : len[r.month - 1];
  while (day > monthLen) day -= 7;
  return first + day - 1;
}

LocalType posixAt(const PosixTz& tz, int64_t t) {
  if (!tz.hasDst || t > farSeconds || t < -farSeconds) return {tz.stdOff, false};
  int32_t y32, m, d;
  civilFromDays(floorDiv(t + tz.stdOff, secondsPerDay) + daysFromCivil(1970, 1, 1), y32, m, d);
  // The latest change at or before t among those of the years around it;
  // where a year's end of daylight time meets the next start, daylight
  // time wins (daylight saving all year).
  int64_t best = INT64_MIN;
  bool bestDst = false;
  bool any = false;
  for (int64_t y = int64_t(y32) - 1; y <= int64_t(y32) + 1; y++) {
    const int64_t on = ruleDay(tz.start, y) * secondsPerDay + tz.start.time - tz.stdOff;
    const int64_t off = ruleDay(tz.end, y) * secondsPerDay + tz.end.time - tz.dstOff;
    if (off <= t && (!any || off > best)) {
      best = off;
      bestDst = false;
      any = true;
    }
    if (on <= t && (!any || on >= best)) {
      best = on;
      bestDst = true;
      any = true;
    }
  }
  if (!any) bestDst = false;
  return bestDst ? LocalType{tz.dstOff, true} : LocalType{tz.stdOff, false};
}

// ---------------------------------------------------------------------------
// TZif files (RFC 8536). All integers are big-endian.
//   0   4  magic "TZif"
//   4   1  version: 0, '2', '3' or '4'
//   5  15  unused
//  20   4  isutcnt, then isstdcnt, leapcnt, timecnt, typecnt, charcnt
//          (uint32 each, to offset 44)
//  44      data block:
//          timecnt transition times (int32 in the first block, int64 in
//            the second), ascending
//          timecnt type indexes (uint8, below typecnt)
//          typecnt local time types: utoff (int32, seconds east of UTC),
//            isdst (uint8, 0 or 1), abbreviation index (uint8, below charcnt)
//          charcnt abbreviation bytes
//          leapcnt leap-second records (time of the block's size, int32 count)
//          isstdcnt bytes, isutcnt bytes (0 or 1 each)
// From version 2 on a second header and block with 64-bit times follow the
// first, then the footer: '\n', a POSIX TZ text (may be empty), '\n'.

// The callers check that the bytes are there before reading.
uint32_t be32(const std::string& b, size_t at) {
  return loadBe32(reinterpret_cast<const uint8_t*>(b.data()) + at);
}

int64_t be64(const std::string& b, size_t at) {
  return int64_t(loadBe64(reinterpret_cast<const uint8_t*>(b.data()) + at));
}

struct TzifCounts {
  uint64_t isut = 0, isstd = 0, leap = 0, time = 0, type = 0, chars = 0;
};

// The header at pos; false when it is cut or not a TZif header.
bool readHeader(const std::string& b, size_t pos, char& version, TzifCounts& c) {
  if (b.size() < 44 || pos > b.size() - 44 || b.compare(pos, 4, "TZif") != 0) return false;
  version = b[pos + 4];
  c.isut = be32(b, pos + 20);
  c.isstd = be32(b, pos + 24);
  c.leap = be32(b, pos + 28);
  c.time = be32(b, pos + 32);
  c.type = be32(b, pos + 36);
  c.chars = be32(b, pos + 40);
  return c.type != 0 && c.type <= 256 && c.chars != 0 && (c.isut == 0 || c.isut == c.type) &&
         (c.isstd == 0 || c.isstd == c.type);
}

uint64_t blockSize(const TzifCounts& c, uint64_t timeSize) {
  return c.time * timeSize + c.time + c.type * 6 + c.chars + c.leap * (timeSize + 4) + c.isstd +
         c.isut;
}

// Reads the data block at pos into z; false when it is cut or unsound.
bool readBlock(const std::string& b, size_t pos, const TzifCounts& c, uint64_t timeSize,
               Ttz::Impl& z) {
  if (blockSize(c, timeSize) > b.size() - pos) return false;
  z.times.resize(c.time);
  z.idx.resize(c.time);
  z.types.resize(c.type);
  size_t p = pos;
  for (size_t k = 0; k < c.time; k++, p += timeSize) {
    z.times[k] = timeSize == 8 ? be64(b, p) : int64_t(int32_t(be32(b, p)));
    if (k > 0 && z.times[k] <= z.times[k - 1]) return false;
  }
  for (size_t k = 0; k < c.time; k++, p++) {
    z.idx[k] = uint8_t(b[p]);
    if (z.idx[k] >= c.type) return false;
  }
  for (size_t k = 0; k < c.type; k++, p += 6) {
    const int32_t utoff = int32_t(be32(b, p));
    const uint8_t isdst = uint8_t(b[p + 4]);
    const uint8_t abbr = uint8_t(b[p + 5]);
    if (utoff <= -89999 - 1 || utoff >= 93600 || isdst > 1 || abbr >= c.chars) return false;
    z.types[k] = {utoff, isdst == 1};
  }
  return true;
}

bool parseTZif(const std::string& b, Ttz::Impl& z) {
  char version = 0;
  TzifCounts c;
  if (!readHeader(b, 0, version, c)) return false;
  if (version == 0) return readBlock(b, 44, c, 4, z);
  // Version 2 and later: skip the 32-bit block, read the 64-bit one.
  const uint64_t first = blockSize(c, 4);
  if (first > b.size() - 44) return false;
  const size_t second = size_t(44 + first);
  char v2 = 0;
  if (!readHeader(b, second, v2, c) || v2 != version) return false;
  const size_t data = second + 44;
  if (!readBlock(b, data, c, 8, z)) return false;
  size_t p = size_t(data + blockSize(c, 8));
  if (p >= b.size() || b[p] != '\n') return false;
  const size_t close = b.find('\n', p + 1);
  if (close == std::string::npos) return false;
  const std::string footer = b.substr(p + 1, close - p - 1);
  z.hasFooter = false;
  if (!footer.empty()) {
    if (!PosixParser(footer).parse(z.footer)) return false;
    z.hasFooter = true;
  }
  return true;
}

// ---------------------------------------------------------------------------
// Reading zone files

// An IANA zone name fit to be a path below the zone folder: letters,
// digits, '_', '-', '+' and '.', parts joined by '/', none of them "." or "..".
bool validZoneName(const std::string& name) {
  if (name.empty() || name.size() > 255 || name.front() == '/' || name.back() == '/') return false;
  size_t partStart = 0;
  for (size_t k = 0; k <= name.size(); k++) {
    if (k == name.size() || name[k] == '/') {
      const std::string part = name.substr(partStart, k - partStart);
      if (part.empty() || part == "." || part == "..") return false;
      partStart = k + 1;
      continue;
    }
    const char ch = name[k];
    const bool ok = (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') ||
                    (ch >= '0' && ch <= '9') || ch == '_' || ch == '-' || ch == '+' || ch == '.';
    if (!ok) return false;
  }
  return true;
}

// The folder of the system's zone files, ending in '/'.
std::string zoneFolder() {
  const char* dir = std::getenv("TZDIR");
  std::string r = dir && dir[0] == '/' ? dir : "/usr/share/zoneinfo";
  if (r.back() != '/') r += '/';
  return r;
}

// The bytes of a file of at most maxZoneFile bytes; false when it cannot be
// read whole.
bool readSmallFile(const std::string& path, std::string& bytes) {
  bytes.clear();
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  char buf[8192];
  size_t n;
  bool ok = true;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) {
    if (bytes.size() + n > maxZoneFile) {
      ok = false;
      break;
    }
    bytes.append(buf, n);
  }
  if (std::ferror(f)) ok = false;
  std::fclose(f);
  return ok;
}

// The zone of an IANA name from the zone folder; none when the name is not
// a safe path or its file is missing or unsound.
std::unique_ptr<Ttz> zoneFromFile(const std::string& path) {
  std::string bytes;
  if (!readSmallFile(path, bytes)) return nullptr;
  auto tz = std::make_unique<Ttz>();
  if (!tz->loadTZif(bytes)) return nullptr;
  return tz;
}

std::unique_ptr<Ttz> zoneByName(const std::string& iana) {
  if (!validZoneName(iana)) return nullptr;
  return zoneFromFile(zoneFolder() + iana);
}

// The zone of an ICU zone id: the file of that name, else of one of the
// names ICU counts as the same zone (ICU keeps old names, such as
// Asia/Calcutta, that a system may hold only under their new ones).
std::unique_ptr<Ttz> zoneForIcuID(const icu::UnicodeString& id) {
  if (auto tz = zoneByName(utf8(id))) return tz;
  const int32_t n = icu::TimeZone::countEquivalentIDs(id);
  for (int32_t k = 0; k < n; k++) {
    const icu::UnicodeString other = icu::TimeZone::getEquivalentID(id, k);
    if (other == id) continue;
    if (auto tz = zoneByName(utf8(other))) return tz;
  }
  return nullptr;
}

// The Windows record's form of a yearly change: month, day of week, week
// of the month (5 = last) and the local time of the change, wrapped into
// one day.
TsystemTime ruleDate(const PosixRule& r) {
  TsystemTime st;
  if (r.kind == 'M') {
    st.wMonth = uint16_t(r.month);
    st.wDayOfWeek = uint16_t(r.weekday);
    st.wDay = uint16_t(r.week);
  } else {
    // A fixed day of the year: month and day of a year without 29 February.
    int32_t y, m, d;
    civilFromDays(daysFromCivil(2001, 1, 1) + (r.kind == 'J' ? r.n - 1 : r.n), y, m, d);
    st.wMonth = uint16_t(m);
    st.wDay = uint16_t(d);
  }
  const int32_t t = ((r.time % 86400) + 86400) % 86400;
  st.wHour = uint16_t(t / 3600);
  st.wMinute = uint16_t(t / 60 % 60);
  st.wSecond = uint16_t(t % 60);
  return st;
}

// The record of a zone's rules as they stand at `now` (Unix seconds): the
// yearly rule of its TZ text when that applies, else the offset in force.
TtimeZoneInformation zoneInfo(const Ttz& tz, int64_t now) {
  TtimeZoneInformation info;
  const Ttz::Impl& z = *tz.fimpl;
  // The TZ text stands for the rules now when it gives the zone's offsets
  // for every day of the coming year.
  bool ruled = z.hasFooter;
  for (int64_t day = 0; ruled && day <= 366; day++) {
    const int64_t t = now + day * secondsPerDay;
    int32_t off = 0;
    bool dst = false;
    tz.offsetAt(t, off, dst);
    const LocalType lt = posixAt(z.footer, t);
    ruled = lt.utoff == off && lt.isdst == dst;
  }
  if (ruled) {
    info.Bias = -z.footer.stdOff / 60;
    if (z.footer.hasDst) {
      info.DaylightBias = -(z.footer.dstOff - z.footer.stdOff) / 60;
      info.DaylightDate = ruleDate(z.footer.start);
      info.StandardDate = ruleDate(z.footer.end);
    }
    return info;
  }
  int32_t off = 0;
  bool dst = false;
  tz.offsetAt(now, off, dst);
  info.Bias = -off / 60;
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

// Windows names whose zone ICU's table (ICU 72) gives as a place that has
// since left that zone: Chihuahua moved to UTC-6 in 2022, while the Windows
// zone (La Paz, Mazatlan) stays at UTC-7, as the current Unicode CLDR
// mapping has it. Null for every other name.
const char* currentZoneOfWindowsName(const std::string& windowsName) {
  static constexpr std::pair<const char*, const char*> kCurrent[] = {
      {"Mountain Standard Time (Mexico)", "America/Mazatlan"},
  };
  for (const auto& [name, iana] : kCurrent)
    if (windowsName == name) return iana;
  return nullptr;
}

// The Windows name of an IANA zone; empty when ICU has none.
std::string windowsName(const std::string& iana) {
  const icu::UnicodeString id = icu::UnicodeString::fromUTF8(iana);
  UErrorCode st = U_ZERO_ERROR;
  icu::UnicodeString canonical, win;
  UBool isSystem = false;
  icu::TimeZone::getCanonicalID(id, canonical, isSystem, st);
  if (U_FAILURE(st)) canonical = id;
  st = U_ZERO_ERROR;
  icu::TimeZone::getWindowsID(canonical, win, st);
  return U_SUCCESS(st) ? utf8(win) : std::string();
}

// The IANA name of a zone file path below a "zoneinfo/" folder; empty for
// another path.
std::string nameFromZonePath(const std::string& path) {
  const std::string mark = "zoneinfo/";
  const size_t p = path.rfind(mark);
  if (p == std::string::npos) return "";
  std::string name = path.substr(p + mark.size());
  // Second-level trees of the same data.
  for (const char* tree : {"posix/", "right/"})
    if (name.rfind(tree, 0) == 0) name.erase(0, std::char_traits<char>::length(tree));
  return validZoneName(name) ? name : std::string();
}

// The computer's zone, as the C library chooses it: TZ when set (a zone
// name, a file path after an optional ':', or a POSIX TZ text; empty means
// UTC), else /etc/localtime. Its IANA name goes to `iana` when known.
std::unique_ptr<Ttz> hostZone(std::string& iana) {
  iana.clear();
  const char* env = std::getenv("TZ");
  if (!env) {
    auto tz = zoneFromFile("/etc/localtime");
    char target[4096];
    const ssize_t n = ::readlink("/etc/localtime", target, sizeof target - 1);
    if (n > 0) {
      target[n] = '\0';
      iana = nameFromZonePath(target);
    }
    if (iana.empty()) {
      std::string text;
      if (readSmallFile("/etc/timezone", text)) {
        while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
        if (validZoneName(text)) iana = text;
      }
    }
    if (!tz) iana = "Etc/UTC";
    return tz;
  }
  std::string tzValue = env;
  if (!tzValue.empty() && tzValue[0] == ':') tzValue.erase(0, 1);
  if (tzValue.empty()) {
    iana = "Etc/UTC";
    return nullptr;
  }
  if (tzValue[0] == '/') {
    iana = nameFromZonePath(tzValue);
    return zoneFromFile(tzValue);
  }
  if (auto tz = zoneByName(tzValue)) {
    iana = tzValue;
    return tz;
  }
  auto tz = std::make_unique<Ttz>();
  if (!tz->loadPosix(tzValue)) return nullptr;
  return tz;
}

} // namespace

// ---------------------------------------------------------------------------
// One zone's rules

bool Ttz::loadTZif(const std::string& bytes) {
  auto z = std::make_unique<Impl>();
  if (!parseTZif(bytes, *z)) return false;
  fimpl = std::move(z);
  return true;
}

bool Ttz::loadPosix(const std::string& tz) {
  auto z = std::make_unique<Impl>();
  if (!PosixParser(tz).parse(z->footer)) return false;
  z->hasFooter = true;
  z->types.push_back({z->footer.stdOff, false});
  fimpl = std::move(z);
  return true;
}

bool Ttz::offsetAt(int64_t t, int32_t& utoff, bool& isdst) const {
  utoff = 0;
  isdst = false;
  if (!fimpl || fimpl->types.empty()) return false;
  const Impl& z = *fimpl;
  LocalType lt;
  if (z.times.empty() || t >= z.times.back()) {
    // After the table: its TZ text, else the last type in force.
    if (z.hasFooter)
      lt = posixAt(z.footer, t);
    else
      lt = z.types[z.times.empty() ? 0 : z.idx.back()];
  } else if (t < z.times.front()) {
    lt = z.types[0];
  } else {
    const size_t k = size_t(std::upper_bound(z.times.begin(), z.times.end(), t) - z.times.begin());
    lt = z.types[z.idx[k - 1]];
  }
  utoff = lt.utoff;
  isdst = lt.isdst;
  return true;
}

bool Ttz::utcOfLocal(int64_t local, int64_t& unixSeconds) const {
  unixSeconds = local;
  if (!fimpl || fimpl->types.empty() || local > farSeconds || local < -farSeconds) return false;
  // The offsets in force within 30 hours of the local time are the only
  // ones that can give it.
  struct Cand {
    int32_t off;
    bool dst;
  };
  std::vector<Cand> cands;
  int32_t off = 0;
  bool dst = false;
  for (int64_t h = -30; h <= 30; h++) {
    offsetAt(local + h * 3600, off, dst);
    if (std::none_of(cands.begin(), cands.end(),
                     [&](const Cand& c) { return c.off == off && c.dst == dst; }))
      cands.push_back({off, dst});
  }
  bool found = false;
  Cand best{0, false};
  for (const Cand& c : cands) {
    offsetAt(local - c.off, off, dst);
    if (off != c.off || dst != c.dst) continue;
    // Repeated local time: daylight time first, else the earlier instant.
    if (!found || (c.dst && !best.dst) || (c.dst == best.dst && c.off > best.off)) best = c;
    found = true;
  }
  if (!found) {
    // Skipped local time: standard time, else the offset before the change.
    int32_t hi = INT32_MIN, lo = INT32_MAX;
    for (const Cand& c : cands) {
      hi = std::max(hi, c.off);
      lo = std::min(lo, c.off);
    }
    Cand before{0, false}, after{0, false};
    offsetAt(local - hi, before.off, before.dst);
    offsetAt(local - lo, after.off, after.dst);
    best = before.dst && !after.dst ? after : before;
  }
  unixSeconds = local - best.off;
  return true;
}

// ---------------------------------------------------------------------------
// Reading the table

void TdateMan::readZones() {
  fzonesRead = true;
  ftimezones.clear();
  fTZname.clear();
  fTZdayname.clear();
  fhost.reset();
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
    const int64_t now = int64_t(std::time(nullptr));
    for (const std::string& name : names) {
      TtzEntry e;
      e.name = name;
      UErrorCode st = U_ZERO_ERROR;
      icu::UnicodeString iana;
      icu::TimeZone::getIDForWindowsID(icu::UnicodeString::fromUTF8(name), nullptr, iana, st);
      if (const char* current = currentZoneOfWindowsName(name)) {
        iana = icu::UnicodeString::fromUTF8(current);
        st = U_ZERO_ERROR;
      }
      std::unique_ptr<Ttz> tz;
      if (U_SUCCESS(st) && !iana.isEmpty()) tz = zoneForIcuID(iana);
      if (tz) {
        tz->index = int32_t(ftimezones.size());
        tz->ianaID = utf8(iana);
        tz->info = zoneInfo(*tz, now);
        tz->display = displayText(tz->info.Bias, tz->ianaID);
        e.tz = std::move(tz);
      } else {
        log("?? time zone data not found: " + name + " (" + utf8(iana) + ")");
      }
      ftimezones.push_back(std::move(e));
    }
    // The computer's zone and its Windows name.
    std::string hostName;
    fhost = hostZone(hostName);
    if (!hostName.empty()) fTZname = windowsName(hostName);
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
// unknown name, which is logged the first time; none (meaning UTC) when
// that is missing too.
Ttz* TdateMan::findZone(const std::string& zoneName) {
  zones();
  Ttz* fallback = nullptr;
  zoneErr.clear();
  for (TtzEntry& e : ftimezones) {
    if (sameTextIgnoringCase(e.name, zoneName)) return e.tz.get();
    if (e.name == fallbackZone) fallback = e.tz.get();
  }
  zoneErr = "unknown time zone: " + zoneName + "; " + (fallback ? fallbackZone : "UTC") + " used";
  if (std::none_of(fzoneMisses.begin(), fzoneMisses.end(),
                   [&](const std::string& m) { return sameTextIgnoringCase(m, zoneName); })) {
    fzoneMisses.push_back(zoneName);
    log("?? " + zoneErr);
  }
  return fallback;
}

// ---------------------------------------------------------------------------
// Conversions

namespace {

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

// Whole Unix milliseconds of a date-time, so that an instant on a change
// of clock is not taken for the millisecond before it. Date-times are
// bounded by the decoders (years 1 to 9999), far inside 64 bits.
int64_t unixMsFromDateTime(double dt) {
  return int64_t(std::nearbyint((linearFromDateTime(dt) - unixEpochDaysZones) * msPerDayZones));
}

double dateTimeFromUnixMs(int64_t ms) {
  return dateTimeFromLinear(double(ms) / msPerDayZones + unixEpochDaysZones);
}

bool plausible(double dt) {
  return std::isfinite(dt) && std::fabs(dt) < 1e7;
}

// Local date-time in the zone (UTC for none) of a UTC date-time.
double toLocal(const Ttz* tz, double utcDt) {
  if (!tz || !plausible(utcDt)) return utcDt;
  const int64_t ms = unixMsFromDateTime(utcDt);
  int32_t off = 0;
  bool dst = false;
  if (!tz->offsetAt(floorDiv(ms, 1000), off, dst)) return utcDt;
  return dateTimeFromUnixMs(ms + int64_t(off) * 1000);
}

// Drops the milliseconds of a date-time.
double dropMs(TdateMan& dm, double dt) {
  int32_t y, m, d, h, mi, s;
  if (!dm.DecodeDateTime(dt, y, m, d, h, mi, s)) return dt;
  return dm.EncodeDateTime(y, m, d, h, mi, s);
}

double sysTimeWithMs(TdateMan& dm, const TsystemTime& st) {
  const double dt = dm.SysTimeToDateTime(st);
  return dateTimeFromLinear(linearFromDateTime(dt) + st.wMilliseconds / msPerDayZones);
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
  zones();
  return dropMs(*this, toLocal(fhost.get(), utcDateTime));
}

double TdateMan::GMTfromLocalTime(const std::string& zoneName, double localDateTime) {
  Ttz* tz = findZone(zoneName);
  double utc = localDateTime;
  if (tz && plausible(localDateTime)) {
    const int64_t ms = unixMsFromDateTime(localDateTime);
    const int64_t secs = floorDiv(ms, 1000);
    int64_t u = 0;
    if (tz->utcOfLocal(secs, u)) utc = dateTimeFromUnixMs(ms + (u - secs) * 1000);
  }
  return SysTimeToDateTime(DateTimeToSysTime(utc));
}

double TdateMan::getLocalTime() {
  const TsystemTime now = getgmt();
  zones();
  const double local = toLocal(fhost.get(), sysTimeWithMs(*this, now));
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
  if (!tz || !plausible(utcDt)) return false;
  int32_t off = 0;
  bool dst = false;
  return tz->offsetAt(floorDiv(unixMsFromDateTime(utcDt), 1000), off, dst) && dst;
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
