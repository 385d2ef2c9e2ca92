// Time zones: the table of Windows zone names, conversions between UTC and
// local time, daylight saving.
#include "foundation/r_date.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <gtest/gtest.h>
#include <string>

#include "foundation/r_log.h"
#include "tests/common/kvtest.h"

using namespace korvane;

namespace {

constexpr double unixEpoch = 25569; // date-time of 1 January 1970

// Sets TZ for one scope and puts the previous value back.
class ZoneEnv {
public:
  explicit ZoneEnv(const char* zone) {
    const char* old = std::getenv("TZ");
    had = old != nullptr;
    if (had) previous = old;
    setenv("TZ", zone, 1);
    tzset();
  }
  ~ZoneEnv() {
    if (had)
      setenv("TZ", previous.c_str(), 1);
    else
      unsetenv("TZ");
    tzset();
  }

private:
  bool had = false;
  std::string previous;
};

TsystemTime utcTime(int y, int m, int d, int h, int mi) {
  TdateMan& dm = createDateMan();
  return dm.DateTimeToSysTime(dm.EncodeDateTime(y, m, d, h, mi, 0));
}

int64_t unixOf(int y, int m, int d) {
  return (daysFromCivil(y, m, d) - daysFromCivil(1970, 1, 1)) * 86400;
}

// Offset in seconds east of UTC of a zone at a Unix time.
int64_t offsetOf(const Ttz& tz, int64_t t) {
  int32_t off = 0;
  bool dst = false;
  tz.offsetAt(t, off, dst);
  return off;
}

// Unix times around each change of the zone's offset in [from, to): the
// changes are found by daily steps and halving, and each gives the seconds
// just before and at it and instants up to three hours either side.
void addChanges(const Ttz& tz, int64_t from, int64_t to, std::vector<int64_t>& out) {
  int64_t prev = offsetOf(tz, from);
  for (int64_t t = from + 86400; t < to; t += 86400) {
    const int64_t now = offsetOf(tz, t);
    if (now == prev) continue;
    int64_t lo = t - 86400, hi = t; // offset(lo) == prev, offset(hi) != prev
    while (hi - lo > 1) {
      const int64_t mid = lo + (hi - lo) / 2;
      (offsetOf(tz, mid) == prev ? lo : hi) = mid;
    }
    for (int64_t d : {-10800, -3600, -1800, -61, -1, 0, 1, 59, 1800, 3600, 10800})
      out.push_back(hi + d);
    prev = now;
  }
}

// A TZif file of version 2: no table of its own (one type of offset
// `utoff`), the TZ text `footer` ruling every instant, or the given changes.
std::string tzifBytes(const std::string& footer, int32_t utoff,
                      const std::vector<std::pair<int64_t, int32_t>>& changes = {}) {
  auto be = [](std::string& b, uint64_t v, int bytes) {
    for (int k = bytes - 1; k >= 0; k--) b += char((v >> (8 * k)) & 0xFF);
  };
  // Types: 0 is `utoff`, then one per change.
  auto block = [&](int timeSize) {
    std::string b = "TZif2";
    b.append(15, '\0');
    const uint32_t types = uint32_t(1 + changes.size());
    for (uint32_t c : {0u, 0u, 0u, uint32_t(changes.size()), types, 4u}) be(b, c, 4);
    for (const auto& ch : changes) be(b, uint64_t(ch.first), timeSize);
    for (size_t k = 0; k < changes.size(); k++) b += char(k + 1);
    be(b, uint32_t(utoff), 4);
    b += '\0';
    b += '\0';
    for (const auto& ch : changes) {
      be(b, uint32_t(ch.second), 4);
      b += '\0';
      b += '\0';
    }
    b.append("ABC", 4);
    return b;
  };
  return block(4) + block(8) + "\n" + footer + "\n";
}

// The lines of the program log that contain `text`.
size_t logLines(const std::string& text) {
  size_t n = 0;
  if (r_log::log && r_log::log->lines())
    for (const std::string& l : *r_log::log->lines()) n += l.find(text) != std::string::npos;
  return n;
}

} // namespace

