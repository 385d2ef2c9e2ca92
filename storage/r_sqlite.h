#pragma once
// The SQLite layer: the one run-time binding of the system's SQLite library
// (`TsqlBase`, global `q`), one database file (`TliteDB`: statements,
// transactions, schema changes, copies, values and rows by key, settings and
// blobs), the table cursor (`TliteRead`) with its typed column values
// (`TLiteColumn`), and the notes store (`Tnotes`).
//
// Names reach SQL text as quoted identifiers and values as bound parameters
// (or literals made by `TsqlBase::q`). Nothing here throws to its callers:
// failures answer false, -1, 0, none or the empty text and are reported
// through `TliteDB::RaiseError` or `errmsg`. Main thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/r_object.h"
#include "foundation/r_stream.h"
#include "foundation/r_types.h"

struct sqlite3;
struct sqlite3_stmt;
struct sqlite3_blob;

namespace korvane {

class TliteDB;
class TliteRead;
class Tnotes;
class Tcolumns;

// A memory stream of bytes (blob values); empty means no data.
using TmemStream = std::vector<uint8_t>;
// A string list whose entries carry an integer id (column names with type codes).
struct TnameCode {
  std::string s;
  int32_t id = 0;
};
using TnameCodes = std::vector<TnameCode>;

// A value bound to a "?" parameter.
struct TsqlParam {
  enum Kind { null, integer, real, text, blob } kind = null;
  int64_t i = 0;
  double d = 0;
  std::string s;
  const uint8_t* p = nullptr; // blob bytes (copied by SQLite when bound)
  int32_t n = 0;              // blob size in bytes
  static TsqlParam Text(const std::string& v) {
    TsqlParam r;
    r.kind = text;
    r.s = v;
    return r;
  }
  static TsqlParam Int(int64_t v) {
    TsqlParam r;
    r.kind = integer;
    r.i = v;
    return r;
  }
  static TsqlParam Real(double v) {
    TsqlParam r;
    r.kind = real;
    r.d = v;
    return r;
  }
  // An empty or missing stream binds NULL.
  static TsqlParam Blob(const TmemStream* m) {
    TsqlParam r;
    if (m && !m->empty()) {
      r.kind = blob;
      r.p = m->data();
      r.n = int32_t(m->size());
    }
    return r;
  }
};
using TsqlParams = std::vector<TsqlParam>;

// Database states.
constexpr int32_t sql_none = 0;
constexpr int32_t sql_intransaction = 1;
constexpr int32_t sql_reading = 2;
constexpr int32_t sql_writing = 4;

// SQLite result codes used by the layer.
constexpr int32_t SQLITE_OK_ = 0;
constexpr int32_t SQLITE_ERROR_ = 1;
constexpr int32_t SQLITE_BUSY_ = 5;
constexpr int32_t SQLITE_LOCKED_ = 6;
constexpr int32_t SQLITE_MISUSE_ = 21;
constexpr int32_t SQLITE_ROW_ = 100;
constexpr int32_t SQLITE_DONE_ = 101;

// The SQLite library bound at run time. Every entry pointer is null when the
// library or that entry point is missing; callers test `loaded()` (the
// operations of `TliteDB` then fail as for a database that cannot be opened).
class TsqlBase : public TzqObject {
public:
  // Loads "libsqlite3.so.0" from the system library path only (`folder` is
  // ignored: no library is ever loaded from the program or configuration
  // folder) and resolves the entry points.
  explicit TsqlBase(const std::string& folder = "");
  ~TsqlBase() override;
  const char* moduleName() const override { return "r_sqlite"; }

  // True when the library and every entry point the layer calls were found.
  bool loaded() const { return h != nullptr && fcomplete; }

  // ---- texts and types (no state) ----
  static std::string errorMessage(int32_t code);
  static std::string TypeName(int32_t code);
  static int32_t TypeCode(const std::string& name);
  static int32_t genericType(int32_t code); // 1 text, 3 integer, 6 double, 15 blob
  // An SQL string literal: single quotes around, inner single quotes doubled.
  static std::string q(const std::string& s);
  static std::string k(const std::string& s);       // quotes doubled, none around
  static std::string dequote(const std::string& s); // pairs of single quotes become one
  // A quoted identifier: between backticks, inner backticks doubled.
  static std::string qn(const std::string& name);
  // Whether a declared type (any case) is a blob type.
  static bool validBlobName(const std::string& typeName);

