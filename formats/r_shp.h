#pragma once
// ESRI shapefile sets (".shp" shapes, ".shx" record index, ".dbf" attributes,
// ".prj" projection text): the reader `TReadShp` (whole files record by
// record, or by view box through a per-record box index), the writer
// `TwriteSHP` (one object type per set), the whole-file holder `TreadShp2`,
// and the free routines that open and save drawings as drawing files or
// shapefiles by the name's file type. Main thread only.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "drawing/r_Data.h"

namespace korvane {

class Tdbf;
class TreadDbf;
class Treadstream;

// One entry of the record table.
struct shprec {
  uint32_t address = 0; // byte offset of the record's 8-byte header in the ".shp"
  uint32_t size = 0;    // record length in bytes, that header included
};

// The box of one record, in the reader's units.
struct boundrecOld {
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0; // min x, min y, max x, max y
};

// Shapefiles and their tables larger than this are refused by the writer (the
// format's offsets are signed 32-bit counts of 16-bit words, and many readers
// stop at 2 GiB). A variable so that tests can provoke the refusal.
extern int64_t shp_max_file_bytes;

// ---------------------------------------------------------------------------
// Reads a shapefile set into drawing objects.
//
// Every offset, length and count read from the files is checked against the
// file and the record before it is used. A whole read skips, counts and goes
// on past a damaged record, a record with a coordinate beyond 1e12, a record
// of a shape type that gives no object (MultiPatch) and a record whose table
// row is flagged deleted; at its end what was skipped or dropped (measures,
// heights varying along a line, fields past the 250th) is listed in
// `warnings` and shown through errmsg. Heights are kept where an object can
// hold one: a point's, and a line's or polygon's when constant. Blank table
// cells read as empty texts (nulls) and logicals as "yes"/"no"; each
// column keeps its field's width and decimals. Memory used is bounded by the
// sizes of the files.
class TReadShp : public TzqObject {
public:
  TReadShp();
  explicit TReadShp(TgobArray* target); // fills `target`, which the caller keeps
  ~TReadShp() override;
  const char* moduleName() const override { return "r_shp"; }

  // Reads the whole set into g (cleared first, columns included) in the
  // file's own units. Each record's object takes its record number as id
  // text; extra polygons of a record and multipoint points share it. Empty
  // slots are removed however the read ends. True when the set was read
  // (records skipped then listed in `warnings`) or the read was stopped by
  // the user; false when the set cannot be opened or every record read is
  // damaged (cause in err()).
  bool Read(TgobArray& g, const std::string& filename);
  // Opens the set: record table, header box, unit factor, dBase columns into
  // the attached drawing. False (cause in err()) when the ".shp" is missing,
  // its header is not a shapefile's or the record table is damaged; then
  // getnext returns false at once.
  bool setname(const std::string& filename);
  const std::string& filename() const { return fname; }
  // Decodes the next record that is kept into xy/obType (and the drawing
  // when attached), counting those skipped. False after the last record.
  bool getnext();
  // The header box of a file in metres by its ".prj" unit; false (values
  // untouched) when the file cannot be read as a shapefile.
  bool getbounds(const std::string& filename, double& x1, double& y1, double& x2, double& y2);
  // The object's values become dBase row `row`; its id text `row` in decimal.
  void doAttributes(Tgob& gob, int32_t row);
  TgobArray* visibleG() const { return g; }

  // ---- windowed reading (r_shp_window.cpp) ----
  // Opens for windowed reading in the file's units: clears and attaches g,
  // opens the set and loads the record boxes. No record is read yet.
  bool Open(TgobArray& target, const std::string& filename);
  bool Open(const std::string& filename); // into the reader's own drawing
  // The drawing holds exactly the records whose box meets the given box and
  // whose table row is not flagged deleted, in record order. False (cause in err()) when the set is
  // not open.
  bool Refresh(double bx1, double by1, double bx2, double by2);
  // Reads record `index` into `gob`; false when the record is damaged.
  bool getObject(int32_t index, Tgob& gob);
  // Loads `bounds` from the box index file when it is newer than the
  // shapefile, else from the records (writing the index file when set).
  bool getIndex();
  // Builds "<name>.index" (32 bytes a record) unless it is newer than the
  // shapefile; sets indexFile. False when it cannot be built.
  bool makeIndex(const std::string& filename);
  // Appends the records whose box meets the given box to g without clearing it.
  bool Read(TgobArray& target, const std::string& filename, double bx1, double by1, double bx2,
            double by2);