TEST(TimeZones, TableHoldsWindowsNames) {
  TdateMan& dm = createDateMan();
  ASSERT_GT(dm.TimeZones().size(), 50u);
  bool london = false, utc = false;
  for (size_t i = 0; i < dm.TimeZones().size(); i++) {
    const TtzEntry& e = dm.TimeZones()[i];
    ASSERT_TRUE(e.tz) << e.name;
    EXPECT_EQ(e.tz->index, int32_t(i));
    if (i > 0) {
      EXPECT_LT(dm.TimeZones()[i - 1].name, e.name);
    }
    if (e.name == "GMT Standard Time") {
      london = true;
      EXPECT_EQ(e.tz->ianaID, "Europe/London");
      EXPECT_EQ(e.tz->display, "(UTC+00:00) Europe/London");
    }
    if (e.name == "UTC") utc = true;
  }
  EXPECT_TRUE(london);
  EXPECT_TRUE(utc);
}

TEST(TimeZones, RecordsOfRules) {
  TdateMan& dm = createDateMan();
  const TtimeZoneInformation gmt = dm.getTzi("GMT Standard Time");
  EXPECT_EQ(gmt.Bias, 0);
  EXPECT_EQ(gmt.DaylightBias, -60);
  // Last Sunday of March at 01:00, last Sunday of October at 02:00 local.
  EXPECT_EQ(gmt.DaylightDate.wMonth, 3);
  EXPECT_EQ(gmt.DaylightDate.wDay, 5);
  EXPECT_EQ(gmt.DaylightDate.wDayOfWeek, 0);
  EXPECT_EQ(gmt.DaylightDate.wHour, 1);
  EXPECT_EQ(gmt.StandardDate.wMonth, 10);
  EXPECT_EQ(gmt.StandardDate.wDay, 5);
  EXPECT_EQ(gmt.StandardDate.wHour, 2);
  const TtimeZoneInformation berlin = dm.getTzi("W. Europe Standard Time");
  EXPECT_EQ(berlin.Bias, -60);
  EXPECT_EQ(berlin.DaylightDate.wHour, 2);
  EXPECT_EQ(berlin.StandardDate.wHour, 3);
  const TtimeZoneInformation utc = dm.getTzi("UTC");
  EXPECT_EQ(utc.Bias, 0);
  EXPECT_EQ(utc.DaylightBias, 0);
  EXPECT_EQ(utc.DaylightDate.wMonth, 0);
}