  // ---- xy blob ----
  // Layout, little-endian: 0 int32 record size (16); 4 int32 part count P;
  // then P parts, each an int32 point count N and N points of two float64 x, y.
  static void XYtoMem(const TpolyXyValues& xy, TmemStream& mem);
  // False (list untouched) for a blob of 8 bytes or less, a record size that
  // is not 16, a negative count or parts running past the end; true when the
  // part count is greater than 0.
  static bool MemToXY(const uint8_t* p, int64_t size, TpolyXyValues& xy);
  static bool MemToXY(const TmemStream* mem, TpolyXyValues& xy);
  bool MemToXY(sqlite3_blob* blob, TpolyXyValues& xy);

  // ---- registry of open databases ----
  void add(TliteDB* db);
  void remove(TliteDB* db);
  TliteDB* find(const std::string& filename);
  bool inUse(const std::string& filename) { return find(filename) != nullptr; }
  // Copies a database file over another that may be open in registered
  // databases (closed before, reopened after).
  void copyfile(const std::string& source, const std::string& target);
  bool isSQLite(const std::string& filename);

  std::vector<TliteDB*> a; // the open databases, in creation order; not owned
  void* h = nullptr;       // the library handle; none when not loaded
  std::string dllname;     // the library file that was loaded

  // Entry points (UTF-8 forms).
  int (*pOpen)(const char*, sqlite3**, int, const char*) = nullptr; // sqlite3_open_v2
  int (*pClose)(sqlite3*) = nullptr;
  int (*pExec)(sqlite3*, const char*, int (*)(void*, int, char**, char**), void*, char**) = nullptr;
  const char* (*pVersion)() = nullptr;
  const char* (*Perrmsg)(sqlite3*) = nullptr;
  int (*perrcode)(sqlite3*) = nullptr;
  void (*pFree)(void*) = nullptr;
  int64_t (*plastinsertrowid)(sqlite3*) = nullptr;
  void (*pinterrupt)(sqlite3*) = nullptr;
  int (*pbusytimeout)(sqlite3*, int) = nullptr;
  int (*pchanges)(sqlite3*) = nullptr;
  int (*ptotalchanges)(sqlite3*) = nullptr;
  int (*pautocommit)(sqlite3*) = nullptr;
  int (*pprepare)(sqlite3*, const char*, int, sqlite3_stmt**, const char**) = nullptr;
  int (*pcolcount)(sqlite3_stmt*) = nullptr;
  const char* (*pcolname)(sqlite3_stmt*, int) = nullptr;
  const char* (*pcolDeclType)(sqlite3_stmt*, int) = nullptr;
  int (*pstep)(sqlite3_stmt*) = nullptr;
  int (*pdatacount)(sqlite3_stmt*) = nullptr;
  const void* (*pcolblob)(sqlite3_stmt*, int) = nullptr;
  int (*pcolbytes)(sqlite3_stmt*, int) = nullptr;
  double (*pcoldouble)(sqlite3_stmt*, int) = nullptr;
  int (*pcolint)(sqlite3_stmt*, int) = nullptr;
  const unsigned char* (*pcolText)(sqlite3_stmt*, int) = nullptr;
  int (*pcolType)(sqlite3_stmt*, int) = nullptr;
  int64_t (*pcolint64)(sqlite3_stmt*, int) = nullptr;
  int (*pfinalize)(sqlite3_stmt*) = nullptr;
  int (*preset)(sqlite3_stmt*) = nullptr;
  int (*presetbindings)(sqlite3_stmt*) = nullptr;
  int (*pbindblob)(sqlite3_stmt*, int, const void*, int, void (*)(void*)) = nullptr;
  int (*pbindtext)(sqlite3_stmt*, int, const char*, int, void (*)(void*)) = nullptr;
  int (*pbindnull)(sqlite3_stmt*, int) = nullptr;
  int (*pbindDbl)(sqlite3_stmt*, int, double) = nullptr;
  int (*pbindInt64)(sqlite3_stmt*, int, int64_t) = nullptr;
  int (*pbindcount)(sqlite3_stmt*) = nullptr;
  int (*pblobopen)(sqlite3*, const char*, const char*, const char*, int64_t, int,
                   sqlite3_blob**) = nullptr;
  int (*pblobclose)(sqlite3_blob*) = nullptr;
  int (*pblobbytes)(sqlite3_blob*) = nullptr;
  int (*pblobRead)(sqlite3_blob*, void*, int, int) = nullptr;
  int (*ptrace)(sqlite3*, unsigned, int (*)(unsigned, void*, void*, void*), void*) = nullptr;

