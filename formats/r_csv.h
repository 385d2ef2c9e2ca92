#pragma once
// CSV files: the point and text import (`TGobCsv`: one point or text object
// per line with a readable position, the other columns as attributes), CSV
// files as attribute tables (`Tcsv`: every cell kept as read, edits written
// back cell for cell in the file's own encoding) and the export of drawings
// (`Tcsv::write`: caption, id, position, style number, for drawings holding
// texts the second point and the text placement in the columns the import
// recognises, optionally a what3words address, then the attribute values).
// Fields follow RFC 4180 both ways, so what the export writes reads back.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "foundation/r_object.h"
#include "foundation/r_types.h"

namespace korvane {

class TgobArray;
class Tcolumns;

// ---------------------------------------------------------------------------
// Point and text import.

// The process-wide position lookup of three-word addresses that every new
// TGobCsv starts from; set by the web services' start, unset without them.
extern std::function<bool(const std::string& words, double& lng, double& lat)> csvWordsToPosition;

class TGobCsv : public TzqObject {
public:
  // Coordinate notations of `numFormat`.
  static constexpr int32_t nfDecimal = 0; // "n.nnnn"
  static constexpr int32_t nfDmm = 1;     // "dmm.mmmm"
  static constexpr int32_t nfDmmss = 2;   // "dmmss.ss"
  static constexpr int32_t nfColon = 3;   // "d:mm:ss.ss"
  static constexpr int32_t nfDash = 4;    // "d-mm-ss.ss"
  static constexpr int32_t nfBlank = 5;   // "d mm ss.ss"

  explicit TGobCsv(TgobArray* target); // the drawing is never freed here
  ~TGobCsv() override;
  const char* moduleName() const override { return "r_csv"; }

  // Reads a file through, a block at a time (its encoding, its number of
  // records, its first line; the file is not kept in memory), and guesses
  // the column choices from its first line (x and y cleared first, the
  // other choices kept). False (cause in err, no lines) when it cannot be
  // read.
  bool setFilename(const std::string& name);
  const std::string& filename() const { return ffilename; }
  // False renames the fields "A", "B", ...; choices made before keep their names.
  void setFirstLineIsHeader(bool value);
  bool firstLineIsHeader() const { return ffirstLineIsHeader; }

  // Clears the drawing and makes one object per data line with a readable
  // position. False when the choices allow no import (no x and y, or no
  // three-word column) or the file has no data line. Lines without a
  // position are counted in `noPosition` and `report` names them ("412 of
  // 10,000 lines have no position"). Escape (cancelRequestedNow) stops the run,
  // keeping the objects made so far. The file is read again, a block at a
  // time: false (cause in err) when it can no longer be read, or when it
  // has changed from UTF-8 to Windows-1252 or back since setFilename (no
  // objects then).
  bool doImport();

  // The number rule: the usual notation read as written (".5", "1e5",
  // "+3"), or digits with thousands separators and a decimal point or comma
  // ("1,234.5", "1.234,5", "12 345"). False for text that is no number.
  static bool strToDouble(const std::string& text, double& value);
  static double strToDouble(const std::string& text); // 0 when no number

  // Reads one coordinate field in `numFormat`; false when it gives no value.
  bool readCoordinate(const std::string& field, double& value) const;
  int32_t lineCount() const { return int32_t(frecords); } // records of the file

  TgobArray* g = nullptr; // the target drawing, not owned
  bool valid = false;     // the choices allow an import
  int32_t numFormat = 0;  // nf*
  TStrings fields;        // the column names, in field order
  std::string xfield, yField, zField, w3wField, NSfield, EWfield, captionField, styleNumField;
  int32_t projType = 0;   // p_* of what3words positions; negative: no conversion
  int32_t epsgcode = 0;   // with p_epsg
  int32_t noPosition = 0; // data lines of the last import without a position
  int32_t dataLines = 0;  // data lines of the last import
  std::string report;     // the last import's note on lines without a position; empty when none
  // The position of a three-word address: false when it has none. It starts
  // from csvWordsToPosition (the web services' lookup); unset, three-word
  // columns give no positions. An import asks it at most 1,000 times: a
  // file with more addresses is refused.
  std::function<bool(const std::string& words, double& lng, double& lat)> wordsToPosition =
      csvWordsToPosition;
  // Asked once, before any address is sent, with wordsQuestion's text; an
  // answer no stops the import. Unset, nothing is asked (the caller has).
  std::function<bool(const std::string& question)> ask;
  // The question: it names the service and the number of addresses.
  static std::string wordsQuestion(int32_t addresses);

private:
  int32_t fieldIndex(const std::string& name) const; // ignoring case; -1 none
  bool readAxis(const std::vector<std::string>& f, int32_t col, int32_t hemCol, bool isX,
                double& v) const;
  std::string ffilename;
  bool ffirstLineIsHeader = true;
  // Reads the file through, a block at a time, for its encoding and its
  // number of records, and with `first` the text of its first record; false
  // (cause in why) when it cannot be read.
  bool scanFile(std::string& why, std::string* first);
  size_t frecords = 0;  // records of the file when last read
  bool fcp1252 = false; // the file has no byte-order mark and is no valid UTF-8
  // The file's three-word addresses and the positions the service gave
  // them: an import again (other columns chosen) asks only for new ones.
  struct Tplace {
    bool asked = false; // the service has answered for it
    bool found = false;
    double lng = 0, lat = 0;
  };
  std::map<std::string, Tplace> fplaces;
};

// ---------------------------------------------------------------------------
// CSV tables and export.

// The process-wide three-word lookup that every new Tcsv starts from; set by
// the web services' start, unset (empty addresses) without them.
extern std::function<std::string(double lng, double lat)> csvThreeWords;
// Readies csvThreeWords on the calling thread (its key and settings are read
// there), before a worker thread calls it; unset, nothing needs readying.
extern std::function<void()> csvThreeWordsReady;

class Tcsv : public TzqObject {
public:
  Tcsv();
  ~Tcsv() override;
  const char* moduleName() const override { return "r_csv"; }

