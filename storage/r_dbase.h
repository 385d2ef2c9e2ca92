#pragma once
// dBase III tables (".dbf"): the builder of new, empty tables (`TdbfMake`),
// one table opened for random access with every change going to the file at
// once (`Tdbf`), the read-only scanner (`TreadDbf`) and the writer of whole
// tables built in memory (`TdbfWriter`). Text cells and field names are held
// in the code page the table declares (the ".cpg" file beside it when it
// names one; else its language driver byte; else OEM 850) and
// converted to and from the program's UTF-8 text on every path; a letter the
// code page cannot hold is refused, never replaced. Main thread only.
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "drawing/r_Data.h"
#include "foundation/r_object.h"
#include "foundation/r_types.h"

namespace korvane {

// Header byte 29 (language driver) values the engine reads and writes.
constexpr uint8_t dbf_ldid_437 = 0x01;
constexpr uint8_t dbf_ldid_850 = 0x02;
constexpr uint8_t dbf_ldid_1252 = 0x03;
constexpr uint8_t dbf_ldid_ansi = 0x57; // ANSI, read as code page 1252

// The type letter of a column data type ("C", "L", "D", "M" or "N").
char dbfTypeLetter(int32_t dataType);
// The column data type of a type letter and decimal places.
int32_t dbfDataType(char letter, int32_t decplaces);

// Builds one new, empty table: construct, set allowLowerCase if wanted, add
// each field, save.
class TdbfMake : public TzqObject {
public:
  TdbfMake();
  ~TdbfMake() override;
  const char* moduleName() const override { return "r_dbase"; }

  // Adds a field (name cut to 11 characters, upper-cased unless
  // allowLowerCase, blanks made "_"); answers its index.
  int32_t add(const std::string& name, char dType, int32_t width, int32_t decplaces);
  // A column with the letter of its type, its display `width` and decplaces;
  // the index goes into the column's tag.
  int32_t add(Tcolumn& column);
  // Every column of a schema, widths and decimals by data type; the
  // caller's schema is not changed.
  void add(const Tcolumns& columns);
  // Writes the empty table through a temporary file and a rename (with a
  // ".cpg" file beside it when the language driver cannot name `codepage`).
  // False, with an existing target untouched, when no field was added, a
  // field has width 0, a name has a letter the code page cannot hold or the
  // file cannot be written. The builder cannot be used again.
  bool save(const std::string& target);

  std::unique_ptr<TStrings> tx; // the field-definition lines "NAME,width,letter,decimals"
  int32_t cnt = 0;              // fields added
  bool open = false;            // collecting fields
  uint16_t reclength = 0;       // record length computed by save
  bool allowLowerCase = false;  // keep the case of names
  int32_t codepage = 850;       // of the new table: 437, 850, 1252, 28591 or 65001
};

// One table file opened for random access. Rows count from 0 in file order;
// row -3 is the current row. Column numbers are not checked.
class Tdbf : public TzqObject {
public:
  Tdbf();
  ~Tdbf() override;
  const char* moduleName() const override { return "r_dbase"; }

  // Closes any open file, then opens `name`. An empty name, a missing,
  // empty or malformed file leaves the table closed with no columns. A file
  // that cannot be written is opened read-only: `readonly` is set and err()
  // says so, and edits are refused rather than kept in a hidden copy.
  void setfname(const std::string& name);
  const std::string& filename() const { return fname; }
  // Goes on in `file`, a copy of the open table made since it was opened,
  // for reading and writing: the columns (with their settings) and the rows
  // read stay as they are. False, err() saying why and the table left on
  // its own file, when the copy cannot be opened for writing or is not the
  // open file's size.
  bool continueIn(const std::string& file);
  bool isOpen() const { return f != nullptr; }
  int32_t getcols() const { return columns.getcount(); }
  int32_t records() const { return actualrows; }
  int64_t getfilesize() const;
  int32_t ColumnType(int32_t col) const { return columns.getitem(col)->fttype; }
  int32_t ColumnWidth(int32_t col) const { return columns.getitem(col)->dbfwidth; }
  int32_t ColumnDecPlaces(int32_t col) const { return columns.getitem(col)->decplaces; }
  std::string ColumnName(int32_t col) const { return columns.getName(col); }
  int32_t ColumnFromName(const std::string& name) const { return columns.indexOf(name); }
  // The declared code page: 437, 850, 1252, 28591 (ISO-8859-1) or 65001.
  int32_t codePage() const { return fcodepage; }
  // Whether a write failed, so that the file may no longer hold what the
  // table held: such a file must not be copied over a user's file.
  bool damaged() const { return fdamaged; }

