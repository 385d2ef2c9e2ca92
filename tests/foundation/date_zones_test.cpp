// Time zones: the table of Windows zone names, conversions between UTC and
// local time, daylight saving.
#include "foundation/r_date.h"

#include <cstdlib>
#include <ctime>
#include <gtest/gtest.h>
#include <string>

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
  EXPECT_NEAR(dm.localtimeFromName("gmt standard TIME", july), noonUtc + hour, 1e-9);
  EXPECT_NEAR(dm.localtimeFromName("No Such Zone", july), noonUtc + hour, 1e-9);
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
