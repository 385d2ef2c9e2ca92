#pragma once
// The built-in sources of the attribute table; not for other modules.
#include <memory>
#include <string>
#include <vector>

#include "storage/r_dataBase.h"
#include "storage/r_dbase.h"
#include "storage/r_sqlite.h"

namespace korvane {

// The objects of a drawing, one row per object; built-in columns by their
// negative codes.
class TgobSource : public TdataSource {
public:
  using TdataSource::TdataSource;
  int32_t kind() const override { return file_dra; }
  bool open(const std::string& filename) override;
  Tcolumns* columns() override;
  int32_t records() override;
  std::string getRawItem(int32_t col, int32_t row) override;
  bool setRawItem(int32_t col, int32_t row, const std::string& text) override;
  bool swapRows(int32_t a, int32_t b) override;
  bool deleteRow(int32_t row) override;
  bool swapColumns(int32_t a, int32_t b) override;
  bool insertColumn(int32_t col, int32_t type, int32_t width, int32_t decimals,
                    const std::string& name, const std::string& def) override;
  bool deleteColumn(int32_t col) override;
  bool deleteColumns(const TiList& cols) override;
  bool renameColumn(int32_t col, const std::string& name) override;
  bool updateOriginal(const std::string& target) override;
  bool saveAs(const std::string& target, const TiList& rows) override;
  TgobArray* drawing() override { return d.fg; }

private:
  Tgob* item(int32_t row);
};

// A dBase file read in place and edited through a working copy with a
// unique name in the program's temporary folder, made at the first edit; the
// user's file changes only on updateOriginal.
class TdbfSource : public TdataSource {
public:
  using TdataSource::TdataSource;
  ~TdbfSource() override;
  int32_t kind() const override { return file_dbf; }
  bool open(const std::string& filename) override;
  Tcolumns* columns() override { return fdbf ? &fdbf->columns : nullptr; }
  int32_t records() override { return fdbf ? fdbf->records() : 0; }
  std::string getRawItem(int32_t col, int32_t row) override;
  bool setRawItem(int32_t col, int32_t row, const std::string& text) override;
  bool swapRows(int32_t a, int32_t b) override;
  bool deleteRow(int32_t row) override;
  bool insertRow(int32_t row) override;
  bool insertRowAsCopy(int32_t row) override;
  int32_t addrow() override;
  bool swapColumns(int32_t a, int32_t b) override;
  bool moveColumnLeft(int32_t col) override;
  bool insertColumn(int32_t col, int32_t type, int32_t width, int32_t decimals,
                    const std::string& name, const std::string& def) override;
  bool deleteColumn(int32_t col) override;
  bool deleteColumns(const TiList& cols) override;
  bool renameColumn(int32_t col, const std::string& name) override;
  bool updateOriginal(const std::string& target) override;
  bool saveAs(const std::string& target, const TiList& rows) override;
  Tdbf* dbf() override { return fdbf.get(); }
  bool readOnly() const override;

  std::string originalDBF; // the user's file
  std::string tempdbf;     // its working copy; empty before the first edit

private:
  // The working copy is made (once) and the table is open on it; false,
  // cause recorded, for a read-only file or a copy that cannot be made.
  bool writable();
  bool makeWorkingCopy();
  bool fmayWrite = false; // the user may change the file
  bool fieldsChanged(bool ok);
  bool stored(bool ok); // a row or cell change; the table's error taken over on failure // records
                        // the table's cause when a field change failed
  std::unique_ptr<Tdbf> fdbf;
};

// One table of an SQLite database; every edit is an SQL change of the file.
class TsqliteSource : public TdataSource {
public:
  using TdataSource::TdataSource;
  ~TsqliteSource() override;
  int32_t kind() const override { return file_sqlite; }
  bool open(const std::string& filename) override;
  bool setTable(const std::string& name) override;
  Tcolumns* columns() override { return &fdbColumns; }
  const TStrings* tables() override { return fdb ? &fdb->tables() : nullptr; }
  int32_t records() override { return fidsRead ? int32_t(fdbId.size()) : fdenseCount; }
  std::string getRawItem(int32_t col, int32_t row) override;
  void getRawColumn(int32_t col, TStrings& out) override;
  void getRawColumnNumbers(int32_t col, TStrings& texts, std::vector<double>& numbers,
                           std::vector<uint8_t>& kinds) override;
  bool countRecords() override;
  bool setRawItem(int32_t col, int32_t row, const std::string& text) override;
  bool rowsMaybeHolding(int32_t col, const std::string& text, TiList& rows,
                        TStrings& cells) override;
  bool swapRows(int32_t a, int32_t b) override;
  bool deleteRow(int32_t row) override;
  bool insertRow(int32_t row) override;
  bool insertRowAsCopy(int32_t row) override;
  int32_t addrow() override;
  bool swapColumns(int32_t a, int32_t b) override;
  bool insertColumn(int32_t col, int32_t type, int32_t width, int32_t decimals,
                    const std::string& name, const std::string& def) override;
  bool deleteColumn(int32_t col) override;
  bool deleteColumns(const TiList& cols) override;
  bool renameColumn(int32_t col, const std::string& name) override;
  bool updateOriginal(const std::string& target) override;
  bool saveAs(const std::string& target, const TiList& rows) override;
  TliteDB* sqlite() override { return fdb.get(); }

  Tcolumns fdbColumns; // the chosen table's schema
  // Source row n is the row with ROWID fdbId[n]. A table whose ROWIDs run
  // without a gap has the list made only when a change of rows needs it:
  // until then row n is ROWID fdenseFirst + n.
  TiList fdbId;

private:
  bool ready(); // a table is chosen; false with the cause otherwise
  std::string where(int32_t row) const { return "ROWID = " + std::to_string(idOf(row)); }
  int32_t idOf(int32_t row) const { return fidsRead ? fdbId[size_t(row)] : fdenseFirst + row; }
  bool reloadIds();
  void needIds(); // the list made, for a change of rows
  bool fidsRead = true;
  int32_t fdenseFirst = 0, fdenseCount = 0;
  // The dense rows were taken from the first and last ROWID alone
  // (Tdata::countLater) and wait to be counted.
  bool fcountWaits = false;
  static constexpr long long kMostRowsAssumed = 1 << 24;
  // Counts waiting rows before a change of cells or rows: false (cause in
  // err, nothing changed) when the rows were read again.
  bool countedForChange();
  // Cells are read a block of rows of one column at a time, so that a paint
  // or a scan of a column costs one statement per block and not one per
  // cell. Blocks are dropped by every change made here or through the
  // connection, and when the database file changed under another
  // connection (checked whenever a column is not read on from the row
  // before).
  struct Block {
    int32_t first = -1; // source row of cells[0]; -1: none
    int32_t last = -2;  // the row read last in this column
    int32_t rows = 0;   // rows the last fill read
    int32_t hits = 0;   // reads served by the block after the one that filled it
    TStrings cells;
  };
  // A block begins at a window's rows and doubles while a column is read on.
  static constexpr int32_t kFirstBlockRows = 96, kMostBlockRows = 8192;
  void dropBlocks() { fblocks.clear(); }
  bool fillBlock(int32_t col, int32_t row, bool onward, Block& b);
  bool blocksCurrent(bool askFile);
  std::vector<Block> fblocks; // by column
  int64_t fseenChanges = -1, fseenVersion = -1;
  std::unique_ptr<TliteDB> fdb;
};

// Copies `source` over `target` through a temporary file beside the target
// and a rename; false (target untouched) on failure.
bool replaceFileWith(const std::string& target, const std::string& source);

} // namespace korvane