  int32_t SQLite3_Changes(sqlite3* db) { return pchanges && db ? pchanges(db) : 0; }

private:
  bool fcomplete = false; // every entry point was found
};

// The one binding of the process; made by the first TliteDB.
extern TsqlBase* q;
// Kept for compatibility; never searched (the system library path is used).
extern std::string dllDir;
// True when the file's first six bytes are "SQLite".
bool isSqlite(const std::string& filename);

// One SQLite database file.
class TliteDB : public TzqObject {
public:
  TliteDB();
  ~TliteDB() override;
  const char* moduleName() const override { return "r_sqlite"; }
  static std::unique_ptr<TliteDB> createForWriting();

  // ---- file ----
  // Closes any open file and opens `filename` (SQLite creates a missing
  // file); an empty name only closes. `valid` tells the outcome.
  void setfile(const std::string& filename);
  // Closes any open file and opens a new empty database of this connection
  // alone in a file SQLite makes in the temporary folder and removes at
  // once, so that nothing of it stays after the connection ends, however it
  // ends; its pages are held in memory only as far as its page cache goes.
  // Its name reads ":temporary:".
  void setPrivateTemporary();
  const std::string& database() const { return fname; }
  void close();
  void reload() {
    if (ftemporary)
      setPrivateTemporary();
    else
      setfile(std::string(fname));
  }
  void vacuum() { RawExecSQL("VACUUM"); }
  double lastModified();
  bool saveAs(const std::string& filename);

  bool valid() const { return fvalid; }
  bool FailedToOpen() const { return ffailedToOpen; }
  bool is8bit() const { return f8; }
  sqlite3* db() const { return fDB; }
  int32_t state() const { return fstate; }
  void setState(int32_t s) { fstate = s; }
  const TStrings& tables() const { return ftables; }
  bool inTransaction() const { return inTrans; }

  // ---- statements ----
  bool ExecSQL(const std::string& sql) { return ExecSQL(sql, TsqlParams{}, true); }
  bool ExecSQL(const std::string& sql, const TmemStream* blob);
  bool ExecSQL(const std::string& sql, const std::vector<const TmemStream*>& blobs,
               bool asUpdate = true);
  // Runs one statement with its "?" parameters bound in order; in a
  // transaction of its own when asUpdate and none is open; a failure in its
  // own transaction is rolled back. True when it ran to completion.
  bool ExecSQL(const std::string& sql, const TsqlParams& params, bool asUpdate);
  // Prepares, steps once, finalizes; no transaction; step failures ignored.
  void RawExecSQL(const std::string& sql, const TsqlParams& params = {});
  // A prepared statement with its parameters bound; none on failure (reported).
  sqlite3_stmt* start(const std::string& sql, const TsqlParams& params = {});
  sqlite3_stmt* startInReverse(const std::string& sql) {
    return start(sql + " ORDER BY ROWID DESC");
  }
  // Steps to the next row; busy or locked results are retried `busyRetries`
  // times, `busyPause` ms apart. `lastGetNext` holds the last result code.
  bool getnext(sqlite3_stmt* stmt);
  void finish(sqlite3_stmt*& stmt);
  bool reset(sqlite3_stmt* stmt);
  // Runs a statement made by start once more with new "?" parameters (reset,
  // rebound, stepped to completion), as ExecSQL does inside an open
  // transaction; the statement stays prepared for the next call. False, the
  // cause reported, when a bind or the step fails; `sql` names it there.
  bool execAgain(sqlite3_stmt* stmt, const TsqlParams& params, const std::string& sql);
  bool validSQL(const std::string& sql);
  // The first column of the first row as text; empty when none.
  std::string getstr(const std::string& sql, const TsqlParams& params = {});

  // ---- transactions ----
  bool beginUpdate();
  // Commits the transaction begun by beginUpdate; a commit that fails (a
  // deferred constraint, a full disk, a lock that does not clear) is reported,
  // rolled back and gives false.
  bool endUpdate();
  // Rolls back the transaction begun by beginUpdate.
  void rollbackUpdate();

