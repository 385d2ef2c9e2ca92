#pragma once
// The terrain core: the regular elevation grid in memory (Tgrid) with heights
// beyond its edges and between its nodes, its contours, the program's terrain
// file (".ter": TTer loads and saves it whole, TTerWrite writes it sample by
// sample, TTerRead reads it sample by sample, TerBounds reads its extent), the
// ESRI ASCII and x,y,z text grids (TArcGrid, TxyzGrid) and the scattered-point
// interpolator (Tinterpolate).
//
// A grid's node (col, row) lies at (fminx + col * fstep, fminy + row * fstep):
// column 0 is the western column, row 0 the southern row.
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "foundation/r_object.h"
#include "foundation/r_types.h"

namespace korvane {

namespace platform {
class TmappedFile;
}

class TgridGeom2;
class TplaneMin;
class Treadstream;

class Tgrid : public TzqObject {
public:
  Tgrid();
  Tgrid(uint32_t cols, uint32_t rows, double minx, double miny, double cellsize);
  ~Tgrid() override;
  const char* moduleName() const override { return "r_3d"; }

  // Sizes the grid (heights not cleared), resets the extremes and the null
  // marker (-999). False, the grid left 0 x 0 and the cause in err(), when
  // the store cannot be had.
  bool resize(uint32_t cols, uint32_t rows, double minx, double miny, double cellsize);
  // The stored height, col and row clamped into the grid; 0 for an empty grid.
  double getItem(int64_t col, int64_t row) const;
  // Stores a height; ignored outside the grid. The null marker sets hasnulls
  // and leaves the extremes alone.
  void setItem(int64_t col, int64_t row, double value);
  double directZ(int32_t col, int32_t row) const { return gmem[size_t(row) * fcols + col]; }
  void updateMinMax();
  // The height of any node: extrapolated one step beyond the edges, or in
  // tiled mode (onNeedNgrid set) read from the neighbouring tile or asked of
  // onOffWorld. Never fails: 0 when nothing answers.
  double gridZ(int32_t col, int32_t row);
  // The curved height at a position in cell units.
  double CurvedZ(double col, double row);
  // The heights, the neighbours' included, no longer change (a tile read
  // from its file): the curved surface keeps recent cells with their nodes
  // until the grid is sized again. The answers stay the same to the bit.
  void keepCells();
  // The curved height at a map position within 1 map unit of the grid (or
  // from fedgex, fedgey where they are set).
  bool GetZ(double x, double y, double& z);
  // The same with slope and bearing (radians, the bearing downhill), inside
  // the grid (from fedgex, fedgey where set) only.
  bool GetZ(double x, double y, double& z, double& slope, double& bearing);
  // Whether GetZ with slope and bearing answers at the position.
  bool holdsSlope(double x, double y) const;
  // GetZ with slope and bearing at n positions that holdsSlope, each answer
  // the same to the bit; a stretch of them is read as one run of the curved
  // surface.
  void slopeRun(int32_t n, const double* x, const double* y, double* z, double* slope,
                double* bearing);
  // The local plane at a map position (nothing outside the grid); the plane
  // is the grid's own and valid until the next call.
  TplaneMin* getPlane(double x, double y, int32_t resolution = 1);
  TplaneMin* gridPlane(int32_t col, int32_t row);
  // newGrid at another cell size: every k-th node for a whole ratio k, else
  // curved heights. A cell size (this grid's or the new) that is not finite
  // and above 0 leaves newGrid empty with the cause in err().
  void resample(Tgrid& newGrid, double newcellsize);
  // Where the segment from point 1 to point 2 pierces the curved surface.
  bool GetIntersection(double& x, double& y, double& z, double x1, double y1, double z1, double x2,
                       double y2, double z2, double tolerance);

