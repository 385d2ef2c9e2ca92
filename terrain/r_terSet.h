#pragma once
// Terrain sets (TterSet): heights, slopes and bearings anywhere on the
// National Grid plane from a folder of tiles (".ter" or ESRI ASCII files,
// each named by its grid square or boxed by its header), from the terrain
// database, or from one terrain file a caller imposes. Folder tiles load on
// the first height asked inside them, link to their neighbours so heights
// run smoothly across seams, and are freed when a view leaves them. A set
// also draws hill shading and raster contours into a view's bitmap and
// traces vector contours into a collector (Tcontours). Main thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/r_object.h"
#include "foundation/r_types.h"

namespace korvane {

class Tgrid;
class TArcGrid;
class TTer;
class TTerRead;
class TterLite2;
class TgobArray;
class Tview;
struct TerDbBand;
struct TerLatticeBand;
struct TerShadeLattice;

struct TterTile {
  TterTile();
  ~TterTile();
  std::string file;
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0; // box in metres, (x1, y1) lower left
  bool falseedge = false;
  std::unique_ptr<TArcGrid> grid;
  std::unique_ptr<TTer> ter;
};

// The contour lines of one height. A segment added joins, at once, the
// lines whose ends are its end points (the same point exactly: a grid's
// neighbouring triangles give their shared crossings as the same numbers);
// tidy() then hands the traced lines to `lines` and joins those whose ends
// lie within 0.1 of each other.
struct TcontourRec {
  TcontourRec();
  ~TcontourRec();
  double z = 0;
  bool changed = false;
  bool checked = true; // every point added lies within the geometry's range
  TpolyXyValues lines; // the joined lines, as of the last tidy()
  void add(double x1, double y1, double x2, double y2);
  void tidy();

private:
  struct Ttracing; // the lines being traced, grown at either end, found by their ends
  std::unique_ptr<Ttracing> ftracing;
};

// Collects contour segments by height and joins them into lines.
class Tcontours {
public:
  void add(double x1, double y1, double x2, double y2, double z);
  TcontourRec& find(double z);
  void tidy();
  // Clears g and fills it with one line object per line, heights ascending,
  // each with its height and a caption of at most two decimals.
  void save(TgobArray& g);

  Txyvalues zList; // x: position in a, y: height; sorted by height
  std::vector<std::unique_ptr<TcontourRec>> a;

private:
  size_t flast = SIZE_MAX; // the level found last: neighbouring segments share it
};

constexpr int32_t ter_slope = 3, ter_hybrid = 5;

// How a view draws a terrain set: hill shading by `choice` (ter_slope or
// ter_hybrid) at `intensity` percent on a lattice of `resolution` nodes a
// cell (0: as many as the view's scale asks), and raster contours every
// `contourStep` metres.
struct TterLayerStyle {
  bool shading = true, contours = false;
  int32_t choice = ter_slope, intensity = 100, resolution = 0;
  double contourStep = 5;
};

class TterSet : public TzqObject {
public:
  // A folder set over every file of the extension in dir and its sub-folders.
  TterSet(const std::string& dir, const std::string& ext);
  // A set over the terrain database file.
  explicit TterSet(const std::string& dbFile);
  ~TterSet() override;
  const char* moduleName() const override { return "r_terSet"; }

  void initView(double x1, double y1, double x2, double y2);
  bool getZ(double x, double y, double& z);
  bool getZ(double x, double y, double& z, double& slope, double& bearing);
  // getZ at n places (with slope not null, the form with slope and
  // bearing; bearing may then be null for the slopes alone): valid[i] is
  // what getZ returns for place i.
  void getRun(int32_t n, const double* x, const double* y, double* z, double* slope,
              double* bearing, uint8_t* valid);
  // The heights and validity of getRun with slope and bearing, without
  // working out the slopes where the source allows.
  void getHeightRun(int32_t n, const double* x, const double* y, double* z, uint8_t* valid);
  // The stored height of the tile node nearest a place (0 where no tile's
  // node is there).
  double gridZ(double x, double y);
  // A folder set's first node, west and south: its corner, or a half cell
  // in from it where the tiles' nodes are cell centres. False (the corner
  // given) for a set without tiles or over the database.
  bool nodeOrigin(double& x, double& y);
  TterTile* getItem(int32_t index);
  void clear();
  int32_t loadedGrids() const;

