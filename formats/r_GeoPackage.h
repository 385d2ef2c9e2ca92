#pragma once
// GeoPackage files: the geometry blob (GeoPackage binary header, optional
// envelope, Well-Known Binary), the writer of drawings into new GeoPackage
// files (`TwriteGpkg`), the reader of any GeoPackage's feature tables into a
// drawing (`TreadGpKg`), one feature table drawn straight from its file by
// view box (`TGpkgLayerDirect`) and the Ordnance Survey VectorMap Local
// reader (`TVMLgpkg`, `Tvml`).
//
// All SQL goes through the SQLite layer with names quoted as identifiers and
// values bound as parameters. Failures answer false (or an empty result)
// with the cause in the worker's err; nothing throws to callers. Main thread
// only.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/r_object.h"
#include "foundation/r_types.h"

struct sqlite3_stmt;

namespace korvane {

class TliteDB;
class Tgob;
class TgobArray;
class Tcolumns;
struct TsqlParam;
using TmemStream = std::vector<uint8_t>;

// Kinds that the VectorMap Local reader hands to the blob decoder for road
// and railway centre lines; decoded as lines, never object types of drawings.
constexpr int32_t o_road = 200;
constexpr int32_t o_rail = 201;

// The application ids of GeoPackage files: "GP10" (written), "GP11", "GPKG".
constexpr uint32_t gpkg_appid_gp10 = 1196437808;
constexpr uint32_t gpkg_appid_gp11 = 1196437809;
constexpr uint32_t gpkg_appid_gpkg = 1196444487;

// The 8-byte blob header.
struct gHeader {
  uint8_t magic[2] = {0x47, 0x50}; // "GP"
  uint8_t version = 0;             // 0: version 1 of the encoding
  uint8_t flags = 0;               // bit 0 header byte order, bits 1-3 envelope, bit 4 empty
  int32_t epsg = 0;                // srs_id of the geometry
};
// An x and y envelope (the order of the blob).
struct extentRec {
  double left = 0, right = 0, bottom = 0, top = 0;
};

// ---- geometry blob (r_GeoPackage_blob.cpp) ----
// What the header of a blob says; `ok` false for a blob that is too short,
// lacks the magic, or announces an envelope kind that does not exist.
struct TgpkgBlobHead {
  bool ok = false;
  bool empty = false;   // the empty-geometry flag
  bool hasEnv = false;  // an envelope with x and y ranges is present
  int32_t epsg = 0;     // srs_id
  extentRec env;        // x and y ranges of the envelope when hasEnv
  size_t wkbOffset = 0; // byte where the WKB starts
};
TgpkgBlobHead gpkgBlobHead(const uint8_t* p, size_t n);

// Decodes a single geometry into `parts`. The blob is read by its flags
// (envelope of 0, 32, 48 or 64 bytes; header and WKB in either byte order)
// and never past its end. `obType` names the shape expected: o_point and
// o_text a WKB Point; o_line, o_road and o_rail a LineString; o_polyGon a
// Polygon. False, parts untouched, for a blob of another WKB type, a short,
// empty or hostile blob, a line without points or a polygon without rings;
// a polygon whose rings all have fewer than 4 points gives false and no
// parts (shorter rings are dropped, empty ones skipped). Any other obType
// reads nothing and gives true.
bool decodeGeom(int32_t obType, TpolyXyValues& parts, const TmemStream& mem);
bool decodeGeom(int32_t obType, TpolyXyValues& parts, const uint8_t* p, size_t n);
// Decodes a multi-geometry of o_multipoint, o_multiline or o_multipolygon
// into one member per component (no ring dropped). False, members empty,
// for a blob of another type, no members, or a short or hostile blob.
bool decodeMultiGeom(int32_t obType, TpolyPolyXYvalues& members, const TmemStream& mem);
bool decodeMultiGeom(int32_t obType, TpolyPolyXYvalues& members, const uint8_t* p, size_t n);
// The object type of the WKB type code in a blob (o_point, o_line,
// o_polyGon, o_multipoint, o_multiline, o_multipolygon); 0 for any other
// code or a blob that cannot be read.
int32_t getGPKGobType(const TmemStream& blob);
int32_t getGPKGobType(const uint8_t* p, size_t n);
// The object type of a `geometry_type_name` (exact upper case); 0 otherwise.
int32_t geomType(const std::string& name);
// The box of a blob: its envelope, else the box of its coordinates. False
// for a blob without a readable geometry.
bool geomExtent(const uint8_t* p, size_t n, double& x1, double& y1, double& x2, double& y2);
// One simple shape of a blob: o_point, o_line or o_polyGon and its parts
// (for a polygon its rings, outer first).
struct TgpkgShape {
  int32_t type = 0;
  TpolyXyValues xy;
};
// Decodes a blob of any geometry type into one shape per simple member:
// points, lines and polygons, their multi forms, collections (to a depth of
// 8), and the curve types (CircularString, CompoundCurve, CurvePolygon,
// MultiCurve, MultiSurface) with each arc drawn as chords of at most 4
// degrees; Triangle, PolyhedralSurface and TIN give polygons. Empty members
// give no shape; an empty blob gives true and none. False, shapes empty,
// for a short or hostile blob or an unknown type.
bool decodeShapes(const uint8_t* p, size_t n, std::vector<TgpkgShape>& shapes);
// The lowest and highest height of a blob's positions; false when it has
// none (no Z, empty, or not a geometry).
bool gpkgHeights(const uint8_t* p, size_t n, double& lo, double& hi);
// The members an object is written as: a point or text its first point; a
// line each part of 2 or more points; a polygon one member per outer ring
// with its holes, rings nested by depth (a ring inside a hole is an outer
// ring again), every ring closed and kept in its own direction, rings of
// fewer than 4 points after closing left out. False when nothing is left.
bool gpkgMembers(const Tgob& ob, TpolyPolyXYvalues& members);
// Encodes an object into `mem`, sized to the blob: a point or text as a
// Point (29 bytes); a line or polygon of one member (gpkgMembers) as a
// LineString or Polygon, of several, or of one with asMulti, as a
// MultiLineString or MultiPolygon, with an envelope of the points written.
// False (mem empty) for other types or an object without the points its
// type needs.
bool encodeGob(const Tgob& ob, int32_t epsg, TmemStream& mem, bool asMulti = false);

// ---- writer (r_GeoPackage_write.cpp) ----
class TwriteGpkg : public TzqObject {
public:
  TwriteGpkg();
  ~TwriteGpkg() override;
  const char* moduleName() const override { return "r_GeoPackage"; }

