#pragma once
// Dates and times for the whole program: the date manager `dateman`
// (calendar arithmetic, Julian dates, date-times, the texts of dates and
// times, SQL date stamps, seasons, zodiac signs and the time-zone table) and
// the moment type `TlongTime`, which can also be "always" or "forever".
//
// Two time scales are used:
// - Julian date: days from noon (12:00 GMT) of 1 January 4713 BC in the
//   Julian calendar; 0 means "always" and 5373119.5 (1 January 9999 00:00)
//   "forever". Years in the Julian routines have no year 0: -1 is 1 BC.
// - date-time: days from 30 December 1899 00:00, the fraction the time of
//   day; before that day the date part is negative and the time of day is
//   the fraction's absolute value.
//
// Time zones carry the Windows zone names that stored data holds ("GMT
// Standard Time"); ICU maps them to IANA zones, whose rules come from the
// system's time-zone database.
// Main thread only; nothing here throws.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace korvane {

class TlongTime;

constexpr double time_immemorial = 0;         // Julian date meaning "always"
constexpr double time_forever = 5373119.5;    // Julian date of 1 January 9999 00:00, "forever"
constexpr double tropicalYear = 365.2437;     // days
constexpr double spring2010 = 2455276.230555; // Julian dates of the 2010 equinoxes and solstices
constexpr double summer2010 = 2455368.977777;
constexpr double autumn2010 = 2455462.63125;
constexpr double winter2010 = 2455552.484722;

// Locale items for GetLocaleStr: long day names (Monday first) and long
// month names (January first).
constexpr int32_t LOCALE_SDAYNAME1 = 0x2A;   // .. LOCALE_SDAYNAME1 + 6 (Sunday)
constexpr int32_t LOCALE_SMONTHNAME1 = 0x38; // .. LOCALE_SMONTHNAME1 + 11 (December)

// A calendar date and time of day, as the system clock gives it.
struct TsystemTime {
  uint16_t wYear = 0;
  uint16_t wMonth = 0;     // 1..12
  uint16_t wDayOfWeek = 0; // 0 = Sunday .. 6 = Saturday
  uint16_t wDay = 0;       // 1..31
  uint16_t wHour = 0;
  uint16_t wMinute = 0;
  uint16_t wSecond = 0;
  uint16_t wMilliseconds = 0;
};

// The rules of one time zone. Biases are minutes to add to local time to get
// UTC (London in summer: Bias 0, DaylightBias -60). The dates give the
// yearly change: month, day of week (0 = Sunday), wDay the week of the month
// (5 = last) and the local time of the change; all zero when the zone keeps
// one offset.
struct TtimeZoneInformation {
  int32_t Bias = 0;
  std::string StandardName; // empty
  TsystemTime StandardDate;
  int32_t StandardBias = 0;
  std::string DaylightName; // empty
  TsystemTime DaylightDate;
  int32_t DaylightBias = 0;
};

// One time zone of the table. Its offsets and daylight-saving rules come
// from the system's time-zone database (TZif files), which the system keeps
// current.
class Ttz {
public:
  Ttz();
  ~Ttz();
  Ttz(const Ttz&) = delete;
  Ttz& operator=(const Ttz&) = delete;

  TtimeZoneInformation info; // the zone's rules as they stand now
  int32_t index = 0;         // position in the table when it was read
  std::string display;       // "(UTC+01:00) Europe/Berlin"
  std::string ianaID;        // the IANA zone whose rules the conversions use

  // Takes the rules from the bytes of a TZif file (any version; from
  // version 2 on, the TZ text after the table rules later instants). False,
  // with the rules left as they were, for bytes that are not a sound one.
  bool loadTZif(const std::string& bytes);
  // Takes the rules from a POSIX TZ text ("GMT0BST,M3.5.0/1,M10.5.0");
  // false, rules unchanged, for a malformed text.
  bool loadPosix(const std::string& tz);
  // Offset from UTC (seconds east) and daylight flag at a Unix time; false
  // when the zone has no rules.
  bool offsetAt(int64_t unixSeconds, int32_t& utoff, bool& isdst) const;
  // The Unix time of a local time (Unix seconds of the local calendar
  // fields): a time that a change of clock skips counts as standard time, a
  // repeated one as daylight time (the earlier one when both are the same
  // kind). False when the zone has no rules or the time lies more than
  // 10^12 seconds (about 31,700 years) from 1970.
  bool utcOfLocal(int64_t localSeconds, int64_t& unixSeconds) const;