  // ---- reading ----
  std::string getString(int32_t col, int32_t row);
  int32_t getInteger(int32_t col, int32_t row);
  double getDouble(int32_t col, int32_t row);
  bool getBoolean(int32_t col, int32_t row);
  // A date (days since 30 Dec 1899); today with validValue false when the
  // cell holds no valid date.
  double getDate(int32_t col, int32_t row);
  double Str2Date(const std::string& s);
  TStrings& getRow(int32_t row);
  int32_t findRowFromValue(int32_t col, const std::string& value);
  int32_t currentRow();
  int32_t GoToNextRow();
  bool validRow(int32_t row);

  // ---- writing (nothing is written on a read-only table) ----
  // False, with err() saying why, for a row outside the table, a letter the
  // code page cannot hold, a number too wide for its field or a failed write.
  bool setStringValue(int32_t col, int32_t row, const std::string& value);
  bool setIntegerValue(int32_t col, int32_t row, int32_t value);
  bool setDoubleValue(int32_t col, int32_t row, double value);
  bool setBooleanValue(int32_t col, int32_t row, bool value);
  bool setDateValue(int32_t col, int32_t row, double date);
  bool setDateValue(int32_t col, int32_t row, int32_t year, int32_t month, int32_t day);
  static std::string DateAsDBFstring(int32_t year, int32_t month, int32_t day);
  void setdefault(int32_t col, int32_t row);

  // ---- rows ----
  int32_t addrow();
  int32_t addrowWithData(const uint8_t* pt);
  bool insertRow(int32_t row);
  bool insertRowAsCopy(int32_t row);
  bool deleteRow(int32_t row);
  bool Swaprows(int32_t a, int32_t b);
  bool MoveRowUp(int32_t row) { return Swaprows(row - 1, row); }
  bool MoveRowDown(int32_t row) { return MoveRowUp(row + 1); }

  // ---- extracts and exports (allowed on a read-only table) ----
  // A new table at `target` with this table's header and the listed records
  // in list order (deletion flags kept). False, nothing written, when a row
  // is not a record of the table or the file cannot be written.
  bool makeExtractFromRowNumbers(const std::string& target, const TiList& rows);
  // RFC 4180 CSV (UTF-8, CR LF lines, fields with commas, quotes or line
  // breaks quoted, inner quotes doubled): a header line of the field names
  // when asked, then the listed rows (every record when the list is empty).
  // The target is replaced only when the whole file was written.
  bool saveAsCSV(const std::string& target, bool includeheader, const TiList& rows);

  // ---- columns, extracts by identifier and bulk updates ----
  // (r_dbase_fields.cpp)
  // Every change of the field list builds the new table in the temporary
  // folder and puts it in place of the file through a temporary file beside
  // it and a rename, then reopens the table: on any failure the table stays
  // as it was and the result is false with err() saying why. Names are
  // upper-cased, cut to 11 characters and blanks made "_". The rebuilding
  // operations refuse a read-only table.
  bool swapColumns(int32_t a, int32_t b);
  // Exchanges a field with the one before it; nothing unless 0 < col < fields.
  bool MoveColumnLeft(int32_t col);
  bool MoveColumnRight(int32_t col) { return MoveColumnLeft(col + 1); }
  // A new field before `col` (at the end when col is negative or the number
  // of fields), letter and width by data type (text: `width`; float: dplaces
  // + 12), every record holding the type's default.
  bool InsertColumn(int32_t col, int32_t dType, int32_t width, int32_t dplaces,
                    const std::string& name);
  bool AddColumn(int32_t dType, int32_t width, int32_t dplaces, const std::string& name) {
    return InsertColumn(-1, dType, width, dplaces, name);
  }
  // Removes one field; deletion flags and every other byte are kept.
  bool DeleteColumn(int32_t col);
  // Removes every listed field; every record of the result is valid.
  bool DeleteColumns(const TiList& cols);
  // On a read-only table only the column's name in memory changes.
  bool renameColumn(int32_t col, const std::string& newname);
  // Changes a field's name, type, width and decimals. With the width
  // unchanged only the field's description changes; otherwise each value is
  // converted from the old type letter to the new one (AmendValue).
  bool AmendColumn(int32_t col, int32_t dType, int32_t width, int32_t dplaces,
                   const std::string& name);
  // Adds the fields of a field-definition file ("NAME,width,letter,decimals"
  // lines) whose names are not fields yet (exact comparison) after the
  // existing ones; every row gets setdefault in each new field.
  bool appendcolumns(const std::string& definitionFile);
  // Writes the field-definition lines of the table to `target`: with type -1
  // field `col` left out (col -1: none); with col >= 10000 field col - 10000
  // replaced by the new field; otherwise the new field before `col`. Answers
  // the new field's width (0 when none is added), -1 when the file cannot be
  // written.
  int32_t generateDefinition(const std::string& target, int32_t col, int32_t type, int32_t width,
                             int32_t decimals, const std::string& name);
  // A new table at `target` with this table's fields holding, per identifier
  // in list order, the first valid record whose cell in `idcol` equals it
  // ignoring case; identifiers without a match are skipped. False (nothing
  // written) for an empty list or when the file cannot be written.
  bool makeExtract(const std::string& target, const TStrings& IDlist, int32_t idcol);
  // The same with the identifiers read from a text file, one per line.
  bool makeExtract(const std::string& target, const std::string& IDfile, int32_t idcol);
  // Writes `target`: per line of `IDfile` (every valid row when IDfile is
  // empty) the first valid row whose cell in `IDcol` equals it ignoring case,
  // as the cells of `columnNames` (comma-separated field names; all fields
  // when empty) joined by ","; a value holding a comma or a quote is quoted.
  bool listValues(const std::string& IDfile, int32_t IDcol, const std::string& target,
                  const std::string& columnNames);
  // Each line of `IDfile` is an identifier and one value per field named in
  // `columnNames`; the first valid row whose cell in `idcol` equals the
  // identifier gets the values. Answers the number of rows updated, -1 when
  // the file cannot be read or the table is read-only.
  int32_t updateData(const std::string& IDfile, const std::string& columnNames, int32_t idcol);
  // Deletes, per line of `IDfile`, the first valid row whose cell in `idcol`
  // equals it; the table is rewritten once. Answers the rows deleted, -1 on
  // failure (the table then unchanged).
  int32_t deleteData(const std::string& IDfile, int32_t idcol);
  // The bytes of a field value (`old`, as stored) converted from type letter
  // `from` to letter `to`, padded to `width` (on the left for "N") and cut.
  static std::string AmendValue(const std::string& old, char from, char to, int32_t width,
                                int32_t decimals);
  friend class TdbfRebuild;
  // ---- end of columns, extracts by identifier and bulk updates ----

