// TliteDB core: opening and closing, statements with bound parameters,
// busy retries, transactions and savepoints, reading row values, column
// type codes, the table and column lists, and error reports.
#include <algorithm>
#include <chrono>
#include <ctime>
#include <string_view>
#include <thread>

#include "storage/r_sqlite.h"

#include "foundation/r_date.h"
#include "foundation/r_messages.h"
#include "foundation/r_numberText.h"
#include "foundation/r_object.h"
#include "foundation/r_osExists.h"
#include "foundation/r_os_files.h"
#include "foundation/r_os_numbers.h"
#include "storage/r_sqlite_internal.h"
#include "platform/core/text_case.h"

namespace korvane {

namespace {

constexpr int kOpenReadWrite = 0x02;
constexpr int kOpenCreate = 0x04;
constexpr int kTraceStmt = 0x01;
// SQLITE_TRANSIENT: SQLite copies the bytes before the bind returns.
void (*const kTransient)(void*) = reinterpret_cast<void (*)(void*)>(-1);

std::unique_ptr<TsqlBase>& bindingHolder() {
  static std::unique_ptr<TsqlBase> holder;
  return holder;
}

int traceCallback(unsigned type, void* ctx, void* /*stmt*/, void* x) {
  auto* db = static_cast<TliteDB*>(ctx);
  if (type == unsigned(kTraceStmt) && x) sqliteTraceText(db, static_cast<const char*>(x));
  return 0;
}

void pause(int32_t ms) {
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

} // namespace

// ---------------------------------------------------------------------------
// helpers shared by the layer's sources

std::string upperAscii(std::string s) {
  for (auto& c : s)
    if (c >= 'a' && c <= 'z') c = char(c - 32);
  return s;
}

namespace {
// The mark that begins a name in the attached form: a NUL byte, which no
// table name can hold (SQLite's names are C strings), so that no name read
// from a file or typed by a user is ever taken for one.
constexpr char kSqliteDbAttachedMark = '\0';
constexpr std::string_view kSqliteDbAttachedSchema = "newdb";
} // namespace

std::string attachedName(const std::string& table) {
  std::string s(1, kSqliteDbAttachedMark);
  s += kSqliteDbAttachedSchema;
  s += kSqliteDbAttachedMark;
  return s + table;
}

bool splitQualified(const std::string& name, std::string& schema, std::string& table) {
  const size_t head = kSqliteDbAttachedSchema.size() + 2;
  if (name.size() < head + 1 || name[0] != kSqliteDbAttachedMark ||
      name[head - 1] != kSqliteDbAttachedMark ||
      name.compare(1, kSqliteDbAttachedSchema.size(), kSqliteDbAttachedSchema) != 0)
    return false;
  schema = std::string(kSqliteDbAttachedSchema);
  table = name.substr(head);
  return true;
}

bool isQualified(const std::string& name) {
  std::string schema, table;
  return splitQualified(name, schema, table);
}

std::string tableRef(const std::string& name) {
  std::string schema, table;
  if (splitQualified(name, schema, table)) return TsqlBase::qn(schema) + "." + TsqlBase::qn(table);
  return TsqlBase::qn(name);
}

std::string numberText(double d, int32_t maxdec) {
  if (osExists()) return osNumbers().DoubleToStringUK(d, maxdec);
  return trimmedFixedText(d, maxdec);
}

std::string nowStamp() {
  return createDateMan().SQLtimestamp();
}

bool safeExtension(const std::string& ext) {
  if (ext.empty() || ext.size() > 8) return false;
  for (char c : ext)
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return false;
  return true;
}

void sqliteTraceText(TliteDB* db, const char* text) {
  if (db) db->traceText(text);
}

// ---------------------------------------------------------------------------

TliteDB::TliteDB() {
  if (!q) {
    bindingHolder() = std::make_unique<TsqlBase>(dllDir);
    q = bindingHolder().get();
  }
  q->add(this);
}

TliteDB::~TliteDB() {
  close();
  if (q) q->remove(this);
}

std::unique_ptr<TliteDB> TliteDB::createForWriting() {
  auto d = std::make_unique<TliteDB>();
  d->forWriting = true;
  return d;
}

void TliteDB::traceText(const char* text) {
  if (onTrace) onTrace(text);
}

void TliteDB::setTrace(std::function<void(const std::string&)> fn) {
  onTrace = std::move(fn);
  if (fDB && q && q->ptrace)
    q->ptrace(fDB, onTrace ? unsigned(kTraceStmt) : 0u, onTrace ? traceCallback : nullptr, this);
}

void TliteDB::setPrivateTemporary() {
  open(":temporary:", "");
  ftemporary = fvalid;
}

void TliteDB::setfile(const std::string& filename) {
  if (filename.empty()) {
    setproc("setfile");
    close();
    fvalid = false;
    ftemporary = false;
    fname.clear();
    return;
  }
  open(filename, filename.c_str());
}

void TliteDB::open(const std::string& filename, const char* path) {
  setproc("setfile");
  ProcGuard g(*this);
  close();
  fvalid = false;
  ftemporary = false;
  lastUpdate = osExists() ? osFiles().FileLastModified(filename) : 0;
  ffailedToOpen = false;
  if (!q || !q->loaded()) {
    seterr("SQLite library not loaded");
    lastError = "SQLite library not loaded: " + std::string("libsqlite3.so.0");
    fname.clear();
    g.fail();
    return;
  }
  sqlite3* d = nullptr;
  const int rc = q->pOpen(path, &d, kOpenReadWrite | kOpenCreate, nullptr);
  if (rc != SQLITE_OK_) {
    ffailedToOpen = true;
    if (d) q->pClose(d);
    d = nullptr;
  }
  if (!d) {
    seterr("cannot open " + filename);
    fname.clear();
    g.fail();
    return;
  }
  fDB = d;
  fname = filename;
  if (onTrace) q->ptrace(fDB, unsigned(kTraceStmt), traceCallback, this);
  bool ok = true;
  inTrans = true;
  seterr("pragmas");
  q->pExec(fDB, "PRAGMA synchronous=OFF", nullptr, nullptr, nullptr);
  if (forWriting) {
    q->pExec(fDB, "PRAGMA count_changes=OFF", nullptr, nullptr, nullptr);
    q->pExec(fDB, "PRAGMA journal_mode=MEMORY", nullptr, nullptr, nullptr);
    q->pExec(fDB, "PRAGMA temp_store=MEMORY", nullptr, nullptr, nullptr);
    q->pExec(fDB, "PRAGMA cache_size = 100000", nullptr, nullptr, nullptr);
  }
  seterr("encoding");
  // a file that is not a database fails here, on its first read
  sqlite3_stmt* st = nullptr;
  if (prepareBusy("PRAGMA encoding;", &st) != SQLITE_OK_ || !st) {
    ok = false;
  } else {
    int rc2 = 0;
    if (stepBusy(st, rc2))
      encoding = getstr(st, 0);
    else
      ok = false;
    q->pfinalize(st);
  }
  f8 = encoding == "UTF-8";
  inTrans = false;
  if (ok) gettables();
  if (!ok) {
    ffailedToOpen = true;
    lastError = "prepare " + filename;
    if (!suppressErrorMessages) yo(lastError);
    close();
    fname.clear();
    fvalid = false;
    seterr(lastError);
    g.fail();
    return;
  }
  fvalid = true;
}

void TliteDB::close() {
  if (lastReadStmt) {
    finish(lastReadStmt);
    fstate = sql_none;
  }
  if (inTrans) endUpdate();
  if (fDB && q && q->pClose) {
    for (int i = 0; i < 20; ++i) {
      if (q->pClose(fDB) == SQLITE_OK_) break;
      pause(20);
      if (i == 19) {
        lastError = "close fail: " + fname;
        if (!suppressErrorMessages) yo(lastError);
      }
    }
  }
  fDB = nullptr;
  ftables.clear();
}

double TliteDB::lastModified() {
  return osExists() ? osFiles().FileDateTime(fname) : 0;
}

bool TliteDB::saveAs(const std::string& filename) {
  vacuum();
  if (!sameTextIgnoringCase(filename, fname) && q) q->copyfile(fname, filename);
  return sameTextIgnoringCase(filename, fname);
}

// ---------------------------------------------------------------------------
// statements

bool TliteDB::stepBusy(sqlite3_stmt* stmt, int32_t& rc) {
  rc = q->pstep(stmt);
  for (int32_t i = 0; i < busyRetries && (rc == SQLITE_BUSY_ || rc == SQLITE_LOCKED_); ++i) {
    pause(busyPause);
    rc = q->pstep(stmt);
  }
  return rc == SQLITE_ROW_;
}

int TliteDB::prepareBusy(const char* sql, sqlite3_stmt** st) {
  int rc = q->pprepare(fDB, sql, -1, st, nullptr);
  for (int32_t i = 0; i < busyRetries && (rc == SQLITE_BUSY_ || rc == SQLITE_LOCKED_); ++i) {
    if (*st) q->pfinalize(*st);
    *st = nullptr;
    pause(busyPause);
    rc = q->pprepare(fDB, sql, -1, st, nullptr);
  }
  return rc;
}

bool TliteDB::bindAll(sqlite3_stmt* stmt, const TsqlParams& params, const std::string& sql) {
  bool ok = true;
  // a statement without any "?" was reported by ExecSQL already
  if (q->pbindcount(stmt) == 0) return params.empty();
  for (size_t i = 0; i < params.size(); ++i) {
    const TsqlParam& p = params[i];
    const int n = int(i) + 1;
    int rc = SQLITE_OK_;
    switch (p.kind) {
    case TsqlParam::null:
      rc = q->pbindnull(stmt, n);
      break;
    case TsqlParam::integer:
      rc = q->pbindInt64(stmt, n, p.i);
      break;
    case TsqlParam::real:
      rc = q->pbindDbl(stmt, n, p.d);
      break;
    case TsqlParam::text:
      rc = q->pbindtext(stmt, n, p.s.data(), int(p.s.size()), kTransient);
      break;
    case TsqlParam::blob:
      rc = q->pbindblob(stmt, n, p.p, p.n, kTransient);
      break;
    }
    if (rc != SQLITE_OK_) {
      ok = false;
      RaiseError("Error binding blobs to database\rError: " + TsqlBase::errorMessage(rc) +
                     "\rFile: " + fname,
                 sql);
    }
  }
  return ok;
}

sqlite3_stmt* TliteDB::start(const std::string& sql, const TsqlParams& params) {
  if (!fDB || !q || !q->loaded()) return nullptr;
  sqlite3_stmt* st = nullptr;
  const int rc = prepareBusy(sql.c_str(), &st);
  if (rc != SQLITE_OK_) {
    if (st) q->pfinalize(st);
    st = nullptr;
    RaiseError("Error starting SQL\rError: " + TsqlBase::errorMessage(rc) + "\rFile: " + fname,
               sql);
  } else if (!st) {
    RaiseError("Could not prepare SQL statement", sql);
  } else if (!params.empty()) {
    bindAll(st, params, sql);
  }
  lastReadStmt = st;
  return st;
}

bool TliteDB::getnext(sqlite3_stmt* stmt) {
  if (!stmt || !q || !q->loaded()) {
    lastGetNext = SQLITE_MISUSE_;
    return false;
  }
  int32_t rc = 0;
  const bool row = stepBusy(stmt, rc);
  lastGetNext = rc;
  return row;
}

void TliteDB::finish(sqlite3_stmt*& stmt) {
  if (stmt && q && q->pfinalize) q->pfinalize(stmt);
  if (stmt == lastReadStmt) lastReadStmt = nullptr;
  stmt = nullptr;
}

bool TliteDB::reset(sqlite3_stmt* stmt) {
  if (!stmt || !q || !q->preset) return false;
  return q->preset(stmt) == SQLITE_OK_;
}

bool TliteDB::execAgain(sqlite3_stmt* stmt, const TsqlParams& params, const std::string& sql) {
  lastquery = sql;
  if (!stmt || !fDB || !q || !q->loaded()) return false;
  q->preset(stmt);
  q->presetbindings(stmt);
  if (!bindAll(stmt, params, sql)) return false;
  int32_t rc = 0;
  stepBusy(stmt, rc);
  if (rc == SQLITE_DONE_) return true;
  RaiseError("Error executing SQL statement\rError: " + TsqlBase::errorMessage(rc) +
                 "\rFile: " + fname,
             sql);
  return false;
}

bool TliteDB::validSQL(const std::string& sql) {
  if (!fDB || !q || !q->loaded()) return false;
  sqlite3_stmt* st = nullptr;
  const int rc = q->pprepare(fDB, sql.c_str(), -1, &st, nullptr);
  if (st) q->pfinalize(st);
  return rc == SQLITE_OK_ && st;
}

std::string TliteDB::getstr(const std::string& sql, const TsqlParams& params) {
  sqlite3_stmt* st = start(sql, params);
  std::string r;
  if (st && getnext(st)) r = getstr(st, 0);
  finish(st);
  return r;
}

bool TliteDB::ExecSQL(const std::string& sql, const TmemStream* blob) {
  return ExecSQL(sql, std::vector<const TmemStream*>{blob}, true);
}

bool TliteDB::ExecSQL(const std::string& sql, const std::vector<const TmemStream*>& blobs,
                      bool asUpdate) {
  TsqlParams params;
  for (const TmemStream* m : blobs) params.push_back(TsqlParam::Blob(m));
  if (!blobs.empty() && sql.find('?') == std::string::npos)
    RaiseError("SQL must include a ? parameter\rFile: " + fname, sql);
  return ExecSQL(sql, params, asUpdate);
}

bool TliteDB::ExecSQL(const std::string& sql, const TsqlParams& params, bool asUpdate) {
  lastquery = sql;
  if (!fDB || !q || !q->loaded()) return false;
  const bool own = asUpdate && !inTrans && q->pautocommit(fDB) != 0;
  if (own && !beginUpdate()) return false;
  bool ok = false;
  sqlite3_stmt* st = start(sql, params);
  if (st) {
    int32_t rc = 0;
    stepBusy(st, rc);
    ok = rc == SQLITE_DONE_;
    if (!ok)
      RaiseError("Error executing SQL statement\rError: " + TsqlBase::errorMessage(rc) +
                     "\rFile: " + fname,
                 sql);
  }
  finish(st);
  if (own) {
    if (ok)
      ok = endUpdate();
    else
      rollbackUpdate();
  }
  return ok;
}

void TliteDB::RawExecSQL(const std::string& sql, const TsqlParams& params) {
  sqlite3_stmt* st = start(sql, params);
  if (!st) return;
  int32_t rc = 0;
  stepBusy(st, rc);
  finish(st);
}

// ---------------------------------------------------------------------------
// transactions

bool TliteDB::beginUpdate() {
  if (inTrans || (fDB && q && q->loaded() && q->pautocommit(fDB) == 0)) {
    RaiseError("Transaction already open", "Last query: " + lastquery);
    return false;
  }
  if (!fDB) return false;
  RawExecSQL("BEGIN");
  inTrans = true;
  fstate = sql_intransaction;
  return true;
}

bool TliteDB::endUpdate() {
  bool ok = true;
  if (inTrans) {
    int32_t rc = 0;
    sqlite3_stmt* st = start("COMMIT", TsqlParams{});
    if (st) stepBusy(st, rc);
    ok = st && rc == SQLITE_DONE_;
    finish(st);
    if (ok) {
      lastUpdate = osExists() ? osFiles().FileLastModified(fname) : 0;
    } else {
      RaiseError("Error committing transaction\rError: " + TsqlBase::errorMessage(rc) +
                     "\rFile: " + fname,
                 lastquery);
      // A failed commit can leave the transaction open; end it so that the
      // database is back to its last committed state.
      if (fDB && q && q->loaded() && q->pautocommit(fDB) == 0) RawExecSQL("ROLLBACK");
    }
  }
  inTrans = false;
  fstate = sql_none;
  return ok;
}

void TliteDB::rollbackUpdate() {
  if (inTrans) RawExecSQL("ROLLBACK");
  inTrans = false;
  fstate = sql_none;
}

bool TliteDB::savepoint(const std::string& name) {
  if (!fDB) return false;
  return ExecSQL("SAVEPOINT " + TsqlBase::qn(name), TsqlParams{}, false);
}

void TliteDB::release(const std::string& name, bool ok) {
  if (!fDB) return;
  if (!ok) ExecSQL("ROLLBACK TO " + TsqlBase::qn(name), TsqlParams{}, false);
  ExecSQL("RELEASE " + TsqlBase::qn(name), TsqlParams{}, false);
}

// ---------------------------------------------------------------------------
// reading the current row

int32_t TliteDB::ColumnCount(sqlite3_stmt* stmt) {
  return stmt && q && q->pcolcount ? q->pcolcount(stmt) : 0;
}

std::string TliteDB::ColumnName(sqlite3_stmt* stmt, int32_t col) {
  if (!stmt || !q || !q->pcolname) return "";
  const char* p = q->pcolname(stmt, col);
  return p ? p : "";
}

int32_t TliteDB::declTypeCode(const std::string& declType) {
  const std::string u = upperAscii(declType);
  // named types that the generic rules below would take for numbers
  if (u == "DATETIME") return 11;
  if (u == "POINT") return 15;
  if (u.find("INT") != std::string::npos) return u == "PERCENTINT" ? 52 : 3;
  if (u == "NUMERIC" || u.find("FLOA") != std::string::npos ||
      u.find("REAL") != std::string::npos || u.find("DOUB") != std::string::npos) {
    if (u == "LINEARDOUBLE") return 26;
    if (u == "AREADOUBLE") return 27;
    if (u == "PAPERDOUBLE") return 28;
    return 6;
  }
  if (TsqlBase::validBlobName(u)) {
    if (u == "XYBLOB") return 61;
    if (u == "POLYXYBLOB") return 67;
    if (u == "IMAGEBLOB") return 17;
    if (u == "FILEBLOB") return 54;
    if (u == "NOTEBLOB") return 29;
    return 15;
  }
  static const struct {
    const char* n;
    int32_t c;
  } named[] = {{"BOOLTEXT", 5},  {"DATETEXT", 9},    {"DATETIMETEXT", 11},
               {"TIMETEXT", 10}, {"GMTTEXT", 68},    {"WIDETEXT", 1},
               {"MEMOTEXT", 16}, {"COLOURTEXT", 51}, {"FILETEXT", 69}};
  for (const auto& e : named)
    if (u == e.n) return e.c;
  if (u.find("CLOB") != std::string::npos || u.find("CHAR") != std::string::npos ||
      u.find("TEXT") != std::string::npos)
    return 1;
  return 6;
}

int32_t TliteDB::ColumnType(sqlite3_stmt* stmt, int32_t col) {
  if (!stmt || !q || !q->pcolDeclType) return 6;
  const char* p = q->pcolDeclType(stmt, col);
  return declTypeCode(p ? p : "");
}

std::string TliteDB::getstr(sqlite3_stmt* stmt, int32_t col) {
  if (!stmt || !q || !q->pcolText) return "";
  const unsigned char* p = q->pcolText(stmt, col);
  return p ? std::string(reinterpret_cast<const char*>(p)) : std::string();
}

std::string TliteDB::getAsStr(sqlite3_stmt* stmt, int32_t code, int32_t col) {
  switch (TsqlBase::genericType(code)) {
  case 3:
    return std::to_string(getint(stmt, col));
  case 6: {
    const double d = getdouble(stmt, col);
    return osExists() ? osNumbers().DoubleToString(d, 6) : numberText(d, 6);
  }
  case 15:
    return getvalid(stmt, code, col) ? "xxxx" : "";
  default:
    return getstr(stmt, col);
  }
}

int64_t TliteDB::getint64(sqlite3_stmt* stmt, int32_t col) {
  return stmt && q && q->pcolint64 ? q->pcolint64(stmt, col) : 0;
}

int32_t TliteDB::getint(sqlite3_stmt* stmt, int32_t col) {
  return int32_t(uint32_t(uint64_t(getint64(stmt, col))));
}

double TliteDB::getdouble(sqlite3_stmt* stmt, int32_t col) {
  return stmt && q && q->pcoldouble ? q->pcoldouble(stmt, col) : 0;
}

bool TliteDB::getvalid(sqlite3_stmt* stmt, int32_t col) {
  return getvalid(stmt, ColumnType(stmt, col), col);
}

bool TliteDB::getvalid(sqlite3_stmt* stmt, int32_t code, int32_t col) {
  if (!stmt || !q || !q->loaded()) return false;
  if (TsqlBase::genericType(code) == 15) return q->pcolblob(stmt, col) != nullptr;
  q->pcolText(stmt, col);
  return q->pcolbytes(stmt, col) > 0;
}

bool TliteDB::getBlob(sqlite3_stmt* stmt, int32_t col, TmemStream& mem) {
  const uint8_t* p = nullptr;
  int32_t n = 0;
  if (!getBlob(stmt, col, p, n)) {
    mem.clear();
    return false;
  }
  mem.assign(p, p + n);
  return true;
}

bool TliteDB::getBlob(sqlite3_stmt* stmt, int32_t col, const uint8_t*& p, int32_t& size) {
  if (!stmt || !q || !q->loaded()) return false;
  const void* b = q->pcolblob(stmt, col);
  const int n = q->pcolbytes(stmt, col);
  size = n;
  if (n <= 0 || !b) return false;
  p = static_cast<const uint8_t*>(b);
  return true;
}

bool TliteDB::getXY(sqlite3_stmt* stmt, int32_t col, TpolyXyValues& xy) {
  const uint8_t* p = nullptr;
  int32_t n = 0;
  if (!getBlob(stmt, col, p, n) || n <= 8) {
    xy.clear();
    return false;
  }
  return TsqlBase::MemToXY(p, n, xy);
}

bool TliteDB::isBlob(sqlite3_stmt* stmt, int32_t col) {
  if (!stmt || !q || !q->pcolDeclType) return false;
  const char* p = q->pcolDeclType(stmt, col);
  return TsqlBase::validBlobName(p ? p : "");
}

bool TliteDB::isBlob(const std::string& table, const std::string& column) {
  const bool keep = suppressErrorMessages;
  suppressErrorMessages = true;
  sqlite3_stmt* st =
      start("SELECT " + TsqlBase::qn(column) + " FROM " + tableRef(table) + " LIMIT 0");
  suppressErrorMessages = keep;
  const bool r = st && isBlob(st, 0);
  finish(st);
  return r;
}

bool TliteDB::isPrimary(const std::string& table, const std::string& column) {
  return sameTextIgnoringCase(getPrimaryCol(table), column) && !column.empty();
}

std::string TliteDB::getPrimaryCol(const std::string& table) {
  sqlite3_stmt* st = start("SELECT name FROM pragma_table_info(?1) WHERE pk > 0 ORDER BY pk",
                           {TsqlParam::Text(table)});
  std::string r;
  if (st && getnext(st)) r = getstr(st, 0);
  finish(st);
  return r;
}

void TliteDB::gettables() {
  sqlite3_stmt* st = start("SELECT TBL_NAME FROM sqlite_master WHERE type = 'table'");
  if (!st) return;
  ftables.clear();
  while (getnext(st)) ftables.push_back(getstr(st, 0));
  finish(st);
  std::sort(ftables.begin(), ftables.end(), [](const std::string& a, const std::string& b) {
    return upperAscii(a) < upperAscii(b);
  });
}

const TnameCodes& TliteDB::columnNames(const std::string& table) {
  fcolumns.clear();
  sqlite3_stmt* st = start("SELECT * FROM " + tableRef(table) + " LIMIT 0");
  if (!st) return fcolumns;
  const int32_t n = ColumnCount(st);
  for (int32_t i = 0; i < n; ++i) fcolumns.push_back({ColumnName(st, i), ColumnType(st, i)});
  finish(st);
  return fcolumns;
}

void TliteDB::addTableName(const std::string& name) {
  for (const auto& t : ftables)
    if (sameTextIgnoringCase(t, name)) return;
  ftables.push_back(name);
}

void TliteDB::removeTableName(const std::string& name) {
  for (auto it = ftables.begin(); it != ftables.end(); ++it)
    if (sameTextIgnoringCase(*it, name)) {
      ftables.erase(it);
      return;
    }
}

// ---------------------------------------------------------------------------

void TliteDB::RaiseError(const std::string& text, const std::string& sql) {
  std::string msg;
  if (fDB && q && q->loaded() && q->perrcode(fDB) != 0) {
    const char* m = q->Perrmsg(fDB);
    msg = m ? m : "";
  }
  lastError = "Error raised: " + text + ": " + msg + "\r" + sql;
  if (suppressErrorMessages) return;
  // The user reads what failed and SQLite's reason, each part on a line of
  // its own; the statement goes to the log.
  log("the statement of the error: " + sql);
  std::string shown = "Error raised: " + text + (msg.empty() ? "" : ":\n" + msg);
  std::replace(shown.begin(), shown.end(), '\r', '\n');
  yo(shown);
}

} // namespace korvane