  // ---- reading the current row ----
  int32_t ColumnCount(sqlite3_stmt* stmt);
  std::string ColumnName(sqlite3_stmt* stmt, int32_t col);
  int32_t ColumnType(sqlite3_stmt* stmt, int32_t col);
  static int32_t declTypeCode(const std::string& declType);
  std::string getstr(sqlite3_stmt* stmt, int32_t col);
  std::string getAsStr(sqlite3_stmt* stmt, int32_t code, int32_t col);
  int32_t getint(sqlite3_stmt* stmt, int32_t col);
  int64_t getint64(sqlite3_stmt* stmt, int32_t col);
  double getdouble(sqlite3_stmt* stmt, int32_t col);
  bool getvalid(sqlite3_stmt* stmt, int32_t col);
  bool getvalid(sqlite3_stmt* stmt, int32_t code, int32_t col);
  bool getBlob(sqlite3_stmt* stmt, int32_t col, TmemStream& mem);
  bool getBlob(sqlite3_stmt* stmt, int32_t col, const uint8_t*& p, int32_t& size);
  bool getXY(sqlite3_stmt* stmt, int32_t col, TpolyXyValues& xy);
  bool isBlob(sqlite3_stmt* stmt, int32_t col);
  bool isBlob(const std::string& table, const std::string& column);
  bool isPrimary(const std::string& table, const std::string& column);
  std::string getPrimaryCol(const std::string& table);
  void gettables();
  // Column names in table order with their type codes as ids; refilled by
  // every call; empty when the table cannot be read.
  const TnameCodes& columnNames(const std::string& table);
  // Empties the schema, then adds one column per table column in table order
  // with its name and data-type code. False (schema empty) when the table
  // cannot be read.
  bool getColumns(const std::string& table, Tcolumns& columns);

  // ---- reporting ----
  void RaiseError(const std::string& text, const std::string& sql);

  // ---- schema (r_sqlite_schema.cpp) ----
  bool tableExists(const std::string& table) { return tableExists("sqlite_master", table); }
  bool tableExists(const std::string& schemaTable, const std::string& table);
  bool columnExists(const std::string& table, const std::string& column);
  bool deleteTable(const std::string& table);
  int32_t ColumnType(const std::string& table, const std::string& column);
  void startTable(const std::string& name);
  void addField(const std::string& name, int32_t code) { addField("", name, code, ""); }
  void addField(const std::string& name, int32_t code, const std::string& def) {
    addField("", name, code, def);
  }
  void addField(const std::string& table, const std::string& name, int32_t code,
                const std::string& def);
  void addPrimaryKeyField(const std::string& name, int32_t code) {
    addPrimaryKeyField("", name, code, "");
  }
  void addPrimaryKeyField(const std::string& table, const std::string& name, int32_t code,
                          const std::string& def);
  void addUniqueField(const std::string& table, const std::string& name, int32_t code,
                      const std::string& def);
  std::string NewTableStr(const std::string& name);
  int32_t finishTable();
  void createtable(const std::string& sql);
  bool createTable(const std::string& table, const TnameCodes& columns);
  void createSettingsTable();
  std::string TableCreationStr(const std::string& table);
  std::string TableCreationStr(const std::string& table, const TStrings& wanted);
  // Adds a column at `position` (0 .. column count; negative for the end) of
  // an existing table, or to the builder when `table` is empty. False when
  // the table could not be rebuilt (it is then left as it was).
  bool insertField(const std::string& table, const std::string& name, int32_t code,
                   int32_t position, const std::string& def, int32_t option = 0);
  // Rebuilds the table with exactly the wanted columns in that order;
  // unlisted columns are dropped with their data. False (table unchanged)
  // when any step fails.
  bool ReorderColumns(const std::string& table, const TStrings& wanted);
  bool swapColumns(const std::string& table, const std::string& a, const std::string& b);
  bool renameColumn(const std::string& table, const std::string& oldname,
                    const std::string& newname);

  // ---- copy, import, export, merge (r_sqlite_copy.cpp) ----
  bool copyTableStructure(const std::string& source, const std::string& newTable,
                          const TStrings* wanted = nullptr);
  bool copyTable(const std::string& source, const std::string& newTable,
                 const std::string& where = "", const TStrings* wanted = nullptr) {
    return docopyTable(source, newTable, where, wanted, true);
  }
  bool docopyTable(const std::string& source, const std::string& newTable, const std::string& where,
                   const TStrings* wanted, bool addToList);
  void ImportTables(const std::string& filename, const TStrings& names);
  void Replace(const std::string& filename);
  void ImportTable(const std::string& local, const std::string& filename, const std::string& table,
                   const std::string& where = "", const TStrings* wanted = nullptr);
  void ExportTable(const std::string& local, const std::string& filename, const std::string& table,
                   const std::string& where = "", const TStrings* wanted = nullptr);
  bool AppendRecords(const std::string& local, const std::string& filename,
                     const std::string& table, const std::string& keyColumn,
                     const std::string& where, bool overwrite);
  bool AppendRecords(const std::string& local, const std::string& filename,
                     const std::string& table, const std::string& where);
  bool AppendRecords(const std::string& local, const std::string& table, const std::string& where) {
    return AppendRecords(local, "", table, where);
  }
  bool mergeTables(const std::string& local, const std::string& filename, const std::string& table,
                   const TStrings& keyColumns, const std::string& where = "");