  bool validValue = false;  // the last typed read found a well-formed value
  bool readonly = false;    // open for reading only; writes are skipped
  bool supressOEM = false;  // kept for callers: text always follows the declared code page
  std::string cpgSource;    // table whose ".cpg" file names the code page; empty: this one
  bool wantRawDate = false; // date cells read as stored
  // blank cells, numbers of "*", dates of zeros and "?" logicals read as
  // empty texts (nulls), and logicals as "yes"/"no"; otherwise they read as
  // the type's default value and logicals as stored
  bool blanksAsNull = false;
  // whether row `row` is flagged deleted ("*")
  bool deletedRow(int32_t row) { return loadRecord(row) && frec[0] == '*'; }
  uint16_t headersize = 0;  // header length in bytes
  Tcolumns columns;         // the fields as columns
  int32_t numOfRecords = 0; // the header's record count, limited to the file
  int32_t actualrows = 0;   // records that fit in the file
  int32_t recordsize = 0;   // record length in bytes
  TiList position;          // byte offset of each field in a record (first at 1)
  TStrings flist;           // the row answered by getRow

private:
  bool readAt(int64_t at, void* p, size_t n);
  bool writeAt(int64_t at, const void* p, size_t n);
  bool writeRecordCount(int32_t n);
  bool growBy(int64_t n); // appends n zero bytes; the file unchanged on failure
  bool setNumber(int32_t col, int32_t row, const std::string& digits);
  bool loadRecord(int32_t row); // the record into frec; false outside the table
  bool convertText() const;
  std::string cellText(int32_t col, int32_t row, bool forRow);
  std::FILE* f = nullptr;
  std::string fname;
  int64_t fsize = 0;         // file size in bytes
  int64_t fpos = 0;          // the file position the operations leave behind
  std::vector<uint8_t> frec; // the last record read
  int32_t frecRow = -1;      // its row; -1 none, and after every write
  // Rows read ahead when reading on row by row, up to kReadAheadBytes.
  static constexpr int64_t kReadAheadBytes = 64 * 1024;
  std::vector<uint8_t> fblock; // rows fblockFirst.. of the read ahead
  int32_t fblockFirst = 0, fblockRows = 0;
  static constexpr int32_t kRowsBeforeReadAhead = 256;
  int32_t frun = 0;                 // rows read in a row, each the one after the last
  std::vector<std::string> fmonths; // month names for shown dates
  int32_t fcodepage = 850;          // read as
  int32_t fwriteCodepage = 850;     // written as
  bool fdamaged = false;            // a write failed
};

// Builds a whole new table in memory, row by row, and writes it at once.
// Cells are given as the program's texts and stored by their field's letter:
// C the text in the table's code page, cut at a whole letter; N the number
// right-aligned with the field's decimals; L "T" or "F" ("?" for an empty or
// unknown value); D "YYYYMMDD" from "YYYY-MM-DD" (a time after it ignored),
// "YYYYMMDD", "YYYY/MM/DD" or "YYYY Month DD". An empty cell is blanks, which
// readers take as a null (an empty date "00000000", GDAL's null date). A
// text longer than its field is cut and counted in `refused`. A value that cannot be
// stored (a letter the code page lacks, a number too wide for its field or no number, a text that
// is no date) is left blank and counted in `refused`.
class TdbfWriter : public TzqObject {
public:
  struct Field {
    std::string name;
    char letter = 'C'; // C, N, L or D
    int32_t width = 0;
    int32_t decimals = 0;
  };
  TdbfWriter();
  ~TdbfWriter() override;
  const char* moduleName() const override { return "r_dbase"; }