TEST(TimeZones, LookupIgnoresCaseAndFallsBackToLondon) {
  TdateMan& dm = createDateMan();
  const TsystemTime july = utcTime(2021, 7, 1, 12, 0);
  const double noonUtc = dm.SysTimeToDateTime(july);
  const double hour = 1.0 / 24;
  if (!r_log::log) r_log::log = std::make_unique<Tlog>(kvtest::freshDir("zones-log"));
  EXPECT_NEAR(dm.localtimeFromName("gmt standard TIME", july), noonUtc + hour, 1e-9);
  EXPECT_EQ(dm.zoneErr, "");
  EXPECT_NEAR(dm.localtimeFromName("No Such Zone", july), noonUtc + hour, 1e-9);
  EXPECT_EQ(dm.zoneErr, "unknown time zone: No Such Zone; GMT Standard Time used");
  // An unknown name is logged the first time only, and its cause is left at
  // every lookup; a known name clears it.
  EXPECT_NEAR(dm.localtimeFromName("no such ZONE", july), noonUtc + hour, 1e-9);
  EXPECT_EQ(dm.zoneErr, "unknown time zone: no such ZONE; GMT Standard Time used");
  double offset = 0;
  EXPECT_TRUE(dm.isDaylightSaving("No Such Zone", july, offset));
  EXPECT_NE(dm.zoneErr, "");
  EXPECT_EQ(logLines("unknown time zone: No Such Zone"), 1u);
  EXPECT_EQ(logLines("unknown time zone: no such ZONE"), 0u);
  dm.getTzi("UTC");
  EXPECT_EQ(dm.zoneErr, "");
  EXPECT_NEAR(dm.localtimeFromName("W. Europe Standard Time", july), noonUtc + 2 * hour, 1e-9);
  EXPECT_NEAR(dm.localtimeFromName("Eastern Standard Time", july), noonUtc - 4 * hour, 1e-9);
  EXPECT_NEAR(dm.localtimeFromName("India Standard Time", july), noonUtc + 5.5 * hour, 1e-9);
  EXPECT_NEAR(dm.localtimeFromName("UTC", july), noonUtc, 1e-9);
  EXPECT_NEAR(dm.LocalTimeFromIndex(-1, july), noonUtc, 1e-9);
  // Date-time and Julian forms convert their argument first.
  EXPECT_NEAR(dm.localtimeFromName("GMT Standard Time", noonUtc), noonUtc + hour, 1e-9);
  EXPECT_NEAR(dm.localtimeFromNameJD("GMT Standard Time", dm.DateTimeToJulian(noonUtc)),
              noonUtc + hour, 1e-9);
  // Milliseconds are kept.
  TsystemTime ms = july;
  ms.wMilliseconds = 250;
  EXPECT_NEAR(dm.localtimeFromName("UTC", ms), noonUtc + 0.25 / 86400, 1e-10);
}

// 1,000 instants, among them every minute around both changes of clock in
// 2021 and 2022, against the C library's Europe/London time.
TEST(TimeZones, LondonTimeMatchesTheSystemZone) {
  ZoneEnv env("Europe/London");
  TdateMan& dm = createDateMan();
  std::vector<int64_t> instants;
  const int64_t changes[] = {1616893200, 1635642000, 1648342800, 1667091600}; // 01:00 UTC
  for (int64_t c : changes)
    for (int k = -120; k < 120; k++) instants.push_back(c + k * 60 + (k % 7) * 3);
  const int64_t from = 315532800; // 1980
  const int64_t to = 2082758400;  // 2036
  for (int i = 0; instants.size() < 1000; i++)
    instants.push_back(from + (to - from) / 40 * (i % 40) + int64_t(i) * 86399 * 7);
  for (int64_t t : instants) {
    const time_t tt = time_t(t);
    struct tm local;
    ASSERT_NE(localtime_r(&tt, &local), nullptr);
    const double want = dm.EncodeDateTime(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                                          local.tm_hour, local.tm_min, local.tm_sec);
    const double utc = unixEpoch + double(t) / 86400;
    ASSERT_NEAR(dm.localtimeFromName("GMT Standard Time", utc), want, 1e-8) << "at " << t;
    double hours = 0;
    EXPECT_EQ(dm.isDaylightSaving("GMT Standard Time", dm.DateTimeToSysTime(utc), hours),
              local.tm_isdst > 0)
        << "at " << t;
    EXPECT_EQ(hours, local.tm_isdst > 0 ? 1.0 : 0.0) << "at " << t;
  }
}

TEST(TimeZones, LocalToUtcAndBack) {
  TdateMan& dm = createDateMan();
  const char* zones[] = {"GMT Standard Time", "W. Europe Standard Time", "Pacific Standard Time",
                         "AUS Eastern Standard Time"};
  for (const char* zone : zones) {
    for (int i = 0; i < 200; i++) {
      const double utc = dm.EncodeDateTime(2021, 1, 1, 0, 0, 0) + i * 1.83 + (i % 24) / 24.0;
      const double local = dm.localtimeFromName(zone, utc);
      EXPECT_NEAR(dm.GMTfromLocalTime(zone, local), utc, 1e-8) << zone << " " << i;
    }
  }
  // London 2021: 01:30 on 28 March does not exist and counts as GMT; 01:30
  // on 31 October comes twice and counts as the first, in summer time.
  EXPECT_EQ(dm.GMTfromLocalTime("GMT Standard Time", dm.EncodeDateTime(2021, 3, 28, 1, 30, 0)),
            dm.EncodeDateTime(2021, 3, 28, 1, 30, 0));
  EXPECT_EQ(dm.GMTfromLocalTime("GMT Standard Time", dm.EncodeDateTime(2021, 10, 31, 1, 30, 0)),
            dm.EncodeDateTime(2021, 10, 31, 0, 30, 0));
}