  // ---- values and rows by key (r_sqlite_values.cpp) ----
  int32_t getMaxI(const std::string& table, const std::string& column,
                  const std::string& where = "");
  int32_t getMinI(const std::string& table, const std::string& column,
                  const std::string& where = "");
  double getMaxD(const std::string& table, const std::string& column,
                 const std::string& where = "");
  double getMinD(const std::string& table, const std::string& column,
                 const std::string& where = "");
  int32_t getI(const std::string& table, const std::string& column, const std::string& where);
  double getD(const std::string& table, const std::string& column, const std::string& where);
  std::string getS(const std::string& table, const std::string& column, const std::string& where);
  std::string getColumnValue(const std::string& table, const std::string& column,
                             const std::string& where);
  int32_t getRowID(const std::string& table, const std::string& where);
  void getRowIDs(const std::string& table, const std::string& where, TiList& list);
  int32_t GetRowCount(const std::string& table, const std::string& where = "");
  void getColumnValues(const std::string& table, const std::string& column,
                       const std::string& where, TStrings& list);
  double getFunction(const std::string& func, const std::string& table, const std::string& column,
                     const std::string& where);
  double getTotal(const std::string& table, const std::string& column, const std::string& where) {
    return getFunction("total", table, column, where);
  }
  bool exists(const std::string& table, const std::string& where);
  void UniqueValuesList(const std::string& table, const std::string& column,
                        const std::string& where, TStrings& list);
  bool setColumnValue(const std::string& table, const std::string& column, const std::string& where,
                      const std::string& value, bool ownTransaction = true);
  // Keyed set-or-add: sets the column of the rows whose keyColumn equals
  // keyValue, or adds a row holding both values.
  bool setColumnValueByKey(const std::string& table, const std::string& column,
                           const std::string& value, const std::string& keyColumn,
                           const std::string& keyValue);
  void setColumnValues(const std::string& table, const std::string& assignments,
                       const std::string& where) {
    setColumns(table, assignments, where, true);
  }
  bool setColumns(const std::string& table, const std::string& assignments,
                  const std::string& where, bool ownTransaction = true);
  bool addNewValue(const std::string& table, const std::string& column, const std::string& value);
  bool addnewRow(const std::string& table, const std::string& values = "",
                 const std::vector<const TmemStream*>& blobs = {});
  bool addnewRows(const std::string& table, const TStrings& columns, const TStrings& values);
  bool setTable(const std::string& table, const TStrings& values);
  bool delete_(const std::string& table, const std::string& where);
  bool renameTable(const std::string& oldname, const std::string& newname);
  bool DeleteColumn(const std::string& table, const std::string& column);
  bool DeleteColumns(const std::string& table, const std::string& names);
  bool swapRowids(const std::string& table, int32_t rowidA, int32_t rowidB);
  bool swapRows(const std::string& table, int32_t rowidA, int32_t rowidB);
  bool copyRow(const std::string& table, int32_t sourceRowid, int32_t targetRowid);
  std::string uniqueName(const std::string& table, const std::string& column,
                         const std::string& basename);
  std::string uniqueName(const std::string& table, const std::string& column,
                         const std::string& where, const std::string& basename);
  // Writes the matching rows as RFC 4180 CSV (CR LF lines, text fields
  // quoted with inner quotes doubled, blob columns left out). The file is
  // replaced only when the whole query succeeded.
  bool SaveAsCSV(const std::string& filename, const std::string& table, const std::string& where,
                 const TiList& rowids);

