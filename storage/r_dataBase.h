#pragma once
// The attribute table `Tdata`: one table of rows and columns over a source of
// one kind (a drawing in memory or read from a ".dra" file, a dBase file, one
// table of an SQLite database; CSV files and ".xlsx" workbooks plug in as
// further kinds), read, edited, restructured and saved through one interface.
// Rows are source rows (positions in the source) or displayed rows (positions
// in the list of the table's filter, `TdataFilter`). Main thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "drawing/r_Data.h"
#include "foundation/r_fileTypes.h"
#include "foundation/r_object.h"
#include "foundation/r_types.h"

namespace korvane {

class Tdata;
class TdataFilter;
class Tdbf;
class TliteDB;

// One source kind behind `Tdata`. A kind is registered once by file-type code
// (`registerDataSource`); `Tdata` makes one source per opened file. Row and
// column numbers given to a source are in range unless an operation says
// otherwise. Operations a kind does not support answer false (or -1, or the
// empty text) and say why through `Tdata::seterr`.
class TdataSource {
public:
  explicit TdataSource(Tdata& owner) : d(owner) {}
  virtual ~TdataSource();
  TdataSource(const TdataSource&) = delete;
  TdataSource& operator=(const TdataSource&) = delete;

  virtual int32_t kind() const = 0; // file_* code
  // Opens the file; false (cause in the table's err) when it cannot be used.
  virtual bool open(const std::string& filename) = 0;
  // Chooses a table or sheet of a database or workbook; other kinds keep nothing.
  virtual bool setTable(const std::string& /*name*/) { return true; }
  // The schema; none when the source has none.
  virtual Tcolumns* columns() = 0;
  virtual const TStrings* tables() { return nullptr; }
  virtual int32_t records() = 0;
  virtual std::string getRawItem(int32_t col, int32_t row) = 0;
  // getRawItem of every source row of one column, in row order; a kind that
  // can read a whole column at once does so.
  virtual void getRawColumn(int32_t col, TStrings& out);
  // getRawColumn with the values stored as numbers kept as numbers: row i
  // is `numbers[i]` when `kinds[i]` is 1 (a stored integer) or 2 (a stored
  // finite real), else `texts[i]` (kinds 0) as getRawColumn reads it. The
  // texts of numbered rows are empty. A kind that stores text reads texts.
  virtual void getRawColumnNumbers(int32_t col, TStrings& texts, std::vector<double>& numbers,
                                   std::vector<uint8_t>& kinds);
  // A table opened with Tdata::countLater counts its rows: true when they
  // were not the rows assumed (they are then read again, and a row number
  // may name another row than before). False when nothing waited.
  virtual bool countRecords() { return false; }
  // Reads the file again when it changed since it was read (kinds that
  // hold a loaded copy of their file, as workbooks do); true when the
  // table now holds what was read again. A file that cannot be read now
  // keeps the table as it was and answers false with the cause in err.
  virtual bool reloadIfChanged() { return false; }
  virtual bool setRawItem(int32_t col, int32_t row, const std::string& text) = 0;
  // The source rows, in row order, whose cell in the column may read
  // `text` (a non-empty text), each with its cell as getRawItem reads it:
  // every row whose cell reads `text` is among them. False when the kind
  // cannot narrow the rows down (the caller then reads them all).
  virtual bool rowsMaybeHolding(int32_t /*col*/, const std::string& /*text*/, TiList& /*rows*/,
                                TStrings& /*cells*/) {
    return false;
  }

  // The row and column changes answer true when done. Those a kind does not
  // override refuse: false with "<what> is not supported for <kind>" in err
  // (addrow: -1 without a message).
  virtual bool swapRows(int32_t a, int32_t b);
  virtual bool deleteRow(int32_t row);
  virtual bool insertRow(int32_t row);
  virtual bool insertRowAsCopy(int32_t row);
  virtual int32_t addrow(); // the new row, -1 when none was made or its number is unknown

  virtual bool swapColumns(int32_t a, int32_t b);
  virtual bool moveColumnLeft(int32_t col) { return swapColumns(col - 1, col); }
  // Inserts before col (-1 appends); true when the column was made.
  virtual bool insertColumn(int32_t col, int32_t type, int32_t width, int32_t decimals,
                            const std::string& name, const std::string& def);
  virtual bool deleteColumn(int32_t col);
  virtual bool deleteColumns(const TiList& cols);
  virtual bool renameColumn(int32_t col, const std::string& name);

  // Writes the source back to its own file (`target` empty) or to `target`;
  // false with the cause in err. Kinds with nothing to write answer true.
  virtual bool updateOriginal(const std::string& target);
  // Writes the listed source rows (every row when empty) to a new file whose
  // kind follows the target's extension.
  virtual bool saveAs(const std::string& target, const TiList& rows);