TEST(TimeZones, DaylightSaving) {
  TdateMan& dm = createDateMan();
  double hours = -1;
  dm.lastDaylightBias = 0;
  EXPECT_TRUE(dm.isDaylightSaving("GMT Standard Time", utcTime(2021, 7, 15, 12, 0), hours));
  EXPECT_EQ(hours, 1.0);
  EXPECT_EQ(dm.lastDaylightBias, -60);
  dm.lastDaylightBias = 0;
  EXPECT_FALSE(dm.isDaylightSaving("GMT Standard Time", utcTime(2021, 1, 15, 12, 0), hours));
  EXPECT_EQ(hours, 0.0);
  EXPECT_EQ(dm.lastDaylightBias, -60);
  // A zone without daylight saving never reports it.
  EXPECT_FALSE(dm.isDaylightSaving("UTC", utcTime(2021, 7, 15, 12, 0), hours));
  EXPECT_FALSE(dm.isDaylightSaving("India Standard Time", utcTime(2021, 7, 15, 12, 0), hours));
  EXPECT_EQ(hours, 5.5);
  // Southern summer.
  EXPECT_TRUE(dm.isDaylightSaving("AUS Eastern Standard Time", utcTime(2021, 1, 15, 0, 0)));
}

TEST(TimeZones, ComputersZoneAndItsDaylightName) {
  ZoneEnv env("Europe/London");
  TdateMan dm;
  EXPECT_EQ(dm.TimeZone(), "GMT Standard Time");
  EXPECT_EQ(dm.DaylightName(), "British Summer Time");
  const double july = dm.EncodeDateTime(2021, 7, 1, 12, 0, 0) + 0.4 / 86400;
  EXPECT_EQ(dm.LocalTimeFromGMT(july), dm.EncodeDateTime(2021, 7, 1, 13, 0, 0));
  EXPECT_EQ(dm.SysTimeToLocalTime(dm.DateTimeToSysTime(july)),
            dm.EncodeDateTime(2021, 7, 1, 13, 0, 0));
  // The current local time is the UTC clock moved by London's offset.
  const double utcNow = dm.getgmtDt();
  const double localNow = dm.getLocalTime();
  EXPECT_NEAR(localNow, dm.localtimeFromName("GMT Standard Time", utcNow), 2.0 / 86400);
}

TEST(TimeZones, OtherComputerZone) {
  ZoneEnv env("Europe/Berlin");
  TdateMan dm;
  EXPECT_EQ(dm.TimeZone(), "W. Europe Standard Time");
  EXPECT_EQ(dm.DaylightName(), "W. Europe Daylight Time");
}