  // ---- buffer readers ----
  // Loads `size` bytes at `address` of the ".shp" into mem; false when they
  // do not lie wholly inside the file.
  bool getmem(uint64_t address, uint64_t size);

  std::string fname;             // the shapefile's name
  bool dbfMissing = false;       // no ".dbf" beside the file
  bool indexMissing = false;     // no ".shx": the record table comes from walking the ".shp"
  std::vector<uint8_t> mem;      // the bytes of the header or of the record being decoded
  TgobArray* g = nullptr;        // the drawing filled; none: records decoded only
  std::unique_ptr<TgobArray> fg; // the reader's own drawing (Open without a drawing)
  double multiply = 1;           // factor applied to every coordinate read
  double equality = 0;           // ring tolerance of the polygon regrouping, file units
  int32_t index = -1;            // the current record; -1 after setname
  std::unique_ptr<Tdbf> dbf;     // the attribute table, read only; none when missing
  TpolyPolyXYvalues pxy;         // polygons regrouped from the current record
  int32_t pcnt = 0;              // next polygon of pxy to emit
  TpolyXyValues xy;              // parts of the current record
  int32_t obType = 0;            // o_point, o_line, o_polyGon; 0 for a null shape
  double minx = 0, miny = 0, maxx = 0, maxy = 0; // header box times multiply
  double originalMultiply = 1;                   // unit factor of the file (metres per file unit)
  bool useOriginalUnits = false;                 // coordinates stay in the file's units
  std::string indexFile;                         // box index file; empty: none
  std::vector<shprec> rows;                      // the record table
  std::vector<boundrecOld> bounds;               // per-record boxes (windowed reading)
  int32_t records = 0;     // number of records; after a whole read, of objects
  std::string unitProblem; // the ".prj" unit that could not be read; empty when none
  TStrings warnings;       // what the last whole read skipped or dropped, a line each

private:
  bool fail(const std::string& label);
  bool decodeRecord();
  bool recordFault(const std::string& label);
  void readHeights(int32_t type, size_t at, int32_t npts);
  bool rowDeleted(int32_t row);
  void reportDropped();
  void emitPolygon();
  void finishRead();
  void closeFiles();
  bool loadRecordTable(const std::string& shx);
  double unitFactor(const std::string& prj);
  bool readParts(const uint8_t* p, size_t n, bool keepDuplicates);
  void regroup(bool useOwnTolerance);
  std::unique_ptr<Treadstream> f; // the open ".shp"
  // the table read in row order through a buffer when it holds no dates
  // (whose texts only Tdbf makes); rows then come from rowCache
  std::unique_ptr<TreadDbf> fastDbf;
  TStrings rowCache;
  int32_t rowCacheIndex = -1;
  uint64_t fsize = 0;     // its size in bytes
  bool fopened = false;   // setname succeeded
  bool ffailed = false;   // a record could not be decoded
  bool ffinished = false; // the end of the read was handled
  bool firstRecord = true;
  std::string recordProblem;    // why the last record could not be decoded
  double recordZ = 0;           // the height of the record decoded (0 when none)
  std::vector<double> recordZs; // the heights of a multipoint record's points
  // counts of what the read skipped or dropped
  int64_t damagedRecords = 0, farRecords = 0, deletedRows = 0, mDropped = 0, zVarying = 0;
  int64_t nullRecords = 0, emptyRecords = 0; // records left out for want of a geometry
  std::map<int32_t, int64_t> otherTypes;     // records by shape type that gives no object
  std::string firstDamage;                   // the first damaged record and its cause
  std::string droppedFields;                 // fields past the drawing's limit; empty when none
};

// ---------------------------------------------------------------------------
// Writes the point, line or polygon objects of a drawing as a shapefile set.
// The set is built under temporary names beside the target and renamed over
// the old files only when every file is complete. Rings are written closed,
// outer rings (and islands in holes) clockwise and holes anticlockwise; when
// some object has a height every record carries its object's height (the Z
// shape types). Each column becomes a field of its type (logicals "T"/"F",
// "?" when empty; dates; numbers with the width and decimals the column was
// read with); empty values are blanks, which readers take as nulls.
class TwriteSHP : public TzqObject {
public:
  TwriteSHP();
  ~TwriteSHP() override;
  const char* moduleName() const override { return "r_shp"; }