  // Writes the drawing's points, lines, polygons and texts into a new file
  // (tables "Polygon_1", "Line_1", "Point_1", "Text_1"), only the selected
  // objects with selectedOnly. The file is built under a temporary name
  // beside the target and renamed over it when complete: on failure (false,
  // cause in err) the target is left as it was. An EPSG code that neither
  // the EPSG database nor the EPSG folder knows is written as undefined (-1).
  bool write(TgobArray* g, const std::string& filename, bool selectedOnly);
  // The same with the tables named group + "_Polygon" and so on.
  bool write(TgobArray* g, const std::string& group, const std::string& filename);
  // The group text fit for table names: ASCII letters and digits kept,
  // blanks become "_", anything else dropped.
  static std::string groupName(const std::string& group);

  std::string datestr;      // creation time, "YYYY-MM-DDTHH:MM:SS.mmmZ" (UTC)
  int32_t flayer = 1;       // number of the data set written
  double version = 1.0;     // format version, written into the metadata
  int32_t epsgCode = 27700; // EPSG code of the coordinates; -1 undefined
  // Test seam: the number of statements that run before the next one is
  // made to fail as a full disk would; -1 (the default) never.
  int32_t testFailAfter = -1;

private:
  bool doWrite(TgobArray* g, const std::string& group, const std::string& filename,
               bool selectedOnly);
  bool MakeEmpty();
  bool addEpsg();
  bool doType(TgobArray& g, int32_t type, const std::string& table, bool selectedOnly);
  bool updateBounds();
  bool exec(const std::string& sql, const std::vector<TsqlParam>& params);
  std::unique_ptr<TliteDB> db;
};

// Writes a drawing into a GeoPackage file with the EPSG code (27700 when
// not above 0); false with the cause in `error` when it fails.
bool writeGpkg(TgobArray* g, int32_t epsg, const std::string& filename, bool selectedOnly,
               std::string* error = nullptr);

// ---- reader (r_GeoPackage_read.cpp) ----
class TreadGpKg;

// One feature table of a GeoPackage.
class TtableRec : public TzqObject {
public:
  TtableRec();
  ~TtableRec() override;
  const char* moduleName() const override { return "r_GeoPackage"; }