// Every Windows zone that ICU maps, against the C library's local time of
// its IANA zone (GNU date, with TZ set for that child alone): 1,000
// instants from 2020 to 2035, among them the seconds around each change of
// clock, and more from 2038 to 2100, where the rule text at the end of the
// zone's file rules. One shell runs date once per zone, so that this
// process forks once.
TEST(TimeZones, EveryZoneMatchesTheSystem) {
  KV_NEED_TOOL("date");
  KV_NEED_TOOL("sh");
  TdateMan& dm = createDateMan();
  const int64_t from = unixOf(2020, 1, 1), to = unixOf(2036, 1, 1);
  const int64_t farFrom = unixOf(2038, 2, 1), farTo = unixOf(2100, 1, 1);
  const std::string dir = kvtest::freshDir("zones");
  std::vector<std::vector<int64_t>> instants(dm.TimeZones().size());
  std::vector<std::string> args = {
      "sh", "-c",
      "d=$1; shift; i=0; for z; do TZ=$z date -f \"$d$i\" '+%Y %m %d %H %M %S %z' || exit 1; "
      "echo end; i=$((i+1)); done",
      "sh", dir};
  for (size_t i = 0; i < dm.TimeZones().size(); i++) {
    const TtzEntry& e = dm.TimeZones()[i];
    ASSERT_TRUE(e.tz) << e.name;
    std::vector<int64_t>& ts = instants[i];
    addChanges(*e.tz, from, to, ts);
    for (int k = 0; ts.size() < 1000; k++)
      ts.push_back(from + (to - from) / 997 * (k % 997) + k * 7919 % 86400);
    addChanges(*e.tz, unixOf(2061, 1, 1), unixOf(2062, 1, 1), ts);
    for (int k = 0; k < 200; k++) ts.push_back(farFrom + (farTo - farFrom) / 200 * k + k * 3607);
    std::string input;
    for (int64_t t : ts) input += "@" + std::to_string(t) + "\n";
    ASSERT_TRUE(kvtest::writeFile(dir + std::to_string(i), input));
    args.push_back(e.tz->ianaID);
  }
  const kvtest::ToolResult r = kvtest::runTool(args);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // The output lines answer the input lines in order, each zone closed by
  // "end". (%s is not asked for: date derives it back from the local
  // fields, which is ambiguous where the clock goes back.)
  size_t pos = 0;
  auto nextLine = [&]() {
    const size_t eol = r.out.find('\n', pos);
    const std::string line = r.out.substr(pos, eol - pos);
    pos = eol == std::string::npos ? r.out.size() : eol + 1;
    return line;
  };
  for (size_t i = 0; i < instants.size(); i++) {
    const TtzEntry& e = dm.TimeZones()[i];
    SCOPED_TRACE(e.name + " " + e.tz->ianaID);
    for (int64_t t : instants[i]) {
      const std::string line = nextLine();
      int y, mo, d, h, mi, s, z;
      ASSERT_EQ(std::sscanf(line.c_str(), "%d %d %d %d %d %d %d", &y, &mo, &d, &h, &mi, &s, &z), 7)
          << line;
      const double utc = unixEpoch + double(t) / 86400;
      const TsystemTime st = dm.DateTimeToSysTime(utc);
      const double want = dm.EncodeDateTime(y, mo, d, h, mi, s);
      ASSERT_NEAR(dm.LocalTimeFromIndex(int32_t(i), st), want, 1e-8) << t << ": " << line;
      double hours = 0;
      dm.isDaylightSaving(e.name, st, hours);
      const int offsetMinutes = (z < 0 ? -1 : 1) * (std::abs(z) / 100 * 60 + std::abs(z) % 100);
      ASSERT_EQ(hours, offsetMinutes / 60.0) << t << ": " << line;
    }
    ASSERT_EQ(nextLine(), "end");
  }
  EXPECT_GT(instants.size(), 100u);
}

// Zones whose rules changed after the rules built into ICU: Mexico ended
// daylight saving in 2022, Egypt took it up again in 2023 and Greenland
// moved to -02 in 2023 with summer time from 2024.
TEST(TimeZones, RulesOfRecentYears) {
  TdateMan& dm = createDateMan();
  struct Case {
    const char* zone;
    int y, m, d;
    double hours; // offset from UTC at noon UTC that day
  } cases[] = {
      {"Central Standard Time (Mexico)", 2024, 7, 1, -6},
      {"Central Standard Time (Mexico)", 2021, 7, 1, -5},
      {"Egypt Standard Time", 2024, 7, 1, 3},
      {"Egypt Standard Time", 2022, 7, 1, 2},
      {"Greenland Standard Time", 2024, 7, 1, -1},
      {"Greenland Standard Time", 2024, 1, 10, -2},
      {"Greenland Standard Time", 2022, 7, 1, -2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.zone) + " " + std::to_string(c.y));
    const double noon = dm.EncodeDateTime(c.y, c.m, c.d, 12, 0, 0);
    EXPECT_NEAR(dm.localtimeFromName(c.zone, noon), noon + c.hours / 24, 1e-9);
  }
}