  // Sets the fields and the code page (437, 850, 1252, 28591 or 65001).
  // Names are upper-cased unless allowLowerCase, blanks made "_", cut to 11
  // bytes and made unique ignoring case: a repeated name becomes its first 8
  // letters and "_1" to "_9", then its first 7 and "_10" to "_99". False,
  // with err() saying why, for no field, a width of 0 or over 255, a record
  // over 65,535 bytes, a letter other than C, N, L or D, or a name letter
  // the code page cannot hold.
  bool begin(const std::vector<Field>& fields, int32_t codepage);
  // The fields with their names as stored (in UTF-8).
  const std::vector<Field>& fields() const { return ffields; }
  // Appends a record of the cells (missing ones blank).
  void addRow(const TStrings& cells);
  int32_t rows() const { return frows; }
  // The size of the table written now, in bytes.
  int64_t size() const { return int64_t(fbytes.size()) + 1; }
  // Writes the table (and a ".cpg" file beside it when the language driver
  // cannot name the code page) through a temporary file and a rename. False
  // with err() saying why, the target untouched, when it cannot be written.
  bool save(const std::string& target);

  bool allowLowerCase = false;
  int32_t refused = 0;      // values cut or left blank because they could not be stored
  std::string firstRefused; // the first of them with its field, for messages

private:
  void refuse(const Field& f, const std::string& value);
  std::vector<Field> ffields;
  std::vector<int32_t> foffset; // of each field in a record (the first at 1)
  std::vector<uint8_t> fbytes;  // header and records so far
  std::string fscratch;
  int32_t frecordSize = 0;
  int32_t frows = 0;
  int32_t fcodepage = 850;
};

// Registers the dBase writer as the drawing model's table export. Called by
// the constructors of Tdbf and TdbfMake (a static initializer could run
// before the hook table exists); safe to call more than once.
void registerDbaseExport();

} // namespace korvane

namespace korvane {

class Treadstream;

// Scans a table from start to end through a buffered reader, never writing.
// Text cells are converted from the declared code page; dates come as
// stored.
class TreadDbf {
public:
  TreadDbf();
  ~TreadDbf();
  TreadDbf(const TreadDbf&) = delete;
  TreadDbf& operator=(const TreadDbf&) = delete;

  // Empties the schema and closes; an empty name, a missing, empty or
  // malformed file leaves it closed.
  void setfname(const std::string& name);
  const std::string& filename() const { return fname; }
  int32_t getcols() const { return columns.getcount(); }
  int32_t records() const { return actualrows; }
  int64_t getfilesize() const { return fsize; }
  int32_t ColumnType(int32_t col) const { return columns.getitem(col)->fttype; }
  int32_t ColumnWidth(int32_t col) const { return columns.getitem(col)->dbfwidth; }
  int32_t ColumnDecPlaces(int32_t col) const { return columns.getitem(col)->decplaces; }
  std::string ColumnName(int32_t col) const { return columns.getName(col); }
  int32_t ColumnFromName(const std::string& name) const { return columns.indexOf(name); }

  // Moves to the first field of a record; false (position kept) when that
  // lies outside the file.
  bool gotorow(int32_t row);
  int32_t GoToNextRow();
  int32_t currentRow() const;
  // The cells from the read position on (call right after gotorow).
  void getRow(TStrings& list);
  std::string getString(int32_t col, int32_t row);
  bool validRow(int32_t row);
  // Whether record `row` is flagged deleted ("*"); moves the read position.
  bool deletedRow(int32_t row);
  int32_t findRowFromValue(int32_t col, const std::string& value);
  bool findRowsFromValue(int32_t col, const std::string& value, TiList& list);

  bool blanksAsNull = false; // as Tdbf::blanksAsNull
  uint16_t headersize = 0;
  Tcolumns columns;
  int32_t numOfRecords = 0, actualrows = 0, recordsize = 0;
  TiList position;

private:
  std::string cell(const uint8_t* rec, int32_t col) const;
  std::unique_ptr<Treadstream> rs; // the reader; none while closed
  std::string fname;
  int64_t fsize = 0;
  int32_t fcodepage = 850;
};

} // namespace korvane
