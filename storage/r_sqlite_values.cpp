// TliteDB values and rows by key: aggregates, single values, keyed writes,
// row inserts and deletes, row swaps and copies, unique names, CSV export;
// settings in key tables; blobs, xy blobs and NULLs in columns.
#include <algorithm>
#include <cstdio>
#include <fstream>

#include "foundation/r_base.h"
#include "platform/core/pl_save.h"
#include "storage/r_sqlite.h"
#include "storage/r_sqlite_internal.h"
#include "platform/core/text_case.h"
#include "foundation/r_os_numbers.h"

namespace korvane {

namespace {

std::string whereClause(const std::string& where) {
  return where.empty() ? std::string() : " WHERE " + where;
}

bool identifierOnly(const std::string& s) {
  if (s.empty()) return false;
  for (char c : s)
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_'))
      return false;
  return true;
}

// A CSV field as RFC 4180 writes it: between double quotes, inner quotes doubled.
std::string csvQuotedValues(const std::string& s) {
  std::string r = "\"";
  for (char c : s) {
    r += c;
    if (c == '"') r += '"';
  }
  return r + "\"";
}

// A typed copy of one value of the current row, for binding back.
TsqlParam rowValue(TliteDB& d, sqlite3_stmt* st, int32_t col, std::vector<TmemStream>& keep) {
  switch (q->pcolType(st, col)) {
  case 1:
    return TsqlParam::Int(q->pcolint64(st, col));
  case 2:
    return TsqlParam::Real(q->pcoldouble(st, col));
  case 3:
    return TsqlParam::Text(d.getstr(st, col));
  case 4: {
    keep.emplace_back();
    d.getBlob(st, col, keep.back());
    TsqlParam p;
    p.kind = TsqlParam::blob;
    return p; // pointer filled in once `keep` stops growing
  }
  default:
    return TsqlParam{};
  }
}

} // namespace

// ---------------------------------------------------------------------------
// reading

int32_t TliteDB::getMaxI(const std::string& table, const std::string& column,
                         const std::string& where) {
  sqlite3_stmt* st = start("SELECT max(" + TsqlBase::qn(column) + ") FROM " + tableRef(table) +
                           whereClause(where));
  if (!st) return -1;
  const int32_t r = getnext(st) ? getint(st, 0) : 0;
  finish(st);
  return r;
}

int32_t TliteDB::getMinI(const std::string& table, const std::string& column,
                         const std::string& where) {
  sqlite3_stmt* st = start("SELECT min(" + TsqlBase::qn(column) + ") FROM " + tableRef(table) +
                           whereClause(where));
  if (!st) return -1;
  const int32_t r = getnext(st) ? getint(st, 0) : 0;
  finish(st);
  return r;
}

double TliteDB::getMaxD(const std::string& table, const std::string& column,
                        const std::string& where) {
  sqlite3_stmt* st = start("SELECT max(" + TsqlBase::qn(column) + ") FROM " + tableRef(table) +
                           whereClause(where));
  if (!st) return -1;
  const double r = getnext(st) ? getdouble(st, 0) : 0;
  finish(st);
  return r;
}

double TliteDB::getMinD(const std::string& table, const std::string& column,
                        const std::string& where) {
  sqlite3_stmt* st = start("SELECT min(" + TsqlBase::qn(column) + ") FROM " + tableRef(table) +
                           whereClause(where));
  if (!st) return -1;
  const double r = getnext(st) ? getdouble(st, 0) : 0;
  finish(st);
  return r;
}

int32_t TliteDB::getI(const std::string& table, const std::string& column,
                      const std::string& where) {
  sqlite3_stmt* st =
      start("SELECT " + TsqlBase::qn(column) + " FROM " + tableRef(table) + " WHERE " + where);
  const int32_t r = st && getnext(st) ? getint(st, 0) : -1;
  finish(st);
  return r;
}

double TliteDB::getD(const std::string& table, const std::string& column,
                     const std::string& where) {
  sqlite3_stmt* st =
      start("SELECT " + TsqlBase::qn(column) + " FROM " + tableRef(table) + " WHERE " + where);
  const double r = st && getnext(st) ? getdouble(st, 0) : -1;
  finish(st);
  return r;
}

std::string TliteDB::getS(const std::string& table, const std::string& column,
                          const std::string& where) {
  sqlite3_stmt* st =
      start("SELECT " + TsqlBase::qn(column) + " FROM " + tableRef(table) + " WHERE " + where);
  std::string r;
  if (st && getnext(st)) {
    const int32_t code = ColumnType(st, 0);
    if (TsqlBase::genericType(code) == 15)
      r = getvalid(st, code, 0) ? "data" : "";
    else
      r = getstr(st, 0);
  }
  finish(st);
  return r;
}

namespace {

// The extension of the file type a blob holds, or the file name embedded in a
// "ZQBLOB" header; only the head of the blob is looked at.
std::string blobDescription(const uint8_t* p, int32_t n) {
  constexpr int32_t kHead = 10 + 2 * 4096; // "ZQBLOB", name length, longest name
  const std::vector<uint8_t> head(p, p + std::min(n, kHead));
  Tos& o = createOs();
  std::string name;
  const int32_t code = o.blobFormat(&head, name);
  return name.empty() ? o.getEXT(code) : name;
}

} // namespace

std::string TliteDB::getColumnValue(const std::string& table, const std::string& column,
                                    const std::string& where) {
  sqlite3_stmt* st =
      start("SELECT " + TsqlBase::qn(column) + " FROM " + tableRef(table) + whereClause(where));
  if (!st) return "";
  std::string r;
  const bool row = getnext(st);
  if (ColumnCount(st) > 0) {
    if (isBlob(st, 0)) {
      const uint8_t* p = nullptr;
      int32_t n = 0;
      if (row && getBlob(st, 0, p, n)) {
        r = std::to_string(n);
        if (n > 10) r = blobDescription(p, n);
      } else {
        r = "0";
      }
    } else if (row) {
      r = getstr(st, 0);
    }
  }
  finish(st);
  return r;
}

int32_t TliteDB::getRowID(const std::string& table, const std::string& where) {
  sqlite3_stmt* st = start("SELECT ROWID FROM " + tableRef(table) + whereClause(where));
  const int32_t r = st && getnext(st) ? getint(st, 0) : -1;
  finish(st);
  return r;
}

void TliteDB::getRowIDs(const std::string& table, const std::string& where, TiList& list) {
  list.clear();
  sqlite3_stmt* st = start("SELECT ROWID FROM " + tableRef(table) + whereClause(where));
  while (st && getnext(st)) list.push_back(getint(st, 0));
  finish(st);
}

int32_t TliteDB::GetRowCount(const std::string& table, const std::string& where) {
  if (!isQualified(table) && !tableExists(table)) return 0;
  sqlite3_stmt* st = start("SELECT COUNT(*) FROM " + tableRef(table) + whereClause(where));
  const int32_t r = st && getnext(st) ? getint(st, 0) : 0;
  finish(st);
  return r;
}

void TliteDB::getColumnValues(const std::string& table, const std::string& column,
                              const std::string& where, TStrings& list) {
  list.clear();
  sqlite3_stmt* st =
      start("SELECT " + TsqlBase::qn(column) + " FROM " + tableRef(table) + whereClause(where));
  if (!st) return;
  const bool blob = isBlob(st, 0);
  while (getnext(st)) {
    if (blob)
      list.push_back(std::to_string(q->pcolbytes(st, 0)));
    else
      list.push_back(getstr(st, 0));
  }
  finish(st);
}

double TliteDB::getFunction(const std::string& func, const std::string& table,
                            const std::string& column, const std::string& where) {
  if (!identifierOnly(func)) return 0;
  sqlite3_stmt* st = start("SELECT " + func + "(" + TsqlBase::qn(column) + ") FROM " +
                           tableRef(table) + whereClause(where));
  if (!st) return 0;
  fstate = sql_reading;
  double r = 0;
  if (getnext(st)) {
    switch (q->pcolType(st, 0)) {
    case 1:
      r = double(q->pcolint64(st, 0));
      break;
    case 2:
      r = q->pcoldouble(st, 0);
      break;
    case 3:
      r = osExists() ? osNumbers().StrToDouble(getstr(st, 0)) : 0;
      break;
    default:
      break;
    }
  }
  finish(st);
  fstate = sql_none;
  return r;
}

bool TliteDB::exists(const std::string& table, const std::string& where) {
  sqlite3_stmt* st = start("SELECT ROWID FROM " + tableRef(table) + " WHERE " + where);
  const bool r = st && getnext(st);
  finish(st);
  return r;
}

void TliteDB::UniqueValuesList(const std::string& table, const std::string& column,
                               const std::string& where, TStrings& list) {
  list.clear();
  sqlite3_stmt* st = start("SELECT DISTINCT " + TsqlBase::qn(column) + " FROM " + tableRef(table) +
                           whereClause(where));
  while (st && getnext(st)) {
    const std::string v = getstr(st, 0);
    const auto it = std::lower_bound(list.begin(), list.end(), v, lessTextIgnoringCase);
    if (it == list.end() || !sameTextIgnoringCase(*it, v)) list.insert(it, v);
  }
  finish(st);
}

// ---------------------------------------------------------------------------
// writing

bool TliteDB::setColumnValue(const std::string& table, const std::string& column,
                             const std::string& where, const std::string& value,
                             bool ownTransaction) {
  return ExecSQL("UPDATE " + tableRef(table) + " SET " + TsqlBase::qn(column) + " = ?" +
                     whereClause(where),
                 {TsqlParam::Text(value)}, ownTransaction);
}

bool TliteDB::setColumnValueByKey(const std::string& table, const std::string& column,
                                  const std::string& value, const std::string& keyColumn,
                                  const std::string& keyValue) {
  const std::string t = tableRef(table);
  sqlite3_stmt* st = start("SELECT ROWID FROM " + t + " WHERE " + TsqlBase::qn(keyColumn) + " = ?",
                           {TsqlParam::Text(keyValue)});
  const bool found = st && getnext(st);
  finish(st);
  if (found)
    return ExecSQL("UPDATE " + t + " SET " + TsqlBase::qn(column) + " = ? WHERE " +
                       TsqlBase::qn(keyColumn) + " = ?",
                   {TsqlParam::Text(value), TsqlParam::Text(keyValue)}, true);
  return ExecSQL("INSERT INTO " + t + " (" + TsqlBase::qn(column) + ", " + TsqlBase::qn(keyColumn) +
                     ") VALUES (?, ?)",
                 {TsqlParam::Text(value), TsqlParam::Text(keyValue)}, true);
}

bool TliteDB::setColumns(const std::string& table, const std::string& assignments,
                         const std::string& where, bool ownTransaction) {
  return ExecSQL("UPDATE " + tableRef(table) + " SET " + assignments + whereClause(where),
                 TsqlParams{}, ownTransaction);
}

bool TliteDB::addNewValue(const std::string& table, const std::string& column,
                          const std::string& value) {
  return ExecSQL("INSERT INTO " + tableRef(table) + " (" + TsqlBase::qn(column) + ") VALUES (?)",
                 {TsqlParam::Text(value)}, true);
}

bool TliteDB::addnewRow(const std::string& table, const std::string& values,
                        const std::vector<const TmemStream*>& blobs) {
  if (values.empty()) return ExecSQL("INSERT INTO " + tableRef(table) + " DEFAULT VALUES");
  return ExecSQL("INSERT INTO " + tableRef(table) + " VALUES (" + values + ")", blobs, true);
}

bool TliteDB::addnewRows(const std::string& table, const TStrings& columns,
                         const TStrings& values) {
  if (columns.empty()) return false;
  std::string cols, groups;
  for (size_t i = 0; i < columns.size(); ++i) cols += (i ? ", " : "") + TsqlBase::qn(columns[i]);
  const size_t rows = values.size() / columns.size();
  TsqlParams params;
  for (size_t r = 0; r < rows; ++r) {
    groups += r ? ", (" : "(";
    for (size_t c = 0; c < columns.size(); ++c) {
      groups += c ? ", ?" : "?";
      params.push_back(TsqlParam::Text(values[r * columns.size() + c]));
    }
    groups += ")";
  }
  return ExecSQL("INSERT INTO " + tableRef(table) + " (" + cols + ") VALUES " + groups, params,
                 true);
}

bool TliteDB::setTable(const std::string& table, const TStrings& values) {
  TStrings cols;
  for (const auto& c : columnNames(table)) cols.push_back(c.s);
  if (cols.empty() || !savepoint("kv_settable")) return false;
  bool ok = ExecSQL("DELETE FROM " + tableRef(table), TsqlParams{}, false);
  ok = ok && addnewRows(table, cols, values);
  release("kv_settable", ok);
  return ok;
}

bool TliteDB::delete_(const std::string& table, const std::string& where) {
  if (!beginUpdate()) return false;
  const bool ok = ExecSQL("DELETE FROM " + tableRef(table) + whereClause(where));
  endUpdate();
  return ok;
}

bool TliteDB::renameTable(const std::string& oldname, const std::string& newname) {
  if (newname.empty()) return false;
  for (const auto& t : ftables)
    if (sameTextIgnoringCase(t, newname)) return false;
  ExecSQL("ALTER TABLE " + TsqlBase::qn(oldname) + " RENAME TO " + TsqlBase::qn(newname),
          TsqlParams{}, false);
  for (auto& t : ftables)
    if (sameTextIgnoringCase(t, oldname)) t = newname;
  return true;
}

bool TliteDB::DeleteColumn(const std::string& table, const std::string& column) {
  return DeleteColumns(table, column);
}

bool TliteDB::DeleteColumns(const std::string& table, const std::string& names) {
  TStrings cols;
  for (const auto& c : columnNames(table)) cols.push_back(c.s);
  bool removed = false;
  std::string rest = names;
  while (!rest.empty()) {
    const size_t bar = rest.find('|');
    std::string n = rest.substr(0, bar);
    rest = bar == std::string::npos ? "" : rest.substr(bar + 1);
    for (auto it = cols.begin(); it != cols.end(); ++it)
      if (sameTextIgnoringCase(*it, n)) {
        cols.erase(it);
        removed = true;
        break;
      }
  }
  if (!removed) return false;
  return ReorderColumns(table, cols);
}

bool TliteDB::swapRowids(const std::string& table, int32_t rowidA, int32_t rowidB) {
  const std::string t = tableRef(table);
  if (rowidA == rowidB) return true;
  if (getRowID(table, "ROWID = " + std::to_string(rowidA)) < 0 ||
      getRowID(table, "ROWID = " + std::to_string(rowidB)) < 0)
    return false;
  // the parking id is one above the largest, so it can never be taken
  sqlite3_stmt* st = start("SELECT max(_rowid_) FROM " + t);
  const int64_t park = st && getnext(st) ? getint64(st, 0) + 1 : 0;
  finish(st);
  if (park <= 0 || !savepoint("kv_swapids")) return false;
  const std::string upd = "UPDATE " + t + " SET _rowid_ = ? WHERE _rowid_ = ?";
  bool ok = ExecSQL(upd, {TsqlParam::Int(park), TsqlParam::Int(rowidA)}, false);
  ok = ok && ExecSQL(upd, {TsqlParam::Int(rowidA), TsqlParam::Int(rowidB)}, false);
  ok = ok && ExecSQL(upd, {TsqlParam::Int(rowidB), TsqlParam::Int(park)}, false);
  release("kv_swapids", ok);
  return ok;
}

namespace {

struct TrowCopy {
  std::vector<std::string> cols;
  TsqlParams values;
  std::vector<TmemStream> blobs;
};

// Reads every column but the primary key of the row with that id.
bool readRow(TliteDB& d, const std::string& table, int32_t rowid, TrowCopy& row) {
  const std::string pk = d.getPrimaryCol(table);
  sqlite3_stmt* st =
      d.start("SELECT * FROM " + tableRef(table) + " WHERE ROWID = ?", {TsqlParam::Int(rowid)});
  if (!st || !d.getnext(st)) {
    d.finish(st);
    return false;
  }
  row.blobs.reserve(size_t(d.ColumnCount(st)));
  for (int32_t i = 0; i < d.ColumnCount(st); ++i) {
    const std::string name = d.ColumnName(st, i);
    if (!pk.empty() && sameTextIgnoringCase(name, pk)) continue;
    row.cols.push_back(name);
    row.values.push_back(rowValue(d, st, i, row.blobs));
  }
  d.finish(st);
  size_t b = 0;
  for (auto& v : row.values)
    if (v.kind == TsqlParam::blob) {
      v = TsqlParam::Blob(&row.blobs[b++]);
    }
  return true;
}

bool writeRow(TliteDB& d, const std::string& table, int32_t rowid, const TrowCopy& row) {
  if (row.cols.empty()) return true;
  std::string set;
  for (size_t i = 0; i < row.cols.size(); ++i)
    set += (i ? ", " : "") + TsqlBase::qn(row.cols[i]) + " = ?";
  TsqlParams p = row.values;
  p.push_back(TsqlParam::Int(rowid));
  return d.ExecSQL("UPDATE " + tableRef(table) + " SET " + set + " WHERE ROWID = ?", p, false);
}

} // namespace

bool TliteDB::swapRows(const std::string& table, int32_t rowidA, int32_t rowidB) {
  TrowCopy a, b;
  if (!readRow(*this, table, rowidA, a) || !readRow(*this, table, rowidB, b)) return false;
  if (!savepoint("kv_swaprows")) return false;
  const bool ok = writeRow(*this, table, rowidA, b) && writeRow(*this, table, rowidB, a);
  release("kv_swaprows", ok);
  return ok;
}

bool TliteDB::copyRow(const std::string& table, int32_t sourceRowid, int32_t targetRowid) {
  TrowCopy a;
  if (!readRow(*this, table, sourceRowid, a)) return false;
  if (!savepoint("kv_copyrow")) return false;
  const bool ok = writeRow(*this, table, targetRowid, a);
  release("kv_copyrow", ok);
  return ok;
}

std::string TliteDB::uniqueName(const std::string& table, const std::string& column,
                                const std::string& basename) {
  auto taken = [&](const std::string& v) {
    sqlite3_stmt* st =
        start("SELECT 1 FROM " + tableRef(table) + " WHERE " + TsqlBase::qn(column) + " = ?",
              {TsqlParam::Text(v)});
    const bool r = st && getnext(st);
    finish(st);
    return r;
  };
  if (!taken(basename)) return basename;
  for (int32_t n = 1; n < 1000000; ++n) {
    const std::string c = basename + " (" + std::to_string(n) + ")";
    if (!taken(c)) return c;
  }
  return basename;
}

std::string TliteDB::uniqueName(const std::string& table, const std::string& column,
                                const std::string& where, const std::string& basename) {
  TStrings list;
  UniqueValuesList(table, column, where, list);
  auto has = [&](const std::string& v) {
    for (const auto& s : list)
      if (sameTextIgnoringCase(s, v)) return true;
    return false;
  };
  if (!has(basename)) return basename;
  for (int32_t n = 1;; ++n) {
    const std::string c = basename + " (" + std::to_string(n) + ")";
    if (!has(c)) return c;
  }
}

bool TliteDB::csvRowsToFile(const std::string& filename, const std::string& text) {
  // saved by rename: the target is replaced whole or not at all
  std::string why;
  if (platform::saveFileBytes(filename, text, why)) return true;
  seterr("cannot write " + filename + ": " + why);
  return false;
}

bool TliteDB::SaveAsCSV(const std::string& filename, const std::string& table,
                        const std::string& where, const TiList& rowids) {
  sqlite3_stmt* st = start("SELECT ROWID,* FROM " + tableRef(table) + whereClause(where));
  if (!st) return false;
  std::vector<int32_t> cols, kinds;
  std::string out, head;
  for (int32_t i = 1; i < ColumnCount(st); ++i) {
    const int32_t kind = TsqlBase::genericType(ColumnType(st, i));
    if (kind == 15) continue;
    cols.push_back(i);
    kinds.push_back(kind);
    head += (head.empty() ? "" : ",") + csvQuotedValues(ColumnName(st, i));
  }
  out = head + "\r\n";
  while (getnext(st)) {
    if (!rowids.empty() && std::find(rowids.begin(), rowids.end(), getint(st, 0)) == rowids.end())
      continue;
    std::string line;
    for (size_t c = 0; c < cols.size(); ++c) {
      if (c) line += ",";
      const std::string v = getstr(st, cols[c]);
      line += kinds[c] == 1 ? csvQuotedValues(v) : v;
    }
    out += line + "\r\n";
  }
  const bool complete = lastGetNext == SQLITE_DONE_;
  finish(st);
  if (!complete) {
    RaiseError("Error executing SQL statement\rError: " + TsqlBase::errorMessage(lastGetNext) +
                   "\rFile: " + fname,
               "SaveAsCSV " + table);
    return false;
  }
  return csvRowsToFile(filename, out);
}

// ---------------------------------------------------------------------------
// settings in key tables

void TliteDB::writeString(const std::string& table, const std::string& group,
                          const std::string& key, const std::string& value) {
  const std::string t = tableRef(table);
  sqlite3_stmt* st = start("SELECT ROWID FROM " + t + " WHERE `group` = ? AND `key` = ?",
                           {TsqlParam::Text(group), TsqlParam::Text(key)});
  const bool found = st && getnext(st);
  finish(st);
  if (found)
    ExecSQL("UPDATE " + t + " SET `value` = ? WHERE `group` = ? AND `key` = ?",
            {TsqlParam::Text(value), TsqlParam::Text(group), TsqlParam::Text(key)}, true);
  else
    ExecSQL("INSERT INTO " + t + " (`group`, `key`, `value`) VALUES (?, ?, ?)",
            {TsqlParam::Text(group), TsqlParam::Text(key), TsqlParam::Text(value)}, true);
}

std::string TliteDB::readString(const std::string& table, const std::string& group,
                                const std::string& key, const std::string& def) {
  sqlite3_stmt* st =
      start("SELECT `value` FROM " + tableRef(table) + " WHERE `group` = ? AND `key` = ?",
            {TsqlParam::Text(group), TsqlParam::Text(key)});
  std::string r = def;
  if (st && getnext(st)) r = getstr(st, 0);
  finish(st);
  return r;
}

void TliteDB::writeSetting(const std::string& key, const std::string& value) {
  if (!tableExists("settings")) return;
  sqlite3_stmt* st = start("SELECT ROWID FROM `settings` WHERE `key` = ?", {TsqlParam::Text(key)});
  const bool found = st && getnext(st);
  finish(st);
  if (found)
    ExecSQL("UPDATE `settings` SET `value` = ? WHERE `key` = ?",
            {TsqlParam::Text(value), TsqlParam::Text(key)}, true);
  else
    ExecSQL("INSERT INTO `settings` (`key`, `value`) VALUES (?, ?)",
            {TsqlParam::Text(key), TsqlParam::Text(value)}, true);
}

std::string TliteDB::readSetting(const std::string& key, const std::string& def) {
  if (!tableExists("settings")) return def;
  sqlite3_stmt* st =
      start("SELECT `value` FROM `settings` WHERE `key` = ?", {TsqlParam::Text(key)});
  std::string r = def;
  if (st && getnext(st)) r = getstr(st, 0);
  finish(st);
  return r;
}

// ---------------------------------------------------------------------------
// blobs and NULLs

bool TliteDB::getColumnBlob(const std::string& table, const std::string& column,
                            const std::string& where, TmemStream& mem) {
  if (!isBlob(table, column)) return false;
  sqlite3_stmt* st =
      start("SELECT " + TsqlBase::qn(column) + " FROM " + tableRef(table) + " WHERE " + where);
  bool r = false;
  if (st && getnext(st))
    r = getBlob(st, 0, mem);
  else if (st)
    mem.clear();
  finish(st);
  return r;
}

bool TliteDB::getColumnXY(const std::string& table, const std::string& column,
                          const std::string& where, TpolyXyValues& xy) {
  if (!isBlob(table, column)) return false;
  sqlite3_stmt* st =
      start("SELECT " + TsqlBase::qn(column) + " FROM " + tableRef(table) + " WHERE " + where);
  const bool r = st && getnext(st) && getXY(st, 0, xy);
  finish(st);
  return r;
}

bool TliteDB::isColumnNull(const std::string& table, const std::string& column,
                           const std::string& where) {
  sqlite3_stmt* st =
      start("SELECT " + TsqlBase::qn(column) + " FROM " + tableRef(table) + " WHERE " + where);
  bool r = true;
  if (st && getnext(st)) {
    q->pcolblob(st, 0);
    r = q->pcolbytes(st, 0) <= 0;
  }
  finish(st);
  return r;
}

bool TliteDB::setColumnBlob(const std::string& table, const std::string& column,
                            const std::string& where, const TmemStream* mem) {
  return ExecSQL("UPDATE " + tableRef(table) + " SET " + TsqlBase::qn(column) + " = ? WHERE " +
                     where,
                 {TsqlParam::Blob(mem)}, true);
}

bool TliteDB::setColumnNull(const std::string& table, const std::string& column,
                            const std::string& where) {
  return ExecSQL("UPDATE " + tableRef(table) + " SET " + TsqlBase::qn(column) + " = NULL WHERE " +
                 where);
}

} // namespace korvane