  TreadGpKg* gpkg = nullptr; // the reader that made it, not owned
  bool inView = false;       // takes part in the current read
  bool visible = true;
  std::unique_ptr<Tcolumns> zqColumns;   // the table's zq_ columns
  std::unique_ptr<Tcolumns> columns;     // the attribute columns (rawIndex: position)
  int32_t rawObtype = 0;                 // object type of geometry_type_name; 0 unknown
  int32_t obType = 0;                    // object type of the features made; 0 mixed types
  int32_t epsg = 0;                      // srs_id
  uint32_t records = 0;                  // row count
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0; // box from gpkg_contents; 0 when not listed
  std::string geomColumn;                // geometry column name
  std::string keyColumn;                 // primary key column; empty when none
  std::string name;                      // table name
};

class TreadGpKg : public TzqObject {
public:
  TreadGpKg();
  ~TreadGpKg() override;
  const char* moduleName() const override { return "r_GeoPackage"; }

  // Opens the file and lists its feature tables; false (no tables, valid()
  // false) for a missing file or one that is not a GeoPackage.
  bool setname(const std::string& filename);
  const std::string& filename() const { return fname; }
  bool valid() const { return fvalid; }
  uint32_t TableCount() const { return fcount; }
  uint32_t RecordCound() const { return frecords; }
  // The record of a table number; none outside the list.
  TtableRec* getTable(int32_t index);
  int32_t getEpsg(int32_t index);
  static int32_t geomType(const std::string& name) { return korvane::geomType(name); }
  // Reads the tables whose numbers are in the set (all for an empty set)
  // into the drawing, replacing its objects and columns: tables of every
  // geometry type, curves drawn as chords; an object per simple member of
  // a row (this system's own files: one per type, parts together), each
  // with its row's values and its table's number in groupId.
  bool read(TgobArray& g, const bSet& tables);
  bool read(TgobArray& g) { return read(g, bSet()); }

  std::string fname;
  bool fvalid = false;
  uint32_t fcount = 0, frecords = 0;
  double fminx = 0, fminy = 0, fmaxx = 0, fmaxy = 0;
  double fversion = 0; // version from the metadata table; 0 for other software
  // Rows of the last read whose heights vary, drawn flat (one height is the
  // objects' own).
  int64_t flattened = 0;
  // What the last read could not keep as it was, a line each.
  TStrings notes() const;
  std::unique_ptr<TliteDB> db;
  std::vector<std::unique_ptr<TtableRec>> geomTables; // list order = table number

private:
  // Reads one table; kind is the table's object type (0: mixed types).
  // cols are the columns the drawing takes after the read.
  void readTable(TgobArray& g, Tcolumns& cols, TtableRec& t, int32_t index, int32_t kind);
};

// The extremes of the file's gpkg_contents (0 when it has no rows, -1 when
// the table is missing); false for a missing file.
bool gpkgBounds(const std::string& filename, double& x1, double& y1, double& x2, double& y2);
// The table_name of every gpkg_geometry_columns row; false for a missing file.
bool gpkgLayers(const std::string& filename, TStrings& list);
// Reads a GeoPackage into a drawing: false for a missing file or one
// without feature tables. `epsg` gets the first table's srs_id. Without a
// name list all tables are read; an empty list is filled with every
// table's name (and `types` with each table's object type), and all are
// read; otherwise only the tables named (ignoring case), none when no name
// matches a table. `notes`, when given, takes what the read could not keep
// as it was.
bool getGpkg(TgobArray& g, int32_t& epsg, const std::string& filename, TStrings* names,
             TiList* types = nullptr, TStrings* notes = nullptr);
bool getGpkg(TgobArray& g, const std::string& filename);

// ---- one table drawn from the file (r_GeoPackage_direct.cpp) ----
class TGpkgLayerDirect : public TzqObject {
public:
  TGpkgLayerDirect(const std::string& filename, const std::string& layerName);
  ~TGpkgLayerDirect() override;
  const char* moduleName() const override { return "r_GeoPackage"; }

