// SQLite database files of arbitrary bytes through our layer: opening, the
// schema (tables, columns, types, keys), a cursor over each table reading
// every value as text, number, blob and point list, blob handles, the
// attribute table's cells against its whole columns (and those with their
// stored numbers, and its rows counted after a first paint), the
// settings table read and written back, and the bytes as a notes blob. A
// point-list blob that reads writes back to the bytes it was read from, and a
// setting written reads back as written (or as missing, when the damaged file
// refuses the write).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz/common/fuzz_common.h"
#include "drawing/r_Data.h"
#include "storage/r_dataBase.h"
#include "storage/r_settings.h"
#include "storage/r_sqlite.h"

using namespace korvane;

namespace {

constexpr int32_t kSqlRows = 32;
constexpr size_t kTables = 8;
TsettingsDB* sqlSettings = nullptr;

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
    for (int32_t r = 0; r < kSqlRows && lr.nextRow(); ++r) {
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
  for (int32_t r = 0; st && r < kSqlRows && db.getnext(st); ++r) {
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

// The attribute table over a table: its cells, read a block of rows at a
// time going down and coming back up, are the cells of the column read whole
// when the file is sound (`compare`); a damaged file's queries of other
// shapes may meet other rows, and are only read.
void readAsTable(const std::string& file, const std::string& table, bool compare) {
  Tdata d;
  if (!d.sqlLiteOpen(file)) return;
  d.setTable(table);
  const int32_t rows = std::min(d.getRecords(), 300);
  const int32_t cols = std::min(d.getcolumns().getcount(), 8);
  for (int32_t c = 0; c < cols; ++c) {
    TStrings whole;
    d.getRawColumn(c, whole);
    if (!compare) {
      for (int32_t r = 0; r < rows; ++r) d.getRawItem(c, r);
      continue;
    }
    if (int32_t(whole.size()) != d.getRecords()) {
      std::fprintf(stderr, "a column of %zu cells in a table of %d rows\n", whole.size(),
                   d.getRecords());
      std::abort();
    }
    for (int32_t k = 0; k < 2 * rows; ++k) {
      const int32_t r = k < rows ? k : 2 * rows - 1 - k;
      const std::string cell = d.getRawItem(c, r);
      if (cell != whole[size_t(r)]) {
        std::fprintf(stderr, "cell %d of column %d reads \"%s\", the column \"%s\"\n", r, c,
                     cell.c_str(), whole[size_t(r)].c_str());
        std::abort();
      }
    }
    // The column with its stored numbers: a text where the whole column has
    // it, a number where the column's text is that number's.
    TStrings texts;
    std::vector<double> numbers;
    std::vector<uint8_t> kinds;
    d.getRawColumnNumbers(c, texts, numbers, kinds);
    if (texts.size() != whole.size() || numbers.size() != whole.size() ||
        kinds.size() != whole.size()) {
      std::fprintf(stderr, "a column with numbers of %zu cells, read whole %zu\n", texts.size(),
                   whole.size());
      std::abort();
    }
    for (size_t r = 0; r < whole.size(); ++r) {
      bool same = kinds[r] == 0 ? texts[r] == whole[r] : texts[r].empty();
      if (same && kinds[r] != 0) {
        // the text is SQLite's, to 15 digits for a real
        char* end = nullptr;
        const double v = std::strtod(whole[r].c_str(), &end);
        same = end != whole[r].c_str() && *end == '\0' &&
               std::fabs(v - numbers[r]) <= 1e-14 * std::fabs(numbers[r]);
      }
      if (!same) {
        std::fprintf(stderr, "row %zu of column %d: kind %d, %.17g \"%s\", the column \"%s\"\n", r,
                     c, int(kinds[r]), numbers[r], texts[r].c_str(), whole[r].c_str());
        std::abort();
      }
    }
  }
  // Opened for a first paint: the rows assumed hold every row, and once
  // counted they are the table's (a damaged file's are only read).
  Tdata later;
  later.countLater = true;
  if (!later.sqlLiteOpen(file)) return;
  later.setTable(table);
  if (compare && later.getRecords() < d.getRecords()) {
    std::fprintf(stderr, "%d rows assumed, %d in the table\n", later.getRecords(), d.getRecords());
    std::abort();
  }
  for (int32_t r = 0; r < std::min(later.getRecords(), 40); ++r) later.getRawItem(0, r);
  later.countRecords();
  if (compare && later.getRecords() != d.getRecords()) {
    std::fprintf(stderr, "%d rows counted, %d in the table\n", later.getRecords(), d.getRecords());
    std::abort();
  }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::setUp();
  sqlSettings = new TsettingsDB("fuzz");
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
  const bool sound = db.getstr("PRAGMA quick_check") == "ok";
  for (size_t i = 0; i < tables.size() && i < 3; ++i) readAsTable(file, tables[i], sound);

  // The settings table: every group read, then one setting written and read.
  const TStrings& general = sqlSettings->getSection(&db, "general");
  for (const std::string& line : TStrings(general)) {
    const std::string key = line.substr(0, line.find('='));
    sqlSettings->readInt(&db, "general", key, 0);
    sqlSettings->readDouble(&db, "general", key, 0);
    sqlSettings->readBool(&db, "general", key, false);
    TmemStream blob;
    sqlSettings->readBlob(&db, "general", key, blob);
  }
  const std::string value = "it's \"quoted\"; -- Caerdydd \xc5\xb5";
  sqlSettings->writestring(&db, "fuzz check", "key", value);
  const std::string back = sqlSettings->readString(&db, "fuzz check", "key", "(missing)");
  if (back != value && back != "(missing)") {
    std::fprintf(stderr, "a setting written as \"%s\" reads \"%s\"\n", value.c_str(), back.c_str());
    std::abort();
  }
  return 0;
}
