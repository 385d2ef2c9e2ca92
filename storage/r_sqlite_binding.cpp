// The SQLite binding: loading the library, result-code texts, declared type
// names, quoting, the xy blob, the registry of open databases, file copies
// and recognition.
#include <cstring>

#include "foundation/r_messages.h"
#include "foundation/r_osExists.h"
#include "foundation/r_os_files.h"
#include "platform/core/pl_error.h"
#include "platform/core/pl_file.h"
#include "platform/shell/sh_folders.h"
#include "platform/shell/sh_library.h"
#include "storage/r_sqlite.h"
#include "platform/core/byte_order.h"
#include "platform/core/text_case.h"

namespace korvane {

TsqlBase* q = nullptr;
std::string dllDir;

namespace {

// The library is looked up by its soname on the system library path only,
// never in the program's or the configuration folder.
constexpr const char* kLibraryName = "libsqlite3.so.0";

template <class F> bool bindEntry(void* h, const char* name, F& field) {
  void* p = platform::librarySymbol(h, name);
  field = reinterpret_cast<F>(p);
  return p != nullptr;
}

std::string upper(std::string s) {
  for (auto& c : s)
    if (c >= 'a' && c <= 'z') c = char(c - 32);
  return s;
}

int32_t rdI32(const uint8_t* p) {
  return loadLeI32(p);
}

void wrI32(uint8_t* p, int32_t v) {
  const uint32_t u = uint32_t(v);
  for (int i = 0; i < 4; ++i) p[i] = uint8_t(u >> (8 * i));
}

double rdF64(const uint8_t* p) {
  uint64_t u = 0;
  for (int i = 0; i < 8; ++i) u |= uint64_t(p[i]) << (8 * i);
  double d;
  std::memcpy(&d, &u, 8);
  return d;
}

void wrF64(uint8_t* p, double d) {
  uint64_t u;
  std::memcpy(&u, &d, 8);
  for (int i = 0; i < 8; ++i) p[i] = uint8_t(u >> (8 * i));
}

} // namespace

TsqlBase::TsqlBase(const std::string& /*folder*/) {
  h = platform::loadSystemLibrary({kLibraryName}, &dllname);
  if (!h) {
    seterr("SQLite library not loaded: " + platform::lastError());
    return;
  }
  bool ok = true;
  ok &= bindEntry(h, "sqlite3_open_v2", pOpen);
  ok &= bindEntry(h, "sqlite3_close", pClose);
  ok &= bindEntry(h, "sqlite3_exec", pExec);
  ok &= bindEntry(h, "sqlite3_libversion", pVersion);
  ok &= bindEntry(h, "sqlite3_errmsg", Perrmsg);
  ok &= bindEntry(h, "sqlite3_errcode", perrcode);
  ok &= bindEntry(h, "sqlite3_free", pFree);
  ok &= bindEntry(h, "sqlite3_last_insert_rowid", plastinsertrowid);
  ok &= bindEntry(h, "sqlite3_interrupt", pinterrupt);
  ok &= bindEntry(h, "sqlite3_busy_timeout", pbusytimeout);
  ok &= bindEntry(h, "sqlite3_changes", pchanges);
  ok &= bindEntry(h, "sqlite3_total_changes", ptotalchanges);
  ok &= bindEntry(h, "sqlite3_get_autocommit", pautocommit);
  ok &= bindEntry(h, "sqlite3_prepare_v2", pprepare);
  ok &= bindEntry(h, "sqlite3_column_count", pcolcount);
  ok &= bindEntry(h, "sqlite3_column_name", pcolname);
  ok &= bindEntry(h, "sqlite3_column_decltype", pcolDeclType);
  ok &= bindEntry(h, "sqlite3_step", pstep);
  ok &= bindEntry(h, "sqlite3_data_count", pdatacount);
  ok &= bindEntry(h, "sqlite3_column_blob", pcolblob);
  ok &= bindEntry(h, "sqlite3_column_bytes", pcolbytes);
  ok &= bindEntry(h, "sqlite3_column_double", pcoldouble);
  ok &= bindEntry(h, "sqlite3_column_int", pcolint);
  ok &= bindEntry(h, "sqlite3_column_text", pcolText);
  ok &= bindEntry(h, "sqlite3_column_type", pcolType);
  ok &= bindEntry(h, "sqlite3_column_int64", pcolint64);
  ok &= bindEntry(h, "sqlite3_finalize", pfinalize);
  ok &= bindEntry(h, "sqlite3_reset", preset);
  ok &= bindEntry(h, "sqlite3_clear_bindings", presetbindings);
  ok &= bindEntry(h, "sqlite3_bind_blob", pbindblob);
  ok &= bindEntry(h, "sqlite3_bind_text", pbindtext);
  ok &= bindEntry(h, "sqlite3_bind_null", pbindnull);
  ok &= bindEntry(h, "sqlite3_bind_double", pbindDbl);
  ok &= bindEntry(h, "sqlite3_bind_int64", pbindInt64);
  ok &= bindEntry(h, "sqlite3_bind_parameter_count", pbindcount);
  ok &= bindEntry(h, "sqlite3_blob_open", pblobopen);
  ok &= bindEntry(h, "sqlite3_blob_close", pblobclose);
  ok &= bindEntry(h, "sqlite3_blob_bytes", pblobbytes);
  ok &= bindEntry(h, "sqlite3_blob_read", pblobRead);
  ok &= bindEntry(h, "sqlite3_trace_v2", ptrace);
  // SQLite's temporary files (a private temporary database's among them) go
  // to the program's temporary folder: SQLite's own first choice without
  // TMPDIR is /var/tmp. The text is SQLite's own, as the pragma that may
  // change it later frees it.
  using Tmprintf = char* (*)(const char*, ...);
  Tmprintf mprintf = nullptr;
  if (auto* dir = static_cast<char**>(platform::librarySymbol(h, "sqlite3_temp_directory"));
      dir && !*dir && bindEntry(h, "sqlite3_mprintf", mprintf)) {
    std::string folder = platform::tempFolder();
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    *dir = mprintf("%s", folder.c_str());
  }
  fcomplete = ok;
  if (!ok) {
    seterr("SQLite library lacks an entry point: " + platform::lastError());
    log("SQLite library lacks an entry point: " + std::string(kLibraryName));
  }
}

TsqlBase::~TsqlBase() {
  // Databases still open when the binding goes (process-wide objects freed
  // at program exit after it) are closed while the library can still do so;
  // they would otherwise keep their connections, caches and file locks.
  const std::vector<TliteDB*> open = a;
  for (TliteDB* db : open) db->close();
  a.clear();
  // databases freed later (at program exit) must not call a freed binding
  if (korvane::q == this) korvane::q = nullptr;
}

std::string TsqlBase::errorMessage(int32_t code) {
  static const char* const texts[] = {"Successful result",
                                      "SQL error or missing database",
                                      "An internal logic error in SQLite",
                                      "Access permission denied",
                                      "Callback routine requested an abort",
                                      "The database file is locked",
                                      "A table in the database is locked",
                                      "A malloc() failed",
                                      "Attempt to write a readonly database",
                                      "Operation terminated by sqlite3_interrupt()",
                                      "Some kind of disk I/O error occurred",
                                      "The database disk image is malformed",
                                      "(Internal Only) Table or record not found",
                                      "Insertion failed because database is full",
                                      "Unable to open the database file",
                                      "Database lock protocol error",
                                      "Database is empty",
                                      "The database schema changed",
                                      "Too much data for one row of a table",
                                      "Abort due to contraint violation",
                                      "Data type mismatch",
                                      "Library used incorrectly",
                                      "Uses OS features not supported on host",
                                      "Authorization denied",
                                      "Auxiliary database format error",
                                      "2nd parameter to sqlite3_bind out of range",
                                      "File opened that is not a database file"};
  if (code >= 0 && code <= 26) return texts[code];
  if (code == 100) return "sqlite3_step() has another row ready";
  if (code == 101) return "sqlite3_step() has finished executing";
  return "Unknown SQLite Error Code \"" + std::to_string(code) + "\"";
}

std::string TsqlBase::TypeName(int32_t code) {
  switch (code) {
  case 2:
  case 3:
  case 4:
  case 7:
    return "INTEGER";
  case 5:
    return "BOOLTEXT";
  case 6:
    return "DOUBLE";
  case 9:
    return "DATETEXT";
  case 10:
    return "TIMETEXT";
  case 11:
    return "DATETIME";
  case 14:
    return "INTEGER PRIMARY KEY AUTOINCREMENT";
  case 15:
    return "BLOB";
  case 16:
    return "MEMOTEXT";
  case 17:
  case 62:
    return "IMAGEBLOB";
  case 20:
    return "TINYINT";
  case 25:
    return "INTEGER PRIMARY KEY";
  case 26:
    return "LINEARDOUBLE";
  case 27:
    return "AREADOUBLE";
  case 28:
    return "PAPERDOUBLE";
  case 29:
    return "NOTEBLOB";
  case 51:
    return "COLOURTEXT";
  case 52:
    return "PERCENTINT";
  case 54:
    return "FILEBLOB";
  case 61:
    return "XYBLOB";
  case 67:
    return "POLYXYBLOB";
  case 68:
    return "GMTTEXT";
  case 69:
    return "FILETEXT";
  default:
    return "TEXT";
  }
}

int32_t TsqlBase::TypeCode(const std::string& name) {
  static const struct {
    const char* n;
    int32_t c;
  } table[] = {{"TEXT", 1},
               {"MEMOTEXT", 16},
               {"INTEGER PRIMARY KEY AUTOINCREMENT", 25},
               {"INTEGER PRIMARY KEY", 25},
               {"INTEGER", 3},
               {"DOUBLE", 6},
               {"LINEARDOUBLE", 26},
               {"AREADOUBLE", 27},
               {"PAPERDOUBLE", 28},
               {"DATETEXT", 9},
               {"DATETIMETEXT", 11},
               {"DATETIME", 11},
               {"TIMETEXT", 10},
               {"GMTTEXT", 68},
               {"BOOLTEXT", 5},
               {"COLOURTEXT", 51},
               {"PERCENTINT", 52},
               {"POLYXYBLOB", 67},
               {"XYBLOB", 61},
               {"BLOB", 15},
               {"POLYGON", 15},
               {"LINESTRING", 15},
               {"POINT", 15},
               {"MULTIPOLYGON", 15},
               {"MULTILINE", 15},
               {"IMAGEBLOB", 17},
               {"FILEBLOB", 54},
               {"FILETEXT", 69},
               {"NOTEBLOB", 29}};
  const std::string u = upper(name);
  for (const auto& e : table)
    if (u == e.n) return e.c;
  return 1;
}

int32_t TsqlBase::genericType(int32_t code) {
  switch (code) {
  case 2:
  case 3:
  case 4:
  case 7:
  case 52:
    return 3;
  case 6:
  case 26:
  case 27:
  case 28:
    return 6;
  case 15:
  case 17:
  case 29:
  case 54:
  case 61:
  case 67:
    return 15;
  default:
    return 1;
  }
}

std::string TsqlBase::k(const std::string& s) {
  std::string r;
  r.reserve(s.size() + 2);
  for (char c : s) {
    r += c;
    if (c == '\'') r += '\'';
  }
  return r;
}

std::string TsqlBase::q(const std::string& s) {
  return "'" + k(s) + "'";
}

std::string TsqlBase::dequote(const std::string& s) {
  std::string r;
  r.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    r += s[i];
    if (s[i] == '\'' && i + 1 < s.size() && s[i + 1] == '\'') ++i;
  }
  return r;
}

