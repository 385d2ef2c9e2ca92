// Date manager: Julian dates, the calendar, date-times, texts, SQL stamps,
// reading stamps, seasons and signs.
#include "foundation/r_date.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <gtest/gtest.h>

#include "tests/common/kvtest.h"

using namespace korvane;

namespace {

// The manager with English names and 24-hour texts, put back after each test.
class DateTest : public ::testing::Test {
protected:
  void SetUp() override {
    dm.inEnglish = true;
    dm.useAmPm = false;
  }
  void TearDown() override {
    dm.inEnglish = false;
    dm.useAmPm = false;
  }
  TdateMan& dm = createDateMan();
};

double hms(int h, int m, double s) {
  return h + m / 60.0 + s / 3600.0;
}

} // namespace

TEST_F(DateTest, JulianDatesOfCalendarDates) {
  struct Case {
    const char* id;
    int y, m, d;
    double gmt, jd;
  } cases[] = {
      {"j2000", 2000, 1, 1, 12, 2451545.0},
      {"dt-epoch", 1899, 12, 30, 0, 2415018.5},
      {"forever", 9999, 1, 1, 0, time_forever},
      {"always", -4713, 1, 1, 12, 0},
      {"sputnik", 1957, 10, 4, 0.81 * 24, 2436116.31},
      {"julian-333", 333, 1, 27, 12, 1842713.0},
      {"bc-585", -585, 5, 28, 0.63 * 24, 1507900.13},
      {"last-julian-day", 1582, 10, 4, 0, 2299159.5},
      {"first-gregorian-day", 1582, 10, 15, 0, 2299160.5},
      {"1-bc-end", -1, 12, 31, 0, 1721422.5},
      {"1-ad", 1, 1, 1, 0, 1721423.5},
      {"leap-2000", 2000, 3, 1, 0, 2451604.5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    const double j = dm.getJulianDate(c.y, c.m, c.d, c.gmt);
    EXPECT_NEAR(j, c.jd, 1e-6);
    int32_t y, m, d;
    double gmt;
    dm.DayFromJulian(j, y, m, d, gmt);
    EXPECT_EQ(y, c.y);
    EXPECT_EQ(m, c.m);
    EXPECT_EQ(d, c.d);
    EXPECT_NEAR(gmt, c.gmt, 1e-6);
  }
  EXPECT_EQ(dm.getJulianDate(2021, 1, 1, NAN), 0);
  EXPECT_EQ(dm.getJulianDate(INT32_MAX, 12, 31, 0), 0);
  int32_t y, m, d, h, mi, s;
  for (double bad : {1e300, -1e300, double(NAN), double(INFINITY), -1e10}) {
    dm.DecodeJulian(bad, y, m, d, h, mi, s); // no crash, no overflow
    EXPECT_GE(m, 0) << bad;
  }
  EXPECT_EQ(dm.EncodeJulian(2021, 3, 5, 14, 30, 15), dm.getJulianDate(2021, 3, 5, hms(14, 30, 15)));
}

TEST_F(DateTest, DecodeJulianRoundsAndCarries) {
  int32_t y, m, d, h, mi, s;
  dm.DecodeJulian(0, y, m, d, h, mi, s);
  EXPECT_EQ(dm.SQLtimestamp(y, m, d, h, mi, s), "-4713-01-01 12:00:00");

  // 23:59:59.6 on 31 December rounds into the next year.
  dm.DecodeJulian(dm.getJulianDate(2020, 12, 31, hms(23, 59, 59.6)), y, m, d, h, mi, s);
  EXPECT_EQ(dm.SQLtimestamp(y, m, d, h, mi, s), "2021-01-01 00:00:00");
  EXPECT_EQ(dm.fyear, 2021); // also the working date
  EXPECT_EQ(dm.EncodeJulian(), dm.getJulianDate(2021, 1, 1, 0));

  // ... and 1 BC into 1 AD, there being no year 0.
  dm.DecodeJulian(dm.getJulianDate(-1, 12, 31, hms(23, 59, 59.7)), y, m, d, h, mi, s);
  EXPECT_EQ(dm.SQLtimestamp(y, m, d, h, mi, s), "1-01-01 00:00:00");

  // A time that floating point leaves just short of the minute.
  EXPECT_EQ(dm.SQLtimestamp(dm.EncodeJulian(2021, 3, 5, 14, 30, 15)), "2021-03-05 14:30:15");

  double dt = 0;
  dm.DecodeJulian(2451545.25, dt);
  EXPECT_NEAR(dt, dm.EncodeDateTime(2000, 1, 1, 18, 0, 0), 1e-9);
  dm.DecodeJulian(0, dt);
  EXPECT_EQ(dt, dm.defaultdate);
}

TEST_F(DateTest, DateTimesAndJulianDates) {
  EXPECT_EQ(dm.DateTimeToJulian(0), 2415018.5);
  EXPECT_NEAR(dm.DateTimeToJulian(dm.EncodeDateTime(2000, 1, 1, 12, 0, 0)), 2451545.0, 1e-9);
  EXPECT_EQ(dm.DateTimeFromJulian(2415019.5), 1);
  EXPECT_EQ(dm.DateTimeFromJulian(100), 0);
  EXPECT_NEAR(dm.NowJD(), dm.DateTimeToJulian(dm.getgmtDt()), 1e-4);
  EXPECT_TRUE(dm.WholeDay(2451544.5));
  EXPECT_FALSE(dm.WholeDay(2451545.0));
}

TEST_F(DateTest, EncodeAndDecodeDateTimes) {
  EXPECT_EQ(dm.defaultdate, 40513); // 1 December 2010
  struct Case {
    const char* id;
    int y, m, d, h, mi, s;
    double dt;
  } cases[] = {
      {"epoch", 1899, 12, 30, 0, 0, 0, 0},
      {"1900", 1900, 1, 1, 0, 0, 0, 2},
      {"before-epoch", 1899, 12, 29, 6, 0, 0, -1.25},
      {"y2k-noon", 2000, 1, 1, 12, 0, 0, 36526.5},
      {"feb-29-2021", 2021, 2, 29, 0, 0, 0, 40513},
      {"hour-24", 2021, 3, 1, 24, 0, 0, 40513},
      {"year-0", 0, 1, 1, 0, 0, 0, 40513},
      {"minute-60", 2021, 3, 1, 10, 60, 0, 40513},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    const double dt = dm.EncodeDateTime(c.y, c.m, c.d, c.h, c.mi, c.s);
    EXPECT_NEAR(dt, c.dt, 1e-9);
    if (dt == dm.defaultdate) continue;
    int32_t y, m, d, h, mi, s, ms;
    ASSERT_TRUE(dm.DecodeDateTime(dt, y, m, d, h, mi, s, ms));
    EXPECT_EQ(dm.SQLtimestamp(y, m, d, h, mi, s), dm.SQLtimestamp(c.y, c.m, c.d, c.h, c.mi, c.s));
    EXPECT_EQ(dm.SysTimeToDateTime(dm.DateTimeToSysTime(dt)), dt);
  }
  int32_t y, m, d, h, mi, s, ms;
  EXPECT_FALSE(dm.DecodeDateTime(NAN, y, m, d, h, mi, s, ms));
  EXPECT_FALSE(dm.DecodeDateTime(1e300, y, m, d, h, mi, s, ms));
  EXPECT_EQ(dm.DateTimeToSysTime(36526).wDayOfWeek, 6); // 1 January 2000, a Saturday
  EXPECT_EQ(dm.EncodeDateTime(2021, 3, 5, 6.0), dm.EncodeDateTime(2021, 3, 5, 6, 0, 0));
  TsystemTime bad;
  EXPECT_EQ(dm.SysTimeToDateTime(bad), dm.defaultdate);
}

TEST_F(DateTest, CalendarRoutines) {
  EXPECT_EQ(dm.DaysInMonth(2000, 2), 29);
  EXPECT_EQ(dm.DaysInMonth(1900, 2), 28);
  EXPECT_EQ(dm.DaysInMonth(-4, 2), 28);
  EXPECT_EQ(dm.DaysInMonth(2021, 4), 30);
  EXPECT_EQ(dm.DaysInMonth(2021, 13), 0);
  EXPECT_EQ(dm.dayOfWeek(2000, 1, 1), 6);
  EXPECT_EQ(dm.dayOfWeek(2021, 3, 7), 0);
  EXPECT_EQ(dm.dayOfWeekDt(dm.EncodeDateTime(2021, 3, 8, 0, 0, 0)), 1);
  EXPECT_EQ(dm.DayName(6), "Sunday");
  EXPECT_EQ(dm.DayName(-1), "Sunday");
  EXPECT_EQ(dm.DayName(7), "Monday");
  EXPECT_EQ(dm.DayName(3), "Thursday");
  EXPECT_EQ(dm.minuteDt(dm.EncodeDateTime(2021, 3, 8, 10, 42, 0)), 42);
  for (int year : {2000, 2021}) {
    for (int doy = 1; doy <= (year == 2000 ? 366 : 365); doy++) {
      int32_t m, d;
      dm.reverseDayOfYear(doy, year, m, d);
      ASSERT_EQ(dm.dayOfyear(year, m, d), doy) << year << " day " << doy;
    }
  }
}

// Week numbers against a plain reference: the week of a day is the week of
// its Thursday, counted in that Thursday's year.
TEST_F(DateTest, WeekNumbersFollowTheThursdayRule) {
  using namespace std::chrono;
  EXPECT_EQ(dm.weekOfYear(2021, 1, 1), 53);
  EXPECT_EQ(dm.weekOfYear(2022, 1, 1), 52);
  EXPECT_EQ(dm.weekOfYear(2024, 12, 30), 1);
  for (sys_days day = sys_days{1990y / 1 / 1}; day < sys_days{2040y / 1 / 1}; day += days{1}) {
    const weekday wd{day};
    const sys_days thursday = day - days{(wd.c_encoding() + 6) % 7} + days{3};
    const year_month_day ty{thursday};
    const int want = int((thursday - sys_days{ty.year() / 1 / 1}).count() / 7 + 1);
    const year_month_day ymd{day};
    ASSERT_EQ(dm.weekOfYear(int(ymd.year()), int(unsigned(ymd.month())), int(unsigned(ymd.day()))),
              want)
        << int(ymd.year()) << "-" << unsigned(ymd.month()) << "-" << unsigned(ymd.day());
  }
}

TEST_F(DateTest, MonthNamesAndIndexes) {
  EXPECT_EQ(dm.MonthName(0), "January");
  EXPECT_EQ(dm.MonthName(12), "");
  struct Case {
    const char* text;
    int index;
  } cases[] = {{"Mar", 2},  {"march", 2}, {"DECEMBER", 11}, {"12", 11}, {"1", 0},
               {"xyz", -1}, {"x", -1},    {"", -1},         {"Ma", -1}};
  for (const Case& c : cases) EXPECT_EQ(dm.MonthIndex(c.text), c.index) << c.text;
  EXPECT_EQ(dm.StrToMonthNumber("Sept"), 8);
  EXPECT_EQ(dm.StrToMonthNumber("Smarch"), -1);
  // Locale names: the test run's locale gives English, at most 40 characters.
  dm.inEnglish = false;
  EXPECT_FALSE(dm.MonthName(4).empty());
  EXPECT_FALSE(dm.DayName(0).empty());
  EXPECT_EQ(dm.GetLocaleStr(-5, "none"), "none");
}

TEST_F(DateTest, CalendarTexts) {
  const double noon2000 = 2451545.0;
  struct Case {
    const char* id;
    std::string got, want;
  } cases[] = {
      {"str2-pad", dm.str2(5), "05"},
      {"str2", dm.str2(12), "12"},
      {"str3", dm.str3(7), "007"},
      {"long", dm.LongDateStr(2021, 3, 5), "5 March 2021"},
      {"short-june", dm.shortDateStr(2021, 6, 5), "5 June 2021"},
      {"short-sep", dm.shortDateStr(2021, 9, 5), "5 Sep 2021"},
      {"long-time", dm.LongDateTimestr(2021, 3, 5, 9, 7), "5 March 2021 09:07"},
      {"long-time-s", dm.LongDateTimestr(2021, 3, 5, 9, 7, 3), "5 March 2021 09:07:03"},
      {"jd-always", dm.LongDateStr(0.0), "Always"},
      {"jd-forever", dm.LongDateTimestr(time_forever), "Forever"},
      {"jd-long", dm.LongDateTimestr(noon2000), "1 January 2000 12:00:00"},
      {"jd-time", dm.TimeStr(noon2000 + 0.25), "18:00:00"},
      {"dt-long", dm.LongDateStrDT(36526.75), "1 January 2000"},
      {"dt-short", dm.shortDateStrDT(36526.75), "1 Jan 2000"},
      {"dt-long-time", dm.LongDateTimestrDT(36526.75, false), "1 January 2000 18:00"},
      {"ms", dm.TimeStr(1, 2, 3, 4), "01:02:03.004"},
      {"am-midnight", dm.TimeStrAMPM(0, 0), "12 midnight"},
      {"am", dm.TimeStrAMPM(0, 5), "12:05 a.m."},
      {"noon", dm.TimeStrAMPM(12, 0), "12 Noon"},
      {"pm", dm.TimeStrAMPM(13, 7), "1:07 p.m."},
      {"noon-s", dm.TimeStrAMPM(12, 0, 1), "12:00:01 p.m."},
      {"midnight-s", dm.TimeStrAMPM(0, 0, 0), "12 midnight"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.want) << c.id;

  const double t = dm.EncodeDateTime(2021, 3, 5, 10, 59, 59) + 0.6 / 86400;
  EXPECT_EQ(dm.TimeStrDT(t, true), "11:00:00");
  EXPECT_EQ(dm.TimeStrDT(t, true, true), "10:59:59.600");
  EXPECT_EQ(dm.TimeStrDT(t, false), "10:59");
  EXPECT_EQ(dm.TimeStrDT(t), "10:59:59");
  EXPECT_EQ(dm.TimeStrDTampm(t, true), "11:00:00 a.m.");
  const double half = dm.EncodeDateTime(2021, 3, 5, 23, 59, 59) + 0.5 / 86400;
  EXPECT_EQ(dm.TimeStrDT(half, true), "00:00:00"); // 59.5 rounds to the even 60
  EXPECT_EQ(dm.TimeStrDT(half - 1.0 / 86400, true), "23:59:58");
  dm.useAmPm = true;
  EXPECT_EQ(dm.TimeStr(13, 7), "1:07 p.m.");
  EXPECT_EQ(dm.TimeStr(13, 7, 9, 500), "1:07:09 p.m.");
}

TEST_F(DateTest, SqlStamps) {
  const double dt = dm.EncodeDateTime(2021, 3, 5, 14, 30, 15) + 0.25 / 86400;
  struct Case {
    const char* id;
    std::string got, want;
  } cases[] = {
      {"unpadded-year", dm.SQLtimestamp(999, 1, 2, 3, 4, 5), "999-01-02 03:04:05"},
      {"negative-year", dm.SQLtimestamp(-44, 3, 15, 0, 0, 0), "-44-03-15 00:00:00"},
      {"jd", dm.SQLtimestamp(2451545.0), "2000-01-01 12:00:00"},
      {"jd-always", dm.SQLtimestamp2(0), "Always"},
      {"jd-forever", dm.SQLtimestamp2(time_forever), "Forever"},
      {"jd-date", dm.SQLdatestamp(2451545.0), "2000-01-01"},
      {"jd-date-forever", dm.SQLdatestamp2(time_forever), "Forever"},
      {"jd-date2", dm.SQLdatestamp2(2451545.0), "2000-01-01"},
      {"dt", dm.SQLtimestampDT(dt), "2021-03-05 14:30:15"},
      {"dt-ms", dm.SQLtimestampDT(dt, true), "2021-03-05 14:30:15.250"},
      {"time-only", dm.SQLtimeOnlyStampDT(dt, false), "14:30:15"},
      {"time-only-ms", dm.SQLtimeOnlyStampDT(dt, true), "14:30:15.250"},
      {"date", dm.SQLdatestampDT(dt), "2021-03-05"},
      {"invalid", dm.SQLdatestampDT(NAN), "invalid date"},
      {"friendly-midnight", dm.SQLfriendly("2021-03-05 00:00:00"), "2021-03-05"},
      {"friendly-forever", dm.SQLfriendly("9999-01-01 00:00:00"), "Forever"},
      {"friendly-always", dm.SQLfriendly("-4713-01-01 12:00:00"), "Always"},
      {"friendly-other", dm.SQLfriendly("2021-03-05 10:00:00"), "2021-03-05 10:00:00"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.want) << c.id;
  // Today's stamps have the expected shape.
  EXPECT_EQ(dm.SQLtimestamp().size(), 19u);
  EXPECT_EQ(dm.SQLdatestamp().size(), 10u);
}

TEST_F(DateTest, ReadingStamps) {
  EXPECT_EQ(dm.SQLtime("2021-03-05"), dm.getJulianDate(2021, 3, 5, 0));
  EXPECT_NEAR(dm.SQLtime("2021-03-05 14:30:15"),
              dm.getJulianDate(2021, 3, 5, 0) + hms(14, 30, 15) / 24, 1e-9);
  int32_t y, m, d, h, mi, s;
  dm.DecodeJulian(dm.SQLtime("-0044-03-15"), y, m, d, h, mi, s);
  EXPECT_EQ(dm.SQLtimestamp(y, m, d, h, mi, s), "-44-03-15 00:00:00");
  EXPECT_EQ(dm.SQLtime("always"), 0);
  EXPECT_EQ(dm.SQLtime("forever"), time_forever);
  EXPECT_EQ(dm.SQLtime(""), 0);

  struct Case {
    const char* text;
    int y, m, d, h, mi, s;
  } cases[] = {
      {"2021-1x-05", 2021, 1, 1, 0, 0, 0},
      {"2021-03-05 14:30", 2021, 3, 5, 14, 30, 0},
      {"2021-03-05 14:3x:15", 2021, 3, 5, 14, 3, 0},
      {"2021", 2021, 1, 1, 0, 0, 0},
      {"", -9999, 1, 1, 0, 0, 0},
      {"always", -9999, 1, 1, 0, 0, 0},
      {"forever", 9999, 1, 1, 0, 0, 0},
      {"99999999999-01-01", INT32_MAX, 1, 1, 0, 0, 0},
  };
  for (const Case& c : cases) {
    dm.SQLdate(c.text, y, m, d, h, mi, s);
    EXPECT_EQ(dm.SQLtimestamp(y, m, d, h, mi, s), dm.SQLtimestamp(c.y, c.m, c.d, c.h, c.mi, c.s))
        << c.text;
  }
  double dt = 0;
  dm.SQLdate("2021-03-05 06:00:00", dt);
  EXPECT_EQ(dt, dm.EncodeDateTime(2021, 3, 5, 6, 0, 0));
  dm.SQLdate("always", dt);
  EXPECT_EQ(dt, dm.defaultdate);
  EXPECT_NEAR(dm.SQLtimeDT("2000-01-01 12:00:00"), 36526.5, 1e-9);
  EXPECT_EQ(dm.SQLtimeDT("always"), 0);
}

TEST_F(DateTest, DateTextsToDateTimes) {
  const double mar5 = dm.EncodeDateTime(2021, 3, 5, 0, 0, 0);
  struct Case {
    const char* text;
    bool ok;
    double dt;
  } cases[] = {
      {"20210305", true, mar5},
      {"2021 Mar 5", true, mar5},
      {"2021 march 5", true, mar5},
      {"2021-03-05", true, mar5},
      {"2021-03-05 10:00", true, mar5},
      {"20210230", true, dm.defaultdate},
      {"2021 xyz 5", true, dm.defaultdate},
      {"2021-03", false, 0},
      {"2021x305", false, 0},
      {"2021 x 5", false, 0},
      {"2021 Mar x5", false, 0},
      {"", false, 0},
  };
  for (const Case& c : cases) {
    double dt = -1;
    EXPECT_EQ(dm.strToDate(c.text, dt), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(dt, c.dt) << c.text;
    }
  }
}

// Our stamps' Julian dates agree with SQLite's julianday() from the Gregorian
// reform on.
TEST_F(DateTest, JulianDatesAgreeWithSqlite) {
  KV_NEED_TOOL("sqlite3");
  const char* stamps[] = {"1582-10-15 00:00:00", "1899-12-30 00:00:00", "2000-01-01 12:00:00",
                          "2021-03-05 14:30:15", "2100-02-28 23:59:59", "9999-01-01 00:00:00"};
  std::string sql;
  for (const char* s : stamps)
    sql += std::string("select printf('%.6f', julianday('") + s + "'));\n";
  const kvtest::ToolResult r = kvtest::runTool({"sqlite3", ":memory:"}, sql);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  size_t pos = 0;
  for (const char* s : stamps) {
    const size_t nl = r.out.find('\n', pos);
    ASSERT_NE(nl, std::string::npos);
    char ours[32];
    std::snprintf(ours, sizeof ours, "%.6f", dm.SQLtime(s));
    EXPECT_EQ(r.out.substr(pos, nl - pos), ours) << s;
    pos = nl + 1;
  }
}

TEST_F(DateTest, SeasonsAndSigns) {
  EXPECT_EQ(dm.springEquiox(2010), spring2010);
  EXPECT_NEAR(dm.winterSolstice(2011), winter2010 + tropicalYear, 1e-9);
  EXPECT_NEAR(dm.summerSolstice(2000), summer2010 - 10 * tropicalYear, 1e-9);
  EXPECT_EQ(dm.autumnEquiox(2010), autumn2010);
  struct Case {
    int m, d, sign;
  } cases[] = {{3, 21, 0},  {3, 20, 11}, {1, 1, 9},  {12, 25, 9},
               {2, 18, 10}, {8, 23, 5},  {13, 1, -1}};
  for (const Case& c : cases) EXPECT_EQ(dm.ZodiacFromDate(c.m, c.d), c.sign) << c.m << "/" << c.d;
  EXPECT_EQ(dm.getZodiac(-1).name, "Pisces");
  EXPECT_EQ(dm.getZodiac(12).name, "Aries");
  EXPECT_EQ(dm.getZodiac(-13).name, "Pisces");
  EXPECT_EQ(dm.getZodiac(3).symbol, 97);
}

// Extreme years, months and days: every routine gives a true answer or its
// failure value, with no integer overflow (the sanitizer build stops on one).
TEST_F(DateTest, ExtremeDayNumbers) {
  const int32_t values[] = {INT32_MIN, INT32_MIN + 1, -1,       0, 1, 2, 12, 13, 31,
                            366,       INT32_MAX - 1, INT32_MAX};
  for (int32_t y : values) {
    for (int32_t m : values) {
      for (int32_t d : values) {
        SCOPED_TRACE(std::to_string(y) + "-" + std::to_string(m) + "-" + std::to_string(d));
        int64_t sum = d;
        for (int32_t k = 1; k < m && k <= 12; k++) sum += dm.DaysInMonth(y, k);
        const int32_t doy = dm.dayOfyear(y, m, d);
        ASSERT_EQ(doy, sum > INT32_MAX ? -1 : sum);
        const int32_t dow = dm.dayOfWeek(y, m, d);
        ASSERT_TRUE(dow >= -1 && dow <= 6) << dow;
        const int32_t week = dm.weekOfYear(y, m, d);
        ASSERT_TRUE(week >= 0 && week <= 53) << week;
        if (doy < 1 || doy > dm.dayOfyear(y, 12, 31)) {
          ASSERT_EQ(week, 0);
        }
        int32_t rm = 0, rd = 0;
        dm.reverseDayOfYear(d, y, rm, rd);
        ASSERT_TRUE(std::isfinite(dm.EncodeJulian(y, m, d, 23, 59, 59)));
        const double dt = dm.EncodeDateTime(y, m, d, 0, 0, 0);
        if (y < 1 || y > 9999 || m < 1 || m > 12 || d < 1 || d > 31) {
          ASSERT_EQ(dt, dm.defaultdate);
        }
        dm.LongDateStr(y, m, d);
        dm.shortDateStr(y, m, d);
        dm.SQLtimestamp(y, m, d, m, d, y);
        dm.TimeStrAMPM(m, d, y);
      }
      TlongTime t;
      t.year = y;
      t.month = m;
      t.day = 1;
      t.addMonth(m);
      ASSERT_TRUE((t.month >= 1 && t.month <= 12) || (t.year == y && t.month == m));
    }
    ASSERT_TRUE(std::isfinite(dm.springEquiox(y)));
    ASSERT_LT(dm.winterSolstice(INT32_MIN), dm.winterSolstice(y) + 1);
    ASSERT_FALSE(dm.DayName(y).empty());
    dm.getZodiac(y);
  }
  // True answers where the day count fits.
  EXPECT_EQ(dm.dayOfyear(2021, 1, INT32_MAX), INT32_MAX);
  EXPECT_EQ(dm.dayOfyear(2021, 3, INT32_MIN), INT32_MIN + 59);
  EXPECT_EQ(dm.dayOfWeek(2021, 3, INT32_MAX), 1); // 1 March 2021 was a Monday; INT32_MAX - 1 = 7k
  EXPECT_EQ(dm.weekOfYear(2021, 1, 32), 5);       // 1 February 2021
  EXPECT_EQ(dm.weekOfYear(2021, 1, 0), 0);
  EXPECT_EQ(dm.weekOfYear(2021, 12, 32), 0);
  // Julian dates far out of range decode without overflow.
  const double far[] = {1e300, -1e300, 1e11, -1e11, 5e10, NAN, INFINITY};
  for (double j : far) {
    int32_t y, m, d, h, mi, s;
    dm.DecodeJulian(j, y, m, d, h, mi, s);
    EXPECT_TRUE(m >= 1 && m <= 12 && h >= 0 && h < 24) << j;
  }
  // Before Julian date 0 the Julian calendar runs on backwards.
  const double early[] = {-0.25, -1, -1000.75, -1461, -1e6 - 0.5, -1e9};
  for (double j : early) {
    int32_t y, m, d, h, mi, s;
    dm.DecodeJulian(j, y, m, d, h, mi, s);
    EXPECT_NEAR(dm.EncodeJulian(y, m, d, h, mi, s), j, 1e-5) << j;
  }
  EXPECT_EQ(dm.SQLtimestamp(-1.0), "-4714-12-31 12:00:00");
  EXPECT_EQ(dm.SQLtimestamp(-1461.0), "-4717-01-01 12:00:00");
  // Day numbers of the proleptic calendar: a year beyond 32 bits fails.
  int32_t y, m, d;
  for (int64_t z :
       {int64_t(INT32_MAX), int64_t(INT32_MIN), int64_t(1) << 38, -(int64_t(1) << 38)}) {
    ASSERT_TRUE(civilFromDays(z, y, m, d)) << z;
    EXPECT_EQ(daysFromCivil(y, m, d), z);
  }
  for (int64_t z : {INT64_MAX, INT64_MIN, int64_t(1) << 50, -(int64_t(1) << 50)}) {
    EXPECT_FALSE(civilFromDays(z, y, m, d)) << z;
    EXPECT_EQ(y, 0);
  }
  // Months outside 1..12 count on into the years around.
  EXPECT_EQ(daysFromCivil(2021, 13, 1), daysFromCivil(2022, 1, 1));
  EXPECT_EQ(daysFromCivil(2021, 0, 31), daysFromCivil(2020, 12, 31));
  EXPECT_EQ(daysFromCivil(2021, -11, 1), daysFromCivil(2020, 1, 1));
}

// Date cells as every reader leaves them, in ISO 8601; texts that are no
// real date give nothing, so that a writer can keep them as they are.
TEST_F(DateTest, DateCellsAsIso8601) {
  struct Case {
    const char* id;
    const char* text;
    const char* date;     // isoDateValue(text, false); "" when refused
    const char* dateTime; // isoDateValue(text, true)
  };
  const Case cases[] = {
      {"iso-1", "2024-02-29", "2024-02-29", "2024-02-29T00:00:00"},
      {"iso-2", " 2024-2-9 ", "2024-02-09", "2024-02-09T00:00:00"},
      {"slash", "2024/02/29", "2024-02-29", "2024-02-29T00:00:00"},
      {"dots", "2024.02.29", "2024-02-29", "2024-02-29T00:00:00"},
      {"digits", "20240229", "2024-02-29", "2024-02-29T00:00:00"},
      {"dmy-1", "29/02/2024", "2024-02-29", "2024-02-29T00:00:00"},
      {"dmy-2", "01.12.1999", "1999-12-01", "1999-12-01T00:00:00"},
      {"dbase-1", "2024 February 29", "2024-02-29", "2024-02-29T00:00:00"},
      {"dbase-2", "2024 Feb 29", "2024-02-29", "2024-02-29T00:00:00"},
      {"dbase-3", "2024 september 5", "2024-09-05", "2024-09-05T00:00:00"},
      {"long-1", "29 February 2024", "2024-02-29", "2024-02-29T00:00:00"},
      {"long-2", "5 Sept 2024", "2024-09-05", "2024-09-05T00:00:00"},
      {"time-1", "2024-02-29 13:45:07", "2024-02-29", "2024-02-29T13:45:07"},
      {"time-2", "2024-02-29T13:45:07.250Z", "2024-02-29", "2024-02-29T13:45:07.250"},
      {"time-3", "2024 February 29 08:05", "2024-02-29", "2024-02-29T08:05:00"},
      {"bad-1", "2023 February 29", "", ""},
      {"bad-2", "2024-13-01", "", ""},
      {"bad-3", "2024-04-31", "", ""},
      {"bad-4", "2024 Febtober 3", "", ""},
      {"bad-5", "2024-02-29 25:00", "", ""},
      {"bad-6", "202402290", "", ""},
      {"bad-7", "yesterday", "", ""},
      {"bad-8", "", "", ""},
      {"bad-9", "0000-01-01", "", ""},
      {"bad-10", "2024-02-29 12:00 BST", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(isoDateValue(c.text, false), c.date);
    EXPECT_EQ(isoDateValue(c.text, true), c.dateTime);
  }
  TdateValue v;
  ASSERT_TRUE(readDateValue("2024-02-29T13:45:07.250Z", v));
  EXPECT_TRUE(v.hasTime);
  EXPECT_EQ(v.millisecond, 250);
  ASSERT_TRUE(readDateValue("2024 February 29", v));
  EXPECT_FALSE(v.hasTime);
}
