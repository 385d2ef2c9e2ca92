// The settings database: TsettingsDB and the process-wide instance
// r_settings::settings().
#include "storage/r_settings.h"

#include "foundation/r_base.h"
#include "foundation/r_fileTypes.h"

namespace korvane {

namespace {

constexpr const char* kDefaultTable = "settings";

// A function-local holder: made after the SQLite binding, so freed before it.
std::unique_ptr<TsettingsDB>& theSettings() {
  static std::unique_ptr<TsettingsDB> holder;
  return holder;
}

// The instance goes with the environment object that its file name came from.
const bool registeredWithOs = [] {
  addOsService(
      "r_settings", [] {}, [] { theSettings().reset(); });
  return true;
}();

std::string keyCondition() {
  return " WHERE `group` = ?1 AND `key` = ?2";
}

TsqlParams groupKey(const std::string& group, const std::string& key) {
  return {TsqlParam::Text(group), TsqlParam::Text(key)};
}

// Whether the table (a quoted name) has a row of the group and key.
bool rowExists(TliteDB* d, const std::string& table, const std::string& group,
               const std::string& key) {
  sqlite3_stmt* s = d->start("SELECT 1 FROM " + table + keyCondition(), groupKey(group, key));
  const bool found = s && d->getnext(s);
  d->finish(s);
  return found;
}

} // namespace

TsettingsDB::TsettingsDB() : TsettingsDB(madeOs(osFiles).appname()) {}

TsettingsDB::TsettingsDB(const std::string& programName)
    : st(std::make_unique<TStrings>()), ftable(kDefaultTable), db(std::make_unique<TliteDB>()) {
  setproc("TsettingsDB");
  ProcGuard g(*this);
  db->setfile(madeOs(osFiles).configdir() + programName + ".db");
  init(db.get());
}

TsettingsDB::~TsettingsDB() = default;

void TsettingsDB::init(TliteDB* d) {
  if (!d || !d->valid()) return;
  if (d->tableExists(ftable)) {
    // a warning for the log: tile caches call this without a user at hand
    if (!d->columnExists(ftable, "blob")) log("not exist");
    return;
  }
  d->startTable(ftable);
  d->addField("group", ftString);
  d->addField("key", ftString);
  d->addField("value", ftString);
  d->addField("blob", ftBlob);
  d->finishTable();
}

void TsettingsDB::setTable(const std::string& name) {
  ftable = name;
  init(db.get());
}

bool TsettingsDB::usable(TliteDB* d) {
  if (!d || !d->valid()) return false;
  init(d);
  return d->tableExists(ftable);
}

std::string TsettingsDB::readString(TliteDB* d, const std::string& group, const std::string& key,
                                    const std::string& def) {
  return readString(d, ftable, group, key, def);
}

std::string TsettingsDB::readString(TliteDB* d, const std::string& table, const std::string& group,
                                    const std::string& key, const std::string& def) {
  if (!usable(d)) return def;
  sqlite3_stmt* s =
      d->start("SELECT `value` FROM " + TsqlBase::qn(table) + keyCondition(), groupKey(group, key));
  std::string r = def;
  if (s && d->getnext(s)) r = d->getstr(s, 0);
  d->finish(s);
  return r;
}

void TsettingsDB::writestring(TliteDB* d, const std::string& group, const std::string& key,
                              const std::string& value) {
  writestring(d, ftable, group, key, value);
}

void TsettingsDB::writestring(TliteDB* d, const std::string& table, const std::string& group,
                              const std::string& key, const std::string& value) {
  if (!usable(d)) return;
  const std::string t = TsqlBase::qn(table);
  if (rowExists(d, t, group, key))
    d->ExecSQL("UPDATE " + t + " SET `value` = ?3" + keyCondition(),
               {TsqlParam::Text(group), TsqlParam::Text(key), TsqlParam::Text(value)}, true);
  else
    d->ExecSQL("INSERT INTO " + t + " (`group`, `key`, `value`) VALUES (?1, ?2, ?3)",
               {TsqlParam::Text(group), TsqlParam::Text(key), TsqlParam::Text(value)}, true);
}

int32_t TsettingsDB::readInt(TliteDB* d, const std::string& group, const std::string& key,
                             int32_t def) {
  return madeOs(osNumbers).StrToInt(readString(d, group, key, std::to_string(def)));
}

void TsettingsDB::writeInt(TliteDB* d, const std::string& group, const std::string& key,
                           int32_t value) {
  writestring(d, group, key, std::to_string(value));
}

double TsettingsDB::readDouble(TliteDB* d, const std::string& group, const std::string& key,
                               double def) {
  Tos& o = createOs();
  return o.StrToDoubleUK(readString(d, group, key, o.DoubleToStrUK(def, 15)));
}

void TsettingsDB::writeDouble(TliteDB* d, const std::string& group, const std::string& key,
                              double value, int32_t places) {
  writestring(d, group, key, madeOs(osNumbers).DoubleToStrUK(value, places));
}

bool TsettingsDB::readBool(TliteDB* d, const std::string& group, const std::string& key, bool def) {
  return readString(d, group, key, madeOs(osNumbers).BoolAsStr(def)) == "yes";
}

void TsettingsDB::writeBool(TliteDB* d, const std::string& group, const std::string& key,
                            bool value) {
  writestring(d, group, key, madeOs(osNumbers).BoolAsStr(value));
}

bool TsettingsDB::exists(TliteDB* d, const std::string& group, const std::string& key) {
  return usable(d) && rowExists(d, TsqlBase::qn(ftable), group, key);
}

bool TsettingsDB::readBlob(TliteDB* d, const std::string& group, const std::string& key,
                           TmemStream& mem) {
  mem.clear();
  if (!usable(d)) return false;
  sqlite3_stmt* s =
      d->start("SELECT `blob` FROM " + TsqlBase::qn(ftable) + keyCondition(), groupKey(group, key));
  if (s && d->getnext(s)) d->getBlob(s, 0, mem);
  d->finish(s);
  return !mem.empty();
}

void TsettingsDB::writeBlob(TliteDB* d, const std::string& group, const std::string& key,
                            const TmemStream* mem) {
  if (!usable(d)) return;
  const std::string t = TsqlBase::qn(ftable);
  TsqlParams p = groupKey(group, key);
  p.push_back(TsqlParam::Blob(mem));
  if (exists(d, group, key))
    d->ExecSQL("UPDATE " + t + " SET `blob` = ?3" + keyCondition(), p, true);
  else
    d->ExecSQL("INSERT INTO " + t + " (`group`, `key`, `value`, `blob`) VALUES (?1, ?2, '', ?3)", p,
               true);
}

void TsettingsDB::eraseValue(TliteDB* d, const std::string& group, const std::string& key) {
  if (!exists(d, group, key)) return;
  d->ExecSQL("DELETE FROM " + TsqlBase::qn(ftable) + keyCondition(), groupKey(group, key), true);
}

void TsettingsDB::eraseSection(TliteDB* d, const std::string& group) {
  if (!usable(d)) return;
  d->ExecSQL("DELETE FROM " + TsqlBase::qn(ftable) + " WHERE `group` = ?1",
             {TsqlParam::Text(group)}, true);
}

const TStrings& TsettingsDB::getSection(TliteDB* d, const std::string& group) {
  st->clear();
  if (!usable(d)) return *st;
  sqlite3_stmt* s = d->start("SELECT `key`, `value` FROM " + TsqlBase::qn(ftable) +
                                 " WHERE `group` = ?1 ORDER BY ROWID",
                             {TsqlParam::Text(group)});
  while (s && d->getnext(s)) st->push_back(d->getstr(s, 0) + "=" + d->getstr(s, 1));
  d->finish(s);
  return *st;
}

namespace r_settings {

TsettingsDB& settings() {
  if (!theSettings()) theSettings() = std::make_unique<TsettingsDB>();
  return *theSettings();
}

} // namespace r_settings

} // namespace korvane
