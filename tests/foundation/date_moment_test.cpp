// TlongTime: moments with always, forever and undefined.
#include "foundation/r_date.h"

#include <chrono>
#include <gtest/gtest.h>

using namespace korvane;

namespace {

TlongTime at(const std::string& stamp) {
  TlongTime t;
  t.setstamp(stamp);
  t.millisecond = 0;
  return t;
}

} // namespace

TEST(LongTime, NewMomentReadsTheUtcClock) {
  const auto before = std::chrono::system_clock::now();
  TlongTime t;
  const double utcDays = std::chrono::duration<double>(before.time_since_epoch()).count() / 86400;
  EXPECT_EQ(t.mode, 1);
  EXPECT_FALSE(t.undefined());
  // The fields as a date-time against the clock's UTC days since 1970.
  EXPECT_NEAR(t.getdt() + t.millisecond / 86400000.0 - 25569, utcDays, 5.0 / 86400);
}

TEST(LongTime, StampsAlwaysForeverUndefined) {
  struct Case {
    const char* text;
    int mode;
    const char* stamp;
  } cases[] = {
      {"ALWAYS", 0, "-9999-01-01 00:00:00"},
      {"always", 0, "-9999-01-01 00:00:00"},
      {"-9999-05-05", 0, "-9999-01-01 00:00:00"},
      {"9999-12-31", 2, "9999-01-01 00:00:00"},
      {"Forever", 2, "9999-01-01 00:00:00"},
      {"-9999-01-01 00:00:00", 0, "-9999-01-01 00:00:00"},
      {"9999-01-01 00:00:00", 2, "9999-01-01 00:00:00"},
      {"2021-03-05 10:11:12", 1, "2021-03-05 10:11:12"},
      {"-44-03-15 12:00:00", 1, "-44-03-15 12:00:00"},
  };
  for (const Case& c : cases) {
    TlongTime t = at(c.text);
    EXPECT_EQ(t.mode, c.mode) << c.text;
    EXPECT_EQ(t.getstamp(), c.stamp) << c.text;
    EXPECT_EQ(at(t.getstamp()).mode, c.mode) << c.text;
  }
  TlongTime u = at("");
  EXPECT_TRUE(u.undefined());
  EXPECT_EQ(u.getstamp(), "");
  EXPECT_EQ(u.LongDateStr(), "undefined");
  EXPECT_EQ(u.LongDateTimeStr(), "undefined");
  u.setforever(true);
  EXPECT_FALSE(u.undefined());
  EXPECT_TRUE(u.getforever());
  u.setforever(false);
  EXPECT_EQ(u.mode, 1);
  u.setAlways(true);
  EXPECT_TRUE(u.getalways());
  EXPECT_EQ(u.LongDateStr(), "always");
}

TEST(LongTime, JulianAndDateTimeValues) {
  TdateMan& dm = createDateMan();
  EXPECT_EQ(at("forever").getj(), time_forever);
  EXPECT_EQ(at("always").getj(), 0);
  EXPECT_EQ(at("always").getdt(), dm.EncodeDateTime(1900, 1, 1, 0, 0, 0));
  EXPECT_EQ(at("forever").getdt(), dm.EncodeDateTime(9999, 1, 1, 0, 0, 0));
  EXPECT_EQ(at("2021-02-30").getdt(), dm.defaultdate);
  EXPECT_EQ(at("2000-01-01 12:00:00").getj(), 2451545.0);

  TlongTime t;
  t.millisecond = 123;
  t.setj(2451545.25);
  EXPECT_EQ(t.getstamp(), "2000-01-01 18:00:00");
  EXPECT_EQ(t.millisecond, 123); // kept
  t.setdt(dm.EncodeDateTime(1999, 12, 31, 6, 0, 0));
  EXPECT_EQ(t.getstamp(), "1999-12-31 06:00:00");
  EXPECT_EQ(t.timeInHours(), 6);

  // Fields an hour ahead of GMT.
  TlongTime z = at("2000-01-01 13:00:00");
  z.timeZone = 1;
  EXPECT_NEAR(z.getj(), 2451545.0, 1e-9);
  z.setj(2451545.5);
  EXPECT_EQ(z.getstamp(), "2000-01-02 01:00:00");
  TsystemTime st;
  z.asSysTime(st);
  EXPECT_EQ(st.wDay, 2);
  EXPECT_EQ(st.wHour, 0);
}

TEST(LongTime, Texts) {
  TdateMan& dm = createDateMan();
  dm.inEnglish = true;
  EXPECT_EQ(at("2021-03-05 10:11:12").LongDateTimeStr(), "5 March 2021 10:11:12");
  EXPECT_EQ(at("2021-03-05 10:11:12").LongDateStr(), "5 March 2021");
  EXPECT_EQ(at("forever").LongDateTimeStr(), "forever");
  dm.inEnglish = false;
}

