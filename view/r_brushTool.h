#pragma once
// The brush tools (TbrushOps): one map tool behind the cutter, the snap and
// join tools and the add, erase and modify brushes; the tool in force is read
// from the view at every event. The brushes paint a region into the region
// drawer's 1-bit bitmap as the mouse moves (tinted on the overlay through the
// mask painter) and on release add it as a polygon, erase it from the live
// polygons or grow the polygon the stroke started in; a click without
// dragging with clipping to lines on floods the area the lines enclose. The
// cutter collects a cut line over several clicks and cuts the live polygons
// along it (or along a buffer zone round it); snap drags one polygon onto a
// neighbour; join drags from one polygon into another (or into one of its
// own holes) to merge them. Every change stores one undo step.
//
// The polygon geometry is the topology layer's (TpolyAdd, TbrushFlood); the
// tool manager makes the tool, sets its events and bitmaps and calls
// setOptions each time one of the six tools is chosen.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "foundation/r_object.h"
#include "foundation/r_types.h"
#include "graphics/r_view.h"

namespace korvane {

class TbackUpLive;
class TbrushFlood;
class Tgob;
class TgobArray;
class ThitList;
class TmaskOp;
class TmetaClip;
class TpolyAdd;
class TrgnDraw;
class Tsnapper;
class Ttimer;
class TTidyLine;
class TZQini;
class Tbitmap;
class Tcanvas;

// Shift+wheel limits of the brush diameter and of the cutter width.
constexpr double brush_minDiameter = 5, brush_maxDiameter = 400, brush_wheelStep = 5;
constexpr double cutter_maxWidth = 400;

class TbrushOps : public TviewOps {
public:
  // bul: the live drawing's undo store (borrowed, may be none); snapper:
  // the shared snapper (borrowed, outlives the tool). The polygon editor is
  // the snapper's live overlay's when it has one, else the tool's own.
  TbrushOps(TbackUpLive* bul, Tsnapper& snapper);
  ~TbrushOps() override;
  const char* moduleName() const override { return "r_brushTool"; }

  void doMouseDown2(TzqObject* sender) override;
  void doMouseUp2(TzqObject* sender) override;
  void doMouseMove2(TzqObject* sender) override;
  void doPaint2(TzqObject* sender) override;
  void doKeyUp(TzqObject* sender, uint16_t& key, TShiftState shift) override;
  void doKeyDown(TzqObject*, uint16_t&, TShiftState) override {} // never called by the view

  // onNeedRefresh with the tool as sender.
  void refresh();
  // Rebuilds the flood fill's boundary image from the snap layers' lines
  // (clipToExisting) and the live drawing (cliptolive).
  void refreshFlood();
  void drawMetaclip();
  // The view moved or zoomed: the map mask and the flood boundary follow.
  void doViewChanged(TzqObject* sender);
  // Reads the options of one of the six tools from the tool options file.
  void setOptions(int32_t toolNo, TZQini& toolsIni);
  // The help text of a tool, lines joined with a carriage return.
  std::string helpStr(int32_t toolNo) const;
  // The cutter's pencil timer (500 ms, Shift held).
  void doTimer(TzqObject* sender);
  // Shift+wheel from the navigation tool: the brush diameter or cutter width
  // steps by 5 (by the navigation tool's wheel direction) and is stored.
  void doShiftWheel(TzqObject* sender);
  // Cuts along xy (buffered when cutterBufferWidth > 0) and stores "cut".
  void finishCut();

  // The map mask: the live overlay's, none without one.
  TmetaClip* metaClip() const;
  TpolyAdd& polyAdd() const { return *polyadd; }
  TrgnDraw& regionDrawer() const { return *rd; }
  TbrushFlood& flood() const { return *bf; }
  Ttimer* pencilTimer() const { return timer.get(); }

  TbackUpLive* bul = nullptr; // borrowed, may be none
  int32_t startIndex = -1;    // polygon of g under the press; -1 none
  Tpoints startA;             // the start polygon's rings, screen pixels
  TiList startPolys;          // their point counts
  double startx = 0, starty = 0;
  int32_t startxi = 0, startyi = 0;
  Txyvalues xy; // the cut line, world
  bool hasMoved = false;
  bool cutterSnapped = false;
  Tpoints cutterPt;            // the cut line, screen pixels
  TZQini* toolIni = nullptr;   // the tool options file last given to setOptions
  TNotifyEvent onNewObject;    // sender: the new polygon
  TNotifyEvent onModifyObject; // sender: the tool
  TNotifyEvent onPreChange;    // sender: the tool
  TNotifyEvent onBrushChange;  // sender: the tool
  TviewOps* navOps = nullptr;  // receives the navigation keys; borrowed
  TviewOps* editOps = nullptr; // draws the highlighted new polygon; borrowed
  TgobArray* g = nullptr;      // the live drawing; borrowed
  Tsnapper* snapper = nullptr; // borrowed
  int32_t newIndex = -1;       // the last new polygon, highlighted while >= 0
  bool clipToLocal = false;
  bool cliptolive = false;
  bool clipToExisting = false;
  bool allowOverlaps = false;
  bool allowNewIslands = false;
  double brushD = 0;            // diameter or width last set by the wheel
  double cutterBufferWidth = 0; // half-width of the buffer zone, ground units
  int32_t cutterBufferMode = 2; // 0 preserve, 1 delete, 2 merge
  int32_t brushColour = 255;
  int32_t brushOpacity = 30;

  // Seams. onMessage shows the join tool's instruction (unbound: the
  // program's message box). The new polygon is drawn highlighted on the top
  // bitmap by the live overlay.
  std::function<void(const std::string& text)> onMessage;

private:
  bool brushStep(int32_t tool);
  void floodStep();
  void snapStep(Tgob* b);
  void joinStep(int32_t f);
  void afterRelease();
  void paintRegion(int32_t tool);
  bool paintRegionBox(int32_t tool);
  // The red outline of the polygon a clipped stroke started in.
  void paintStartOutline(Tcanvas& cv, int32_t tool);
  void paintFootprint(Tcanvas& cv, int32_t tool);
  void show();
  void readBrushColour();
  void setBrushSize(double value, bool metres);

  std::unique_ptr<TrgnDraw> rd;
  std::unique_ptr<TbrushFlood> bf;
  std::unique_ptr<Ttimer> timer;
  std::unique_ptr<TTidyLine> tidyLine;
  std::unique_ptr<TmaskOp> maskOp;
  std::unique_ptr<ThitList> hits;
  std::unique_ptr<TpolyAdd> ownPolyAdd; // without a live overlay's
  TpolyAdd* polyadd = nullptr;
  // The top bitmap holds the whole stroke preview, so that a move need only
  // repaint the box of its own segment; cleared by any other paint of it.
  bool strokeShown = false;
};

} // namespace korvane