  // Contours at height z, joined end to end: the whole grid, a window of
  // nodes (resolution n > 1 cuts each cell n x n on the curved surface), or a
  // map window sampled every `resolution` map units (which adds to xy).
  bool GetContour(double z, TpolyXyValues& xy);
  bool GetContour(double z, int32_t col1, int32_t row1, int32_t col2, int32_t row2,
                  TpolyXyValues& xy);
  bool GetContour(double z, int32_t col1, int32_t row1, int32_t col2, int32_t row2,
                  int32_t resolution, TpolyXyValues& xy);
  bool GetContour(double x1, double y1, double x2, double y2, double z, double resolution,
                  TpolyXyValues& xy);
  // Every level at once over the whole grid, in one pass over the cells:
  // lines[i] is what GetContour(levels[i], ...) gives. False when no level
  // gives a line.
  bool GetContours(const std::vector<double>& levels, std::vector<TpolyXyValues>& lines);
  void doTri(double z, double x1, double y1, double z1, double x2, double y2, double z2, double x3,
             double y3, double z3, TpolyXyValues& xy);

  uint32_t cols() const { return fcols; }
  uint32_t rows() const { return frows; }
  double minx() const { return fminx; }
  double miny() const { return fminy; }
  double maxx() const { return fmaxx; }
  double maxy() const { return fmaxy; }
  double minz() const { return fminz; }
  double maxz() const { return fmaxz; }
  double cellsize() const { return fstep; }

  std::unique_ptr<TgridGeom2> g2; // curved surface; made on the first curved query
  std::vector<double> gmem;       // fcols x frows heights, row 0 (south) first
  uint32_t fcols = 0, frows = 0;
  std::unique_ptr<TplaneMin> fPlane;
  double fminx = 0, fminy = 0; // node (0, 0)
  double fmaxx = 0, fmaxy = 0; // the north-east node
  // The west and south edge of a tile box that lies less than a cell beyond
  // node (0, 0): GetZ answers from there; NaN for none.
  double fedgex = std::numeric_limits<double>::quiet_NaN();
  double fedgey = std::numeric_limits<double>::quiet_NaN();
  double fminz = 2147483647, fmaxz = -2147483647;
  double fstep = 0;        // cell size
  void* tagOb = nullptr;   // free for the owner
  double nullvalue = -999; // no-data marker
  bool hasnulls = false;
  int32_t offset = 36;
  Tgrid *wGrid = nullptr, *nGrid = nullptr, *eGrid = nullptr, *sGrid = nullptr;
  int32_t pendingGrid = 0; // 0 north, 1 east, 2 south, 3 west
  TNotifyEvent onNeedNgrid, onNeedEgrid, onNeedSgrid, onNeedWgrid, onOffWorld;
  double pendingx = 0, pendingy = 0, pendingz = 0;
  bool smoothen = false;

private:
  void makeSurface(); // g2, where none yet
  double plainZ(int32_t col, int32_t row) const;
  double tiledZ(int32_t col, int32_t row);
  void cutCells(double z, int32_t col1, int32_t row1, int32_t col2, int32_t row2,
                TpolyXyValues& xy);
};

// ---- the terrain file ----
// Layout, little-endian, packed:
//   0 u8 version (3)   1 u8 flags (bit 2: 32-bit float samples, else 16-bit
//   codes)   2 u8 units (0)   3 u8 spare   4 f32 leftX   8 f32 bottomY
//   12 f32 minZ   16 f32 maxZ   20 f32 stepX   24 f32 stepY   28 i32 rows
//   32 i32 cols   36 samples, row 0 (south) first, west to east;
//   then i32 footer length (8) and f32 null marker.
struct TERhead {
  uint8_t version = 3, flags = 2, units = 0, spare = 0;
  float leftX = 0, bottomY = 0, minZ = 0, maxZ = 0, stepX = 0, stepY = 0;
  int32_t rows = 0, cols = 0;
};
constexpr int32_t terHeadSize = 36;

// Reads a header from 36 bytes; checks it against the file's length: rows and
// columns positive, every sample inside the file, steps finite and above 0,
// and the corner and far corner finite floats. False with `why`.
bool terParseHead(const uint8_t* p, int64_t fileSize, TERhead& h, std::string& why);
void terStoreHead(const TERhead& h, uint8_t* p);
// The height of a 16-bit code.
float terDecode(uint16_t w);

class TTer : public Tgrid {
public:
  const char* moduleName() const override { return "r_3d"; }
  // Loads the file into g; false, g left empty and the cause in err(), for a
  // file that cannot be read or is shorter than its header says.
  bool read(Tgrid& g, const std::string& filename);
  bool setname(const std::string& value);
  const std::string& filename() const { return fname; }
  // Writes the grid as a float terrain file; false with the cause in err().
  bool saveAs(const Tgrid& grid, const std::string& filename);
  bool saveAs(const std::string& filename) { return saveAs(*this, filename); }
  bool getBounds(const std::string& filename, double& x1, double& y1, double& x2, double& y2,
                 double& cellsize);