  struct Impl; // the zone's rules, kept out of this header
  std::unique_ptr<Impl> fimpl;
};

// One entry of the time-zone table: the Windows zone name and its record
// (none when the zone could not be read).
struct TtzEntry {
  std::string name;
  std::unique_ptr<Ttz> tz;
};

// One sign of the zodiac.
class Tzodiac {
public:
  std::string name;
  uint16_t symbol = 0; // 94 + the sign's index
  int32_t fromMonth = 0, fromDay = 0, toMonth = 0, toDay = 0;
};

// ---------------------------------------------------------------------------
// The date manager. Decoders write the working date (fyear .. fmilli); the
// encoders without arguments read it.
class TdateMan {
public:
  TdateMan();
  ~TdateMan();
  TdateMan(const TdateMan&) = delete;
  TdateMan& operator=(const TdateMan&) = delete;

  // The zone table is read from the system's time-zone data on first use
  // (reading it costs more than the rest of the program's start-up).
  mutable std::vector<TtzEntry> ftimezones; // the zone table, sorted by name
  mutable std::string fTZname;    // Windows name of the computer's zone; empty when unknown
  mutable std::string fTZdayname; // daylight-saving name of that zone
  std::vector<std::unique_ptr<Tzodiac>> fzodiac; // the twelve signs in index order
  double defaultdate = 0;                        // result of impossible encodings: 1 December 2010
  std::unique_ptr<TlongTime> flocal;             // the moment handed out by getLocal
  bool useAmPm = false;                          // every time text in the 12-hour forms
  bool inEnglish = false;                        // day and month names from the English tables
  int32_t lastDaylightBias = 0;                  // minutes; set by isDaylightSaving
  // The cause when the zone name of the last conversion or lookup by name
  // was unknown ("unknown time zone: NAME; GMT Standard Time used"); empty
  // when it was found.
  std::string zoneErr;
  int32_t fyear = 0, fmonth = 0, fday = 0, fhour = 0, fmin = 0, fsec = 0, fmilli = 0;

  // ---- Julian dates ----
  // Julian date of a calendar date (astronomical year without year 0,
  // Gregorian from 15 October 1582, Julian before) plus gmt hours; 0 when
  // the computation fails (non-finite input or a result out of range).
  double getJulianDate(int32_t year, int32_t month, int32_t day, double gmt);
  double EncodeJulian(int32_t year, int32_t month, int32_t day, int32_t hour, int32_t minute,
                      int32_t second);
  double EncodeJulian(int32_t year, int32_t month, int32_t day, double gmt);
  double EncodeJulian(); // from the working date, milliseconds ignored
  // Calendar date and gmt hours of a Julian date.
  void DayFromJulian(double j, int32_t& year, int32_t& month, int32_t& day, double& gmt);
  // Calendar date and time with seconds rounded (a rounded 60 carries up to
  // the year); also stored as the working date with milliseconds 0.
  void DecodeJulian(double j, int32_t& year, int32_t& month, int32_t& day, int32_t& hour,
                    int32_t& minute, int32_t& second);
  // Date-time of the calendar date plus gmt/24; defaultdate when that date
  // has no date-time.
  void DecodeJulian(double j, double& dt);
  void DecodeJulian(double j); // into the working date only
  // Julian date of a date-time; its parts (milliseconds 0) become the
  // working date. 0 for a date-time that cannot be decoded.
  double DateTimeToJulian(double dt);
  // j - 2415018.5 (30 December 1899), 0 when that is negative.
  double DateTimeFromJulian(double j);
  double NowJD();                    // current UTC time
  bool wholeday(const TlongTime& t); // hour, minute, second and millisecond all 0
  // True when j falls on a civil midnight (fraction 0.5) within half a second.
  bool WholeDay(double j);

