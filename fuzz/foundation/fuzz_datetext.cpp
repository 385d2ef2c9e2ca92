// Date texts on arbitrary text: SQL stamps, the short date forms, month
// names and the stamps of moments. A stamp that names a real date and time
// is written again and must read back to the same fields; a date read from a
// date text, written as a date stamp, must read back to the same day; and the
// stamp of a moment must read back to itself, except a date in the years
// that stand for the open ends.
#include <cstdlib>
#include <string>

#include "foundation/r_date.h"
#include "fuzz/common/fuzz_common.h"

using namespace korvane;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::setUp();
  // Month and day names from the English tables: the locale's names cost an
  // ICU look-up per name, which would slow every run a hundredfold and reads
  // nothing of the input.
  createDateMan().inEnglish = true;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1024) return 0;
  const std::string s(reinterpret_cast<const char*>(data), size);
  TdateMan& dm = *dateman;
  dm.SQLtime(s);
  dm.SQLtimeDT(s);
  dm.SQLfriendly(s);
  dm.MonthIndex(s);
  dm.StrToMonthNumber(s);

  int32_t y, m, d, h, mi, sec;
  dm.SQLdate(s, y, m, d, h, mi, sec);
  if (y >= 1 && y <= 9999 && m >= 1 && m <= 12 && d >= 1 && d <= dm.DaysInMonth(y, m) && h >= 0 &&
      h < 24 && mi >= 0 && mi < 60 && sec >= 0 && sec < 60) {
    int32_t y2, m2, d2, h2, mi2, sec2;
    dm.SQLdate(dm.SQLtimestamp(y, m, d, h, mi, sec), y2, m2, d2, h2, mi2, sec2);
    if (y2 != y || m2 != m || d2 != d || h2 != h || mi2 != mi || sec2 != sec) std::abort();
  }

  double dt = 0;
  if (dm.strToDate(s, dt) && dt != dm.defaultdate) {
    double back = 0;
    const std::string stamp = dm.SQLdatestampDT(dt);
    if (stamp.size() == 10 && (!dm.strToDate(stamp, back) || back != dt)) std::abort();
  }

  TlongTime t;
  t.setstamp(s);
  const std::string stamp = t.getstamp();
  // Stamps that begin with 9999 or -9999 name the open ends, whatever follows:
  // a date of such a year (or of 99990) comes back as always or forever.
  const bool endYear = stamp.rfind("9999", 0) == 0 || stamp.rfind("-9999", 0) == 0;
  TlongTime again;
  again.setstamp(stamp);
  if (!(t.mode == 1 && endYear) && again.getstamp() != stamp) std::abort();
  return 0;
}