  // Writes the objects of g of type obtype (0: the type of the first point,
  // line or polygon met), only the selected ones with selectedOnly. True when
  // the whole set was written; false (cause in err(), old files untouched)
  // when a file cannot be written or would pass 2 GiB.
  bool Write(TgobArray& g, int32_t obtype, const std::string& filename, bool selectedOnly);
  bool Write(TgobArray& g, int32_t obtype, const std::string& filename) {
    return Write(g, obtype, filename, false);
  }
  bool Write(TgobArray& g, const std::string& filename) { return Write(g, 0, filename, false); }

  // ---- stream writers ----
  void writeBig(int32_t v);
  void writeLittle(int32_t v);
  void writeIndex(int32_t v);
  void writedouble(double v);

  std::vector<uint8_t> mem;                      // the main file being built
  std::vector<uint8_t> memindex;                 // the index file being built
  int32_t cnt = 0;                               // record number of the record being written
  int32_t shapeType = 0;                         // object type being written; 0 until decided
  double minx = 0, miny = 0, maxx = 0, maxy = 0; // header box: of the written objects
  bool withDefaultColumns = true;                // add "ID", "CAPTION" and "STYLE_NUM"
  bool allowLowerCase = false;                   // keep lower case in dBase field names
  bool isUK = true;                              // write the British National Grid ".prj"
  int32_t epsgCode = 0;                          // EPSG code of the ".prj" when not isUK; 0 none
  TStrings warnings; // what the last Write could not store (values left empty), a line each

private:
  bool withZ = false; // some object has a height: the Z shape types are written
  bool anyZ = false;
  double zmin = 0, zmax = 0;
  void WriteHeader();
  void WriteFooter(int32_t shpType);
  bool writeTable(TgobArray& g, const std::vector<Tgob*>& obs, const std::string& dbfName);
  bool writeProjection(const std::string& prjName);
};

// The ESRI text of British National Grid written as the ".prj" of UK sets.
extern const char* const shp_bng_prj;

// ---------------------------------------------------------------------------
// Holds a drawing file or a shapefile read whole, with its large-file flag.
class TreadShp2 : public TzqObject {
public:
  TreadShp2();
  ~TreadShp2() override;
  const char* moduleName() const override { return "r_shp"; }

  // Reads the file whole (GetVectorFile); largefile when it passes
  // 10,000,000 bytes. False when it cannot be read (cause in err()).
  bool setName(const std::string& value);
  TgobArray* getG() const { return fg.get(); }
  const std::string& filename() const { return fname; }
  bool largefile() const { return flargefile; }
  // Whether the cached box of object `index` meets the box (edges count);
  // false for an index outside the drawing or an empty slot.
  bool inView(double x1, double y1, double x2, double y2, int32_t index) const;

  std::unique_ptr<TgobArray> fg; // the whole drawing
  std::string fname;
  bool flargefile = false;
};

// ---------------------------------------------------------------------------
// Free routines (the file type decides: file_dra or file_shp).

// The header box of a shapefile in metres; false (values untouched) when the
// file does not exist or is not a shapefile.
bool GetShpBounds(const std::string& filename, double& x1, double& y1, double& x2, double& y2);
// Reads a drawing file or shapefile into g (cleared first); false for other
// types (nothing read) and when reading fails (cause in g's err()).
bool GetVectors(TgobArray& g, const std::string& filename);
// The same into a new drawing made into g (the caller owns it); for other
// types g is left as it was.
bool GetVectorFile(std::unique_ptr<TgobArray>& g, const std::string& filename);
// Saves g in EPSG `epsgCode` through the one vector writer (writeVectorFile)
// by the type of the name: a drawing file, up to three shapefile sets split
// by type (polygons to the name, lines to "-lines.shp", points to
// "-points.shp" unless they are the only type), a GeoPackage, KML, GPX and
// the rest. EPSG 27700 gives the British National Grid ".prj", another
// positive code its WKT, 0 none (the drawing then taken to be in the
// British National Grid for the longitude/latitude formats). False when
// nothing could be written or a set failed (cause in g's err()).
bool SaveVectorFile(TgobArray& g, int32_t epsgCode, const std::string& filename);
bool SaveVectorFile(TgobArray& g, const std::string& filename);

} // namespace korvane
