#pragma once
// A raster tile set: one SQLite file holding a pyramid of georeferenced tiles,
// one level per resolution. Each level is a table of encoded tile files (id,
// tile) and an index table of tile boxes (level name + "_index": id, minx,
// maxx, miny, maxy, columns, rows); the catalogue table `datasets` has a row
// per level (name, count, minx, miny, maxx, maxy, format, mp, dropin,
// dropout). A view draws the level with dropin <= its mp < dropout.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/r_object.h"

namespace korvane {

class TliteDB;
class Twic;
class Tview;

// One tile of the draw under way.
struct TzqTileRec {
  int32_t id = 0;
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0; // the tile box
  bool used = false;
  std::vector<uint8_t> mem; // the tile's encoded bytes once loaded
};

// A level of the catalogue: its name and the file-type code of its tiles.
struct TzqTileGroup {
  std::string s;
  int32_t id = 0;
};

class TzqTiles : public TzqObject {
public:
  // Opens the file, an absent one becoming a new empty tile set; a file
  // without a catalogue gets an empty one. valid() tells whether it opened.
  explicit TzqTiles(const std::string& filename);
  ~TzqTiles() override;
  const char* moduleName() const override { return "r_zqTiles"; }

  bool valid() const;
  // Adds or replaces level `group` from the files of `dir` with the extension
  // of file-type code `format` (or from a list of files). Only files whose
  // metres per pixel equal mp exactly become tiles. False on a database
  // failure (the level's transaction is rolled back).
  bool add(const std::string& group, const std::string& dir, int32_t format, double mp,
           double dropin, double dropout);
  bool add(const std::string& group, const std::vector<std::string>& files, int32_t format,
           double mp, double dropin, double dropout);
  // The level's tile file-type code / metres per pixel; 0 for a level not listed.
  int32_t fileFormat(const std::string& group) const;
  double metresperPixel(const std::string& group) const;
  // Draws the level whose scale range holds the view's metres per pixel.
  bool Draw(Tview& view);
  // Draws the tiles of one level that overlap the view (touching is not
  // overlapping); tiles inserted first end on top.
  bool Draw(Tview& view, const std::string& group);
  // The level name of a resolution: mp with at most 3 decimals and "m".
  static std::string levelName(double mp);

  const std::vector<TzqTileGroup>& groups() const { return fgroups; }
  const std::vector<double>& groupMps() const { return groupMp; }
  const std::string& filename() const { return fname; }
  double x1() const { return fx1; }
  double y1() const { return fy1; }
  double x2() const { return fx2; }
  double y2() const { return fy2; }
  double mp1() const { return fmp1; }
  double mp2() const { return fmp2; }
  // Tiles decoded by the last draw (in the order drawn).
  const std::vector<int32_t>& lastDrawn() const { return drawn; }

  std::unique_ptr<TliteDB> db;

private:
  void init();
  void updateBounds();
  int32_t groupIndex(const std::string& group) const;

  std::vector<std::unique_ptr<TzqTileRec>> a;
  std::string fname;
  std::vector<TzqTileGroup> fgroups;
  std::vector<double> groupMp;
  std::unique_ptr<Twic> wic;
  std::vector<uint8_t> mem;
  std::vector<int32_t> drawn;
  double fx1 = 0, fy1 = 0, fx2 = 0, fy2 = 0, fmp1 = 0, fmp2 = 0;
};

} // namespace korvane