  // Makes g hold the table's objects that meet the box (edges included);
  // true when g then holds any. A box equal to the last one read leaves g
  // as it is. Every object inside the box is taken: `limit` is not applied.
  bool read(TgobArray& g, double x1, double y1, double x2, double y2, int32_t limit);
  bool read(TgobArray& g, double x1, double y1, double x2, double y2) {
    return read(g, x1, y1, x2, y2, 10000);
  }
  // Walks the same rows as read without building a drawing: for each
  // object found the work object `fgob` takes its id, attribute values and
  // parts (one call per member of a multi-geometry) and onPlay is called.
  void play(double x1, double y1, double x2, double y2);
  Tcolumns& columns() { return *fcolumns; }
  uint32_t count() const { return fObCnt; }
  Tgob* gob() { return fgob.get(); }

  std::unique_ptr<Tgob> fgob;                    // the work object of play
  std::function<void(TGpkgLayerDirect*)> onPlay; // called by play for each object

  std::unique_ptr<Tcolumns> fcolumns;
  int32_t gCol = -1;     // position of the geometry column
  int32_t rawObType = 0; // 1, 2, 6, 10, 11, 12 or 0 (other geometry type names)
  uint32_t fObCnt = 0;   // rows of the table
  std::unique_ptr<TliteDB> db;
  std::string idcol; // the feature id column
  double lastx1 = 0, lasty1 = 0, lastx2 = 0, lasty2 = 0;
  bool haveLast = false;   // a box has been read
  int32_t obtype = 0;      // 1, 2, 6 or 20 (a mixed table: its first row's); 0 unknown
  int32_t tableKind = 0;   // o_point, o_line or o_polyGon of the geometry type name
  bool mixedTypes = false; // GEOMETRY or GEOMETRYCOLLECTION: rows of every type are drawn
  std::string layerName;
  std::string geomColumn;
  int32_t epsgCode = 0;
  double minx = 0, miny = 0, maxx = 0, maxy = 0; // the table's box

private:
  // Calls fn for each row whose shape meets the box, with its decoded members.
  void
  visit(double x1, double y1, double x2, double y2,
        const std::function<void(sqlite3_stmt*, const std::string&, std::vector<TgpkgShape>&)>& fn);
  // The object type of a shape: a point of a text layer is a text.
  int32_t shapeObType(int32_t shapeType) const;
  TiList attrPos;  // table position of each attribute column
  TiList attrType; // its field type, kept apart from the columns, which a
                   // layer's style choice may replace with another set
};

// ---- VectorMap Local (r_GeoPackage_vml.cpp) ----
class TVMLgpkg : public TzqObject {
public:
  TVMLgpkg();
  ~TVMLgpkg() override;
  const char* moduleName() const override { return "r_GeoPackage"; }