  // ---- calendar ----
  // Days in the month (1..12; 0 for another month); February has 29 days in
  // Gregorian leap years that are not negative.
  int32_t DaysInMonth(int32_t year, int32_t month);
  // day + the lengths of the months before `month`; -1 when that count
  // does not fit in 32 bits.
  int32_t dayOfyear(int32_t year, int32_t month, int32_t day);
  void reverseDayOfYear(int32_t dayOfYear, int32_t year, int32_t& month, int32_t& day);
  // 0 = Sunday .. 6; -1 for a date too far out for the Julian date.
  int32_t dayOfWeek(int32_t year, int32_t month, int32_t day);
  int32_t dayOfWeekDt(double dt);
  int32_t dayOfWeekDt(double dt, int32_t& dayOfMonth);
  // Week number 1..53, weeks beginning on Monday; week 1 holds the year's
  // first Thursday. Days before week 1 belong to the last week of the year
  // before. 0 for a day outside the year (its day of the year not within
  // 1 to the year's length) or a year too far out for the calendar.
  int32_t weekOfYear(int32_t year, int32_t month, int32_t day);
  int32_t minuteDt(double dt);          // 0..59
  std::string DayName(int32_t index);   // index 0 = Monday, brought into 0..6
  std::string MonthName(int32_t index); // 0 = January .. 11; empty for another index
  // The locale item's text (at most 40 characters) in the user's locale;
  // def when the locale gives none.
  std::string GetLocaleStr(int32_t item, const std::string& def);
  // 0..11 from a month name's first three letters, or from a month number
  // of at most two characters (number - 1); -1 for anything else.
  int32_t MonthIndex(const std::string& name);
  int32_t StrToMonthNumber(const std::string& text); // by MonthName; -1 when none

  // ---- date-times and system times ----
  // defaultdate when the date (years 1..9999) or the time is impossible.
  double EncodeDateTime(int32_t year, int32_t month, int32_t day, int32_t hour, int32_t minute,
                        int32_t second);
  double EncodeDateTime(int32_t year, int32_t month, int32_t day, double gmt);
  double EncodeDateTime(); // from the working date
  // False (fields 0) for a date-time outside years 1..9999 or not a number.
  bool DecodeDateTime(double dt, int32_t& year, int32_t& month, int32_t& day, int32_t& hour,
                      int32_t& minute, int32_t& second, int32_t& millisecond);
  bool DecodeDateTime(double dt, int32_t& year, int32_t& month, int32_t& day, int32_t& hour,
                      int32_t& minute, int32_t& second);
  bool DecodeDateTime(double dt); // into the working date, milliseconds kept
  bool DecodeTimeDT(double dt, int32_t& hour, int32_t& minute, int32_t& second,
                    int32_t& millisecond);
  TsystemTime DateTimeToSysTime(double dt);
  double SysTimeToDateTime(const TsystemTime& st); // milliseconds ignored
  TsystemTime getgmt();                            // current UTC time; also the working date
  double getgmtDt();
  void setgmtDt(double dt); // the working date only; no clock changes
  int32_t getyear();        // current UTC year
  TlongTime& getLocal();    // flocal set to the current local time

  // ---- texts ----
  std::string str2(int32_t n);
  std::string str3(int32_t n);
  std::string LongDateStr(int32_t year, int32_t month, int32_t day);
  std::string shortDateStr(int32_t year, int32_t month, int32_t day);
  std::string LongDateTimestr(int32_t year, int32_t month, int32_t day, int32_t hour,
                              int32_t minute);
  std::string LongDateTimestr(int32_t year, int32_t month, int32_t day, int32_t hour,
                              int32_t minute, int32_t second);
  std::string LongDateStr(double j); // "Always", "Forever" or the date
  std::string LongDateTimestr(double j);
  std::string LongDateStrDT(double dt);
  std::string shortDateStrDT(double dt);
  std::string LongDateTimestrDT(double dt, bool withSeconds = true);
  std::string TimeStr(int32_t hour, int32_t minute);
  std::string TimeStr(int32_t hour, int32_t minute, int32_t second);
  std::string TimeStr(int32_t hour, int32_t minute, int32_t second, int32_t millisecond);
  std::string TimeStr(double j);
  std::string TimeStrAMPM(int32_t hour, int32_t minute);
  std::string TimeStrAMPM(int32_t hour, int32_t minute, int32_t second);
  std::string TimeStrDT(double dt, bool withSeconds, bool withMilliseconds);
  std::string TimeStrDT(double dt, bool withSeconds);
  std::string TimeStrDT(double dt); // seconds cut
  std::string TimeStrDTampm(double dt, bool withSeconds);
  std::string TimeStrDTampm(double dt);