std::string TsqlBase::qn(const std::string& name) {
  std::string r = "`";
  for (char c : name) {
    r += c;
    if (c == '`') r += '`';
  }
  return r + "`";
}

bool TsqlBase::validBlobName(const std::string& typeName) {
  const std::string u = upper(typeName);
  return u.find("BLOB") != std::string::npos || u == "MULTIPOLYGON" || u == "MULTILINE" ||
         u == "POLYGON" || u == "LINESTRING" || u == "POINT";
}

void TsqlBase::XYtoMem(const TpolyXyValues& xy, TmemStream& mem) {
  size_t total = 8;
  for (const auto& part : xy) total += 4 + 16 * part.size();
  mem.assign(total, 0);
  uint8_t* p = mem.data();
  wrI32(p, 16);
  wrI32(p + 4, int32_t(xy.size()));
  p += 8;
  for (const auto& part : xy) {
    wrI32(p, int32_t(part.size()));
    p += 4;
    for (const auto& pt : part) {
      wrF64(p, pt.x);
      wrF64(p + 8, pt.y);
      p += 16;
    }
  }
}

bool TsqlBase::MemToXY(const uint8_t* p, int64_t size, TpolyXyValues& xy) {
  if (!p || size <= 8) return false;
  if (rdI32(p) != 16) return false;
  const int32_t parts = rdI32(p + 4);
  if (parts < 0) return false;
  // validate the whole layout before touching the list
  int64_t off = 8;
  for (int32_t i = 0; i < parts; ++i) {
    if (off + 4 > size) return false;
    const int32_t n = rdI32(p + off);
    if (n < 0 || int64_t(n) * 16 > size - off - 4) return false;
    off += 4 + int64_t(n) * 16;
  }
  xy.assign(size_t(parts), Txyvalues{});
  off = 8;
  for (int32_t i = 0; i < parts; ++i) {
    const int32_t n = rdI32(p + off);
    off += 4;
    auto& part = xy[size_t(i)];
    part.resize(size_t(n));
    for (int32_t j = 0; j < n; ++j, off += 16)
      part[size_t(j)] = {rdF64(p + off), rdF64(p + off + 8)};
  }
  return parts > 0;
}