  // Raster contours at `step` metres blended into the view's bitmap.
  void generateContours(Tview& view, double step, int32_t contourColour, int32_t opacity);
  void generateContours(Tview& view, double step, int32_t steps, int32_t contourColour,
                        int32_t opacity);
  // Vector contours every `step` metres of the box into `contours`, traced
  // on a lattice of `steps` squares a cell and joined. Over an imposed file
  // whose samples are in place the rows are traced on `bands` threads at
  // once (0: one for each usable core, at most one for each 32 rows); the
  // lines are the same on any number.
  void generateVectorContours(Tcontours& contours, double minx, double miny, double maxx,
                              double maxy, double step, int32_t steps, bool oneOnly,
                              bool includeZero, int32_t bands = 0);
  // The terrain drawn into a view as the style asks: the one road of every
  // drawing of a set (the base maps' terrain layers, the shaded bitmaps).
  void drawLayer(Tview& view, const TterLayerStyle& style);
  // drawLayer's hill shading with the set's option and intensity.
  void Draw(Tview& view);
  // A set over one terrain file, read where it is (not owned): the file's
  // box at its cell size.
  static std::unique_ptr<TterSet> overFile(TTerRead& ter);
  // Hill shading by `choice` at `intensity` percent into the view's bitmap,
  // on a lattice of `resolution` nodes a cell. Over the terrain database, a
  // folder of tiles or a terrain file whose samples are in place the rows
  // are shaded on `bands` threads at once (0: one for each usable core, at
  // most one for each 32 rows, or 8 lattice rows of a folder); the picture
  // is the same on any number.
  void generateShade(Tview& view, int32_t resolution, int32_t choice, int32_t intensity,
                     int32_t bands = 0);
  // The shade value at a point (0 without a height).
  double shadeValue(double x, double y, int32_t choice);
  // The darkening factor 0..255 of a shade value.
  static int32_t shadeFactor(double v, int32_t choice, int32_t intensity);
  // The mask value and pen width (mm) of contour level index i.
  static void contourPen(int64_t i, int32_t& mask, double& widthMM);

  bool UsingSingleFile() const { return fIsSingle; }
  const std::string& directory() const { return fdir; }
  TterLite2* terLite() { return fterLite.get(); }

  std::string fdir, fext;
  bool fIsSingle = false;
  int32_t lastG = -1;
  std::vector<std::vector<double>> values; // the shading lattice's last two rows
  std::vector<uint8_t> bm8;                // contour mask, one byte per view pixel
  int32_t bm8w = 0, bm8h = 0;
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  double cellsize = 50;
  int32_t ftype = 0;
  std::vector<std::unique_ptr<TterTile>> files;
  TTerRead* imposedTer = nullptr; // not owned
  bool smoothen = false;
  int32_t intensity = 100;
  int32_t option = ter_slope;

private:
  // generateShade's steps (r_terShade_set.cpp): over the database, pixel by
  // pixel in bands of rows of cells; over a folder or a file, on a lattice
  // in bands of its rows, or on the file's nodes where every pixel is one.
  void shadeDatabase(Tview& view, int32_t choice, int32_t inten, int32_t bands);
  void databaseBands(int32_t rowRuns, int32_t rows, int32_t bands, std::vector<TerDbBand>& work);
  void shadeLattice(Tview& view, int32_t resolution, int32_t choice, int32_t inten, int32_t bands);
  bool shadeLatticeOf(Tview& view, int32_t resolution, TerShadeLattice& lattice);
  void latticeBands(Tview& view, const TerShadeLattice& lattice, int32_t bands,
                    std::vector<TerLatticeBand>& out);
  void shadeOnNodes(Tview& view, const TerShadeLattice& lattice, int32_t inten, int32_t bands);
  bool query(double x, double y, double& z, double* slope, double* bearing);
  // The tile grid whose height with slope and bearing getZ takes at a
  // folder's position (none: getZ has none), found as getZ finds it.
  Tgrid* slopeTile(double x, double y);
  Tgrid* loadTile(int32_t i);
  Tgrid* tileGrid(int32_t i) const;
  Tgrid* initGrid(int32_t i, Tgrid* asker);
  void bindEvents(Tgrid& g);
  void needGrid(TzqObject* sender, int32_t side);
  void freeGrid(TterTile& t);
  void triangle(double ax, double ay, double az, double bx, double by, double bz, double cx,
                double cy, double cz, double step, bool includeZero, bool oneOnly,
                const std::function<void(double, double, double, double, double)>& out);
  // A set over the same tiles for another thread, none of them loaded.
  std::unique_ptr<TterSet> bandCopy() const;
  // Loads the tiles that meet the box; gives the nodes of those loaded.
  int64_t loadBox(double bx1, double by1, double bx2, double by2);
  bool factive = false; // the look-up list is active (after the first initView)
  std::unique_ptr<TterLite2> fterLite;
  // Readers of fterLite's files for the shading's other bands, kept from
  // one drawing to the next while its sources stay the same.
  std::vector<std::unique_ptr<TterLite2>> fbandReaders;
  uint64_t fbandSources = 0;
  // Copies of a folder set for the shading's other bands, kept likewise.
  std::vector<std::unique_ptr<TterSet>> fbandSets;
};

} // namespace korvane