TEST(LongTime, AddMonthAndTime) {
  struct Case {
    const char* from;
    int months;
    const char* to;
  } cases[] = {
      {"2021-01-31 00:00:00", 1, "2021-02-28 00:00:00"},
      {"2021-01-15 00:00:00", -1, "2020-12-15 00:00:00"},
      {"2020-03-10 00:00:00", 25, "2022-04-10 00:00:00"},
      {"2020-03-31 00:00:00", -13, "2019-02-28 00:00:00"},
      {"1-01-15 00:00:00", -1, "-1-12-15 00:00:00"},
      {"-1-12-15 00:00:00", 1, "1-01-15 00:00:00"},
      {"2021-03-10 00:00:00", INT32_MAX, "178958991-10-10 00:00:00"},
      {"2021-03-10 00:00:00", INT32_MIN, "-178954951-07-10 00:00:00"},
      // A year beyond 32 bits leaves the moment as it was.
      {"2147483647-12-15 00:00:00", 1, "2147483647-12-15 00:00:00"},
      {"-2147483647-01-15 00:00:00", -1, "-2147483648-12-15 00:00:00"},
  };
  for (const Case& c : cases) {
    TlongTime t = at(c.from);
    t.addMonth(c.months);
    EXPECT_EQ(t.getstamp(), c.to) << c.from << " " << c.months;
  }
  TlongTime a = at("1850-03-01 12:00:00");
  a.addTime(1.5);
  EXPECT_EQ(a.getstamp(), "1850-03-03 00:00:00");
  TlongTime b = at("2021-03-01 12:00:00");
  b.addTime(-0.25);
  EXPECT_EQ(b.getstamp(), "2021-03-01 06:00:00");
  TlongTime c = at("always");
  c.year = 2000;
  c.addTime(10);
  EXPECT_EQ(c.year, 2000);
  EXPECT_TRUE(c.getalways());
}

TEST(LongTime, OrderAndDifferences) {
  const TlongTime always = at("always"), forever = at("forever");
  struct Case {
    const char *a, *b;
    bool greater, greaterOrEqual;
  } cases[] = {
      {"999-06-01 00:00:00", "1000-01-01 00:00:00", false, false},
      {"2021-03-05 10:00:00", "2021-03-05 09:59:59", true, true},
      {"2021-03-05 10:00:00", "2021-03-05 10:00:00", false, true},
      {"always", "always", false, true},
      {"always", "2021-01-01", false, false},
      {"2021-01-01", "always", true, true},
      {"forever", "2021-01-01", true, true},
      {"2021-01-01", "forever", false, false},
      {"forever", "forever", false, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(at(c.a).Greater(at(c.b)), c.greater) << c.a << " > " << c.b;
    EXPECT_EQ(at(c.a).GreaterOrEqual(at(c.b)), c.greaterOrEqual) << c.a << " >= " << c.b;
  }
  TlongTime x = at("2021-03-05 10:00:00"), y = at("2021-03-05 10:00:00");
  x.millisecond = 5;
  y.millisecond = 900;
  EXPECT_TRUE(x.GreaterOrEqual(y));
  EXPECT_TRUE(y.GreaterOrEqual(x));

  const TlongTime normal = at("2021-01-02");
  EXPECT_EQ(normal.DaysGreaterThan(always), 9999);
  EXPECT_EQ(normal.DaysGreaterThan(forever), -9999);
  EXPECT_EQ(always.DaysGreaterThan(normal), -9999);
  EXPECT_EQ(forever.DaysGreaterThan(always), 9999);
  EXPECT_EQ(forever.DaysGreaterThan(forever), 0);
  EXPECT_EQ(normal.DaysGreaterThan(at("2021-01-01")), 1);
  EXPECT_NEAR(at("1850-01-02 12:00:00").DaysGreaterThan(at("1849-12-31")), 2.5, 1e-9);
}

TEST(LongTime, AssignCopiesAllButTheZone) {
  TlongTime a = at("2021-03-05 10:11:12");
  const TlongTime before = a;
  a.assign(nullptr);
  EXPECT_EQ(a.getstamp(), before.getstamp());
  TlongTime u = at("");
  u.timeZone = 2;
  a.timeZone = 5;
  a.assign(&u);
  EXPECT_TRUE(a.undefined());
  EXPECT_EQ(a.mode, 0);
  EXPECT_EQ(a.timeZone, 5);
}

TEST(LongTime, ManagerHandsOutOneLocalMoment) {
  TdateMan& dm = createDateMan();
  TlongTime& a = dm.getLocal();
  TlongTime& b = dm.getLocal();
  EXPECT_EQ(&a, &b);
  EXPECT_EQ(a.mode, 1);
  EXPECT_TRUE(dm.wholeday(at("2021-01-01")));
  EXPECT_FALSE(dm.wholeday(at("2021-01-01 00:00:01")));
}
