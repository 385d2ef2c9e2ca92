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

#include "foundation/r_base.h"
#include "foundation/r_types.h"

namespace korvane {

class Tcanvas;
class Tgob;
class TgobArray;
class TmicroStyle;
class TpolyClip;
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
  // 15409 are left out without withContours while VectorMap Local is drawn.
  void pass(Tview& view, TsourceBase& source, int32_t obType, const std::set<uint32_t>& codes,
            const Trule& rule);
  void doDrawMasterMap(Tview& view, TsourceBase& source);
  void masterArea(Tview& view, Tgob& ob);
  void masterLine(Tview& view, Tgob& ob);
  void masterPoint(Tview& view, Tgob& ob);
  void masterText(Tview& view, Tgob& ob);
  void doDrawVectorLocal(Tview& view, TsourceBase& source);
};

} // namespace korvane