bool TsqlBase::MemToXY(const TmemStream* mem, TpolyXyValues& xy) {
  if (!mem) return false;
  return MemToXY(mem->data(), int64_t(mem->size()), xy);
}

bool TsqlBase::MemToXY(sqlite3_blob* blob, TpolyXyValues& xy) {
  if (!blob || !pblobbytes || !pblobRead) return false;
  const int n = pblobbytes(blob);
  if (n <= 8) return false;
  TmemStream buf(size_t(n), 0);
  if (pblobRead(blob, buf.data(), n, 0) != SQLITE_OK_) return false;
  return MemToXY(buf.data(), n, xy);
}

void TsqlBase::add(TliteDB* db) {
  a.push_back(db);
}

void TsqlBase::remove(TliteDB* db) {
  for (auto it = a.begin(); it != a.end(); ++it)
    if (*it == db) {
      a.erase(it);
      return;
    }
}

TliteDB* TsqlBase::find(const std::string& filename) {
  for (TliteDB* d : a)
    if (!d->database().empty() && sameTextIgnoringCase(d->database(), filename)) return d;
  return nullptr;
}

void TsqlBase::copyfile(const std::string& source, const std::string& target) {
  if (sameTextIgnoringCase(source, target)) return;
  std::vector<TliteDB*> open;
  for (TliteDB* d : a)
    if (sameTextIgnoringCase(d->database(), target)) open.push_back(d);
  for (TliteDB* d : open) d->close();
  if (osExists()) {
    osFiles().deletefile(target);
    osFiles().copyfile(source, target);
  }
  for (TliteDB* d : open) d->setfile(target);
}

bool TsqlBase::isSQLite(const std::string& filename) {
  return isSqlite(filename);
}

bool isSqlite(const std::string& filename) {
  std::string head, why;
  return platform::readRegularFile(filename, head, why, 6) && head == "SQLite";
}

} // namespace korvane
