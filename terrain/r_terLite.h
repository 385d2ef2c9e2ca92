#pragma once
// The terrain database: whole elevation grids of several cell sizes in one
// SQLite file. Each data set (TterLiteSet) is a row of "datasets", a table
// of tiles whose heights are blobs of millimetre integers and an index table
// of tile boxes; it binds the tiles that meet a view to incremental blob
// readers and answers node, smooth and facet heights. TterLite2 opens the
// file, searches its sets from the finest to the coarsest and keeps the
// altitude colour ramp (TaltColours) of the "colours" table.
//
// Queries open the file read-only and never create or change it: a missing
// file, or one without "datasets", gives no data and a log line. Only `add`
// and `remake` write a database. Main thread only.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/r_object.h"
#include "foundation/r_types.h"
#include "graphics/r_ColourBase.h"

struct sqlite3;
struct sqlite3_blob;

namespace korvane {

class TgridGeom3;
class TplaneMin;
class Tview;
class Tgrid;

// A read connection to one database file: opened read-only (or adopted from
// a caller who keeps it), with the statements the terrain reader needs.
class TterDb {
public:
  TterDb() = default;
  ~TterDb();
  TterDb(const TterDb&) = delete;
  TterDb& operator=(const TterDb&) = delete;
  // Opens an existing file read-only; false (nothing created) otherwise.
  bool openReadOnly(const std::string& filename);
  // Uses a connection the caller opened and keeps; it must outlive this.
  void adopt(sqlite3* db);
  void close();
  bool isOpen() const { return h != nullptr; }
  // Opened here (not a caller's connection).
  bool owned() const { return fowned; }
  bool tableExists(const std::string& table);
  sqlite3* handle() const { return h; }

  std::vector<sqlite3_blob*> blobs; // readers opened on this connection

private:
  sqlite3* h = nullptr;
  bool fowned = false;
};

// Pieces of a bound tile's rows of nodes, read a piece at a time through
// the tile's blob reader and kept while the reader stays open (the reader's
// read transaction keeps them equal to the file). A small direct-mapped
// table, never larger than the tile's own nodes.
struct TterRowPieces {
  static constexpr int32_t maxNodes = 64; // nodes a piece at most
  static constexpr int32_t maxSlots = 64;
  int32_t width = 0;        // nodes a piece
  uint64_t mask = 0;        // slots - 1
  std::vector<int64_t> key; // the piece each slot holds, -1 for none
  std::vector<int32_t> v;   // slots x width heights in millimetres
  TterRowPieces(int32_t cols, int32_t rows);
};

// One bound tile of a data set.
struct terTile {
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0; // from the index row (half-open box)
  double cellsize = 0;
  int64_t id = 0;
  int32_t cols = 0, rows = 0;
  bool used = false;
  bool empty = true;
  sqlite3_blob* pt = nullptr;
  std::unique_ptr<TterRowPieces> pieces; // made on the first read; goes with pt
};

class TterLiteSet {
public:
  // Reads the set's row of "datasets" (the first whose name equals name).
  TterLiteSet(TterDb* db, const std::string& name);
  ~TterLiteSet();
  TterLiteSet(const TterLiteSet&) = delete;
  TterLiteSet& operator=(const TterLiteSet&) = delete;

  // Binds the tiles that meet the box; true when any is bound.
  bool StartView(double x1, double y1, double x2, double y2);
  void clear();
  void clearUseage();
  int32_t inTile(double x, double y) const;
  bool gridZ(int32_t tile, double x, double y, double& z);
  bool gridZ(double x, double y, double& z);
  // Smooth heights; -999 for no data. The with-slope form also hands back the
  // plane of the facet it answered from (A, B, C).
  double getZ(double x, double y);
  double getZ(double x, double y, double& slope, double& bearing);
  // The same without the bearing when `bearing` is null.
  double getZ(double x, double y, double& slope, double* bearing);
  // Heights and slopes at the points (xs[i], ys[j]), each as getZ(x, y,
  // slope, nullptr) answers it, into j * nx + i; a cell's nodes and edge
  // readings are taken once for all its points. done 0 where a point is left
  // to getZ: no data there, or its slope probes leave its cell. With
  // `tangent`, the slopes' tangents instead. Gives the number of points
  // done.
  size_t slopes(const double* xs, int32_t nx, const double* ys, int32_t ny, double* z,
                double* slope, uint8_t* done, bool tangent = false);
  bool FacetZ(double x, double y, double& z, double& slope, double& bearing);
  void setSteps(int32_t n);
  // The tangent plane of the last slope answer.
  void lastPlane(double& a, double& b, double& c) const;

