#pragma once
// Vector tile folders: a folder of map tiles of one file kind (drawing files,
// shapefiles, GML files converted once into drawing files, or VectorMap
// Local GeoPackages) with every tile's bounds and category, the tiles that
// meet a view box, and their objects handed out one at a time, optionally
// filtered by type, style and data id. Main thread only.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/r_object.h"
#include "foundation/r_types.h"

namespace korvane {

class Tgob;
class TgobArray;
class TfastDra;
class TReadShp;
class Tvml;
class Tcolumns;

struct TvecTile {
  std::string name; // full path
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  int32_t category = 0; // 0, 13 ornament, 14 settlement
};

class TvecDir : public TzqObject {
public:
  TvecDir(const std::string& dir, int32_t fType, bool withSubDirs);
  TvecDir(const std::string& dir, int32_t fType, int32_t subType, bool withSubDirs);
  // Rebuilt from an index file without opening the tiles.
  explicit TvecDir(const std::string& indexfile);
  ~TvecDir() override;
  const char* moduleName() const override { return "r_vecDir"; }

  void Refresh(const std::string& dir, bool withSubDirs);
  int32_t count() const { return int32_t(ftiles.size()); }
  TvecTile* getTile(int32_t index);
  // The tiles whose bounds meet the box, edges included, in folder order.
  const std::vector<TvecTile*>& listInView(double x1, double y1, double x2, double y2);
  bool startRead(int32_t category);
  bool getnext(Tgob*& gob);
  bool getnext(Tgob*& gob, int32_t obType, const TiList& styles, const TcList& dataids);
  // Writes the index file (replaced in one piece); false when it cannot be.
  bool saveIndex(const std::string& indexfile);
  int32_t category() const { return fcat; }
  // The attribute schema of the current tile's reader; none without one.
  Tcolumns* columns();
  // The product folder where GML tiles of a product are converted.
  static std::string productDir(int32_t subType);
  // The drawing that a GML tile converts into.
  std::string drawingOf(const std::string& gml) const;

  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  int32_t ftype = 0;
  int32_t subType = 0;
  std::unique_ptr<Tvml> fvml;

private:
  void addTile(const std::string& name);
  void widen(const TvecTile& t, bool first);
  void convertGml(const std::string& gml, TvecTile& t);
  bool openTile(TvecTile* t);
  // Opens GeoPackage tile `name` and finds its objects in the listed box
  // unless they were found since the last listing; false when it cannot.
  bool findVml(const std::string& name);
  std::vector<std::unique_ptr<TvecTile>> ftiles;
  std::vector<TvecTile*> fsub, fsubsub;
  int32_t fcnt = -1, fstart = 0, ffinish = 0, fobcnt = 0, fcat = 0;
  double fx1 = 0, fy1 = 0, fx2 = 0, fy2 = 0;
  bool fcurrent = false; // a tile of the read is open
  std::unique_ptr<TgobArray> fg;
  std::unique_ptr<Tgob> fgob;
  std::unique_ptr<TfastDra> fdra;
  std::unique_ptr<TReadShp> shp;
  std::string fvmlFile;
  std::string ffoundFile; // the GeoPackage whose objects fvml holds for the listed box
};

// Index file fields: a name holding a comma or a double quote is written in
// double quotes with inner quotes doubled.
std::string vecDirQuote(const std::string& name);
// Splits one line of an index file into its fields.
TStrings vecDirFields(const std::string& line);

} // namespace korvane