// Rule texts of the forms the zone files use, on a file with no table of
// its own, so that the text rules every instant.
TEST(TimeZones, RuleTexts) {
  struct Case {
    const char* id;
    const char* footer;
    int y, m, d, h, mi; // UTC
    int32_t utoff;      // seconds east
    bool dst;
  } cases[] = {
      {"posix-1.1", "GMT0BST,M3.5.0/1,M10.5.0", 2030, 3, 31, 0, 59, 0, false},
      {"posix-1.2", "GMT0BST,M3.5.0/1,M10.5.0", 2030, 3, 31, 1, 0, 3600, true},
      {"posix-1.3", "GMT0BST,M3.5.0/1,M10.5.0", 2030, 10, 27, 0, 59, 3600, true},
      {"posix-1.4", "GMT0BST,M3.5.0/1,M10.5.0", 2030, 10, 27, 1, 0, 0, false},
      // Southern hemisphere: daylight time spans the new year.
      {"posix-2.1", "AEST-10AEDT,M10.1.0,M4.1.0/3", 2030, 1, 15, 0, 0, 39600, true},
      {"posix-2.2", "AEST-10AEDT,M10.1.0,M4.1.0/3", 2030, 7, 15, 0, 0, 36000, false},
      // Quoted names and a change at -1:00 (the day before, at 23:00).
      {"posix-3.1", "<-02>2<-01>,M3.5.0/-1,M10.5.0/0", 2030, 3, 31, 0, 59, -7200, false},
      {"posix-3.2", "<-02>2<-01>,M3.5.0/-1,M10.5.0/0", 2030, 3, 31, 1, 0, -3600, true},
      // Hours beyond 24: the Thursday before the last Friday, at 50:00.
      {"posix-4.1", "EET-2EEST,M3.4.4/50,M10.4.4/50", 2030, 3, 30, 0, 0, 10800, true},
      {"posix-4.2", "EET-2EEST,M3.4.4/50,M10.4.4/50", 2030, 3, 29, 23, 59, 7200, false},
      // Daylight time below standard time (winter is the daylight period).
      {"posix-5.1", "IST-1GMT0,M10.5.0,M3.5.0/1", 2030, 1, 15, 12, 0, 0, true},
      {"posix-5.2", "IST-1GMT0,M10.5.0,M3.5.0/1", 2030, 7, 15, 12, 0, 3600, false},
      // Julian days: J60 is 1 March in every year; 59 is 29 February in a leap year.
      {"posix-6.1", "AAA3BBB,J60/0,J300", 2032, 3, 1, 2, 59, -10800, false},
      {"posix-6.2", "AAA3BBB,J60/0,J300", 2032, 3, 1, 3, 0, -7200, true},
      {"posix-6.3", "AAA3BBB,59/0,J300", 2032, 2, 29, 3, 0, -7200, true},
      {"posix-6.4", "AAA3BBB,59/0,J300", 2031, 2, 28, 2, 59, -10800, false},
      {"posix-6.5", "AAA3BBB,59/0,J300", 2031, 3, 1, 3, 0, -7200, true},
      // Daylight saving all year: the end on 31 December at 25:00 daylight
      // time meets the next start on 1 January at 00:00 standard time.
      {"posix-7.1", "EST5EDT,0/0,J365/25", 2030, 1, 1, 4, 30, -14400, true},
      {"posix-7.2", "EST5EDT,0/0,J365/25", 2030, 12, 31, 23, 0, -14400, true},
      // Minutes and seconds in offsets; no daylight time.
      {"posix-8.1", "<+0545>-5:45", 2030, 7, 1, 0, 0, 20700, false},
      {"posix-8.2", "XXX+3:30:15", 2030, 7, 1, 0, 0, -12615, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    Ttz tz;
    ASSERT_TRUE(tz.loadTZif(tzifBytes(c.footer, 0)));
    const int64_t t = unixOf(c.y, c.m, c.d) + c.h * 3600 + c.mi * 60;
    int32_t off = 1;
    bool dst = false;
    ASSERT_TRUE(tz.offsetAt(t, off, dst));
    EXPECT_EQ(off, c.utoff);
    EXPECT_EQ(dst, c.dst);
    Ttz plain;
    ASSERT_TRUE(plain.loadPosix(c.footer));
    ASSERT_TRUE(plain.offsetAt(t, off, dst));
    EXPECT_EQ(off, c.utoff);
    EXPECT_EQ(dst, c.dst);
  }
  const char* bad[] = {"",
                       "GM0",
                       "GMT",
                       "GMT0BST,M3.5.0",
                       "GMT0BST,M13.5.0,M10.5.0",
                       "GMT0BST,M3.6.0,M10.5.0",
                       "GMT0BST,M3.5.7,M10.5.0",
                       "GMT0BST,J0,J300",
                       "GMT0BST,366,J300",
                       "GMT25",
                       "GMT0BST,M3.5.0/168,M10.5.0",
                       "<AB>0",
                       "<ABC0",
                       "GMT0BST,M3.5.0,M10.5.0x",
                       "GMT0:60"};
  for (const char* text : bad) {
    Ttz tz;
    EXPECT_FALSE(tz.loadPosix(text)) << text;
    int32_t off = 0;
    bool dst = false;
    EXPECT_FALSE(tz.offsetAt(0, off, dst)) << text;
    if (*text) {
      EXPECT_FALSE(tz.loadTZif(tzifBytes(text, 0))) << text;
    }
  }
  // A dst name without rules takes the C library's default rules.
  Ttz us;
  ASSERT_TRUE(us.loadPosix("EST5EDT"));
  int32_t off = 0;
  bool dst = false;
  ASSERT_TRUE(us.offsetAt(unixOf(2030, 7, 1), off, dst));
  EXPECT_EQ(off, -14400);
  EXPECT_TRUE(dst);
}

// A table of changes: before the first, the first type; between, the type
// of the change before; after the last, the rule text (or, with none, the
// last type).
TEST(TimeZones, TableOfChanges) {
  const int64_t a = unixOf(2000, 1, 1), b = unixOf(2010, 1, 1);
  Ttz tz;
  ASSERT_TRUE(tz.loadTZif(tzifBytes("XXX-5", 3600, {{a, 7200}, {b, 18000}})));
  struct Case {
    int64_t t;
    int32_t off;
  } cases[] = {{a - 1, 3600},          {a, 7200},         {b - 1, 7200},     {b, 18000},
               {b + 999999999, 18000}, {INT64_MIN, 3600}, {INT64_MAX, 18000}};
  for (const Case& c : cases) {
    int32_t off = 0;
    bool dst = true;
    ASSERT_TRUE(tz.offsetAt(c.t, off, dst));
    EXPECT_EQ(off, c.off) << c.t;
  }
  int64_t u = 0;
  EXPECT_TRUE(tz.utcOfLocal(b + 18000, u));
  EXPECT_EQ(u, b);
  EXPECT_FALSE(tz.utcOfLocal(INT64_MAX, u));
  EXPECT_FALSE(tz.utcOfLocal(INT64_MIN, u));
  Ttz noRule;
  ASSERT_TRUE(noRule.loadTZif(tzifBytes("", 3600, {{a, 7200}})));
  int32_t off = 0;
  bool dst = false;
  ASSERT_TRUE(noRule.offsetAt(b, off, dst));
  EXPECT_EQ(off, 7200);
  // Changes out of order, or a type index beyond the types, are refused.
  Ttz bad;
  EXPECT_FALSE(bad.loadTZif(tzifBytes("", 0, {{b, 7200}, {a, 3600}})));
  std::string wrongIndex = tzifBytes("", 0, {{a, 7200}});
  const size_t firstBlock = 4 + 1 + 2 * 6 + 4; // one change, two types, four name bytes
  wrongIndex[44 + firstBlock + 44 + 8] = 9;    // the second block's type index
  EXPECT_FALSE(bad.loadTZif(wrongIndex));
}

// A zone file cut at every length, and with single bytes changed, is
// refused or read without harm; a refused one leaves the rules as they were.
TEST(TimeZones, DamagedZoneFiles) {
  const std::string path = "/usr/share/zoneinfo/Europe/London";
  bool ok = false;
  const std::string bytes = kvtest::readFile(path, &ok);
  if (!ok) GTEST_SKIP() << path << " is not installed";
  Ttz tz;
  ASSERT_TRUE(tz.loadTZif(bytes));
  const int64_t july = unixOf(2021, 7, 1);
  int32_t off = 0;
  bool dst = false;
  for (size_t n = 0; n < bytes.size(); n++) {
    ASSERT_FALSE(tz.loadTZif(bytes.substr(0, n))) << "cut at " << n;
    ASSERT_TRUE(tz.offsetAt(july, off, dst));
    ASSERT_EQ(off, 3600);
  }
  for (size_t n = 0; n < bytes.size(); n += 3) {
    std::string changed = bytes;
    changed[n] = char(changed[n] ^ 0xA5);
    Ttz other;
    if (other.loadTZif(changed)) other.offsetAt(july, off, dst);
  }
  // A file of version 1 has no rule text: its last type rules on.
  std::string v1 = tzifBytes("", 3600);
  v1[4] = '\0';
  ASSERT_TRUE(tz.loadTZif(v1.substr(0, 44 + 6 + 4)));
  ASSERT_TRUE(tz.offsetAt(july, off, dst));
  EXPECT_EQ(off, 3600);
}

// The computer's zone follows TZ as the C library reads it: a zone name
// with or without ':', a file path, a rule text, or empty for UTC.
TEST(TimeZones, ComputersZoneFromTZ) {
  const double july = createDateMan().EncodeDateTime(2021, 7, 1, 12, 0, 0);
  const double hour = 1.0 / 24;
  struct Case {
    const char* tz;
    const char* name; // Windows name
    double hours;
  } cases[] = {
      {":Europe/Berlin", "W. Europe Standard Time", 2},
      {"/usr/share/zoneinfo/America/New_York", "Eastern Standard Time", -4},
      {"<+03>-3", "", 3},
      {"", "UTC", 0},
      {"../../etc/passwd", "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tz);
    ZoneEnv env(c.tz);
    TdateMan dm;
    EXPECT_EQ(dm.TimeZone(), c.name);
    EXPECT_NEAR(dm.LocalTimeFromGMT(july), july + c.hours * hour, 1e-9);
  }
}

TEST(TimeZones, MexicanMountainZoneIsMazatlan) {
  TdateMan& dm = createDateMan();
  const Ttz* tz = nullptr;
  for (const TtzEntry& e : dm.TimeZones())
    if (e.name == "Mountain Standard Time (Mexico)") tz = e.tz.get();
  ASSERT_NE(tz, nullptr);
  EXPECT_EQ(tz->ianaID, "America/Mazatlan");
  // UTC-7 the whole year from 2023 on, as in La Paz and Mazatlan; Chihuahua
  // would give 06:00.
  for (int month : {1, 7}) {
    const double utc = dm.EncodeDateTime(2024, month, 15, 12, 0, 0);
    EXPECT_NEAR(dm.localtimeFromName("Mountain Standard Time (Mexico)", utc),
                dm.EncodeDateTime(2024, month, 15, 5, 0, 0), 1e-8)
        << month;
  }
}