  std::string fname;
  bool aborted = false;
};

class TTerWrite : public TzqObject {
public:
  static constexpr int64_t maxBuffer = 20000000;
  // Creates a complete file of null samples under a temporary name beside
  // `filename`, which it takes when finished (an existing file is replaced
  // then, and kept when the writer fails). ok() is false, with the cause in
  // err(), when it cannot.
  TTerWrite(const std::string& filename, uint32_t cols, uint32_t rows, double minx, double miny,
            double cellsize);
  TTerWrite(const std::string& filename, const Tgrid& grid);
  // Finishes a writer not finished yet.
  ~TTerWrite() override;
  // Commits, writes the extremes into the header, closes and gives the file
  // its name; false, with the cause in err(), when any step fails (the old
  // file then stays).
  bool finish();
  const char* moduleName() const override { return "r_3d"; }

  bool ok() const { return fok; }
  void setZ(int32_t col, int32_t row, double z);
  bool commit();

  int64_t bufrow = 0, bufrows = 0, bufsize = 0;
  TERhead head;
  double minz = 1000000, maxz = -1000000;
  std::vector<float> buf; // bufrows whole rows

private:
  struct Impl;
  std::unique_ptr<Impl> fimpl; // the open file
  bool fok = false;
  bool fset = false; // setZ was given a value
  bool fail(const std::string& why);
};

// The extent of a terrain (".ter"), x,y,z or ESRI ASCII grid file by its
// extension, read without loading the heights.
bool TerBounds(const std::string& filename, double& x1, double& y1, double& x2, double& y2,
               double& cellsize, int32_t& cols, int32_t& rows);

// Random access to a terrain file: small files (below 20,000,000 bytes) are
// held in memory, larger ones mapped read-only and read in place (sample by
// sample from disk where the system cannot map them).
class TTerRead : public TzqObject {
public:
  static constexpr int64_t memoryLimit = 20000000;
  explicit TTerRead(const std::string& filename);
  ~TTerRead() override;
  const char* moduleName() const override { return "r_3d"; }

  bool valid() const { return fvalid; }
  bool inMemory() const { return !buf.empty(); }
  // The samples in place (row 0 first), every one finite: in buf, or in the
  // mapped file for a file of memoryLimit bytes or more; nullptr when
  // neither holds them.
  const uint8_t* samples() const { return fsamples; }
  // The sample, col and row clamped; 0 for an unusable file.
  double getrawz(int32_t col, int32_t row);
  double CurvedZ(double col, double row);
  // With `surface` (from ownSurface), through that surface instead of the
  // file's own.
  bool getZ(double x, double y, double& z, TgridGeom2* surface = nullptr);
  bool GetZ(double x, double y, double& z, double& slope, double& bearing);
  // Whether GetZ with slope and bearing answers at the position.
  bool holdsSlope(double x, double y) const;
  // GetZ with slope and bearing at n positions that holdsSlope, each answer
  // the same to the bit; a stretch of them is read as one run of the curved
  // surface.
  void slopeRun(int32_t n, const double* x, const double* y, double* z, double* slope,
                double* bearing);
  // getZ at n places (with slope not null, GetZ; bearing may then be null
  // for the slopes alone): valid[i] is
  // what the call returns for place i, and z (slope, bearing) are 0 where it
  // is false. inBox: only the places inside the file's box have ground, as
  // with GetZ (getZ takes a metre more on every side).
  // With `surface` (from ownSurface), through that surface instead of the
  // file's own.
  void getRun(int32_t n, const double* x, const double* y, double* z, double* slope,
              double* bearing, uint8_t* valid, bool inBox = false, TgridGeom2* surface = nullptr);
  // getRun's places inside the file's box with slopes, short of their angles:
  // the heights and the parts of each place's slope plane normal that
  // TgridGeom2::curvedPlanes gives (0 where valid[i] is false). False, with
  // nothing written, for an unusable or smoothed file.
  // With `surface` (from ownSurface), through that surface instead of the
  // file's own.
  bool planeRun(int32_t n, const double* x, const double* y, double* z, double* rise, double* up,
                uint8_t* valid, TgridGeom2* surface = nullptr);
  // A surface of its own over the file's samples in place, for planeRun on
  // another thread: runs through surfaces of their own read the samples
  // alone and may run at once. nullptr for a file read from disk sample by
  // sample, whose reads share the stream.
  std::unique_ptr<TgridGeom2> ownSurface();
  TplaneMin* getPlane(double x, double y, int32_t resolution = 1);

