// The attribute table Tdata: the registry of source kinds, opening, cells,
// rows, columns and writing back, each passed to the source of the table's
// kind. The sources live in r_dataBase_gob.cpp, r_dataBase_dbf.cpp and
// r_dataBase_sqlite.cpp.
#include "storage/r_dataBase.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <map>

#include "foundation/r_base.h"
#include "platform/core/pl_save.h"
#include "storage/r_dataBase_internal.h"
#include "storage/r_tableFilter.h"

namespace korvane {

namespace {

std::map<int32_t, TdataSourceMaker>& registry() {
  static std::map<int32_t, TdataSourceMaker> r = [] {
    std::map<int32_t, TdataSourceMaker> m;
    m[file_dra] = [](Tdata& t) { return std::make_unique<TgobSource>(t); };
    m[file_dbf] = [](Tdata& t) { return std::make_unique<TdbfSource>(t); };
    m[file_sqlite] = [](Tdata& t) { return std::make_unique<TsqliteSource>(t); };
    // CSV files and workbooks: registered by the formats subsystem at start
    return m;
  }();
  return r;
}

std::unique_ptr<TdataSource> makeSource(int32_t kind, Tdata& t) {
  auto& r = registry();
  const auto it = r.find(kind);
  return it == r.end() ? nullptr : it->second(t);
}

const char* kindName(int32_t kind) {
  switch (kind) {
  case file_dra:
    return "drawings";
  case file_dbf:
    return "dBase tables";
  case file_csv:
    return "CSV tables";
  case file_sqlite:
    return "SQLite tables";
  case file_xlsx:
    return "workbooks";
  default:
    return "this kind of table";
  }
}

} // namespace

void registerDataSource(int32_t fileType, TdataSourceMaker maker) {
  registry()[fileType] = std::move(maker);
}

bool replaceFileWith(const std::string& target, const std::string& source) {
  platform::TsaveFile out;
  std::string why;
  if (!out.begin(target, why)) return false;
  std::FILE* in = std::fopen(source.c_str(), "rb");
  bool ok = in != nullptr;
  char buf[65536];
  while (ok) {
    const size_t n = std::fread(buf, 1, sizeof buf, in);
    if (n == 0) {
      ok = !std::ferror(in);
      break;
    }
    ok = out.write(buf, n, why);
  }
  if (in) std::fclose(in);
  return ok && out.commit(why);
}

// ---------------------------------------------------------------------------
// TdataSource: what a kind does not support

TdataSource::~TdataSource() = default;

void TdataSource::getRawColumn(int32_t col, TStrings& out) {
  out.clear();
  const int32_t n = records();
  out.reserve(size_t(std::max(0, n)));
  for (int32_t r = 0; r < n; ++r) out.push_back(getRawItem(col, r));
}

void TdataSource::getRawColumnNumbers(int32_t col, TStrings& texts, std::vector<double>& numbers,
                                      std::vector<uint8_t>& kinds) {
  getRawColumn(col, texts);
  numbers.assign(texts.size(), 0);
  kinds.assign(texts.size(), 0);
}

bool TdataSource::unsupported(const std::string& what) {
  d.seterr(what + " is not supported for " + kindName(kind()));
  return false;
}

bool TdataSource::swapRows(int32_t, int32_t) {
  return unsupported("exchanging rows");
}
bool TdataSource::deleteRow(int32_t) {
  return unsupported("deleting rows");
}
bool TdataSource::insertRow(int32_t) {
  return unsupported("inserting rows");
}
bool TdataSource::insertRowAsCopy(int32_t) {
  return unsupported("copying rows");
}
int32_t TdataSource::addrow() {
  return -1;
}
bool TdataSource::swapColumns(int32_t, int32_t) {
  return unsupported("moving columns");
}
bool TdataSource::insertColumn(int32_t, int32_t, int32_t, int32_t, const std::string&,
                               const std::string&) {
  return unsupported("adding columns");
}
bool TdataSource::deleteColumn(int32_t) {
  return unsupported("deleting columns");
}
bool TdataSource::deleteColumns(const TiList&) {
  return unsupported("deleting columns");
}
bool TdataSource::renameColumn(int32_t, const std::string&) {
  return unsupported("renaming columns");
}
bool TdataSource::updateOriginal(const std::string&) {
  return true;
}
bool TdataSource::saveAs(const std::string&, const TiList&) {
  return unsupported("saving");
}

// ---------------------------------------------------------------------------
// Tdata: opening

// A drawing's rows can be saved as a dBase table before any dBase file has
// been opened, so the drawing model's dBase writer is installed here too.
Tdata::Tdata() : fcolumn(std::make_unique<Tcolumn>()), fempty(std::make_unique<Tcolumns>()) {
  registerDbaseExport();
}

Tdata::~Tdata() {
  clear();
}

void Tdata::clear() {
  fsource.reset();
  fg = nullptr;
  fdra.reset();
  fType = 0;
  fchanged = false;
  fname.clear();
  ftable.clear();
}

void Tdata::setg(TgobArray* g) {
  clear();
  if (!g) return;
  fType = file_dra;
  fg = g;
  fsource = makeSource(file_dra, *this);
}

void Tdata::setname(const std::string& filename) {
  setproc("setname");
  ProcGuard guard(*this);
  const int32_t kind = madeOs(osFileTypes).getFileType(filename);
  // ".db" files come under either SQLite code
  if (kind == file_sqlite || kind == file_db) {
    if (!sqlLiteOpen(filename)) {
      clear();
      fType = file_sqlite;
      fname = filename;
      seterr("not an SQLite database: " + filename);
      guard.fail();
    }
    return;
  }
  clear();
  fType = kind;
  fname = filename;
  std::unique_ptr<TdataSource> src = makeSource(kind, *this);
  if (!src) {
    // CSV files and workbooks need their reader registered (at start)
    seterr(kind == file_csv || kind == file_xlsx
               ? std::string("no reader of ") + kindName(kind) + " is registered: " + filename
               : "not a table: " + filename);
    guard.fail();
    return;
  }
  if (!guarded("open " + filename, [&] { return src->open(filename); })) {
    fdra.reset();
    guard.fail();
    return;
  }
  fsource = std::move(src);
  if (fsource->kind() == file_dra) fg = fdra.get();
  // a file we may not change opens for reading and says so
  if (fsource->readOnly()) {
    seterr("the file is read only: " + filename);
    guard.fail();
  }
}

bool Tdata::sqlLiteOpen(const std::string& filename) {
  setproc("sqlLiteOpen");
  ProcGuard guard(*this);
  if (!isSqlite(filename)) {
    seterr("not an SQLite database: " + filename);
    return guard.fail();
  }
  clear();
  fType = file_sqlite;
  fname = filename;
  std::unique_ptr<TdataSource> src = makeSource(file_sqlite, *this);
  if (!src || !guarded("open " + filename, [&] { return src->open(filename); }))
    return guard.fail();
  fsource = std::move(src);
  return true;
}

void Tdata::setTable(const std::string& name) {
  ftable = name;
  if (fsource) guarded("setTable " + name, [&] { return fsource->setTable(name); });
}

std::string Tdata::filenameTable() const {
  return ftable.empty() ? fname : fname + "|" + ftable;
}

const TStrings* Tdata::tables() const {
  return fsource ? fsource->tables() : nullptr;
}

Tdbf* Tdata::dbf() const {
  return fsource ? fsource->dbf() : nullptr;
}

TliteDB* Tdata::sqlite() const {
  return fsource ? fsource->sqlite() : nullptr;
}

bool Tdata::guarded(const std::string& what, const std::function<bool()>& work) {
  try {
    return work();
  } catch (const std::exception& e) {
    seterr(what + " failed: " + e.what());
  } catch (...) {
    seterr(what + " failed");
  }
  log(err());
  return false;
}

// ---------------------------------------------------------------------------
// Tdata: schema and counts

Tcolumns& Tdata::getcolumns() {
  Tcolumns* c = fsource ? fsource->columns() : nullptr;
  if (!c) c = fempty.get();
  c->fileType = fType;
  return *c;
}

Tcolumn* Tdata::getcol(int32_t index) {
  struct Builtin {
    int32_t code;
    int32_t type;
    const char* name;
  };
  static constexpr Builtin builtins[] = {
      {col_stylename, ftString, "style name"},
      {col_caption, ftString, "caption"},
      {col_acres, ftFloat, "acres"},
      {col_hectares, ftFloat, "hectares"},
      {col_z, ftFloat, "z"},
      {col_length, ftFloat, "length"},
      {col_area, ftFloat, "area"},
      {col_id, ftString, "id"},
      {col_obtype, ftString, "object type"},
      {col_stylenum, ftInteger, "style number"},
  };
  if (index < 0) {
    for (const Builtin& b : builtins)
      if (b.code == index) {
        fcolumn->settype(b.type);
        fcolumn->name = b.name;
        fcolumn->fdisplay = madeOs(osText).wd("data", b.name);
        fcolumn->tag = index;
        return fcolumn.get();
      }
    return nullptr;
  }
  Tcolumns& c = getcolumns();
  return index < c.getcount() ? c.getitem(index) : nullptr;
}

int32_t Tdata::getRecords() const {
  return fsource ? fsource->records() : 0;
}

int32_t Tdata::getDisplayedRecords() const {
  return ffilter ? int32_t(ffilter->fList.size()) : getRecords();
}

int32_t Tdata::trueRow(int32_t row) const {
  if (row < 0) return -1;
  if (!ffilter) return row;
  return row < int32_t(ffilter->fList.size()) ? ffilter->fList[size_t(row)] : -1;
}

// ---------------------------------------------------------------------------
// Tdata: cells

std::string Tdata::getRawItem(int32_t col, int32_t row) {
  if (!fsource || row < 0 || row >= fsource->records()) return "";
  if (col >= getcolumns().getcount()) return "";
  if (col < 0 && fType != file_dra) return "";
  return fsource->getRawItem(col, row);
}

void Tdata::getRawColumn(int32_t col, TStrings& out) {
  out.clear();
  if (!fsource) return;
  if (col >= getcolumns().getcount() || (col < 0 && fType != file_dra)) {
    out.assign(size_t(std::max(0, fsource->records())), std::string());
    return;
  }
  fsource->getRawColumn(col, out);
}

void Tdata::getRawColumnNumbers(int32_t col, TStrings& texts, std::vector<double>& numbers,
                                std::vector<uint8_t>& kinds) {
  if (!fsource || col >= getcolumns().getcount() || (col < 0 && fType != file_dra)) {
    getRawColumn(col, texts);
    numbers.assign(texts.size(), 0);
    kinds.assign(texts.size(), 0);
    return;
  }
  fsource->getRawColumnNumbers(col, texts, numbers, kinds);
}

bool Tdata::countRecords() {
  return fsource && guarded("countRecords", [&] { return fsource->countRecords(); });
}

bool Tdata::reloadIfChanged() {
  return fsource && guarded("reloadIfChanged", [&] { return fsource->reloadIfChanged(); });
}

bool Tdata::setrawitem(int32_t col, int32_t row, const std::string& text) {
  if (!fsource) {
    seterr("no table");
    return false;
  }
  if (row < 0 || row >= fsource->records() || col >= getcolumns().getcount() ||
      (col < 0 && fType != file_dra)) {
    seterr("no cell at column " + std::to_string(col) + ", row " + std::to_string(row));
    return false;
  }
  const bool ok = guarded("setRawItem", [&] { return fsource->setRawItem(col, row, text); });
  if (!ok)
    log("setRawItem failed: " + std::to_string(col) + " " + std::to_string(row) + "  " + text);
  else
    setchanged(true);
  return ok;
}

int32_t Tdata::rowFromValue(int32_t col, const std::string& text) {
  const int32_t n = getRecords();
  for (int32_t r = 0; r < n; ++r)
    if (getRawItem(col, r) == text) return r;
  return -1;
}

// ---------------------------------------------------------------------------
// Tdata: rows

bool Tdata::swapRows(int32_t a, int32_t b) {
  if (!fsource) return false;
  const int32_t n = getRecords();
  if (a < 0 || b < 0 || a >= n || b >= n) return false;
  const bool ok = guarded("swapRows", [&] { return fsource->swapRows(a, b); });
  if (ok) setchanged(true);
  return ok;
}

bool Tdata::deleteRow(int32_t row) {
  if (!fsource || row < 0 || row >= getRecords()) return false;
  const bool ok = guarded("deleteRow", [&] { return fsource->deleteRow(row); });
  if (ok) setchanged(true);
  return ok;
}

void Tdata::deleteRows(const TiList& rows) {
  for (size_t k = rows.size(); k-- > 0;) deleteRow(rows[k]);
}

bool Tdata::insertRow(int32_t row) {
  if (!fsource || row < 0 || row >= getRecords()) return false;
  const bool ok = guarded("insertRow", [&] { return fsource->insertRow(row); });
  if (ok) setchanged(true);
  return ok;
}

bool Tdata::insertRowAsCopy(int32_t row) {
  if (!fsource || row < 0 || row >= getRecords()) return false;
  const bool ok = guarded("insertRowAsCopy", [&] { return fsource->insertRowAsCopy(row); });
  if (ok) setchanged(true);
  return ok;
}

int32_t Tdata::addrow() {
  if (!fsource) return -1;
  int32_t r = -1;
  guarded("addrow", [&] {
    r = fsource->addrow();
    return true;
  });
  return r;
}

// ---------------------------------------------------------------------------
// Tdata: columns

bool Tdata::swapColumns(int32_t a, int32_t b) {
  const int32_t n = getcolumns().getcount();
  if (!fsource || a < 0 || b < 0 || a >= n || b >= n) return false;
  if (a == b) return true;
  return guarded("swapColumns", [&] { return fsource->swapColumns(a, b); });
}

bool Tdata::MoveColumnLeft(int32_t col) {
  const int32_t n = getcolumns().getcount();
  const bool ok = fsource && col > 0 && col < n &&
                  guarded("MoveColumnLeft", [&] { return fsource->moveColumnLeft(col); });
  if (ok) setchanged(true); // a refusal keeps earlier edits marked
  return ok;
}

bool Tdata::MoveColumnRight(int32_t col) {
  const int32_t n = getcolumns().getcount();
  const bool ok = fsource && col >= 0 && col < n - 1 &&
                  guarded("MoveColumnRight", [&] { return fsource->moveColumnLeft(col + 1); });
  if (ok) setchanged(true); // a refusal keeps earlier edits marked
  return ok;
}

bool Tdata::InsertColumn(int32_t col, int32_t type, int32_t width, int32_t decimals,
                         const std::string& name, const std::string& def) {
  setproc("addcolumn");
  ProcGuard guard(*this);
  const int32_t n = getcolumns().getcount();
  if (!fsource || col < -1 || col > n - 1) {
    seterr("no column " + std::to_string(col));
    return guard.fail();
  }
  bool ok = guarded("addcolumn",
                    [&] { return fsource->insertColumn(col, type, width, decimals, name, def); });
  const int32_t at = col < 0 ? getcolumns().getcount() - 1 : col;
  if (ok && !def.empty() && fsource->dbf()) {
    const int32_t shown = getDisplayedRecords();
    for (int32_t r = 0; r < shown && ok; ++r) ok = setitem(at, r, def);
  }
  if (ok) setchanged(true); // a refusal keeps earlier edits marked
  if (ok) log("column added " + name);
  return guard.result(ok);
}

namespace {

// Field width and decimals of the shorter InsertColumn forms; `decimals` < 0
// for the form without decimals.
void widthOf(int32_t kind, int32_t type, int32_t& width, int32_t& decimals) {
  if (kind != file_dbf && kind != file_csv && kind != file_sqlite) {
    width = 0;
    if (decimals < 0) decimals = 0;
    return;
  }
  switch (type) {
  case ftSmallint:
  case ftInteger:
  case ftWord:
    width = 12;
    decimals = 0;
    break;
  case ftBoolean:
    width = 1;
    decimals = 0;
    break;
  case ftFloat:
    if (decimals < 0) decimals = 3;
    width = decimals + 12;
    break;
  case ftDate:
    width = 8;
    decimals = 0;
    break;
  default:
    width = 40;
    decimals = 0;
    break;
  }
}

} // namespace

bool Tdata::InsertColumn(int32_t col, int32_t type, int32_t decimals, const std::string& name,
                         const std::string& def) {
  int32_t width = 0, dec = std::max(0, decimals);
  widthOf(fType, type, width, dec);
  return InsertColumn(col, type, width, dec, name, def);
}

bool Tdata::InsertColumn(int32_t col, int32_t type, const std::string& name,
                         const std::string& def) {
  int32_t width = 0, dec = -1;
  widthOf(fType, type, width, dec);
  return InsertColumn(col, type, width, dec, name, def);
}

bool Tdata::DeleteColumn(int32_t col) {
  const int32_t n = getcolumns().getcount();
  if (!fsource || col < 0 || col >= n) return false;
  const bool ok = guarded("DeleteColumn", [&] { return fsource->deleteColumn(col); });
  if (ok) setchanged(true);
  return ok;
}

bool Tdata::DeleteColumns(const TiList& cols) {
  if (!fsource || cols.empty()) return false;
  const int32_t n = getcolumns().getcount();
  TiList sorted;
  for (int32_t c : cols)
    if (c >= 0 && c < n) sorted.push_back(c);
  std::sort(sorted.begin(), sorted.end());
  sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
  if (sorted.empty()) return false;
  return guarded("DeleteColumns", [&] { return fsource->deleteColumns(sorted); });
}

bool Tdata::RenameColumn(int32_t col, const std::string& name) {
  const int32_t n = getcolumns().getcount();
  const bool ok = fsource && col >= 0 && col < n &&
                  guarded("RenameColumn", [&] { return fsource->renameColumn(col, name); });
  if (ok) setchanged(true); // a refusal keeps earlier edits marked
  return ok;
}

// ---------------------------------------------------------------------------
// Tdata: writing back and saving

void Tdata::setchanged(bool value) {
  if (value == fchanged) return;
  fchanged = value;
  if (onChanged) onChanged(this);
}

bool Tdata::updateOriginal() {
  return updateOriginal(std::string());
}

bool Tdata::updateOriginal(const std::string& file) {
  setproc("updateOriginal");
  ProcGuard guard(*this);
  if (!fsource) return true;
  const bool ok = guarded("updateOriginal", [&] { return fsource->updateOriginal(file); });
  if (ok) setchanged(false);
  return guard.result(ok);
}

bool Tdata::saveAs(const std::string& file, const TiList& rows) {
  setproc("saveAs");
  ProcGuard guard(*this);
  if (!fsource) {
    seterr("no table");
    return guard.fail();
  }
  const int32_t n = getRecords();
  for (int32_t r : rows)
    if (r < 0 || r >= n) {
      seterr("row " + std::to_string(r) + " is not in the table");
      return guard.fail();
    }
  return guard.result(guarded("saveAs", [&] { return fsource->saveAs(file, rows); }));
}

} // namespace korvane