  // ---- SQL stamps: "year-mm-dd hh:mm:ss", the year unpadded ----
  std::string SQLtimestamp(int32_t year, int32_t month, int32_t day, int32_t hour, int32_t minute,
                           int32_t second);
  std::string SQLtimestamp(double j);
  std::string SQLtimestamp();          // current local time
  std::string SQLtimestamp2(double j); // "Always" / "Forever" for the ends
  std::string SQLdatestamp();          // today's local date
  std::string SQLdatestamp(double j);
  std::string SQLdatestamp2(double j);
  // Stamps of date-times; "invalid date" when the date-time cannot be decoded.
  std::string SQLtimestampDT(double dt);
  std::string SQLtimestampDT(double dt, bool withMilliseconds);
  std::string SQLtimeOnlyStampDT(double dt, bool withMilliseconds);
  std::string SQLdatestampDT(double dt);
  std::string SQLfriendly(const std::string& stamp);

  // ---- reading stamps ----
  // Julian date of a stamp: 0 for "" and "always", time_forever for
  // "forever"; missing or unreadable fields keep year 0, month 1, day 1,
  // 00:00:00.
  double SQLtime(const std::string& text);
  // The fields of a stamp; "" and "always" give year -9999, "forever" 9999.
  void SQLdate(const std::string& text, int32_t& year, int32_t& month, int32_t& day, int32_t& hour,
               int32_t& minute, int32_t& second);
  void SQLdate(const std::string& text, double& dt); // defaultdate when impossible
  double SQLtimeDT(const std::string& text);
  // The date-time of a date cell as the readers and the tables leave it
  // (readDateValue's forms: "2006/05/17" as GDAL gives a dBase date, "2006
  // May 17", "17/05/2006"), else of a stamp as SQLtimeDT reads it; 0 for "".
  double cellDateTime(const std::string& text);
  // "20210305", "2021 Mar 5" or "2021-03-05" to a date-time (defaultdate for
  // an impossible date); false when a part is not a number or the form is
  // none of these.
  bool strToDate(const std::string& text, double& dt);

  // ---- seasons and signs (Julian dates) ----
  double springEquiox(int32_t year);
  double summerSolstice(int32_t year);
  double autumnEquiox(int32_t year);
  double winterSolstice(int32_t year);
  Tzodiac& getZodiac(int32_t index);                  // index brought into 0..11
  int32_t ZodiacFromDate(int32_t month, int32_t day); // -1 when none

  // ---- time zones ----
  // Zones are looked up by Windows name, ignoring case; an unknown name is
  // logged once and uses "GMT Standard Time", and UTC when even that is
  // missing, and every lookup of it leaves its cause in zoneErr. A zone
  // whose rules could not be read converts as UTC.
  const std::vector<TtzEntry>& TimeZones() const {
    zones();
    return ftimezones;
  }
  const std::string& TimeZone() const {
    zones();
    return fTZname;
  }
  const std::string& DaylightName() const {
    zones();
    return fTZdayname;
  }
  TtimeZoneInformation getTzi(const std::string& zoneName);
  // Local date-time (milliseconds kept) in the zone of a UTC time.
  double localtimeFromName(const std::string& zoneName, const TsystemTime& utc);
  double localtimeFromName(const std::string& zoneName, double utcDateTime);
  double localtimeFromNameJD(const std::string& zoneName, double utcJulian);
  // The same for the zone at that index of the table (UTC for a bad index).
  double LocalTimeFromIndex(int32_t index, const TsystemTime& utc);
  // Local date-time of the computer's zone, milliseconds dropped.
  double LocalTimeFromGMT(double utcDateTime);
  double SysTimeToLocalTime(const TsystemTime& utc);
  // UTC date-time of a local date-time in the zone. A local time that the
  // change of clock skips counts as standard time; a repeated one as the
  // first of the two (daylight time).
  double GMTfromLocalTime(const std::string& zoneName, double localDateTime);
  // Current local date-time of the computer's zone, milliseconds dropped;
  // the local time with milliseconds becomes the working date.
  double getLocalTime();
  // True when daylight saving is in force in the zone at that UTC time;
  // hours gets the zone's offset from UTC then. Sets lastDaylightBias to
  // the zone's daylight bias.
  bool isDaylightSaving(const std::string& zoneName, const TsystemTime& utc, double& hours);
  bool isDaylightSaving(const std::string& zoneName, const TsystemTime& utc);
  bool isDaylightSaving(const std::string& zoneName);

private:
  void readZones();
  // Reads the zone table unless it has been read.
  void zones() const {
    if (!fzonesRead) const_cast<TdateMan*>(this)->readZones();
  }
  bool fzonesRead = false;
  std::unique_ptr<Ttz> fhost;           // the computer's zone; none means UTC
  std::vector<std::string> fzoneMisses; // unknown zone names already logged
  Ttz* findZone(const std::string& zoneName);
  void setWorking(int32_t y, int32_t m, int32_t d, int32_t h, int32_t mi, int32_t s, int32_t ms);
};