  // ---- settings and blobs (r_sqlite_values.cpp) ----
  void writeString(const std::string& table, const std::string& group, const std::string& key,
                   const std::string& value);
  void writeString(const std::string& table, const std::string& key, const std::string& value) {
    writeString(table, "general", key, value);
  }
  std::string readString(const std::string& table, const std::string& group, const std::string& key,
                         const std::string& def);
  std::string readString(const std::string& table, const std::string& key, const std::string& def) {
    return readString(table, "general", key, def);
  }
  void writeSetting(const std::string& key, const std::string& value);
  std::string readSetting(const std::string& key, const std::string& def);
  bool getColumnBlob(const std::string& table, const std::string& column, const std::string& where,
                     TmemStream& mem);
  bool getColumnXY(const std::string& table, const std::string& column, const std::string& where,
                   TpolyXyValues& xy);
  bool isColumnNull(const std::string& table, const std::string& column, const std::string& where);
  bool setColumnBlob(const std::string& table, const std::string& column, const std::string& where,
                     const TmemStream* mem);
  bool setColumnNull(const std::string& table, const std::string& column, const std::string& where);
  bool getColumnNotes(const std::string& table, const std::string& column, const std::string& where,
                      Tnotes& notes);
  bool setColumnNotes(const std::string& table, const std::string& column, const std::string& where,
                      Tnotes* notes);

  // Sets a callback that receives the text of every statement SQLite runs
  // (unexpanded: parameters show as "?"); none switches it off.
  void setTrace(std::function<void(const std::string&)> fn);
  // Passes one traced statement text to the trace callback.
  void traceText(const char* text);

  bool suppressErrorMessages = false; // RaiseError shows nothing
  bool forWriting = false;            // open with the bulk-writing pragmas
  std::string lastquery;              // the last statement run through ExecSQL
  double lastUpdate = 0;              // last write time of the file, then of each commit
  int32_t lastGetNext = 0;            // result code of the last getnext
  std::string lastError;              // the text of the last reported failure
  int32_t busyRetries = 50;           // extra steps while the database is busy or locked
  int32_t busyPause = 20;             // ms between those steps

private:
  friend class TliteRead;
  friend class TLiteColumn;
  friend class Tnotes;
  bool stepBusy(sqlite3_stmt* stmt, int32_t& rc);
  // Prepares `sql`, retrying like stepBusy: preparing reads the schema, which
  // another process's write lock can hold off for a moment.
  int prepareBusy(const char* sql, sqlite3_stmt** st);
  bool bindAll(sqlite3_stmt* stmt, const TsqlParams& params, const std::string& sql);
  std::string columnDefinition(const std::string& name, int32_t code, int32_t option,
                               const std::string& def);
  bool rebuildTable(const std::string& table, const std::vector<std::string>& defs,
                    const std::vector<std::string>& copyFrom,
                    const std::vector<std::string>& copyTo);
  bool attach(const std::string& filename);
  void detach();
  bool savepoint(const std::string& name);
  void release(const std::string& name, bool ok);
  void addTableName(const std::string& name);
  void removeTableName(const std::string& name);
  bool csvRowsToFile(const std::string& filename, const std::string& text);
  // Opens SQLite's `path` (empty: a private temporary database) as `filename`.
  void open(const std::string& filename, const char* path);

  bool ftemporary = false; // opened by setPrivateTemporary
  std::string fname;
  std::string fNewTable;
  bool ffailedToOpen = false;
  bool f8 = false;
  sqlite3* fDB = nullptr;
  sqlite3_stmt* lastReadStmt = nullptr;
  TnameCodes fcolumns;
  std::string encoding;
  bool inTrans = false;
  bool fvalid = false;
  int32_t fstate = sql_none;
  TStrings ftables;
  TnameCodes newfields;
  TStrings newfieldnames;
  std::function<void(const std::string&)> onTrace;
};

// One column of a table cursor with its value in the current row.
class TLiteColumn {
public:
  ~TLiteColumn();
  std::string gets();
  int32_t geti();
  double getd();
  TmemStream* getmem();
  bool getNull();
  TPtrStream* getdirect();
  bool getXY(TpolyXyValues& xy);
  double getMax() { return getMaxMin(true); }
  double getMin() { return getMaxMin(false); }
  void readValue();
  // The text is kept and stored exactly as given.
  void sets(const std::string& v);
  void seti(int32_t v);
  void setd(double v);
  void setmem(const TmemStream* m);
  void setxy(const TpolyXyValues& xy);
  void setNull(bool v) { ftoNull = v; }
  void assign(TLiteColumn& source);
  bool openFile(const std::string& filename);
  // A temporary file with the extension (1 to 8 letters or digits, else
  // "tmp"); `filename` is cleared when nothing was written.
  bool openFile(std::string& filename, const std::string& ext);
  bool storeFile(const std::string& filename);
  void closeFile(const std::string& filename);
  bool openDB(std::unique_ptr<TliteDB>& db);
  void closeDB(std::unique_ptr<TliteDB>& db);
  void writeNotes(Tnotes& notes);
  bool readNotes(Tnotes& notes);
  const std::string& name() const { return fname; }

