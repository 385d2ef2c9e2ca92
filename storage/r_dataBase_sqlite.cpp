// The SQLite source of the attribute table: one table of a database, its rows
// addressed by their ROWIDs in ROWID order. Every edit is an SQL change of the
// database file; conditions name rows by ROWID numbers taken from the table
// itself, and names and values reach SQL through the layer's quoting.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <climits>
#include <cstdlib>
#include <utility>
#include <vector>

#include "foundation/r_base.h"
#include "storage/r_dataBase_internal.h"
#include "storage/r_dbase_internal.h"
#include "storage/r_sqlite_internal.h"

namespace korvane {

TsqliteSource::~TsqliteSource() = default;

bool TsqliteSource::open(const std::string& filename) {
  fdb = std::make_unique<TliteDB>();
  fdb->setfile(filename);
  if (!fdb->valid()) {
    d.seterr("cannot open the database " + filename +
             (fdb->lastError.empty() ? std::string() : ": " + fdb->lastError));
    fdb.reset();
    return false;
  }
  // The view scans its table again for every sort, filter and statistic: a
  // page cache of up to 64 MB (filled only as pages are read) keeps the
  // pages of a table of that size between scans instead of reading each
  // page from the file again.
  fdb->RawExecSQL("PRAGMA cache_size=-65536");
  fdbColumns.clear();
  fdbId.clear();
  fidsRead = true;
  fcountWaits = false;
  dropBlocks();
  return true;
}

bool TsqliteSource::setTable(const std::string& name) {
  dropBlocks();
  fdbColumns.clear();
  fdbId.clear();
  fidsRead = true;
  fcountWaits = false;
  if (!fdb || !fdb->tableExists(name)) {
    d.seterr("no table " + name);
    return false;
  }
  fdb->getColumns(name, fdbColumns);
  fdbColumns.setname = d.fname + "|" + name;
  // The ROWID list takes a scan of the whole table; a table without gaps
  // is shown without it (its first and last ROWID are quick, its count is
  // a scan of the table's pages).
  const std::string ref = tableRef(name);
  const std::string first = fdb->getstr("SELECT min(ROWID) FROM " + ref);
  const std::string last = fdb->getstr("SELECT max(ROWID) FROM " + ref);
  const long long lo = std::atoll(first.c_str()), hi = std::atoll(last.c_str());
  // Rows are told apart by 32-bit ROWIDs here: a table with one beyond them
  // would show cells of the wrong rows or none, so it is refused.
  if (!first.empty() && !last.empty() && (lo < INT32_MIN || hi > INT32_MAX)) {
    d.seterr("table " + name + " has row ids beyond -2,147,483,648 to 2,147,483,647, which " +
             "cannot be shown here");
    fdbColumns.clear();
    return false;
  }
  const bool span = !first.empty() && !last.empty() && lo >= 0 && hi >= lo && hi <= INT32_MAX &&
                    hi - lo + 1 <= INT32_MAX;
  if (span && d.countLater) {
    // Taken on trust until counted, so only a span the file can hold: a row
    // takes at least 6 bytes of a page (its cell and its pointer), and the
    // span is bounded so that the rows assumed stay a small list.
    const long long pages = std::atoll(fdb->getstr("PRAGMA page_count").c_str());
    const long long pageSize = std::atoll(fdb->getstr("PRAGMA page_size").c_str());
    const long long most = std::min<long long>(pages * pageSize / 6, kMostRowsAssumed);
    if (hi - lo + 1 <= most) {
      fidsRead = false;
      fdenseFirst = int32_t(lo);
      fdenseCount = int32_t(hi - lo + 1);
      fcountWaits = true;
      return true;
    }
  }
  const std::string count = fdb->getstr("SELECT count(*) FROM " + ref);
  const long long n = std::atoll(count.c_str());
  if (n > 0 && span && hi - lo + 1 == n) {
    fidsRead = false;
    fdenseFirst = int32_t(lo);
    fdenseCount = int32_t(n);
    return true;
  }
  return reloadIds();
}

bool TsqliteSource::countRecords() {
  if (!fcountWaits) return false;
  fcountWaits = false;
  if (!fdb) return false;
  const std::string count = fdb->getstr("SELECT count(*) FROM " + tableRef(d.ftable));
  if (!count.empty() && std::atoll(count.c_str()) == fdenseCount) return false;
  reloadIds();
  return true;
}

bool TsqliteSource::countedForChange() {
  if (!countRecords()) return true;
  d.seterr("the table has fewer rows than its first and last ROWID span: its rows were read "
           "again and nothing was changed");
  return false;
}

bool TsqliteSource::reloadIds() {
  dropBlocks();
  fcountWaits = false;
  fdb->getRowIDs(d.ftable, "", fdbId);
  fidsRead = true;
  fdenseCount = 0;
  return true;
}

void TsqliteSource::needIds() {
  if (fidsRead) return;
  fdbId.clear();
  fdbId.reserve(size_t(fdenseCount));
  for (int32_t r = 0; r < fdenseCount; ++r) fdbId.push_back(fdenseFirst + r);
  fidsRead = true;
  fdenseCount = 0;
}

bool TsqliteSource::ready() {
  if (fdb && !d.ftable.empty() && fdb->tableExists(d.ftable)) return true;
  d.seterr("no table chosen");
  return false;
}

// Whether the blocks read still hold what the table holds: no change was
// made through this connection and, when `askFile`, none through another
// (SQLite's data version of the file).
bool TsqliteSource::blocksCurrent(bool askFile) {
  const int64_t changes = q && q->ptotalchanges ? q->ptotalchanges(fdb->db()) : -1;
  bool same = changes >= 0 && changes == fseenChanges;
  fseenChanges = changes;
  if (askFile) {
    const std::string v = fdb->getstr("PRAGMA data_version");
    const int64_t version = v.empty() ? -1 : std::atoll(v.c_str());
    same = same && version >= 0 && version == fseenVersion;
    fseenVersion = version;
  }
  return same;
}

// Rows row.. of the column, up to a block, in one statement over their ROWID
// range; a ROWID the range does not hold reads as the empty text, as a
// query of that row alone gives it. False for rows not in ROWID order (every
// change here keeps that order): those are read one at a time.
bool TsqliteSource::fillBlock(int32_t col, int32_t row, bool onward, Block& b) {
  b.first = -1;
  b.cells.clear();
  // rows read out of order, each missing the block before, come a few at a time
  b.rows = onward ? std::min(kMostBlockRows, std::max(kFirstBlockRows, 2 * b.rows))
           : b.hits > 0 || b.rows == 0 ? kFirstBlockRows
                                       : 8;
  b.hits = 0;
  const int32_t n = std::min<int32_t>(b.rows, records() - row);
  if (n <= 0) return false;
  for (int32_t k = 1; k < n; ++k)
    if (idOf(row + k) <= idOf(row + k - 1)) return false;
  sqlite3_stmt* st =
      fdb->start("SELECT ROWID, " + TsqlBase::qn(fdbColumns.getName(col)) + " FROM " +
                     tableRef(d.ftable) + " WHERE ROWID BETWEEN ? AND ? ORDER BY ROWID",
                 {TsqlParam::Int(idOf(row)), TsqlParam::Int(idOf(row + n - 1))});
  if (!st) return false;
  const int32_t code = fdb->ColumnType(st, 1);
  const bool blob = TsqlBase::genericType(code) == 15;
  b.cells.assign(size_t(n), std::string());
  int32_t at = 0;
  while (at < n && fdb->getnext(st)) {
    // ROWIDs as the source's list holds them
    const int32_t id = fdb->getint(st, 0);
    while (at < n && idOf(row + at) < id) ++at;
    if (at < n && idOf(row + at) == id)
      b.cells[size_t(at)] = blob ? (fdb->getvalid(st, code, 1) ? "data" : "") : fdb->getstr(st, 1);
  }
  // A scan that broke off (a damaged file) says nothing of the rows after:
  // they are read one at a time.
  const bool whole = at >= n || fdb->lastGetNext == SQLITE_DONE_;
  fdb->finish(st);
  if (!whole) {
    b.cells.clear();
    return false;
  }
  b.first = row;
  return true;
}

std::string TsqliteSource::getRawItem(int32_t col, int32_t row) {
  if (!fdb || col < 0 || row < 0 || row >= records()) return "";
  const size_t cols = size_t(fdbColumns.getcount());
  if (size_t(col) >= cols) return "";
  if (fblocks.size() != cols) fblocks.assign(cols, Block{});
  // Reading on down a column asks nothing of the file; any other read does.
  const bool onward = row == fblocks[size_t(col)].last + 1;
  if (!blocksCurrent(!onward)) fblocks.assign(cols, Block{});
  Block& b = fblocks[size_t(col)];
  b.last = row;
  if (b.first >= 0 && row >= b.first && row < b.first + int32_t(b.cells.size()))
    ++b.hits;
  else if (!fillBlock(col, row, onward, b))
    return fdb->getS(d.ftable, fdbColumns.getName(col), where(row));
  return b.cells[size_t(row - b.first)];
}

// One statement for the whole column: a link's key index of a million rows
// is read in well under a second, where a query per row takes minutes on a
// busy machine. Values are read as getRawItem reads them; a row whose ROWID
// the scan did not meet gets the empty text, as getRawItem gives it.
void TsqliteSource::getRawColumn(int32_t col, TStrings& out) {
  countRecords();
  out.assign(size_t(records()), std::string());
  if (!fdb || col < 0 || records() == 0) return;
  sqlite3_stmt* st = fdb->start("SELECT ROWID, " + TsqlBase::qn(fdbColumns.getName(col)) +
                                " FROM " + tableRef(d.ftable) + " ORDER BY ROWID");
  if (!st) return;
  const int32_t code = fdb->ColumnType(st, 1);
  const bool blob = TsqlBase::genericType(code) == 15;
  std::vector<std::pair<int32_t, std::string>> read;
  read.reserve(size_t(records()));
  while (fdb->getnext(st))
    read.emplace_back(fdb->getint(st, 0),
                      blob ? (fdb->getvalid(st, code, 1) ? "data" : "") : fdb->getstr(st, 1));
  // A scan that broke off (a damaged file): the rows it did not reach are
  // read one at a time, as getRawItem reads them.
  const bool whole = fdb->lastGetNext == SQLITE_DONE_;
  fdb->finish(st);
  if (!whole) {
    for (size_t i = 0; i < size_t(records()); ++i) out[i] = getRawItem(col, int32_t(i));
    return;
  }
  for (size_t i = 0; i < size_t(records()); ++i) {
    const int32_t id = idOf(int32_t(i));
    // Source rows are normally in ROWID order, each at its own place.
    if (i < read.size() && read[i].first == id) {
      out[i] = std::move(read[i].second);
      continue;
    }
    const auto at = std::lower_bound(read.begin(), read.end(), id,
                                     [](const auto& r, int32_t id) { return r.first < id; });
    if (at != read.end() && at->first == id) out[i] = at->second;
  }
}

// As getRawColumn, in the same statement, but a value stored as an integer
// or a finite real is handed over as that number and not as its text (an
// integer past 2^53 as the nearest double, as its text reads). The sources
// rows must be in ROWID order (every change here keeps it); otherwise, and
// after a scan that broke off, the cells are read as getRawColumn reads
// them, as texts.
void TsqliteSource::getRawColumnNumbers(int32_t col, TStrings& texts, std::vector<double>& numbers,
                                        std::vector<uint8_t>& kinds) {
  countRecords();
  const size_t n = size_t(std::max(0, records()));
  texts.assign(n, std::string());
  numbers.assign(n, 0);
  kinds.assign(n, 0);
  if (!fdb || col < 0 || n == 0 || !q || !q->pcolType) return;
  const auto asTexts = [&] {
    getRawColumn(col, texts);
    numbers.assign(texts.size(), 0);
    kinds.assign(texts.size(), 0);
  };
  if (fidsRead && !std::is_sorted(fdbId.begin(), fdbId.end())) return asTexts();
  sqlite3_stmt* st = fdb->start("SELECT ROWID, " + TsqlBase::qn(fdbColumns.getName(col)) +
                                " FROM " + tableRef(d.ftable) + " ORDER BY ROWID");
  if (!st) return;
  const int32_t code = fdb->ColumnType(st, 1);
  const bool blob = TsqlBase::genericType(code) == 15;
  size_t at = 0; // the next source row a ROWID may be
  while (fdb->getnext(st)) {
    const int64_t id = fdb->getint64(st, 0);
    size_t row = n;
    if (!fidsRead) {
      if (id >= fdenseFirst && id - fdenseFirst < int64_t(n)) row = size_t(id - fdenseFirst);
    } else {
      while (at < n && fdbId[at] < id) ++at;
      if (at < n && fdbId[at] == id) row = at;
    }
    // rows added since the table was opened are not among its rows
    if (row >= n) continue;
    if (blob) {
      texts[row] = fdb->getvalid(st, code, 1) ? "data" : "";
      continue;
    }
    switch (q->pcolType(st, 1)) {
    case 1: // SQLITE_INTEGER
      numbers[row] = double(fdb->getint64(st, 1));
      kinds[row] = 1;
      break;
    case 2: { // SQLITE_FLOAT
      const double v = fdb->getdouble(st, 1);
      if (std::isfinite(v)) {
        numbers[row] = v;
        kinds[row] = 2;
      } else {
        texts[row] = fdb->getstr(st, 1);
      }
      break;
    }
    case 5: // SQLITE_NULL: the empty text
      break;
    default:
      texts[row] = fdb->getstr(st, 1);
      break;
    }
  }
  const bool whole = fdb->lastGetNext == SQLITE_DONE_;
  fdb->finish(st);
  if (!whole) asTexts();
}

// SQLite finds the rows: in a column of text affinity a cell reads `text`
// only when its value is that text, that text followed by a zero byte (a
// text is read up to one) or a blob; those come back with their cells for
// the caller to judge. The text is bound, never put into the statement.
bool TsqliteSource::rowsMaybeHolding(int32_t col, const std::string& text, TiList& rows,
                                     TStrings& cells) {
  rows.clear();
  cells.clear();
  countRecords();
  if (!fdb || text.empty() || col < 0 || col >= fdbColumns.getcount() || records() == 0)
    return false;
  const std::string name = fdbColumns.getName(col);
  if (fdb->ColumnType(d.ftable, name) != 1) return false;
  if (fidsRead && !std::is_sorted(fdbId.begin(), fdbId.end())) return false;
  const std::string c = TsqlBase::qn(name);
  // Plain comparisons, no function per row: the values whose bytes run from
  // `text` up to `text` + "\x01" (the text itself, and the text followed by
  // a zero byte and more), texts and blobs alike. In a UTF-8 database a
  // cell's bytes are compared as a blob, the column read once per row; in
  // another encoding a blob's bytes are not its text's, and every blob comes
  // back (blobs sort after all texts).
  const std::string bin = c + " COLLATE BINARY";
  const std::string where =
      fdb->is8bit() ? "CAST(" + c + " AS BLOB) BETWEEN CAST(?1 AS BLOB) AND CAST(?2 AS BLOB)"
                    : "(" + bin + " >= ?1 AND " + bin + " < ?2) OR " + bin + " >= x''";
  sqlite3_stmt* st = fdb->start("SELECT ROWID, " + c + " FROM " + tableRef(d.ftable) + " WHERE " +
                                    where + " ORDER BY ROWID",
                                {TsqlParam::Text(text), TsqlParam::Text(text + "\x01")});
  if (!st) return false;
  while (fdb->getnext(st)) {
    const int32_t id = fdb->getint(st, 0);
    int32_t row = -1;
    if (!fidsRead) {
      if (id >= fdenseFirst && id - fdenseFirst < fdenseCount) row = id - fdenseFirst;
    } else {
      const auto at = std::lower_bound(fdbId.begin(), fdbId.end(), id);
      if (at != fdbId.end() && *at == id) row = int32_t(at - fdbId.begin());
    }
    // rows added since the table was opened are not among its rows
    if (row < 0) continue;
    rows.push_back(row);
    cells.push_back(fdb->getstr(st, 1));
  }
  const bool whole = fdb->lastGetNext == SQLITE_DONE_;
  fdb->finish(st);
  if (!whole) {
    rows.clear();
    cells.clear();
  }
  return whole;
}

bool TsqliteSource::setRawItem(int32_t col, int32_t row, const std::string& text) {
  dropBlocks();
  if (!ready() || col < 0 || !countedForChange()) return false;
  if (!fdb->setColumnValue(d.ftable, fdbColumns.getName(col), where(row), text)) {
    d.seterr("cannot set the value: " + fdb->lastError);
    return false;
  }
  return true;
}

bool TsqliteSource::swapRows(int32_t a, int32_t b) {
  dropBlocks();
  return ready() && countedForChange() && fdb->swapRowids(d.ftable, idOf(a), idOf(b));
}

bool TsqliteSource::deleteRow(int32_t row) {
  dropBlocks();
  if (!ready() || !countedForChange() || !fdb->delete_(d.ftable, where(row))) return false;
  needIds();
  fdbId.erase(fdbId.begin() + row);
  return true;
}

bool TsqliteSource::insertRow(int32_t row) {
  dropBlocks();
  if (!ready() || !countedForChange() || !fdb->addnewRow(d.ftable)) return false;
  reloadIds();
  // the new last row moves down one place at a time to the requested row
  bool ok = true;
  for (int32_t r = records() - 1; r > row && ok; --r)
    ok = fdb->swapRowids(d.ftable, fdbId[size_t(r)], fdbId[size_t(r - 1)]);
  return ok;
}

bool TsqliteSource::insertRowAsCopy(int32_t row) {
  dropBlocks();
  if (!ready() || !countedForChange() || !fdb->addnewRow(d.ftable)) return false;
  reloadIds();
  // every row from the last old one down to the requested row moves one on
  bool ok = true;
  for (int32_t r = records() - 2; r >= row && ok; --r)
    ok = fdb->copyRow(d.ftable, fdbId[size_t(r)], fdbId[size_t(r + 1)]);
  return ok;
}

int32_t TsqliteSource::addrow() {
  dropBlocks();
  countRecords();
  if (ready() && fdb->addnewRow(d.ftable)) reloadIds();
  return -1;
}

bool TsqliteSource::swapColumns(int32_t a, int32_t b) {
  dropBlocks();
  if (!ready()) return false;
  if (!fdb->swapColumns(d.ftable, fdbColumns.getName(a), fdbColumns.getName(b))) {
    d.seterr("cannot move the column: " + fdb->lastError);
    return false;
  }
  fdbColumns.Swap(a, b);
  return true;
}

bool TsqliteSource::insertColumn(int32_t col, int32_t type, int32_t width, int32_t decimals,
                                 const std::string& name, const std::string& def) {
  dropBlocks();
  if (!ready()) return false;
  if (name.empty() || fdb->columnExists(d.ftable, name)) {
    d.seterr(name.empty() ? "a column needs a name" : "the column exists already: " + name);
    return false;
  }
  if (col < 0)
    fdb->addField(d.ftable, name, type, def);
  else
    fdb->insertField(d.ftable, name, type, col, def);
  if (!fdb->columnExists(d.ftable, name)) {
    d.seterr("cannot add the column " + name + ": " + fdb->lastError);
    return false;
  }
  fdb->getColumns(d.ftable, fdbColumns);
  const int32_t at = fdbColumns.indexOf(name);
  if (at >= 0) {
    fdbColumns.getitem(at)->dbfwidth = width;
    fdbColumns.getitem(at)->decplaces = decimals;
  }
  return true;
}

bool TsqliteSource::deleteColumn(int32_t col) {
  dropBlocks();
  if (!ready()) return false;
  if (!fdb->DeleteColumn(d.ftable, fdbColumns.getName(col))) {
    d.seterr("cannot delete the column: " + fdb->lastError);
    return false;
  }
  fdbColumns.Delete(col);
  return true;
}

bool TsqliteSource::deleteColumns(const TiList& cols) {
  bool ok = true;
  for (size_t k = cols.size(); k-- > 0 && ok;) ok = deleteColumn(cols[k]);
  return ok;
}

bool TsqliteSource::renameColumn(int32_t col, const std::string& name) {
  dropBlocks();
  if (!ready()) return false;
  if (name.empty()) {
    d.seterr("a column needs a name");
    return false;
  }
  if (!fdb->renameColumn(d.ftable, fdbColumns.getName(col), name)) {
    d.seterr("cannot rename the column: " + fdb->lastError);
    return false;
  }
  fdbColumns.getitem(col)->name = name;
  return true;
}

bool TsqliteSource::updateOriginal(const std::string&) {
  return true; // every edit is in the database already
}

bool TsqliteSource::saveAs(const std::string& target, const TiList& rows) {
  if (!ready()) return false;
  // listed rows name the rows as they were assumed; all rows are all rows
  if (rows.empty())
    countRecords();
  else if (!countedForChange())
    return false;
  Tos& o = createOs();
  const int32_t kind = o.getFileType(target);
  TiList ids;
  for (int32_t r : rows) ids.push_back(idOf(r));
  if (kind == file_csv) {
    if (!fdb->SaveAsCSV(target, d.ftable, "", ids)) {
      d.seterr("cannot write " + target + ": " + fdb->lastError);
      return false;
    }
    return true;
  }
  if (kind != file_dbf) return unsupported("saving an SQLite table as " + o.ExtractFileExt(target));
  // the table is built beside the other temporary files and renamed into place
  const std::string tmp = o.tempfilename("dbf");
  bool ok = !tmp.empty();
  std::string why; // the cause of a failure
  if (ok) {
    // SQLite text is UTF-8: so is the table, named so by its ".cpg" file
    TdbfMake make;
    make.codepage = dbf_cp_utf8;
    make.add(fdbColumns);
    ok = make.save(tmp);
    if (!ok) why = make.err();
  }
  if (ok) {
    Tdbf t;
    t.setfname(tmp);
    ok = t.isOpen() && t.getcols() == fdbColumns.getcount();
    TiList all = rows;
    if (all.empty())
      for (int32_t r = 0; r < records(); ++r) all.push_back(r);
    for (size_t k = 0; k < all.size() && ok; ++k) {
      const int32_t n = t.addrow();
      ok = n >= 0;
      for (int32_t c = 0; c < t.getcols() && ok; ++c) {
        std::string v = getRawItem(c, all[k]);
        if (t.ColumnType(c) == ftInteger || t.ColumnType(c) == ftFloat) {
          double x = 0;
          if (o.StrToDoubleUK(v, x)) {
            ok = t.setDoubleValue(c, n, x);
            if (!ok) why = t.err();
            continue;
          }
        }
        ok = t.setStringValue(c, n, v);
        if (!ok) why = t.err();
      }
    }
    ok = ok && !t.damaged();
  }
  ok = ok && writeCpg(target, dbf_cp_utf8) && replaceFileWith(target, tmp);
  if (!tmp.empty()) {
    std::remove(tmp.c_str());
    std::remove(cpgFileOf(tmp).c_str());
  }
  if (!ok) d.seterr("cannot write " + target + (why.empty() ? "" : ": " + why));
  return ok;
}

} // namespace korvane