  // The store behind the source, owned by the source (the drawing: by the
  // table or its caller); none for other kinds.
  virtual Tdbf* dbf() { return nullptr; }
  virtual TliteDB* sqlite() { return nullptr; }
  virtual TgobArray* drawing() { return nullptr; }
  // The file is open for reading only: every edit is refused.
  virtual bool readOnly() const { return false; }

protected:
  bool unsupported(const std::string& what); // records "<what> is not supported for ..."
  Tdata& d;
};

// Makes the source of a kind for a table.
using TdataSourceMaker = std::function<std::unique_ptr<TdataSource>(Tdata&)>;
// Registers (or replaces) the source of a file-type code. The drawing, dBase
// and SQLite kinds are built in; CSV files and workbooks open once the formats
// subsystem has registered their readers (the program does at start) and
// say that no reader is registered before.
void registerDataSource(int32_t fileType, TdataSourceMaker maker);

// Ownership: the table owns its source (and through it the dBase working
// copy or the database connection), a drawing it read from a file (fdra) and
// its scratch columns; it only refers to a drawing shown with setg (fg) and to
// its filter. Failures answer false, -1 or the empty text; those that say why
// leave the cause in err (range checks of row and column operations answer
// false without one). Exceptions from a source's opening, edits and writing
// are caught, logged and answered as failures.
class Tdata : public TzqObject {
public:
  Tdata();
  ~Tdata() override; // clear
  const char* moduleName() const override { return "r_dataBase"; }

  // ---- opening ----
  // Forgets the shown drawing, frees the owned one and every store, deletes
  // the working copies, sets the kind to 0 and `changed` to false.
  void clear();
  // clear, then shows a drawing held in memory (kind file_dra; none: no
  // table). The caller keeps the drawing and keeps it alive while shown.
  void setg(TgobArray* g);
  TgobArray* g() const { return fg; } // the drawing shown or read; none for other kinds
  // Opens a file by the kind of its extension. A source that cannot be opened
  // leaves the kind set with no store (cause in err); a read-only dBase file
  // opens for reading only and err says so.
  void setname(const std::string& filename);
  const std::string& filename() const { return fname; }
  // False, nothing changed, unless the file is an SQLite database; false
  // after clear (kind and name kept) when it cannot be opened. Cause in err.
  bool sqlLiteOpen(const std::string& filename);
  // Chooses the table or sheet of a database or workbook; a refusal leaves
  // the cause in err.
  void setTable(const std::string& name);
  // Set before setTable, for a view's first paint: an SQLite table is then
  // taken to hold every ROWID from its first to its last while its rows wait
  // to be counted (a scan of the whole table); countRecords counts them, and
  // every change of cells or rows and every whole-column read counts first.
  // A change whose rows were then read again is refused (its row numbers
  // came from the rows assumed). Off by default.
  bool countLater = false;
  // Counts the rows of a table opened with countLater; true when they were
  // not the rows assumed and were read again, false otherwise.
  bool countRecords();
  // The source's reloadIfChanged: true when the table was read again from
  // its changed file (row numbers may then name other rows than before).
  bool reloadIfChanged();
  const std::string& table() const { return ftable; }
  std::string filenameTable() const; // "file|table", or the file alone
  int32_t filetype() const { return fType; }
  // The source's stores and table names, owned by the source; none when the
  // kind has none or nothing is open.
  const TStrings* tables() const;
  Tdbf* dbf() const;
  TliteDB* sqlite() const;
  TdataSource* source() const { return fsource.get(); } // owned by the table

  // ---- schema and counts ----
  // The source's schema (an empty one without a source); fileType set to the kind.
  Tcolumns& getcolumns();
  // A built-in column of a drawing (negative code) as the scratch column, any
  // other index as that column of the schema; none outside the schema.
  Tcolumn* getcol(int32_t index);
  int32_t getRecords() const;          // source rows; 0 without a source
  int32_t getDisplayedRecords() const; // rows of the filter's list; all without a filter
  // The source row of a displayed row: -1 for a negative row or one past the
  // filter's list; the row itself without a filter.
  int32_t trueRow(int32_t row) const;
  TdataFilter* filter() const { return ffilter; }
  void setFilter(TdataFilter* f) { ffilter = f; } // not owned; none: every row shown