  static constexpr int32_t maxTiles = 200000; // bound at once
  static constexpr int32_t minSteps = 50;     // edge samples of the surface

  bool validGG = true;
  std::unique_ptr<TgridGeom3> gg;
  std::unique_ptr<TplaneMin> pm;
  int32_t lastCol = INT32_MIN, lastRow = INT32_MIN;
  bool lastLowerLeft = false;
  int32_t lastTile = -1;
  TterDb* db = nullptr;
  std::vector<terTile> a;
  std::string name;
  bool validValue = true;
  bool quiet = false; // logs nothing (a reader of another thread)
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0, cellsize = 0;
  // The curved surface's node (0, 0): the set's nodes lie at ox + i * cellsize,
  // oy + j * cellsize (0 for nodes on multiples of the cell, half a cell for
  // grids whose nodes are cell centres).
  double ox = 0, oy = 0;

private:
  void makeSurface();
  void supply(TgridGeom3* g);
  // The heights of the surface's nodes around the bound view, in
  // millimetres, read from the tiles a stretch of a row at a time the first
  // time the surface asks for a node of it, so that a row of a tile wider
  // than the view costs one read a stretch and not one a few nodes. A node
  // the stretch cannot give (no tile, an unread blob, a height equal to
  // kUnheld) holds kUnheld and is asked of gridZ.
  struct TviewNodes {
    static constexpr int32_t kWidth = 256;                  // nodes a stretch
    static constexpr int32_t kUnheld = INT32_MIN;           // asked of gridZ
    static constexpr int64_t kMostStretches = 1 << 19;      // in the box
    static constexpr size_t kMostHeld = size_t(1) << 22;    // nodes held at once
    int32_t c0 = 0, r0 = 0, cols = 0, rows = 0, across = 0; // none when cols is 0
    std::vector<int32_t> at;                                // stretch -> its place in v, or -1
    std::vector<int32_t> v;
    std::vector<uint8_t> bytes;
    int32_t lastTile = -1;
  };
  TviewNodes fnodes;
  void viewNodes(double bx1, double by1, double bx2, double by2);
  const int32_t* viewStretch(int32_t row, int32_t stretch);
  bool fcellComplete = true; // the corners of the facet's current cell
  bool fsurfComplete = true; // the twelve nodes of the surface's current cell
  bool fsurfDirty = true;    // the surface fetches its nodes again
  double pa = 0, pb = 0, pc = 0;
  std::vector<double> fus, fvs;  // slopes' points in cells
  std::vector<double> fnodeRows; // slopes' four rows of nodes
  int32_t frowsOf = INT32_MIN;   // their row of cells (none: INT32_MIN)
  int32_t frowsC0 = 0;           // and their first column
};

// The altitude colour ramp, stored in the "colours" table.
class TaltColours {
public:
  // Defaults; with a read connection the rows found override them.
  TaltColours();
  explicit TaltColours(TterDb* db);
  // Writes the ramp into a database being built (creates "colours").
  static bool writeTable(sqlite3* db, const TaltColours& c);
  void getcolour(double z, Tbgr& colour, int32_t intensity) const;
  void getcolour(double z, Tbgr& colour) const { getcolour(z, colour, 100); }
  void getcolour(double z, Tbgr& colour, double minz, double maxz) const;
  int32_t getcolour(double z, int32_t intensity) const;
  int32_t getcolour(double z) const { return getcolour(z, 100); }

  Tbgr mMinus100, mMinus10, mMinus0, m0, m150, m300, m450, m1000, m1500, contour;
  bool withsea = true;
};

class TterLite2 : public TzqObject {
public:
  explicit TterLite2(const std::string& filename);
  ~TterLite2() override;
  const char* moduleName() const override { return "r_terLite"; }

