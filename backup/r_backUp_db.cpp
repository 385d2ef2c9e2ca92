// TbackUpDB: versions of drawing files and temporary live copies in table
// "files" of an SQLite database, and the tree of files and versions.
#include <algorithm>
#include <cstdlib>

#include "backup/r_backUp.h"
#include "drawing/r_Dra.h"
#include "foundation/r_base.h"
#include "foundation/r_date.h"
#include "foundation/r_ini.h"
#include "storage/r_sqlite.h"
#include "platform/core/text_case.h"

namespace korvane {

namespace {

constexpr const char* filesTable = "files";
constexpr double defaultDaysToSave = 90;

} // namespace

TbackUpDB::TbackUpDB(const std::string& filename) : g(std::make_unique<TgobArray>()) {
  flive = madeOs(osFiles).getTempDir() + "tempbackup.dra";
  db = std::make_unique<TliteDB>();
  db->setfile(filename);
  if (!db->valid()) {
    seterr("backup database not available: " + db->err());
    return;
  }
  // The layout version lives in the file itself; file times are no guide
  // (many file systems keep no creation time).
  const int32_t version = std::atoi(db->getstr("PRAGMA user_version").c_str());
  if (version < tableVersion && db->tableExists(filesTable)) db->deleteTable(filesTable);
  if (!db->tableExists(filesTable)) {
    db->startTable(filesTable);
    db->addField("data", ftBlob);
    db->addField("filename", ftString);
    db->addField("date", ftString);
    db->createtable(db->NewTableStr(filesTable));
  }
  if (!db->tableExists(filesTable)) {
    seterr("backup table not made: " + db->err());
    return;
  }
  if (version < tableVersion)
    db->RawExecSQL("PRAGMA user_version = " + std::to_string(tableVersion));
  refreshTree();
  purge(settings().readFloat("live", "days to save", defaultDaysToSave));
}

TbackUpDB::~TbackUpDB() {
  onRefreshTree = nullptr;
  if (valid()) purgeLive();
  if (db) db->close();
}

bool TbackUpDB::valid() const {
  return db && db->valid() && db->tableExists(filesTable);
}

bool TbackUpDB::insert(TgobArray& drawing, const std::string& filename) {
  TsnapStream mem;
  if (!gm.saveToMem(drawing, mem)) {
    seterr(gm.err());
    return false;
  }
  const std::string stamp = createDateMan().SQLtimestampDT(createDateMan().getLocalTime());
  if (!db->ExecSQL("INSERT INTO files (data, filename, date) VALUES (?, ?, ?)",
                   {TsqlParam::Blob(&mem), TsqlParam::Text(filename), TsqlParam::Text(stamp)},
                   true)) {
    seterr("backup not stored: " + db->err());
    return false;
  }
  return true;
}

bool TbackUpDB::save(const std::string& filename) {
  setproc("TbackUpDB.save");
  ProcGuard pg(*this);
  if (!valid()) {
    seterr("no backup database");
    return pg.fail();
  }
  if (madeOs(osFileTypes).getFileType(filename) != file_dra) {
    seterr("not a drawing file: " + filename);
    return pg.fail();
  }
  TgobArray* read = nullptr;
  if (!ReadDraFile(read, filename) || !read) {
    delete read;
    seterr("cannot read " + filename);
    return pg.fail();
  }
  std::unique_ptr<TgobArray> owned(read);
  const bool ok = insert(*owned, filename);
  refreshTree();
  return pg.result(ok);
}

bool TbackUpDB::saveLive(TgobArray& drawing) {
  setproc("TbackUpDB.saveLive");
  ProcGuard pg(*this);
  if (!valid()) {
    seterr("no backup database");
    return pg.fail();
  }
  return pg.result(insert(drawing, flive));
}

bool TbackUpDB::getLastLive(TgobArray& drawing) {
  setproc("TbackUpDB.getLastLive");
  ProcGuard pg(*this);
  if (!valid()) {
    seterr("no backup database");
    return pg.fail();
  }
  sqlite3_stmt* st =
      db->start("SELECT rowid, data FROM files WHERE filename = ? ORDER BY rowid DESC LIMIT 1",
                {TsqlParam::Text(flive)});
  if (!st) {
    seterr(db->err());
    return pg.fail();
  }
  int64_t row = -1;
  TsnapStream mem;
  bool read = false;
  if (db->getnext(st)) {
    row = db->getint64(st, 0);
    read = db->getBlob(st, 1, mem) && !mem.empty();
  }
  db->finish(st);
  if (row < 0) return false; // no live copy: nothing to report
  bool ok = false;
  if (read) {
    // Decode into a scratch drawing first so that a bad block leaves the
    // caller's drawing as it was.
    TgobMem probe;
    TgobArray back;
    probe.loadFromMem(back, mem);
    if (probe.err().empty()) {
      TgobMem coder;
      coder.loadFromMem(drawing, mem); // empties the drawing first
      ok = true;
    } else {
      seterr("live copy unreadable: " + probe.err());
    }
  } else {
    seterr("live copy is empty");
  }
  // The copy goes whether or not it could be read: a bad row would
  // otherwise block every older copy.
  db->ExecSQL("DELETE FROM files WHERE rowid = ?", {TsqlParam::Int(row)}, true);
  return pg.result(ok);
}

bool TbackUpDB::livePresent() {
  if (!valid()) return false;
  return !db->getstr("SELECT 1 FROM files WHERE filename = ? LIMIT 1", {TsqlParam::Text(flive)})
              .empty();
}

void TbackUpDB::purgeLive() {
  if (valid()) db->ExecSQL("DELETE FROM files WHERE filename = ?", {TsqlParam::Text(flive)}, true);
}

bool TbackUpDB::get(const std::string& filename, const std::string& date,
                    std::unique_ptr<TsnapStream>& mem) {
  mem.reset();
  if (!valid()) return false;
  sqlite3_stmt* st = db->start("SELECT data FROM files WHERE filename = ? AND date = ? "
                               "ORDER BY rowid DESC LIMIT 1",
                               {TsqlParam::Text(filename), TsqlParam::Text(date)});
  if (!st) return false;
  auto m = std::make_unique<TsnapStream>();
  const bool ok = db->getnext(st) && db->getBlob(st, 0, *m) && !m->empty();
  db->finish(st);
  if (ok) mem = std::move(m);
  return ok;
}

TgobArray& TbackUpDB::get(const std::string& filename, const std::string& date) {
  g->clear();
  std::unique_ptr<TsnapStream> mem;
  if (madeOs(osFileTypes).getFileType(filename) == file_dra && get(filename, date, mem))
    gm.loadFromMem(*g, *mem);
  return *g;
}

bool TbackUpDB::Delete(const std::string& filename, const std::string& date) {
  if (!valid()) return false;
  const bool ok = db->ExecSQL("DELETE FROM files WHERE filename = ? COLLATE NOCASE AND date = ?",
                              {TsqlParam::Text(filename), TsqlParam::Text(date)}, true);
  refreshTree();
  return ok;
}

void TbackUpDB::purge(double days) {
  if (!valid()) return;
  TdateMan& dm = createDateMan();
  const double cutoff = dm.getLocalTime() - days;
  std::vector<int64_t> old;
  sqlite3_stmt* st =
      db->start("SELECT rowid, date FROM files WHERE filename <> ?", {TsqlParam::Text(flive)});
  if (st) {
    while (db->getnext(st))
      if (cutoff > dm.SQLtimeDT(db->getstr(st, 1))) old.push_back(db->getint64(st, 0));
    db->finish(st);
  }
  for (const int64_t row : old)
    db->ExecSQL("DELETE FROM files WHERE rowid = ?", {TsqlParam::Int(row)}, true);
  refreshTree();
}

void TbackUpDB::purge(const std::string& filename) {
  if (!valid()) return;
  db->ExecSQL("DELETE FROM files WHERE filename = ? COLLATE NOCASE", {TsqlParam::Text(filename)},
              true);
  refreshTree();
}

const TStrings& TbackUpDB::getVersions(const std::string& filename) const {
  for (const Tversions& v : st)
    if (sameTextIgnoringCase(v.filename, filename)) return v.dates;
  return empty;
}

TStrings TbackUpDB::filenames() const {
  TStrings r;
  r.reserve(st.size());
  for (const Tversions& v : st) r.push_back(v.filename);
  return r;
}

void TbackUpDB::refreshTree() {
  clearTree();
  if (valid()) {
    sqlite3_stmt* s = db->start("SELECT filename, date FROM files ORDER BY rowid");
    if (s) {
      while (db->getnext(s)) {
        const std::string name = db->getstr(s, 0);
        if (name == flive) continue;
        auto it = std::find_if(st.begin(), st.end(), [&](const Tversions& v) {
          return sameTextIgnoringCase(v.filename, name);
        });
        if (it == st.end()) it = st.insert(st.end(), Tversions{name, {}});
        it->dates.push_back(db->getstr(s, 1));
      }
      db->finish(s);
    }
    std::stable_sort(st.begin(), st.end(), [](const Tversions& a, const Tversions& b) {
      return lessTextIgnoringCase(a.filename, b.filename);
    });
  }
  if (onRefreshTree) onRefreshTree(this);
}

} // namespace korvane