  TliteRead* lr = nullptr;
  double fd = 0;
  int32_t fi = 0;
  std::string fs;
  std::unique_ptr<TPtrStream> fptr;
  bool ftoNull = false;
  int32_t width = 0;
  int32_t decplaces = 0; // 0 or less: at most 6
  bool hidden = false, readonly = false;
  std::string description;
  bool MarkForDeletion = false;
  std::unique_ptr<TmemStream> fmem;
  int32_t startIndex = -1;
  int32_t index = 0;
  int32_t colnameIndex = 0;
  bool used = false;
  bool primary = false;
  bool valid = false;
  int32_t ftType = 1;
  const TmemStream* directMem = nullptr; // a caller's stream, written without copying
  std::string fname;

private:
  double getMaxMin(bool max);
  sqlite3_stmt* stmt() const;
  TliteDB* db() const;
};

// A cursor and editor over one table.
class TliteRead : public TzqObject {
public:
  TliteRead(TliteDB* adb, const std::string& tablename);
  ~TliteRead() override;
  const char* moduleName() const override { return "r_sqlite"; }

  void clear();
  void refresh(const std::string& name);
  void refresh() { refresh(std::string(fname)); }
  void setWithRowID(bool v);
  bool withrowid() const { return fwithrowid; }
  TLiteColumn* getItem(int32_t index);
  TLiteColumn* getrawItem(int32_t index);
  TLiteColumn* getnamed(const std::string& name);
  int32_t colIndex(const std::string& name) const;
  int32_t FindOrAddCol(const std::string& name, int32_t type, const std::string& def = "");
  bool DeleteColumn(const std::string& name);
  int32_t colCount() const { return int32_t(fcols.size()); }
  const std::string& name() const { return fname; }
  std::string wherestr() const;
  void setwherestr(const std::string& s);

  bool StartPartialRead(const std::string& columns, const std::string& where,
                        const std::string& orderby = "", const TsqlParams& params = {});
  bool StartRead(const std::string& where, const std::string& orderby,
                 const TsqlParams& params = {});
  bool StartRead(const std::string& where);
  bool StartRead() { return StartRead("", ""); }
  bool nextRow();
  void finishRead();
  void clearvalues();
  void getvalues(bool withBlobs);
  bool getRow(const std::string& where, bool withBlobs, const TsqlParams& params = {});
  bool getRowByKey(const std::string& idcol, const std::string& value);
  int32_t getRows(const std::string& idcol, const TStrings& values);

  bool doUpdate(const std::string& where, bool clear, const TsqlParams& whereParams = {});
  bool update(const std::string& where, bool clear = true) { return doUpdate(where, clear); }
  bool insertNew(bool clear = true) { return doUpdate("", clear); }
  bool updateOrAdd(const std::string& where);
  bool addNewRow();
  void delete_(const std::string& where, const TsqlParams& params = {});
  void deleteAll() { delete_(""); }
  bool exists(const std::string& where, const TsqlParams& params = {});
  int32_t GetRowCount(const std::string& where = "");
  int32_t count(const std::string& where = "");
  sqlite3_blob* BlobPtr(const std::string& column, int64_t rowid);
  int32_t BlobSize(sqlite3_blob* h);
  void CloseBlobPtr(sqlite3_blob*& h);

