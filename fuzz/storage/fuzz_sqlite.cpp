// SQLite database files of arbitrary bytes through our layer: opening, the
// schema (tables, columns, types, keys), a cursor over each table reading
// every value as text, number, blob and point list, blob handles, the
// settings table read and written back, and the bytes as a notes blob. A
// point-list blob that reads writes back to the bytes it was read from, and a
// setting written reads back as written (or as missing, when the damaged file
// refuses the write).
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz/common/fuzz_common.h"
#include "drawing/r_Data.h"
#include "storage/r_settings.h"
#include "storage/r_sqlite.h"

using namespace korvane;

namespace {

constexpr int32_t kRows = 32;
constexpr size_t kTables = 8;
TsettingsDB* settings = nullptr;

// A point-list blob read back is the start of the bytes it came from.
void checkXY(const uint8_t* p, int64_t size) {
  TpolyXyValues xy;
  if (!TsqlBase::MemToXY(p, size, xy)) return;
  TmemStream mem;
  TsqlBase::XYtoMem(xy, mem);
  if (int64_t(mem.size()) > size || !std::equal(mem.begin(), mem.end(), p)) {
    std::fprintf(stderr, "a point list of %zu parts writes other bytes\n", xy.size());
    std::abort();
  }
}

void readTable(TliteDB& db, const std::string& table) {
  Tcolumns columns;
  db.getColumns(table, columns);
  db.getPrimaryCol(table);
  db.GetRowCount(table);
  TliteRead lr(&db, table);
  lr.setWithRowID(true);
  if (lr.StartRead("", "", {})) {
    for (int32_t r = 0; r < kRows && lr.nextRow(); ++r) {
      lr.getvalues(true);
      for (int32_t c = 0; c < lr.colCount(); ++c) {
        TLiteColumn* col = lr.getItem(c);
        if (!col) continue;
        col->gets();
        col->geti();
        col->getd();
        col->getNull();
        if (TmemStream* m = col->getmem()) checkXY(m->data(), int64_t(m->size()));
        TpolyXyValues xy;
        col->getXY(xy);
      }
    }
    lr.finishRead();
  }
  // The same rows through statements and blob handles.
  sqlite3_stmt* st = db.start("SELECT ROWID, * FROM " + TsqlBase::qn(table) + " LIMIT 32");
  for (int32_t r = 0; st && r < kRows && db.getnext(st); ++r) {
    const int64_t rowid = db.getint64(st, 0);
    for (int32_t c = 1; c < db.ColumnCount(st); ++c) {
      db.getstr(st, c);
      db.getAsStr(st, db.ColumnType(st, c), c);
      db.getvalid(st, c);
      const uint8_t* p = nullptr;
      int32_t n = 0;
      if (db.isBlob(st, c) && db.getBlob(st, c, p, n)) checkXY(p, n);
      if (db.isBlob(st, c) && r < 4) {
        if (sqlite3_blob* h = lr.BlobPtr(db.ColumnName(st, c), rowid)) {
          lr.BlobSize(h);
          TpolyXyValues xy;
          q->MemToXY(h, xy);
          lr.CloseBlobPtr(h);
        }
      }
    }
  }
  db.finish(st);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::setUp();
  settings = new TsettingsDB("fuzz");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 65536) return 0;
  checkXY(data, int64_t(size));
  {
    Tnotes notes;
    if (notes.LoadFromMem(TmemStream(data, data + size))) {
      TStrings keys = notes.userKeys();
      keys.insert(keys.end(), notes.systemKeys().begin(), notes.systemKeys().end());
      for (size_t i = 0; i < keys.size() && i < 8; ++i) {
        notes.gettext(keys[i]);
        notes.isLink(keys[i]);
        notes.getOriginal(keys[i]);
      }
    }
  }

  const std::string& file = fuzz::inputFile(data, size, ".db");
  isSqlite(file);
  TliteDB db;
  db.suppressErrorMessages = true;
  db.setfile(file);
  if (!db.valid()) return 0;
  const TStrings tables = db.tables();
  for (size_t i = 0; i < tables.size() && i < kTables; ++i) readTable(db, tables[i]);

  // The settings table: every group read, then one setting written and read.
  const TStrings& general = settings->getSection(&db, "general");
  for (const std::string& line : TStrings(general)) {
    const std::string key = line.substr(0, line.find('='));
    settings->readInt(&db, "general", key, 0);
    settings->readDouble(&db, "general", key, 0);
    settings->readBool(&db, "general", key, false);
    TmemStream blob;
    settings->readBlob(&db, "general", key, blob);
  }
  const std::string value = "it's \"quoted\"; -- Caerdydd \xc5\xb5";
  settings->writestring(&db, "fuzz check", "key", value);
  const std::string back = settings->readString(&db, "fuzz check", "key", "(missing)");
  if (back != value && back != "(missing)") {
    std::fprintf(stderr, "a setting written as \"%s\" reads \"%s\"\n", value.c_str(), back.c_str());
    std::abort();
  }
  return 0;
}
