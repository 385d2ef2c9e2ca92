#pragma once
// The settings database: named values kept in an SQLite table of group, key,
// text value and binary value ("settings" by default), either in the
// instance's own file (configuration folder + program name + ".db") or in any
// database a caller passes in, so that a database carries its own settings.
// Typed reads answer the caller's default when a setting is missing. Group,
// key and value always reach SQL as bound parameters. Main thread only.
#include <cstdint>
#include <memory>
#include <string>

#include "foundation/r_object.h"
#include "storage/r_sqlite.h"

namespace korvane {

class TsettingsDB : public TzqObject {
public:
  // Opens the configuration folder + the running program's name + ".db".
  TsettingsDB();
  // Opens the configuration folder + programName + ".db" and makes sure the
  // table exists. A file that cannot be opened leaves `db` invalid: reads
  // then answer their defaults and writes change nothing.
  explicit TsettingsDB(const std::string& programName);
  ~TsettingsDB() override;
  const char* moduleName() const override { return "r_settings"; }

  // Makes sure the table of `tableName()` exists in `d`: creates it when
  // missing; a table without a "blob" column is reported ("not exist") and
  // left as it is.
  void init(TliteDB* d);
  // Sets the table name and makes sure that table exists in the own database.
  void setTable(const std::string& name);
  const std::string& tableName() const { return ftable; }

  // The "value" of the setting, or `def` when there is no such row.
  std::string readString(TliteDB* d, const std::string& group, const std::string& key,
                         const std::string& def);
  std::string readString(const std::string& group, const std::string& key, const std::string& def) {
    return readString(db.get(), group, key, def);
  }
  // The same on a named table (the existence check still uses `tableName()`).
  std::string readString(TliteDB* d, const std::string& table, const std::string& group,
                         const std::string& key, const std::string& def);
  // Updates the existing row's value or inserts (group, key, value, NULL).
  void writestring(TliteDB* d, const std::string& group, const std::string& key,
                   const std::string& value);
  void writestring(const std::string& group, const std::string& key, const std::string& value) {
    writestring(db.get(), group, key, value);
  }
  void writestring(TliteDB* d, const std::string& table, const std::string& group,
                   const std::string& key, const std::string& value);

  // Whole numbers in decimal; a stored text that is not a number reads 0.
  int32_t readInt(TliteDB* d, const std::string& group, const std::string& key, int32_t def);
  int32_t readInt(const std::string& group, const std::string& key, int32_t def) {
    return readInt(db.get(), group, key, def);
  }
  void writeInt(TliteDB* d, const std::string& group, const std::string& key, int32_t value);
  void writeInt(const std::string& group, const std::string& key, int32_t value) {
    writeInt(db.get(), group, key, value);
  }
  // Numbers with "." as separator, 6 decimal places unless given.
  double readDouble(TliteDB* d, const std::string& group, const std::string& key, double def);
  double readDouble(const std::string& group, const std::string& key, double def) {
    return readDouble(db.get(), group, key, def);
  }
  void writeDouble(TliteDB* d, const std::string& group, const std::string& key, double value,
                   int32_t places = 6);
  void writeDouble(const std::string& group, const std::string& key, double value,
                   int32_t places = 6) {
    writeDouble(db.get(), group, key, value, places);
  }
  // True exactly when the stored text is "yes".
  bool readBool(TliteDB* d, const std::string& group, const std::string& key, bool def);
  bool readBool(const std::string& group, const std::string& key, bool def) {
    return readBool(db.get(), group, key, def);
  }
  void writeBool(TliteDB* d, const std::string& group, const std::string& key, bool value);
  void writeBool(const std::string& group, const std::string& key, bool value) {
    writeBool(db.get(), group, key, value);
  }

  // Copies the setting's blob into `mem`; true when it holds at least one
  // byte. No such row empties `mem` and answers false.
  bool readBlob(TliteDB* d, const std::string& group, const std::string& key, TmemStream& mem);
  // Sets the blob of the existing row (NULL for none or an empty stream), or
  // inserts (group, key, "", blob).
  void writeBlob(TliteDB* d, const std::string& group, const std::string& key,
                 const TmemStream* mem);
  bool exists(TliteDB* d, const std::string& group, const std::string& key);
  void eraseValue(TliteDB* d, const std::string& group, const std::string& key);
  void eraseSection(TliteDB* d, const std::string& group);
  void eraseSection(const std::string& group) { eraseSection(db.get(), group); }
  // The group's settings as "key=value" lines in row order; the list is the
  // instance's own and is replaced by the next call.
  const TStrings& getSection(TliteDB* d, const std::string& group);
  const TStrings& getSection(const std::string& group) { return getSection(db.get(), group); }

  std::unique_ptr<TStrings> st; // the result of getSection
  std::string ftable;           // table name; "settings" by default
  std::unique_ptr<TliteDB> db;  // the instance's own database

private:
  bool usable(TliteDB* d); // d is open and its table exists
};

namespace r_settings {
// The process-wide settings database, made on first call with the running
// program's name; freed with the environment object.
TsettingsDB& settings();
} // namespace r_settings

} // namespace korvane