  // ---- rows by position, row moves, import, export (r_sqlite_rows.cpp) ----
  void refreshIDs(const std::string& where = "", const std::string& order = "");
  bool getRowAt(int32_t row, bool withBlobs);
  bool gotorow(int32_t row);
  bool gotoLastRow();
  bool gotoLastRow(const std::string& where);
  int32_t getLastRowID();
  std::string getstr(int32_t col, int32_t row);
  bool setstr(int32_t col, int32_t row, const std::string& value);
  bool getNull(int32_t col, int32_t row);
  void setNull(int32_t col, int32_t row, bool value);
  TmemStream* getmem(int32_t col, int32_t row);
  bool setmem(int32_t col, int32_t row, const TmemStream* mem);
  bool SetItem(const std::string& colname, int32_t type, int32_t row, const std::string& value);
  bool SetItem(const std::string& colname, int32_t type, int32_t row, int32_t value) {
    return SetItem(colname, type, row, std::to_string(value));
  }
  // The number with 6 decimals and '.' as separator.
  bool SetItem(const std::string& colname, int32_t type, int32_t row, double value);
  bool SetItem(const std::string& colname, int32_t type, int32_t row, const TmemStream* value);
  bool deleteRow(int32_t row);
  bool deleteRows(const TiList& rows);
  std::string getColumnValue(const std::string& col, const std::string& where);
  int32_t getRowID(const std::string& where);
  bool setColumnValue(const std::string& col, const std::string& where, const std::string& value);
  TmemStream* getColumnMem(const std::string& col, const std::string& where);
  bool getColumnNotes(const std::string& col, const std::string& where, Tnotes& notes);
  void getColumnValues(const std::string& col, const std::string& where, TStrings& list);
  std::string getColumnValuesText(int32_t col, const std::string& where = "");
  bool setcolumnValues(const std::string& col, const std::string& value);
  bool copyRows(const std::string& where, const std::string& changes);
  bool swapRows(int32_t rowidA, int32_t rowidB);
  bool insertNewRow(int32_t rowIdAtInsertionPoint, bool asCopy);
  bool importtable(const std::string& database, const std::string& tablename,
                   const std::string& where, const std::string& changes);
  bool importtable(const std::string& tablename, const std::string& where,
                   const std::string& changes);
  bool SaveAsCSV(const std::string& filename, const std::string& where,
                 const TStrings* columnsWanted = nullptr);

  int32_t rowid() const { return frowid; }
  int32_t rows() const { return frowcount; }
  int32_t row() const { return frow; }

  std::unique_ptr<TmemStream> fmem;
  std::vector<std::unique_ptr<TLiteColumn>> fcols; // table order; names in each column
  std::vector<TLiteColumn*> fstartcols;            // chosen columns of a partial read
  std::string fname;
  int32_t frow = -1;
  int32_t frowcount = 0;
  int32_t frowid = 0;
  bool fwithrowid = false;
  std::unique_ptr<TLiteColumn> dummycol;
  bool debug = false;
  bool tableexists = false;
  bool validRead = false;
  std::function<void(TliteRead*)> onNextRow;
  int32_t tag = 0;
  sqlite3_stmt* stmt = nullptr;
  TliteDB* db = nullptr;
  TStrings whereList;
  TiList idList;

private:
  std::string tableSql() const;           // the table name as it goes into SQL
  bool rowIdAt(int32_t row, int32_t& id); // the id at a position, loading the ids first
  bool fupdated = false;                  // the last doUpdate ran an UPDATE
};

// A set of named notes kept in a small SQLite database of its own.
class Tnotes : public TzqObject {
public:
  Tnotes();
  ~Tnotes() override;
  const char* moduleName() const override { return "r_sqlite"; }

  void clear();
  void setdata(const std::string& filename);
  const std::string& database() const { return fdatabase; }
  bool LoadFromMem(const TmemStream& mem);
  int32_t getcount() const { return int32_t(fsysnames.size() + fusernames.size()); }
  bool changed() const { return fchanged; }
  void setChanged(bool v) { fchanged = v; }
  const TStrings& systemKeys() const { return fsysnames; }
  const TStrings& userKeys() const { return fusernames; }
  void addSystemKey(const std::string& name);
  std::string gettext(const std::string& name);
  void settext(const std::string& name, const std::string& text);
  void setfname(const std::string& name, const std::string& file);
  std::string getfname(const std::string& name);
  void add(const std::string& file);
  void setLink(const std::string& name, const std::string& file);
  void addAsLink(const std::string& file);
  std::string getLink(const std::string& name);
  std::string getOriginal(const std::string& name);
  bool isLink(const std::string& name);
  bool deleteKey(const std::string& name);
  void deleteAll();
  bool rename(const std::string& oldname, const std::string& newname);

  std::unique_ptr<TliteDB> db;
  bool preserveFile = false;

private:
  bool ensureDB();
  bool lastRow(const std::string& name); // loads the last row with the name; false when none
  std::string fdatabase;
  bool fchanged = false;
  TStrings fusernames, fsysnames, tempnames;
  std::unique_ptr<TliteRead> lr;
};

} // namespace korvane
