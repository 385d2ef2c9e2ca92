// TliteRead: the table cursor's columns, reads, writes, deletes, counts and
// direct blob handles.
#include <cmath>
#include <cstdlib>

#include "foundation/r_messages.h"
#include "storage/r_sqlite.h"
#include "storage/r_sqlite_internal.h"

namespace korvane {

namespace {

// Every "LIKE ''" (any case) becomes "= ''".
std::string likeEmpty(std::string s) {
  const std::string u = upperAscii(s);
  std::string r;
  size_t i = 0, f;
  while ((f = u.find("LIKE ''", i)) != std::string::npos) {
    r += s.substr(i, f - i) + "= ''";
    i = f + 7;
  }
  return r + s.substr(i);
}

std::string stripPair(std::string s, char c) {
  while (s.size() >= 2 && s.front() == c) s = s.substr(1, s.size() - 2);
  return s;
}

// Splits a column list at commas outside quotes.
std::vector<std::string> splitColumns(const std::string& s) {
  std::vector<std::string> r;
  std::string cur;
  char quote = 0;
  for (char c : s) {
    if (quote) {
      if (c == quote) quote = 0;
    } else if (c == '`' || c == '\'' || c == '"') {
      quote = c;
    } else if (c == ',') {
      r.push_back(cur);
      cur.clear();
      continue;
    }
    cur += c;
  }
  r.push_back(cur);
  for (auto& x : r) {
    size_t a = x.find_first_not_of(" \t\r\n"), b = x.find_last_not_of(" \t\r\n");
    x = a == std::string::npos ? "" : x.substr(a, b - a + 1);
  }
  return r;
}

} // namespace

TliteRead::TliteRead(TliteDB* adb, const std::string& tablename) : db(adb) {
  fmem = std::make_unique<TmemStream>();
  dummycol = std::make_unique<TLiteColumn>();
  refresh(tablename);
}

TliteRead::~TliteRead() {
  // an unfinished statement would keep the connection from closing
  if (stmt && db) db->finish(stmt);
}

std::string TliteRead::tableSql() const {
  return tableRef(fname);
}

void TliteRead::clear() {
  fcols.clear();
  fstartcols.clear();
  tableexists = false;
}

void TliteRead::refresh(const std::string& name) {
  clear();
  fname = name;
  if (!db || name.empty()) return;
  if (!isQualified(name) && !db->tableExists(name)) return;
  std::string pk;
  if (!isQualified(name)) pk = db->getPrimaryCol(name);
  sqlite3_stmt* st = db->start("SELECT * FROM " + tableSql() + " LIMIT 0");
  if (!st) return;
  const int32_t n = db->ColumnCount(st);
  for (int32_t i = 0; i < n; ++i) {
    auto c = std::make_unique<TLiteColumn>();
    c->lr = this;
    c->fname = db->ColumnName(st, i);
    c->colnameIndex = i;
    c->startIndex = -1;
    c->index = i + (fwithrowid ? 1 : 0);
    c->ftType = db->ColumnType(st, i);
    c->primary = !pk.empty() && sameTextIgnoringCase(pk, c->fname);
    fcols.push_back(std::move(c));
  }
  db->finish(st);
  tableexists = !fcols.empty();
}

void TliteRead::setWithRowID(bool v) {
  if (v == fwithrowid) return;
  fwithrowid = v;
  for (auto& c : fcols) c->index += v ? 1 : -1;
}

TLiteColumn* TliteRead::getItem(int32_t index) {
  if (index < 0 || index >= colCount()) {
    dummycol->startIndex = -1;
    return dummycol.get();
  }
  TLiteColumn* c = fcols[size_t(index)].get();
  if (!fstartcols.empty()) {
    c->startIndex = -1;
    for (size_t i = 0; i < fstartcols.size(); ++i)
      if (fstartcols[i] == c) c->startIndex = int32_t(i);
  } else {
    c->startIndex = index + (fwithrowid ? 1 : 0);
  }
  return c;
}

TLiteColumn* TliteRead::getrawItem(int32_t index) {
  if (index < 0 || index >= int32_t(fstartcols.size())) {
    dummycol->startIndex = -1;
    return dummycol.get();
  }
  fstartcols[size_t(index)]->startIndex = index;
  return fstartcols[size_t(index)];
}

int32_t TliteRead::colIndex(const std::string& name) const {
  for (size_t i = 0; i < fcols.size(); ++i)
    if (sameTextIgnoringCase(fcols[i]->fname, name)) return int32_t(i);
  return -1;
}

TLiteColumn* TliteRead::getnamed(const std::string& name) {
  return getItem(colIndex(name));
}

int32_t TliteRead::FindOrAddCol(const std::string& name, int32_t type, const std::string& def) {
  const int32_t i = colIndex(name);
  if (i >= 0) return i;
  if (!db || !db->insertField(fname, name, type, -1, def)) return -1;
  auto c = std::make_unique<TLiteColumn>();
  c->lr = this;
  c->fname = name;
  c->colnameIndex = colCount();
  c->index = colCount() + (fwithrowid ? 1 : 0);
  c->ftType = db->ColumnType(fname, name);
  fcols.push_back(std::move(c));
  tableexists = true;
  return colCount() - 1;
}

bool TliteRead::DeleteColumn(const std::string& name) {
  const int32_t i = colIndex(name);
  if (i < 0 || !db) return false;
  if (!db->DeleteColumn(fname, fcols[size_t(i)]->fname)) return false;
  fcols.erase(fcols.begin() + i);
  for (size_t k = 0; k < fcols.size(); ++k) {
    fcols[k]->colnameIndex = int32_t(k);
    fcols[k]->index = int32_t(k) + (fwithrowid ? 1 : 0);
  }
  return true;
}

std::string TliteRead::wherestr() const {
  std::string r;
  for (const auto& w : whereList) r += (r.empty() ? "" : " AND ") + w;
  return r;
}

void TliteRead::setwherestr(const std::string& s) {
  whereList.clear();
  size_t i = 0;
  while (i <= s.size()) {
    size_t e = s.find_first_of("\r\n", i);
    if (e == std::string::npos) e = s.size();
    if (e > i) whereList.push_back(s.substr(i, e - i));
    i = e + 1;
  }
}

// ---------------------------------------------------------------------------
// reading

bool TliteRead::StartPartialRead(const std::string& columns, const std::string& where,
                                 const std::string& orderby, const TsqlParams& params) {
  setproc("StartPartialRead");
  ProcGuard g(*this);
  if (stmt) finishRead();
  fstartcols.clear();
  if (!db) {
    seterr("no database");
    return g.fail();
  }
  if (columns.find('*') == std::string::npos) {
    seterr("column list");
    for (auto n : splitColumns(columns)) {
      n = stripPair(stripPair(n, '`'), '\'');
      const int32_t i = colIndex(n);
      if (i < 0) {
        fstartcols.clear();
        if (!db->suppressErrorMessages) errmsg(this, "The table has no column \"" + n + "\"");
        db->lastError = "column list: " + n;
        seterr("column list: " + n);
        return g.fail();
      }
      fstartcols.push_back(fcols[size_t(i)].get());
    }
  }
  // chosen columns go into the statement as quoted identifiers: a name in
  // single quotes would otherwise be read as a text literal
  std::string list = columns;
  if (!fstartcols.empty()) {
    list.clear();
    for (const TLiteColumn* c : fstartcols)
      list += (list.empty() ? "" : ", ") + TsqlBase::qn(c->fname);
  }
  std::string sql = "SELECT " + list + " FROM " + tableSql();
  std::string cond = wherestr();
  if (!where.empty()) cond += (cond.empty() ? "" : " AND ") + where;
  if (!cond.empty()) sql += " WHERE " + cond;
  if (!orderby.empty()) {
    std::string o = orderby;
    const std::string u = upperAscii(o);
    if (u.find(" DESC") == std::string::npos && u.find(" ASC") == std::string::npos) {
      o += " COLLATE NOCASE";
      if (o[0] == '-') o = o.substr(1) + " DESC";
    }
    sql += " ORDER BY " + o;
  }
  stmt = db->start(sql, params);
  frow = -1;
  frowcount = 0;
  if (stmt) db->setState(sql_reading);
  if (stmt) ferr.clear();
  return g.result(stmt != nullptr);
}

bool TliteRead::StartRead(const std::string& where, const std::string& orderby,
                          const TsqlParams& params) {
  return StartPartialRead(fwithrowid ? "ROWID,*" : "*", where, orderby, params);
}

bool TliteRead::StartRead(const std::string& where) {
  return StartRead(likeEmpty(where), "");
}

bool TliteRead::nextRow() {
  if (!stmt || !db) return false;
  if (!db->getnext(stmt)) {
    validRead = db->lastGetNext == SQLITE_DONE_;
    finishRead();
    return false;
  }
  clearvalues();
  if (fwithrowid) frowid = db->getint(stmt, 0);
  ++frow;
  if (frowcount < frow + 1) frowcount = frow + 1;
  if (onNextRow) onNextRow(this);
  return true;
}

void TliteRead::finishRead() {
  if (!db) return;
  if (stmt) db->finish(stmt);
  if (db->state() == sql_reading) db->setState(sql_none);
}

void TliteRead::clearvalues() {
  for (auto& c : fcols) {
    c->used = false;
    c->directMem = nullptr;
    c->fmem.reset();
    c->ftoNull = false;
  }
}

void TliteRead::getvalues(bool withBlobs) {
  for (int32_t i = 0; i < colCount(); ++i) {
    TLiteColumn* c = getItem(i);
    if (!withBlobs && TsqlBase::genericType(c->ftType) == 15) continue;
    c->used = false;
    c->readValue();
  }
}

bool TliteRead::getRow(const std::string& where, bool withBlobs, const TsqlParams& params) {
  clearvalues();
  if (!StartRead(likeEmpty(where), "", params)) return false;
  const bool found = nextRow();
  if (found) getvalues(withBlobs);
  finishRead();
  return found;
}

bool TliteRead::getRowByKey(const std::string& idcol, const std::string& value) {
  if (colIndex(idcol) < 0) return false;
  return getRow(TsqlBase::qn(idcol) + " = ?", true, {TsqlParam::Text(value)});
}

int32_t TliteRead::getRows(const std::string& idcol, const TStrings& values) {
  if (!db || values.empty()) return 0;
  std::string in;
  TsqlParams p;
  for (const auto& v : values) {
    in += in.empty() ? "?" : ", ?";
    p.push_back(TsqlParam::Text(v));
  }
  sqlite3_stmt* st = db->start("SELECT COUNT(*) FROM " + tableSql() + " WHERE " +
                                   TsqlBase::qn(idcol) + " IN (" + in + ")",
                               p);
  const int32_t r = st && db->getnext(st) ? db->getint(st, 0) : 0;
  db->finish(st);
  return r;
}

// ---------------------------------------------------------------------------
// writing

bool TliteRead::doUpdate(const std::string& where, bool clear, const TsqlParams& whereParams) {
  if (!db) return false;
  std::string pairs, names, values;
  TsqlParams params;
  for (auto& c : fcols) {
    if (!c->used && !c->directMem && !c->ftoNull) continue;
    TsqlParam v;
    if (!c->ftoNull) {
      switch (TsqlBase::genericType(c->ftType)) {
      case 3:
        v = TsqlParam::Int(c->fi);
        break;
      case 6:
        v = TsqlParam::Real(std::strtod(numberText(c->fd, 6).c_str(), nullptr));
        break;
      case 15:
        v = TsqlParam::Blob(c->directMem ? c->directMem : c->fmem.get());
        break;
      default:
        v = TsqlParam::Text(c->fs);
        break;
      }
    }
    params.push_back(v);
    const std::string n = TsqlBase::qn(c->fname);
    pairs += (pairs.empty() ? "" : ", ") + n + " = ?";
    names += (names.empty() ? "" : ", ") + n;
    values += values.empty() ? "?" : ", ?";
    if (clear) c->used = false;
  }
  bool ok = true;
  fupdated = false;
  if (!params.empty()) {
    std::string sql;
    if (!where.empty()) {
      sql = "UPDATE " + tableSql() + " SET " + pairs + " WHERE " + where;
      params.insert(params.end(), whereParams.begin(), whereParams.end());
      fupdated = true;
    } else {
      sql = "INSERT INTO " + tableSql() + " ( " + names + " ) VALUES ( " + values + " );";
    }
    if (debug) yo(sql);
    ok = db->ExecSQL(sql, params, true);
  } else if (where.empty()) {
    ok = db->ExecSQL("INSERT INTO " + tableSql() + " DEFAULT VALUES");
  }
  if (clear) clearvalues();
  return ok;
}

bool TliteRead::updateOrAdd(const std::string& where) {
  const bool ok = update(where, false);
  if (ok && fupdated && db->db() && q->SQLite3_Changes(db->db()) > 0) {
    clearvalues();
    return true;
  }
  return insertNew();
}

bool TliteRead::addNewRow() {
  if (!db) return false;
  const bool ok = db->ExecSQL("INSERT INTO " + tableSql() + " DEFAULT VALUES");
  if (ok) ++frowcount;
  return ok;
}

void TliteRead::delete_(const std::string& where, const TsqlParams& params) {
  if (!db || (!isQualified(fname) && !db->tableExists(fname))) return;
  if (where.empty()) {
    if (db->beginUpdate()) {
      if (!db->ExecSQL("DELETE FROM " + tableSql())) {
        const std::string msg = "Tliteread delete: (name=" + fname + ")";
        if (!db->suppressErrorMessages) yo(msg);
      }
      db->endUpdate();
    }
  } else if (exists(where, params) && db->beginUpdate()) {
    db->ExecSQL("DELETE FROM " + tableSql() + " WHERE " + where, params, true);
    db->endUpdate();
  }
  refreshIDs();
}

bool TliteRead::exists(const std::string& where, const TsqlParams& params) {
  if (!db) return false;
  if (stmt) finishRead();
  stmt = db->start("SELECT ROWID FROM " + tableSql() + " WHERE " + likeEmpty(where), params);
  const bool r = stmt && db->getnext(stmt);
  db->finish(stmt);
  return r;
}

int32_t TliteRead::GetRowCount(const std::string& where) {
  if (!db) return 0;
  sqlite3_stmt* st =
      db->start("SELECT ROWID FROM " + tableSql() + (where.empty() ? "" : " WHERE " + where));
  int32_t n = 0;
  while (st && db->getnext(st)) ++n;
  db->finish(st);
  return n;
}

int32_t TliteRead::count(const std::string& where) {
  if (!db) return -1;
  sqlite3_stmt* st =
      db->start("SELECT count(*) FROM " + tableSql() + (where.empty() ? "" : " WHERE " + where));
  const int32_t r = st && db->getnext(st) ? db->getint(st, 0) : -1;
  db->finish(st);
  return r;
}

sqlite3_blob* TliteRead::BlobPtr(const std::string& column, int64_t rowid) {
  if (!db || !db->db() || !q || !q->pblobopen) return nullptr;
  sqlite3_blob* h = nullptr;
  if (q->pblobopen(db->db(), "main", fname.c_str(), column.c_str(), rowid, 0, &h) != SQLITE_OK_) {
    if (h) q->pblobclose(h);
    return nullptr;
  }
  return h;
}

int32_t TliteRead::BlobSize(sqlite3_blob* h) {
  return h && q ? q->pblobbytes(h) : 0;
}

void TliteRead::CloseBlobPtr(sqlite3_blob*& h) {
  if (h && q) q->pblobclose(h);
  h = nullptr;
}

} // namespace korvane