// The one date manager, owned here; none until createDateMan. It lives until
// freeDateMan or the end of the run; callers borrow it (dateman-> or the
// reference createDateMan returns) and never free it.
extern std::unique_ptr<TdateMan> dateman;
// Makes dateman when it is missing and returns it.
TdateMan& createDateMan();
// Frees dateman; a later createDateMan makes a new one.
void freeDateMan();

// ---------------------------------------------------------------------------
// A moment that may also be always (before every date), forever (after every
// date) or undefined. The calendar fields are kept as such, so any year
// fits; conversions go through dateman.
class TlongTime {
public:
  TlongTime(); // now, UTC, to the millisecond

  int32_t mode = 1;        // 0 always, 1 normal, 2 forever
  bool fundefined = false; // no value
  int32_t year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, millisecond = 0;
  double timeZone = 0; // hours the fields are ahead of GMT

  bool getalways() const { return mode == 0; }
  void setAlways(bool flag);
  bool getforever() const { return mode == 2; }
  void setforever(bool flag);
  bool undefined() const { return fundefined; }

  std::string getstamp() const; // "" when undefined
  void setstamp(const std::string& text);
  double getdt() const; // date-time; always 1 January 1900, forever 1 January 9999
  void setdt(double dt);
  double getj() const; // Julian date; always 0, forever time_forever
  void setj(double j);

  std::string LongDateTimeStr() const;
  std::string LongDateStr() const;
  void assign(const TlongTime* other); // nothing for none; timeZone is not copied
  bool Greater(const TlongTime& other) const;
  bool GreaterOrEqual(const TlongTime& other) const;
  double DaysGreaterThan(const TlongTime& other) const; // days; +-9999 against an open end
  void addTime(double days);                            // normal moments only
  // The day is lowered to the month's length; a year that would not fit in
  // 32 bits leaves the moment unchanged.
  void addMonth(int32_t months);
  double timeInHours() const;
  // Fields shifted back to UTC (by timeZone), milliseconds 0; the day of
  // week is left as it was.
  void asSysTime(TsystemTime& st) const;
};

// Proleptic Gregorian calendar: days since 1 January 0001 (that day is 1) of
// a date, and the date of such a day number. Arguments of daysFromCivil are
// 32-bit values; a month outside 1..12 counts on into the years around, a
// day beyond the month into the months after. civilFromDays gives false
// (fields 0) for a day number whose year does not fit in 32 bits.
int64_t daysFromCivil(int64_t y, int64_t m, int64_t d);
bool civilFromDays(int64_t days, int32_t& y, int32_t& m, int32_t& d);

// The parts of a date value as a drawing's cell holds it.
struct TdateValue {
  int32_t year = 0, month = 0, day = 0;                      // a real calendar date, years 1..9999
  int32_t hour = 0, minute = 0, second = 0, millisecond = 0; // 0 when the text holds no time
  bool hasTime = false;                                      // the text held a time of day
};
// Reads a date cell in any form the readers and the tables leave: digits
// ("2024-02-29", "2024/02/29", "2024.02.29", "20240229", "29/02/2024",
// "29.02.2024"), a month name or its first three letters in English or in
// the user's language ("2024 February 29" as dBase dates are shown, "29
// February 2024", "29 Feb 2024"), each optionally followed by " " or "T",
// "hh:mm[:ss[.fff]]" and "Z". False, out unchanged, for any other text or a
// day the calendar does not have (2023 February 29).
bool readDateValue(const std::string& text, TdateValue& out);
// A date cell in ISO 8601: "YYYY-MM-DD", or with withTime
// "YYYY-MM-DDThh:mm:ss" (".fff" added when the milliseconds are not 0; a
// date alone is at 00:00:00). Empty when readDateValue refuses the text.
std::string isoDateValue(const std::string& text, bool withTime);

} // namespace korvane
