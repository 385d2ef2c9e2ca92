#pragma once
// Excel workbook reader (`TxlsxRead`): the sheets of an .xlsx workbook (Office
// Open XML) read straight from the zip archive, nothing extracted: the sheet
// names in workbook order, each sheet's part found through its relationship,
// the shared strings with every rich-text run, and a chosen sheet streamed
// through the XML tokenizer into the table `data` of a private temporary
// SQLite database (a file SQLite removes as it makes it, held in memory only
// as far as its page cache goes), its first non-blank row giving the column
// names. The loaded
// sheet is then read and edited cell by cell and saved as CSV or dBase; the
// workbook itself is never written. Main thread only.
//
// Hostile archives are refused whole: an entry named with "..", an absolute
// path or a backslash; a part larger than `maxPartBytes` inflated or
// inflating more than 200 times its stored size; more than 16,384 columns.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/r_object.h"
#include "foundation/r_types.h"

struct sqlite3_stmt;

namespace korvane {

class Tcolumns;
class TliteDB;

class TxlsxRead : public TzqObject {
public:
  static constexpr uint64_t maxPartBytes = uint64_t(512) << 20; // inflated, per part
  static constexpr uint64_t maxRatio = 200;                     // inflated : stored
  static constexpr int32_t maxColumns = 16384;                  // XFD

  // Opens the workbook and reads its sheet names; no sheet is loaded (the
  // shared strings are read with the first sheet). A file that is not a readable workbook leaves
  // `sheets` empty with the cause in err().
  explicit TxlsxRead(const std::string& filename);
  ~TxlsxRead() override;
  const char* moduleName() const override { return "r_xlsx"; }

  // The sheet names of a workbook in workbook order, `names` emptied first.
  // False (cause in `why`, names empty) when it is not a readable workbook.
  static bool getSheets(const std::string& filename, std::vector<std::string>& names,
                        std::string* why = nullptr);

  // Loads a sheet by name (the first sheet when the name is not listed).
  // False (cause in err()) when the sheet cannot be read; a sheet whose XML
  // breaks off keeps the rows read before and says so in err() while
  // answering true, with `complete` false.
  bool setSheet(const std::string& name);
  const std::string& sheet() const { return fsheet; }
  const TStrings& sheets() const { return fsheets; }
  Tcolumns* columns() const { return fcolumns.get(); } // none before a sheet is loaded
  int32_t records() const { return frecords; }
  bool complete = true; // the loaded sheet was read to its end

  // A cell of the loaded sheet (col and row from 0); empty outside it.
  std::string getItem(int32_t col, int32_t row);
  // Sets a cell in the loaded table (not in the workbook); false outside it.
  bool setItem(int32_t col, int32_t row, const std::string& value);
  // All rows, or the listed rows (0-based, in list order; empty: all).
  bool saveToCsv(const std::string& filename, const TiList& rowList = {});
  bool saveToDbf(const std::string& filename, const TiList& rowList = {});
  // Whether the workbook file changed since it was read.
  bool OriginalChanged();
  // Reads the workbook again and loads the same sheet (the first one when
  // the loaded sheet is gone). False (cause in err()) when the file cannot
  // be read now: the table loaded before stays, and OriginalChanged answers
  // false until the file changes again.
  bool refreshFromOriginal();

  const std::string& filename() const { return fname; }

private:
  struct Tarchive;
  bool readWorkbook();
  void closeTable(); // finalizes the row query and frees the database
  std::string fname;
  std::string fsheet;
  TStrings fsheets; // sheet names in workbook order
  TStrings fparts;  // each sheet's part in the archive
  // The shared strings, read with the first sheet loaded: their texts one
  // after the other, and where each ends.
  bool loadStrings(Tarchive& a, std::string& why);
  std::string_view sharedString(size_t i) const;
  // Per cell format (the "s" index of a cell): whether it shows a date;
  // such a cell's number reads as its date, "yyyy-mm-dd" (with
  // "Thh:mm:ss" when it has a time of day), as a "d" cell's ISO text does.
  std::vector<bool> fdateStyles;
  bool fdate1904 = false; // date numbers count from 1 January 1904
  std::string fstringText;
  std::vector<uint32_t> fstringEnds;
  bool fstringsRead = false;
  std::unique_ptr<Tcolumns> fcolumns;
  std::unique_ptr<TliteDB> db;
  int32_t frecords = 0;
  int64_t fmodified = 0; // the workbook's modification time when read
  int32_t lastrow = -1;  // the row `rowvalues` holds; -1 none
  std::vector<std::string> rowvalues;
  sqlite3_stmt* fselect = nullptr; // the row query of getItem, prepared once per sheet
  int32_t fcursorRow = -1;         // the row fselect stands on; -1 none
};

// Registers workbooks as a source kind of the attribute table (`Tdata`);
// the table name is the sheet.
void registerWorkbookTables();

} // namespace korvane
