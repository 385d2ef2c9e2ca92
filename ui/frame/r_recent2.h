#pragma once
// The optional recent-files database (unit r_recent2): a table "files" with
// one row per file and table name, stamped with the local time of its last
// use. The database itself is supplied by a higher layer through TrecentDb;
// the global `recent2` starts empty and every recording is skipped while it is.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/r_object.h"

namespace korvane {

// One connection to the database. Statements take text values bound to
// their "?" parameters in order (never spliced into the SQL).
class TrecentDb {
public:
  virtual ~TrecentDb() = default;
  // Runs one statement; false on failure (cause in err).
  virtual bool exec(const std::string& sql, const std::vector<std::string>& values) = 0;
  // The first column of the first row as a whole number; -1 on failure.
  virtual int64_t count(const std::string& sql, const std::vector<std::string>& values) = 0;
  std::string err;
};

class Trecent2 : public TzqObject {
public:
  // Takes the connection and makes the table "files" when it is missing:
  // name, "table", type (the file-type code), datetime (days since
  // 30 December 1899 with the fraction of the day, local time).
  explicit Trecent2(std::unique_ptr<TrecentDb> connection);
  ~Trecent2() override;
  const char* moduleName() const override { return "r_recent2"; }

  // Stamps the row of the file and table with now, adding the row when there
  // is none. False (cause recorded with seterr) when the database refuses.
  bool add(const std::string& filename, const std::string& table = "");

  std::unique_ptr<TrecentDb> db;
  // The current local date and time as a day number; a test may fix it.
  std::function<double()> now;
};

extern std::unique_ptr<Trecent2> recent2;

// The local time now as days since 30 December 1899 with the fraction.
double localDayNumber();

} // namespace korvane
