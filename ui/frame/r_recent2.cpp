// Trecent2: the table "files" made on construction, add (update the stamp or
// insert the row), the local day number.
#include "foundation/r_object.h"
#include "foundation/r_os_filetypes.h"
#include "foundation/r_os_numbers.h"
#include "ui/frame/r_recent2.h"

#include <chrono>
#include <ctime>

namespace korvane {

std::unique_ptr<Trecent2> recent2;

double localDayNumber() {
  const auto now = std::chrono::system_clock::now();
  const std::time_t t = std::chrono::system_clock::to_time_t(now);
  std::tm parts{};
  if (const std::tm* p = std::localtime(&t)) parts = *p;
  // Days from 1899-12-30 to the civil date (proleptic Gregorian), by the
  // days-from-civil method of H. Hinnant.
  int64_t y = parts.tm_year + 1900;
  const int64_t m = parts.tm_mon + 1, d = parts.tm_mday;
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  const int64_t days1970 = era * 146097 + doe - 719468;
  const double secs = parts.tm_hour * 3600.0 + parts.tm_min * 60.0 + parts.tm_sec;
  return double(days1970 + 25569) + secs / 86400.0;
}

Trecent2::Trecent2(std::unique_ptr<TrecentDb> connection) : db(std::move(connection)) {
  now = localDayNumber;
  if (db && !db->exec("CREATE TABLE IF NOT EXISTS files (name TEXT, \"table\" TEXT, type INTEGER, "
                      "datetime REAL)",
                      {}))
    seterr("could not make the table files: " + db->err);
}

Trecent2::~Trecent2() = default;

bool Trecent2::add(const std::string& filename, const std::string& table) {
  setproc("add");
  ProcGuard guard(*this);
  if (!db) {
    seterr("no database");
    return guard.fail();
  }
  const std::string stamp = osNumbers().DoubleToStrUK(now ? now() : localDayNumber(), 8);
  const int64_t have =
      db->count("SELECT count(*) FROM files WHERE name = ? AND \"table\" = ?", {filename, table});
  if (have < 0) {
    seterr("lookup failed: " + db->err);
    return guard.fail();
  }
  const bool ok =
      have > 0
          ? db->exec("UPDATE files SET datetime = ? WHERE name = ? AND \"table\" = ?",
                     {stamp, filename, table})
          : db->exec("INSERT INTO files (name, \"table\", type, datetime) VALUES (?, ?, ?, ?)",
                     {filename, table, std::to_string(osFileTypes().getFileType(filename)), stamp});
  if (!ok) {
    seterr((have > 0 ? "update failed: " : "insert failed: ") + db->err);
    return guard.fail();
  }
  return true;
}

} // namespace korvane
