#pragma once
// One-degree elevation tiles and the terrain tiles made from them: Thgt
// holds an SRTM ".hgt" tile (1201 or 3601 samples a side), Tdt2 a DTED
// level 2 ".dt2" tile; both give bilinear heights by latitude and longitude
// and fill voids from the samples around them. Tsrtm lists a folder of
// tiles, loads each on first use and writes terrain files sampled on a
// regular grid of the map's coordinate system.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/r_object.h"

namespace korvane {

class TlatLong2;
class Tinterpolate;

constexpr int16_t tileVoid = -32768; // a sample without height

// What both tile readers share: the samples, the box and the void filling.
class TdemTile : public TzqObject {
public:
  TdemTile();
  ~TdemTile() override;
  const char* moduleName() const override { return "r_srtm"; }

  bool loaded() const { return !a.empty(); }
  bool inTile(double lat, double Long) const;
  // The sample of column col (west to east) and row row (0 at the north
  // edge), a void filled from the valid samples within 5 columns and rows;
  // tileVoid when none is there.
  int16_t getHt(int32_t col, int32_t row);
  // The bilinear height at a position; false outside the tile, for an unread
  // tile, or where a corner has no height.
  bool getZ(double lat, double Long, double& z);

  std::vector<int16_t> a;
  std::string fname;
  std::unique_ptr<Tinterpolate> ip;
  int32_t cols = 0, rows = 0;                    // samples per row (west to east) and rows
  double minx = 0, miny = 0, maxx = 0, maxy = 0; // the box in degrees

protected:
  virtual int16_t sample(int32_t col, int32_t row) const = 0;
  void setBox(double lat, double Long);
};

class Thgt : public TdemTile {
public:
  // Reads the tile; false, no samples and the cause in err(), for a file
  // that is not 2 x 1201^2 or 2 x 3601^2 bytes or whose name is no tile name
  // ("N51W001").
  bool setname(const std::string& filename);

protected:
  int16_t sample(int32_t col, int32_t row) const override { return a[size_t(row) * cols + col]; }
};

class Tdt2 : public TdemTile {
public:
  // Reads the tile ("n51_w001_1arc_v3.dt2"); heights in signed magnitude,
  // -32767 a void. False, no samples, for a short file or a name that does
  // not parse.
  bool setname(const std::string& filename);
  // Longitude lines of a level 2 tile at that south-west latitude.
  static int32_t linesAt(double lat);

protected:
  // Line col holds rows samples from the south end.
  int16_t sample(int32_t col, int32_t row) const override {
    return a[size_t(col) * rows + size_t(rows - 1 - row)];
  }
};

// Parses "N51W001" (SRTM) or "n51_w001..." (DTED) at the start of a bare name.
bool tileName(const std::string& name, bool dted, double& lat, double& Long);

struct tileRec {
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0; // west, south, east, north
  int32_t index = 0;                     // position in the folder's list
};

class Tsrtm : public TzqObject {
public:
  Tsrtm();
  ~Tsrtm() override;
  const char* moduleName() const override { return "r_srtm"; }

  void clear();
  void setDirH(const std::string& folder);
  void setDirD(const std::string& folder);
  TlatLong2& ll() { return *fLL; }
  // The height at a map position; false where no tile of the folder gives one.
  bool getZ(double x, double y, double& z);
  // Writes a terrain file; nodes without height keep -999 and make it false.
  // tileWritten tells whether the file was written, whole, all the same.
  bool makeTile(const std::string& filename, int32_t cols, int32_t rows, double minx, double miny,
                double cellsize);
  bool makeTile(const std::string& filename, double minx, double miny, double maxx, double maxy,
                double cellsize);
  bool makeTile(const std::string& filename, double minx, double miny, double maxx, double maxy);
  bool tileWritten = false; // the last makeTile wrote its file

  struct Tentry {
    std::string name;               // full file name
    std::unique_ptr<TdemTile> tile; // loaded on first use
    bool tried = false;             // a read was tried (and failed when tile is empty)
  };
  std::unique_ptr<TlatLong2> fLL;
  std::string dirH, dirD;
  std::vector<tileRec> Hex, Dex;
  std::vector<Tentry> hList, dList;
  bool isArcSecond = false;
  bool highRes = false;

private:
  TdemTile* find(bool dted, double lat, double Long);
};

} // namespace korvane