  // Opens the file and reads its box and feature counts; false when it
  // cannot be opened.
  bool setname(const std::string& value);
  // Fills the fid lists with the features whose R*Tree box overlaps the box
  // (strictly: touching is not enough); a box of x1 = x2 = 0 means the whole
  // file. True when any was found.
  bool findObjects(double x1, double y1, double x2, double y2);
  bool findObjects() { return findObjects(0, 0, 0, 0); }
  void returnToStart();

  // ---- one feature at a time ----
  // Reads the next found feature (areas, lines, roads, rails, points, texts)
  // into the current-feature fields; false after the last.
  bool getNext();
  // From position cnt on, reads found features of one kind (1 points; 2
  // lines, roads and rails; 6 areas; 20 texts) until one whose feature code
  // is listed; false (cnt at the kind's end) when none is.
  bool getNext(int32_t kind, const TcList& featureCodes);
  // The feature code of the index-th found feature of a kind; 0 when none.
  uint32_t featureCodeOf(int32_t kind, int32_t index);
  // Reads the row of fid `id` of a table: its geometry into mem and its
  // other columns into the current-feature fields; true when a blob was read.
  bool getObjectBlob(int32_t kind, const std::string& table, int64_t id, TmemStream& mem);
  bool getGeommem(int32_t kind, const std::string& table, int64_t id);
  // Per-kind readers of the index-th found feature; false (err "no") when
  // its geometry is missing or empty.
  bool getPoly(int32_t index);
  bool getLine(int32_t index);
  bool getRoad(int32_t index);
  bool getRail(int32_t index);
  bool getPoint(int32_t index);
  bool getText(int32_t index);

  std::unique_ptr<TliteDB> db;
  std::string fname;
  double fminx = -1, fminy = -1, fmaxx = -1, fmaxy = -1;
  int32_t cntP = 0, cntL = 0, cntRd = 0, cntRl = 0, cntPt = 0, cntTx = 0;
  bool withCentrelines = false;
  TStrings lineIDs, polyIDs, pointIDs, textIDs, roadIDs, railIDs;
  uint32_t foundCnt = 0, cnt = 0;
  int32_t polycnt = -1, linecnt = -1, textcnt = -1, pointcnt = -1;
  int32_t option = 0; // 1 while a road centre line is read (its name and number too)
  TmemStream mem;     // the blob being decoded
  // the current feature
  uint32_t featureCode = 0;
  std::string description, id, textStr, roadName, roadNumber;
  double orientation = 0, height = 0; // orientation in degrees
  int32_t anchorPosition = 0, font = 0;
  int32_t obType = 0; // its kind code
  extentRec extent;
  TpolyXyValues xy;

private:
  bool readAt(int32_t position);
  bool readKind(int32_t kind, int32_t index);
  const TStrings& idsOf(int32_t kind) const; // the fid list of a kind code
};

class Tvml : public TzqObject {
public:
  Tvml();
  ~Tvml() override;
  const char* moduleName() const override { return "r_GeoPackage"; }

  bool setname(const std::string& filename);
  // Fills the six drawings with the features inside the box (x1 >= x2:
  // the whole file); true when anything was found.
  bool findObjects(double x1, double y1, double x2, double y2);
  bool findObjects() { return findObjects(0, 0, 0, 0); }
  // The next object in the order areas, lines, roads, rails, points, texts;
  // false after the last (gob unchanged). The object stays its drawing's.
  bool getNext(Tgob*& gob);
  void returntoStart() { cnt = 0; }
  // Reads the whole file into g (copies of every object).
  bool read(TgobArray& g, const std::string& filename);

  std::string fname;
  uint32_t cnt = 0, total = 0;
  int32_t cntP = 0, cntL = 0, cntRd = 0, cntRl = 0, cntPt = 0, cntTx = 0;
  std::unique_ptr<TVMLgpkg> gpkg;
  std::unique_ptr<TgobArray> pointG, lineG, polyG, textG, roadG, railG;

private:
  bool fillKind(int32_t kind, const TStrings& ids, TgobArray& g);
};

} // namespace korvane