  // ---- cells ----
  // The stored text of a cell of a source row; empty outside the table (a
  // negative column only exists for drawings).
  std::string getRawItem(int32_t col, int32_t row);
  std::string getitem(int32_t col, int32_t row) { return getRawItem(col, trueRow(row)); }
  // getRawItem of every source row of the column, in row order (none
  // without a source).
  void getRawColumn(int32_t col, TStrings& out);
  // getRawColumn with stored numbers kept as numbers (TdataSource::getRawColumnNumbers).
  void getRawColumnNumbers(int32_t col, TStrings& texts, std::vector<double>& numbers,
                           std::vector<uint8_t>& kinds);
  // Writes a cell of a source row; false (cause in err) when the source
  // refused it (a read-only file, a row outside the table). `changed` is set
  // whenever the source may have changed.
  bool setrawitem(int32_t col, int32_t row, const std::string& text);
  bool setitem(int32_t col, int32_t row, const std::string& text) {
    return setrawitem(col, trueRow(row), text);
  }
  // The first source row whose text in the column equals the text exactly; -1.
  int32_t rowFromValue(int32_t col, const std::string& text);

  // ---- rows (source rows) ----
  // True when done, and the table marked changed; false for no source or a
  // row outside the table (no cause), or when the source refused (cause in
  // err).
  bool swapRows(int32_t a, int32_t b);
  bool deleteRow(int32_t row);
  // deleteRow for each listed row, from the last entry to the first; a
  // refused row is skipped.
  void deleteRows(const TiList& rows);
  bool insertRow(int32_t row);       // an empty row before the row
  bool insertRowAsCopy(int32_t row); // a copy of the row before it
  // Appends an empty row; the new source row, -1 for SQLite (row appended,
  // number unknown), kinds without rows, and failures. Does not mark the
  // table changed: the caller's next cell edit does.
  int32_t addrow();

  // ---- columns ----
  // The column changes answer as the row changes do; a success marks the
  // table changed (swapColumns and DeleteColumns do not mark it), a failure
  // leaves the flag as it was.
  bool swapColumns(int32_t a, int32_t b); // true at once for a == b
  bool MoveColumnLeft(int32_t col);       // needs col > 0
  bool MoveColumnRight(int32_t col);      // needs col < the last column
  // A new column before col (-1 appends): false with "no column <col>" in err
  // for col outside -1..count-1. For dBase tables a non-empty default is
  // then written into every shown row.
  bool InsertColumn(int32_t col, int32_t type, int32_t width, int32_t decimals,
                    const std::string& name, const std::string& def);
  // Width (and decimals, when not given) from the type for dBase, CSV and
  // SQLite tables; 0 for drawings.
  bool InsertColumn(int32_t col, int32_t type, int32_t decimals, const std::string& name,
                    const std::string& def);
  bool InsertColumn(int32_t col, int32_t type, const std::string& name, const std::string& def);
  bool addColumn(int32_t type, int32_t width, int32_t decimals, const std::string& name,
                 const std::string& def) {
    return InsertColumn(-1, type, width, decimals, name, def);
  }
  bool addColumn(int32_t type, int32_t decimals, const std::string& name, const std::string& def) {
    return InsertColumn(-1, type, decimals, name, def);
  }
  bool addColumn(int32_t type, const std::string& name, const std::string& def) {
    return InsertColumn(-1, type, name, def);
  }
  bool DeleteColumn(int32_t col);
  // The listed columns inside the schema (others skipped); false when none is.
  bool DeleteColumns(const TiList& cols);
  bool RenameColumn(int32_t col, const std::string& name);

  // ---- writing back and saving ----
  bool changed() const { return fchanged; }
  void setchanged(bool value); // fires onChanged when the flag changes
  // Writes the source back to its file (a drawing with a file name, the dBase
  // working copy); SQLite writes nothing. True with `changed` cleared; true
  // without a source. False (edits kept, `changed` kept, cause in err) when
  // writing failed. With a file name, writes there instead.
  bool updateOriginal();
  bool updateOriginal(const std::string& file);
  bool saveAs(const std::string& file) { return saveAs(file, TiList{}); }
  // Writes the listed source rows (all when the list is empty) to a new file
  // of the kind of its extension; false when the pair of kinds is not
  // supported, a listed row is not in the table, there is no source or
  // writing failed (cause in err). The table and `changed` are untouched.
  bool saveAs(const std::string& file, const TiList& rows);

  TNotifyEvent onChanged; // `changed` changed

  // ---- used by the sources ----
  TgobArray* fg = nullptr;          // the drawing shown, not owned
  std::unique_ptr<TgobArray> fdra;  // the drawing read from a ".dra" file
  std::unique_ptr<Tcolumn> fcolumn; // scratch column of built-in columns
  std::unique_ptr<Tcolumns> fempty; // the schema of a table without a source
  TdataFilter* ffilter = nullptr;   // set and freed by its owner
  bool fchanged = false;
  std::string fname;  // the source file; empty for a drawing in memory
  std::string ftable; // chosen SQLite table or sheet
  int32_t fType = 0;  // file_* of the source; 0 none
  std::unique_ptr<TdataSource> fsource;

private:
  // Runs a source call; an exception becomes a failure logged with `what`.
  bool guarded(const std::string& what, const std::function<bool()>& work);
};

} // namespace korvane
