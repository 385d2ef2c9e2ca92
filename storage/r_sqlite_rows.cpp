// TliteRead by position: row ids, cells, deletes by position, one column by
// condition, row copies, swaps and inserts at a place, table import and CSV
// export.
#include <algorithm>
#include <cstdlib>

#include "foundation/r_messages.h"
#include "foundation/r_object.h"
#include "foundation/r_osExists.h"
#include "foundation/r_os_numbers.h"
#include "storage/r_sqlite.h"
#include "storage/r_sqlite_internal.h"

namespace korvane {

namespace {

std::string csvQuoted(const std::string& s) {
  std::string r = "\"";
  for (char c : s) {
    r += c;
    if (c == '"') r += '"';
  }
  return r + "\"";
}

} // namespace

void TliteRead::refreshIDs(const std::string& where, const std::string& order) {
  idList.clear();
  if (!db) return;
  if (stmt) finishRead();
  stmt = db->start("SELECT ROWID FROM " + tableSql() + (where.empty() ? "" : " WHERE " + where) +
                   (order.empty() ? "" : " ORDER BY " + order));
  while (stmt && db->getnext(stmt)) idList.push_back(db->getint(stmt, 0));
  db->finish(stmt);
  frowcount = int32_t(idList.size());
}

bool TliteRead::rowIdAt(int32_t row, int32_t& id) {
  if (idList.empty()) refreshIDs();
  if (row < 0 || row >= int32_t(idList.size())) return false;
  id = idList[size_t(row)];
  return true;
}

bool TliteRead::getRowAt(int32_t row, bool withBlobs) {
  int32_t id;
  if (!rowIdAt(row, id)) return false;
  clearvalues();
  const bool ok = getRow("ROWID = ?", withBlobs, {TsqlParam::Int(id)});
  if (ok) frow = row;
  return ok;
}

bool TliteRead::gotorow(int32_t row) {
  int32_t id;
  if (!rowIdAt(row, id)) return false;
  if (!StartRead("ROWID = ?", "", {TsqlParam::Int(id)})) return false;
  nextRow();
  return true;
}

bool TliteRead::gotoLastRow() {
  if (!StartRead("ROWID = (select max(ROWID) from " + tableSql() + ")", "")) return false;
  return nextRow();
}

bool TliteRead::gotoLastRow(const std::string& where) {
  if (!StartRead(where, "ROWID DESC LIMIT 1")) return false;
  return nextRow();
}

int32_t TliteRead::getLastRowID() {
  if (!db) return -1;
  sqlite3_stmt* st = db->start("SELECT max(ROWID) FROM " + tableSql());
  if (!st) return -1;
  db->setState(sql_reading);
  const int32_t r = db->getnext(st) ? db->getint(st, 0) : 0;
  db->finish(st);
  db->setState(sql_none);
  return r;
}

std::string TliteRead::getstr(int32_t col, int32_t row) {
  int32_t id;
  if (col < 0 || col >= colCount() || !rowIdAt(row, id)) return "";
  TLiteColumn* c = fcols[size_t(col)].get();
  sqlite3_stmt* st =
      db->start("SELECT " + TsqlBase::qn(c->fname) + " FROM " + tableSql() + " WHERE ROWID = ?",
                {TsqlParam::Int(id)});
  std::string r;
  if (st && db->getnext(st)) r = db->getAsStr(st, c->ftType, 0);
  db->finish(st);
  return r;
}

bool TliteRead::setstr(int32_t col, int32_t row, const std::string& value) {
  int32_t id;
  if (col < 0 || col >= colCount() || !rowIdAt(row, id)) return false;
  TLiteColumn* c = fcols[size_t(col)].get();
  TsqlParam v;
  switch (TsqlBase::genericType(c->ftType)) {
  case 3: {
    int32_t i = 0;
    v = TsqlParam::Int(osExists() && osNumbers().StrToInt(value, i) ? i : 0);
    break;
  }
  case 6: {
    double d = 0;
    v = TsqlParam::Real(osExists() && osNumbers().StrToDoubleUK(value, d) ? d : 0);
    break;
  }
  default:
    v = TsqlParam::Text(value);
  }
  if (!db->beginUpdate()) return false;
  const bool ok = db->ExecSQL("UPDATE " + tableSql() + " SET " + TsqlBase::qn(c->fname) +
                                  " = ? WHERE ROWID = ?",
                              {v, TsqlParam::Int(id)}, true);
  db->endUpdate();
  return ok;
}

bool TliteRead::getNull(int32_t col, int32_t row) {
  int32_t id;
  if (col < 0 || col >= colCount() || !rowIdAt(row, id)) return true;
  return db->isColumnNull(fname, fcols[size_t(col)]->fname, "ROWID = " + std::to_string(id));
}

void TliteRead::setNull(int32_t col, int32_t row, bool value) {
  int32_t id;
  if (!value || col < 0 || col >= colCount() || !rowIdAt(row, id)) return;
  db->setColumnNull(fname, fcols[size_t(col)]->fname, "ROWID = " + std::to_string(id));
}

TmemStream* TliteRead::getmem(int32_t col, int32_t row) {
  int32_t id;
  if (col < 0 || col >= colCount() || !rowIdAt(row, id)) return nullptr;
  sqlite3_stmt* st = db->start("SELECT " + TsqlBase::qn(fcols[size_t(col)]->fname) + " FROM " +
                                   tableSql() + " WHERE ROWID = ?",
                               {TsqlParam::Int(id)});
  const bool ok = st && db->getnext(st) && db->getBlob(st, 0, *fmem);
  db->finish(st);
  return ok ? fmem.get() : nullptr;
}

bool TliteRead::setmem(int32_t col, int32_t row, const TmemStream* mem) {
  int32_t id;
  if (col < 0 || col >= colCount() || !rowIdAt(row, id)) return false;
  if (!db->beginUpdate()) return false;
  const bool ok = db->ExecSQL("UPDATE " + tableSql() + " SET " +
                                  TsqlBase::qn(fcols[size_t(col)]->fname) + " = ? WHERE ROWID = ?",
                              {TsqlParam::Blob(mem), TsqlParam::Int(id)}, true);
  db->endUpdate();
  return ok;
}

bool TliteRead::SetItem(const std::string& colname, int32_t type, int32_t row,
                        const std::string& value) {
  const int32_t col = FindOrAddCol(colname, type);
  return col >= 0 && setstr(col, row, value);
}

bool TliteRead::SetItem(const std::string& colname, int32_t type, int32_t row, double value) {
  const std::string text = osExists() ? osNumbers().DoubleToStrUK(value, 6) : numberText(value, 6);
  return SetItem(colname, type, row, text);
}

bool TliteRead::SetItem(const std::string& colname, int32_t type, int32_t row,
                        const TmemStream* value) {
  const int32_t col = FindOrAddCol(colname, type);
  return col >= 0 && setmem(col, row, value);
}

bool TliteRead::deleteRow(int32_t row) {
  int32_t id;
  if (!rowIdAt(row, id)) return false;
  delete_("rowid = ?", {TsqlParam::Int(id)});
  return true;
}

bool TliteRead::deleteRows(const TiList& rows) {
  if (rows.empty()) return false;
  if (idList.empty()) refreshIDs();
  std::string in;
  TsqlParams p;
  for (int32_t r : rows) {
    if (r < 0 || r >= int32_t(idList.size())) return false;
    in += in.empty() ? "?" : ",?";
    p.push_back(TsqlParam::Int(idList[size_t(r)]));
  }
  delete_("rowid in (" + in + ")", p);
  return true;
}

// ---------------------------------------------------------------------------
// one column by condition

std::string TliteRead::getColumnValue(const std::string& col, const std::string& where) {
  if (colIndex(col) < 0) return "";
  return db->getColumnValue(fname, col, where);
}

int32_t TliteRead::getRowID(const std::string& where) {
  return db->getRowID(fname, where);
}

bool TliteRead::setColumnValue(const std::string& col, const std::string& where,
                               const std::string& value) {
  if (colIndex(col) < 0) return false;
  return db->setColumnValue(fname, col, where, value, true);
}

TmemStream* TliteRead::getColumnMem(const std::string& col, const std::string& where) {
  if (!db) return nullptr;
  if (stmt) finishRead();
  stmt = db->start("SELECT " + TsqlBase::qn(col) + " FROM " + tableSql() + " WHERE " + where);
  const bool ok = stmt && db->getnext(stmt) && db->getBlob(stmt, 0, *fmem);
  db->finish(stmt);
  return ok ? fmem.get() : nullptr;
}

bool TliteRead::getColumnNotes(const std::string& col, const std::string& where, Tnotes& notes) {
  TmemStream* m = getColumnMem(col, where);
  if (!m) return false;
  notes.LoadFromMem(*m);
  return true;
}

void TliteRead::getColumnValues(const std::string& col, const std::string& where, TStrings& list) {
  if (!db) return;
  if (stmt) finishRead();
  stmt = db->start("SELECT " + TsqlBase::qn(col) + " FROM " + tableSql() +
                   (where.empty() ? "" : " WHERE " + where));
  while (stmt && db->getnext(stmt)) list.push_back(db->getstr(stmt, 0));
  db->finish(stmt);
}

std::string TliteRead::getColumnValuesText(int32_t col, const std::string& where) {
  if (!db || col >= colCount()) return "";
  if (stmt) finishRead();
  const bool ids = col < 0;
  const int32_t code = ids ? 3 : fcols[size_t(col)]->ftType;
  stmt =
      db->start("SELECT " + (ids ? std::string("ROWID") : TsqlBase::qn(fcols[size_t(col)]->fname)) +
                " FROM " + tableSql() + (where.empty() ? "" : " WHERE " + where));
  std::string r;
  bool first = true;
  while (stmt && db->getnext(stmt)) {
    if (!first) r += "\r\n";
    r += db->getAsStr(stmt, code, 0);
    first = false;
  }
  db->finish(stmt);
  return r;
}

bool TliteRead::setcolumnValues(const std::string& col, const std::string& value) {
  if (!db || colIndex(col) < 0 || !db->beginUpdate()) return false;
  const std::string w = wherestr();
  const bool ok = db->ExecSQL("UPDATE " + tableSql() + " SET " + TsqlBase::qn(col) + " = ?" +
                                  (w.empty() ? "" : " WHERE " + w),
                              {TsqlParam::Text(value)}, true);
  db->endUpdate();
  return ok;
}

// ---------------------------------------------------------------------------
// row moves

bool TliteRead::copyRows(const std::string& where, const std::string& changes) {
  if (!db) return false;
  std::string cols;
  for (const auto& c : fcols)
    if (!c->primary) cols += (cols.empty() ? "" : ", ") + TsqlBase::qn(c->fname);
  if (cols.empty()) return false;
  const int32_t maxid = db->getMaxI(fname, "ROWID");
  if (!db->savepoint("kv_copyrows")) return false;
  bool ok = db->ExecSQL("INSERT INTO " + tableSql() + " (" + cols + ") SELECT " + cols + " FROM " +
                            tableSql() + " WHERE " + where,
                        TsqlParams{}, false);
  if (ok && !changes.empty())
    ok = db->ExecSQL("UPDATE " + tableSql() + " SET " + changes + " WHERE ROWID > ?",
                     {TsqlParam::Int(maxid)}, false);
  db->release("kv_copyrows", ok);
  return ok;
}

bool TliteRead::swapRows(int32_t rowidA, int32_t rowidB) {
  return db && db->swapRows(fname, rowidA, rowidB);
}

bool TliteRead::insertNewRow(int32_t rowIdAtInsertionPoint, bool asCopy) {
  if (!db || !db->savepoint("kv_insertrow")) return false;
  bool ok = asCopy ? copyRows("ROWID = " + std::to_string(rowIdAtInsertionPoint), "") : addNewRow();
  TiList ids;
  if (ok) db->getRowIDs(fname, "", ids);
  std::sort(ids.begin(), ids.end());
  const auto at = std::find(ids.begin(), ids.end(), rowIdAtInsertionPoint);
  if (ok && at != ids.end() && ids.size() >= 2) {
    const int32_t p = int32_t(at - ids.begin());
    for (int32_t i = int32_t(ids.size()) - 2; ok && i >= p; --i)
      ok = db->swapRows(fname, ids[size_t(i)], ids[size_t(i) + 1]);
  }
  db->release("kv_insertrow", ok);
  return ok;
}

// ---------------------------------------------------------------------------
// import and export

bool TliteRead::importtable(const std::string& tablename, const std::string& where,
                            const std::string& changes) {
  if (!db) return false;
  if (!isQualified(tablename) && !db->tableExists(tablename)) return false;
  const int32_t maxid = db->getMaxI(fname, "ROWID");
  std::string targets, sources;
  {
    TliteRead src(db, tablename);
    for (const auto& sc : src.fcols) {
      if (sameTextIgnoringCase(sc->fname, "zq_rowid")) continue;
      int32_t i = FindOrAddCol(sc->fname, sc->ftType);
      if (i < 0) return false;
      if (fcols[size_t(i)]->ftType != sc->ftType) {
        std::string name;
        for (int32_t k = 1;; ++k) {
          name = sc->fname + " (" + std::to_string(k) + ")";
          if (colIndex(name) < 0) break;
        }
        i = FindOrAddCol(name, sc->ftType);
        if (i < 0) return false;
      }
      targets += (targets.empty() ? "" : ", ") + TsqlBase::qn(fcols[size_t(i)]->fname);
      sources += (sources.empty() ? "" : ", ") + TsqlBase::qn(sc->fname);
    }
  }
  if (targets.empty()) return false;
  const std::string src = tableRef(tablename);
  if (!db->savepoint("kv_import")) return false;
  bool ok = db->ExecSQL("INSERT INTO " + tableSql() + " (" + targets + ") SELECT " + sources +
                            " FROM " + src + (where.empty() ? "" : " WHERE " + where),
                        TsqlParams{}, false);
  if (ok && !changes.empty())
    ok = db->ExecSQL("UPDATE " + tableSql() + " SET " + changes + " WHERE ROWID > ?",
                     {TsqlParam::Int(maxid)}, false);
  db->release("kv_import", ok);
  return ok;
}

bool TliteRead::importtable(const std::string& database, const std::string& tablename,
                            const std::string& where, const std::string& changes) {
  if (!db || !db->attach(database)) return false;
  const bool ok = importtable(attachedName(tablename), where, changes);
  db->detach();
  return ok;
}

bool TliteRead::SaveAsCSV(const std::string& filename, const std::string& where,
                          const TStrings* columnsWanted) {
  if (!db) return false;
  std::vector<int32_t> cols;
  std::string out;
  for (int32_t i = 0; i < colCount(); ++i) {
    const TLiteColumn* c = fcols[size_t(i)].get();
    if (TsqlBase::genericType(c->ftType) == 15) continue;
    if (columnsWanted &&
        std::none_of(columnsWanted->begin(), columnsWanted->end(),
                     [&](const std::string& w) { return sameTextIgnoringCase(w, c->fname); }))
      continue;
    out += (cols.empty() ? "" : ",") + csvQuoted(c->fname);
    cols.push_back(i);
  }
  out += "\r\n";
  validRead = false;
  if (!StartRead(where)) return false;
  while (nextRow()) {
    std::string line;
    for (size_t k = 0; k < cols.size(); ++k) {
      TLiteColumn* c = getItem(cols[k]);
      const std::string v = c->gets();
      line += (k ? "," : "") + (TsqlBase::genericType(c->ftType) == 1 ? csvQuoted(v) : v);
    }
    out += line + "\r\n";
  }
  if (!validRead) return false;
  return db->csvRowsToFile(filename, out);
}

} // namespace korvane