  const std::string& filename() const { return fname; }
  void setFname(const std::string& value);
  // Opens the file read-only when not open; no data when it is missing or has
  // no "datasets" (logged once).
  void load();
  void reLoad();
  void clear();
  // Queries go to a connection the caller keeps (an in-memory database).
  void adopt(sqlite3* db);
  // A reader of the same files for another thread: connections of its own,
  // the same data sets, options and view (vw), nothing shared with this one,
  // and no log lines (StartView and the queries may then run on that
  // thread). Null where a connection is a caller's or the files no longer
  // open to the same sets.
  std::unique_ptr<TterLite2> reader();
  // Changes whenever the files or sets are let go (a reader made before
  // then no longer reads the same).
  uint64_t sources() const { return fsources; }
  // Replaces the file by a new empty database; false with the cause in err().
  bool remake();
  bool addSecondFile(const std::string& filename);
  // Imports the tiles of one folder as the data set `group`; false with the
  // cause in err().
  bool add(const std::string& sourceDir, const std::string& group, int32_t fType);

  bool StartView(Tview& view);
  bool StartView(double x1, double y1, double x2, double y2);
  bool ViewZ(double x, double y, double& z);
  bool ViewZ(double x, double y, double& z, double& slope, double& bearing);
  // The same, also giving the plane (A, B, C) of the surface it answered from.
  bool ViewZ(double x, double y, double& z, double& slope, double& bearing, double& pa, double& pb,
             double& pc);
  bool ViewZ(double x, double y, double& z, double& angleToSun);
  // ViewZ with the slope only (no bearing is worked out).
  bool ViewSlope(double x, double y, double& z, double& slope);
  // ViewSlope at each point (xs[i], ys[j]), into j * nx + i (ok 0 where
  // ViewSlope is false), the points of a cell of the finest set answered
  // together. False, with nothing written, when the points are not all in
  // one tile of the set that answers them (then ask each). With `tangent`,
  // each slope is given as its tangent (rise over run).
  bool ViewSlopes(const double* xs, int32_t nx, const double* ys, int32_t ny, double* z,
                  double* slope, uint8_t* ok, bool tangent = false);
  bool GridZ(double x, double y, double& z);
  bool FacetZ(double x, double y, double& z, double& slope, double& bearing);
  void setSunPosition(double ele, double bear);
  static double SlopeShade(double maxSlopeDegrees, double slope, double bearing);
  double getZ(double x, double y, double& slope, double& bearing);
  double getZ(double x, double y);
  TterLiteSet* findSet(double x, double y);
  // Visits every pixel of the view of the last StartView(view), cell by cell.
  void DrawView(const TNotifyEvent& onPixelReady);
  // The coarsest set's cell size, 0 without sets.
  double cellSize();
  // The union of the data sets' boxes; false without sets.
  bool bounds(double& x1, double& y1, double& x2, double& y2);
  // The data sets, the file opened first.
  int32_t setCount() {
    load();
    return int32_t(ts.size());
  }
  TterLiteSet* set(int32_t i) { return ts[size_t(i)].get(); }
  const TaltColours& colours();
  double lastResolution() const { return flastResolution; }

  static constexpr int32_t maxSets = 1000;

  std::vector<std::unique_ptr<TterLiteSet>> ts; // coarsest first
  Tview* vw = nullptr;
  double sx = 0, sy = 0, sz = 0;
  int32_t lastTile = -1;
  TterLiteSet* lastset = nullptr;
  double flastResolution = 0;
  double pendingZ = 0, pendingSlope = 0, pendingBearing = 0;
  int32_t pendingcol = 0, pendingRow = 0;
  bool useFineSets = true;
  bool draft = false;
  bool quiet = false; // logs nothing
  double lastSlope = 0, lastBearing = 0;

private:
  template <class Ask> bool search(double x, double y, Ask ask);
  std::string fname, fname2;
  std::unique_ptr<TterDb> fdb, fdb2;
  std::unique_ptr<TaltColours> fcolours;
  bool ftriedOpen = false;
  uint64_t fsources = 0;
};

// The key a data set sorts by: the cell size with one decimal, padded with
// "0" to 7 characters, "=" and the name.
std::string terLiteKey(double cellsize, const std::string& name);
// The tile blob of a grid: columns x rows little-endian millimetre integers,
// row 0 (south) first.
std::string terLiteBlob(const Tgrid& g);

} // namespace korvane