  // ---- the table ----
  // Reads the file: every cell's text as read (RFC 4180), the file's
  // encoding and line ending, a column schema with the data types the cells
  // show (text, integer, float or boolean) and their widths. The first line
  // is the header when `firstLineIsHeader` and none of its fields is empty
  // or a number; otherwise the columns are "A", "B", ... False (cause in
  // err, an empty table) when the file cannot be read.
  bool setFilename(const std::string& name);
  const std::string& filename() const { return ffilename; }
  Tcolumns& columns() { return *fcolumns; }
  int32_t records() const { return int32_t(frows.size()); }
  // A cell's text; empty outside the table or past the end of a short line.
  std::string getItem(int32_t col, int32_t row) const;
  // Sets one cell's text; false outside the table.
  bool setItem(int32_t col, int32_t row, const std::string& text);
  // Row changes; false outside the table.
  bool swapRows(int32_t a, int32_t b);
  bool deleteRow(int32_t row);
  bool insertRow(int32_t row, bool asCopy);
  int32_t addrow(); // the new row
  bool renameColumn(int32_t col, const std::string& name);
  // Writes the table to `filename` (all rows): every cell as read unless it
  // was edited, quoted as RFC 4180 needs, in the file's own encoding and line
  // ending, through a temporary file renamed over the original. False (cause
  // in err, the file as it was) when it cannot be written.
  bool updateOriginal();
  // The whole table, or the listed rows (0-based, in list order; empty: all),
  // as a new CSV file, UTF-8 unless it replaces the table's own file.
  bool SaveAs(const std::string& csvFile);
  bool SaveAs(const std::string& csvFile, const TiList& rowList);

  bool firstLineIsHeader = true; // the first line may be taken as the header

  // ---- the export ----
  // Writes every object of g to `filename` (UTF-8, CR LF lines), replacing
  // an existing file only once the whole text is written. Fields are quoted
  // as RFC 4180 asks: caption and id always, attribute values when they hold
  // a blank, a comma, a double quote or a line break; inner double quotes
  // are doubled. Coordinates have 8 decimals for a drawing in longitude and
  // latitude (the drawing's projection, `projType` p_latlong or `degrees`),
  // else 3. Date and date-time columns are written as ISO 8601
  // ("2024-02-29", "2024-02-29T13:45:00") from any form the drawing holds;
  // a value that is no date is written as it stands.
  // False (cause in err, an existing file left as it was) when the file
  // cannot be written.
  bool write(TgobArray& g, const std::string& filename);

  int32_t projType = -1; // p_*; 0 or more adds the what3words column (p_none -1: none)
  int32_t epsgcode = 0;  // the EPSG code when projType is p_epsg
  bool degrees = false;  // the caller's system is longitude and latitude (8 decimals)
  // The three-word address of a longitude and latitude (degrees), given by
  // the web subsystem; empty when it gives none. Unset: empty addresses.
  // Every writer starts from the process-wide csvThreeWords.
  std::function<std::string(double lng, double lat)> threeWords = csvThreeWords;
  // Asked once, before any position is sent, with TexportWords::question's
  // text; an answer no writes nothing. Unset, nothing is asked (the caller
  // has).
  std::function<bool(const std::string& question)> ask;

private:
  bool writeRows(const std::string& file, const TiList& rows, bool ownEncoding);
  std::string ffilename;
  std::unique_ptr<Tcolumns> fcolumns;
  std::vector<std::string> fheader;            // header fields as read; empty without one
  std::vector<std::vector<std::string>> frows; // cells as read (or edited)
  int32_t fencoding = 0;                       // csvtext::Tencoding of the file
  bool fcrlf = true;                           // the file's lines end CR LF
  bool ftrailingBreak = true;                  // the file ends with a line break
};

// Registers CSV files as a source kind of the attribute table (`Tdata`).
void registerCsvTables();

} // namespace korvane