  std::unique_ptr<Treadstream> fs;
  TERhead head;
  std::unique_ptr<TplaneMin> fplane;
  std::unique_ptr<TgridGeom2> g2;
  bool isWord = false; // 16-bit coded samples: the flags lack the value 2
  std::vector<uint8_t> buf;
  bool smoothen = false;
  int32_t cols = 0, rows = 0;
  // (minx, miny) node (0, 0), (maxx, maxy) the north-east node.
  double minx = 0, miny = 0, maxx = 0, maxy = 0, minz = 0, maxz = 0, cellsize = 0;
  // Where the file answers: its nodes are the centres of its cells, so the
  // box lies half a cell beyond the outer nodes (GDAL's box of a grid).
  double boxx1 = 0, boxy1 = 0, boxx2 = 0, boxy2 = 0;

private:
  // Whether the mapped file still holds the samples read (`askSize`: its
  // size asked as well); a file cut short while open makes this reader
  // unusable, with the cause in err().
  bool intact(bool askSize = false);
  bool fvalid = false;
  std::string fname;
  // Mapped by the system, not loaded: a large file stays out of the
  // program's memory and its samples are read in place.
  std::unique_ptr<platform::TmappedFile> fmap;
  const uint8_t* fsamples = nullptr;
};

// ---- text grids ----
class TArcGrid : public Tgrid {
public:
  const char* moduleName() const override { return "r_3d"; }
  // Loads the file into g (a fresh grid); valid() tells whether the header
  // was usable. False with the cause in err().
  bool read(Tgrid& g, const std::string& filename);
  // Loads from bytes already in memory.
  bool readBytes(Tgrid& g, const std::string& bytes);
  bool setname(const std::string& value);
  bool getBounds(const std::string& filename, double& x1, double& y1, double& x2, double& y2,
                 double& cellsize);
  bool valid() const { return fvalid; }

  std::string fname;
  bool fvalid = false;
  int32_t lastcols = 0, lastrows = 0;
  bool aborted = false;
};

class TxyzGrid : public Tgrid {
public:
  const char* moduleName() const override { return "r_3d"; }
  // Checks that the file is a complete regular grid: evenly spaced (to 1e-9
  // of the cell), the same spacing in x and y, every node once.
  bool getBounds(const std::string& filename, double& x1, double& y1, double& x2, double& y2,
                 double& cellsize);
  bool read(Tgrid& g, const std::string& filename);
  bool readBytes(Tgrid& g, const std::string& bytes);
  bool setname(const std::string& value);
  bool valid() const { return fvalid; }

  std::string fname;
  bool fvalid = false;
  uint32_t lastcols = 0, lastrows = 0; // the node counts found by the last check

private:
  bool check(const std::string& bytes, double& x1, double& y1, double& x2, double& y2,
             double& cellsize);
  std::vector<xyzrec> fpts;
};

// ---- interpolation ----
// Inverse-distance-squared average of the nearest point in each of eight
// 45-degree sectors around the position (sector 0 centred on north).
class Tinterpolate : public TzqObject {
public:
  const char* moduleName() const override { return "r_3d"; }
  void add(double x, double y, double z) { xyz.push_back({x, y, z}); }
  int32_t count() const { return static_cast<int32_t>(xyz.size()); }
  void clear();
  double getZ(double x, double y);
  // The sector 0..7 of a bearing in radians.
  static int32_t sectorOf(double bearing);

  struct Tnear {
    double d = 0;
    int32_t index = -1;
  };
  Txyzvalues xyz;
  Tnear p[8];
};

} // namespace korvane
