#pragma once
// The program's own cartography for Ordnance Survey vector products: fixed
// fills, line widths, symbols and texts chosen by each object's feature code
// (its data id), painted straight onto a view's canvas and 24-bit bitmap.
// Sizes are millimetres on the output or metres on the ground; a positive
// size always draws at least one pixel. This file holds the shared drawing
// routines and MasterMap Topography. Main thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "foundation/r_object.h"
#include "foundation/r_types.h"

namespace korvane {

class TterSet;
class Tcanvas;
class Tgob;
class TgobArray;
class TmicroStyle;
class TpolyClip;
class TreadShp2;
class TsimpleText;
class TvecDir;
class Tview;

class TosDraw : public TzqObject {
public:
  TosDraw();
  ~TosDraw() override;

  // MasterMap Topography from the tiles of a folder that meet the view, or
  // from a drawing in memory: white background, areas, lines, points, texts.
  void DrawMasterMap(Tview& view, TvecDir& vd);
  void DrawMasterMap(Tview& view, TgobArray& vg);
  // VectorMap Local from the tiles of a folder that meet the view (no
  // background): areas, road casings, infills by class, lines, water,
  // points, texts. The text drawer's size factor and letter spacing are
  // set for it and restored afterwards.
  void DrawVectorLocal(Tview& view, TvecDir& vd);
  void DrawVectorLocal(Tview& view, TgobArray& vg);

  // OpenMap Local from `vd` with, when given, the extras of `extraVd`
  // (settlement and ornament areas), the forestry, forest roads and Land
  // Registry layers the switches ask for, and point symbols; no texts.
  void DrawOpenMap2(Tview& view, TvecDir& vd, TvecDir* extraVd);
  // Categories of OpenMap Local tiles from their file names: the name cut
  // after its first "_" compared whole (letter case counts) with the layer
  // names; the extras folder's tiles match "Ornament" and "Settlement_Area".
  static void initOpenMap(TvecDir& vd);
  static void initOpenMap(TvecDir& vd, TvecDir& extraVd);

  // The forestry and forest roads shapefiles: a name that names no file
  // clears it; the loaded layer is dropped and read again when next drawn.
  void setForestry(const std::string& file);
  void setForestRoad(const std::string& file);
  const std::string& forestry() const { return fforestFile; }
  const std::string& forestRoad() const { return fforestRoadFile; }
  // Forestry polygons by forest type (attribute "IFT_IOA") and forest roads
  // (casing, white infill, green dashed centre), from `shp` or, when none,
  // from the loaded layer (loaded first when its file exists).
  void DrawForest(Tview& view, TreadShp2* shp);
  void DrawForestRoads(Tview& view, TreadShp2* shp);
  // Land Registry index polygons of `vd` in red, with their ids when
  // withLandRegIDs is set; water bodies filled without outline.
  void DrawLandRegistry(Tview& view, TvecDir& vd);
  void DrawWater(Tview& view, TvecDir& vd);
  // Hill shading and raster contours of a terrain set, as the switches ask;
  // nothing without a set or with both switches off.
  void DrawTerrain(Tview& view, TterSet* ter);
  // The mask of the forestry fills.
  TpolyClip& polyClip();

  // One text object at its first point, turned along its first two points
  // when its first part has exactly two, else by its rotation.
  void DrawText(Tview& view, Tgob& gob, const std::string& fontname, int32_t fontcolour, bool bold,
                bool italic, bool highlit);
  // One point symbol of `size` pixels for a feature code of the product in
  // osType; nothing below 4 pixels.
  void DrawSymbol(Tcanvas& canvas, int32_t xi, int32_t yi, double rotation, int32_t size,
                  int32_t id);

  // Millimetres on the output and metres on the ground to pixels of the
  // view, rounded (halves to even); a positive size gives at least 1.
  static int32_t mmPx(const Tview& view, double mm);
  static int32_t mPx(const Tview& view, double m);

  int32_t osType = 0; // product drawn: 11 VectorMap Local, 12 MasterMap
  bool withContours = false, withShading = false;
  double contourSpacing = 5; // metres
  int32_t shadeIntensity = 100;
  bool withLandreg = false, withLandRegIDs = false, withNFI = false, withNFIroads = false;
  bool withForestrySymbols = false;
  bool justTerrain = false;
  // The terrain set drawn under the vector data; not owned; none: no terrain.
  TterSet* osTer = nullptr;
  // The Land Registry tile folder drawn over OpenMap Local (the library's
  // own, set by the renderer before each draw); not owned; none: no overlay.
  TvecDir* regDir = nullptr;
  // The road codes whose infill passes the last OpenMap Local draw ran, in order.
  std::vector<uint32_t> infillPasses;

  std::unique_ptr<TmicroStyle> ms; // lends the point symbols and the fill patterns
  std::unique_ptr<TsimpleText> st; // the text drawer of every label

  // A source of objects: `restart` goes back to its first object (false
  // when it has none), `next` hands out the next one (false at the end).
  struct TsourceBase {
    virtual ~TsourceBase() = default;
    virtual bool restart() = 0;
    // `obType` and `codes` (every code when empty) may narrow what is read.
    virtual bool next(Tgob*& ob, int32_t obType, const TcList& codes) = 0;
  };

private:
  using Trule = std::function<void(Tview&, Tgob&)>;
  // One pass over the objects of `obType` whose codes are in `codes`
  // (every code when empty), each handed to `rule`. Contour codes 15400 to
  // 15409 are left out while fskipContours is set.
  void pass(Tview& view, TsourceBase& source, int32_t obType, const std::set<uint32_t>& codes,
            const Trule& rule);
  void doDrawMasterMap(Tview& view, TsourceBase& source);
  void masterArea(Tview& view, Tgob& ob);
  void masterLine(Tview& view, Tgob& ob);
  void masterPoint(Tview& view, Tgob& ob);
  void masterText(Tview& view, Tgob& ob);
  void doDrawVectorLocal(Tview& view, TsourceBase& source);
  // The loaded layer for `file`, read when missing and the file exists.
  TreadShp2* layer(std::unique_ptr<TreadShp2>& held, const std::string& file);

  bool fskipContours = false; // VectorMap Local's contour codes are left out
  std::string fforestFile, fforestRoadFile;
  std::unique_ptr<TreadShp2> fforest2, fforestRoad2;
};

} // namespace korvane
