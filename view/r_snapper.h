#pragma once
// The one snapping engine of the map tools (Tsnapper). On each mouse move a
// tool puts the cursor's world position into its view and calls snap(); the
// snapper moves that position onto the first thing worth snapping to, in a
// fixed order: the first point of the object being drawn, a marker, a vertex,
// an edge, a caption, the crossing of two nearby edges, or the grid; it
// records what it snapped to for the tool. It also fills in the vertices of
// an object followed between two clicks (InfillLast) and carries state the
// tools share through it.
//
// The hit tests of the live drawing, `others` and the snap layers run through
// a grid of segment boxes per drawing (TsnapIndex) that gives the same first
// hit as the drawings' own scans.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/r_object.h"
#include "foundation/r_types.h"
#include "graphics/r_view.h"
#include "platform/vcl/vcl_types.h"
#include "view/r_liveMan.h"

namespace korvane {

class Tview;
class Tgob;
class TgobArray;
class TgobArrays;
class Tmarkers;
class ThitList;
class TsnapIndex;
class Tbitmap;
class Tcanvas;
class TbufLine;

// The snap kinds (there is no kind 5).
constexpr int32_t snap_none = 0;
constexpr int32_t snap_start = 1;   // the first drawn point, or the other end of a dragged line end
constexpr int32_t snap_selfcut = 2; // the rubber band crosses the object being drawn (not moved)
constexpr int32_t snap_vertex = 3;  // a vertex
constexpr int32_t snap_line = 4;    // a point on an edge
constexpr int32_t snap_guide = 6;   // a segment guide
constexpr int32_t snap_guide_start = 7;
constexpr int32_t snap_polygon = 8;      // inside a polygon (not moved)
constexpr int32_t snap_text = 9;         // a text object (not moved)
constexpr int32_t snap_label = 10;       // inside a caption box (not moved)
constexpr int32_t snap_labelrotate = 11; // the rim of a caption box
constexpr int32_t snap_labelarrow = 12;  // the tip of a caption's arrow
constexpr int32_t snap_seed = 13;
constexpr int32_t snap_marker = 14;
constexpr int32_t snap_point = 15;
constexpr int32_t snap_edit = 16;
constexpr int32_t snap_guide_vertex = 17;
constexpr int32_t snap_intersection = 18;

// What the snapper needs of the live overlay: its markers, the object id
// painted under a pixel and the caption boxes of its last redraw. setLiveMan
// reads a TliveMan through it; tests hand in a stand-in with setOverlay.
class TsnapOverlay {
public:
  virtual ~TsnapOverlay() = default;
  virtual Tmarkers* snapMarkers() = 0;
  // The index of the live object painted at the pixel; 0xFFFFFF for none.
  virtual int32_t getId(int32_t x, int32_t y) = 0;
  virtual int32_t visibleCount() = 0;
  // Caption box i (0 .. visibleCount - 1); false for none.
  virtual bool captionBox(int32_t i, captionBoxRec& out) = 0;
};

class Tsnapper : public TzqObject {
public:
  Tsnapper();
  ~Tsnapper() override;
  const char* moduleName() const override { return "r_snapper"; }

  // Stores the overlay, takes its markers and hands them this snapper's
  // `others`. None clears the overlay and the markers.
  void setLiveMan(TliveMan* liveMan);
  TliveMan* liveman() const { return fliveManObj; }
  // The same through the narrow interface (the live overlay or a stand-in).
  void setOverlay(TsnapOverlay* overlay);
  // The grid step: v > 0 a step in world units, v < 0 automatic (grid lines
  // at most 10 mm apart on paper at the view's scale), 0 no grid. gridstep
  // grows by tens until it spans more than 3 pixels.
  void setGrid(double v);
  double grid() const { return fgrid; }

  // True when (x, y) lies within snapDistance of (refx, refy) (equality
  // counts); then (x, y) becomes the reference and snapXi, snapYi its pixel.
  bool snap(double& x, double& y, double refx, double refy, double snapDistance);
  bool snap(double& x, double& y, double refx, double refy); // with the view's snap distance
  // Markers and objects at one world point; (x, y) may move. False with a
  // grid set, without a view, or when nothing is hit.
  bool snap(double& x, double& y);
  // The full snap of the view's cursor: moves the view's world position and
  // cursor pixel in place; true when snapType is above 0.
  bool snap();
  // Markers only; the world position is not moved.
  bool snapMarkers();
  // The rubber band from the last drawn point to the cursor crosses the
  // drawn line: snapType becomes snap_selfcut. Always false.
  bool XYcut();
  // The closing segment from the cursor to the first drawn point crosses
  // the drawn line.
  bool closureCut();
  // When the last two points of the list are vertices of one part of a live
  // or snap-layer line or polygon, inserts that part's vertices between them
  // (the shorter way round a ring).
  void InfillLast(Txyvalues& points);
  void ping(int32_t, int32_t) {}
  // The 24-bit top bitmap the feedback is painted into (borrowed); then the
  // grid step follows the view's scale (setGrid with the current fgrid).
  void setBm(Tbitmap* topBm);
  Tbitmap* topBm() const { return bm; }
  // Paints the feedback of the last snap onto the canvas (normally the top
  // bitmap's): proximity points, guide vertices, guide lines and ticks,
  // lengths and bearing, the grid ticks and the local grid round the cursor,
  // the mark of the snap kind and the detailed zoom notice. Also computes
  // the segment guides, the cursor guides and the tape length.
  void Draw(Tcanvas& canvas);
  // The map mask over the top bitmap for the drawing tools.
  void DrawMetaclip();
  // A length in metres as text in the units the user chose.
  std::string dimStr(double d);
  // onNeedRefresh with the tool's top bitmap, or that bitmap onto the
  // tool's canvas.
  void refresh(TviewOps& ops, Tbitmap* toolTopBm);
  // The segment guides from the last two drawn points: (px0, py0) the last
  // point, then 700 pixels along each perpendicular and along the
  // continuation. Nothing with fewer than two points or when they coincide.
  // The feedback drawing calls it; the next snap's guide step uses them.
  void segmentGuides();

  // ---- inputs ----
  Tview* view = nullptr;             // the view snapped; borrowed
  TgobArray* g = nullptr;            // the live drawing; borrowed
  std::unique_ptr<TgobArray> others; // more objects to snap to (not owned by it)
  TgobArrays* snapLayers = nullptr;  // drawings of the snap layers; borrowed
  // The lines the passive layers drew in the latest draw, which the brush
  // tools clip to (with `others`); borrowed.
  TgobArray* allLines = nullptr;
  // The lines the brush tools clip to: allLines when set (its noted lines
  // given their slots first), else `others`.
  TgobArray* clipLines() const {
    if (!allLines) return others.get();
    allLines->makeNotedLines();
    return allLines;
  }
  Tmarkers* markers = nullptr;                     // the overlay's markers; borrowed
  Txyvalues* pxy = nullptr;                        // points being drawn; none when not drawing
  ThitList* exclude = nullptr;                     // hits ignored while dragging; borrowed
  int32_t excludeIndex = -1;                       // object of g being edited; -1 none
  int32_t dragIndex = -1, dragLoop = 0, dragV = 0; // vertex dragged; dragIndex -1 none
  bool withGuides = false;
  bool withDistance = false;
  bool withProximity = false;
  double proximityPixels = 0;
  bool snapToExisting = false;
  bool snapAuto = false;
  bool infillBetweenClicks = false;
  bool inEditMode = false, inEditModePlus = false;
  bool withCursorCircle = false;
  double cursorCircle = 10;
  int32_t decplaces = 0;

  // ---- grid ----
  double fgrid = 0;    // snap grid step, world units; 0 none
  double rawgrid = 0;  // last value given to setGrid; negative automatic
  double gridstep = 0; // step as drawn, world units

  // ---- results of the last snap ----
  int32_t snapType = snap_none;
  bool snappedToLive = false;
  TgobArray* snapG = nullptr;
  int32_t snapIndex = -1, snapLoop = 0, snapV = 0;
  int32_t snapMarker = -1;
  int32_t snapXi = 0, snapYi = 0; // pixel of the snapped point
  captionBoxRec snapBox;          // the caption box hit
  int32_t rawCursorx = 0, rawCursory = 0;
  Txyzvalues prox; // proximity points (x, y, distance / radius)
  int32_t proxIntersect = 0;
  int32_t proxIndex = -1;
  Txyvalues intersections;
  Tpoints guideVertices;
  double px0 = 0, py0 = 0, px1 = 0, py1 = 0, px2 = 0, py2 = 0, px3 = 0, py3 = 0; // segment guides
  double px10 = 0, py10 = 0, px11 = 0, py11 = 0, px12 = 0, py12 = 0, px13 = 0,
         py13 = 0; // cursor guides

  // Whether segment 1 properly crosses segment 2 (neither touched at an
  // end), with the position u along segment 1. Starts as the geometry's own
  // test; the tool manager may hand in the topology's segment intersector.
  std::function<bool(double x1, double y1, double x2, double y2, double x3, double y3, double x4,
                     double y4, double& u)>
      properCross;

  // ---- drawing surface ----
  Tbitmap* bm = nullptr;     // the 24-bit top bitmap, borrowed
  uint8_t* pt0 = nullptr;    // its bottom row, where the pixel memory starts
  int32_t rowL = 0;          // bytes a row
  Tcanvas* pingCv = nullptr; // the canvas last given to Draw

  // ---- state shared by the tools ----
  ViewRec savedView;                 // the navigation tool's detailed zoom; scale 0 none
  uint8_t colourV[4] = {0, 0, 0, 0}; // colour under the pointer; [3] 255 while valid
  double tapeLength = 0;
  std::string lastTapeLength;
  int32_t lineXi = 0, lineYi = 0;
  bool fullredrawNeeded = false;
  std::function<void()> onNeedRedrawLive;
  std::function<void(Tbitmap*)> onNeedRefresh;
  // A right click of a drawing tool with nothing drawn: onFinishEdit (the
  // drawing manager sets it while its object edit panel is open), else
  // onRightClick (the tool manager's menu); sender is the snapper.
  TNotifyEvent onFinishEdit, onRightClick;
  // An object of the live drawing is to be deleted (the edit tool's delete
  // key or action): the handler removes exactly that object.
  std::function<void(Tgob*)> onDelete;

private:
  // The hit test on one drawing (live, others or a snap layer) at (x, y).
  bool hitDrawing(TgobArray& L, double& x, double& y);
  bool idHit(TgobArray& L);
  bool captionHit(TgobArray& L, int32_t xi, int32_t yi);
  void setCursor();
  void cursorGuides();
  void guideStep();
  void proximityStep();
  void proximitySearch(TgobArray& L, bool live, double d, std::vector<double>& links);
  TsnapIndex& indexOf(TgobArray& L);
  TbufLine& textDrawer();
  void drawBandAndGuides(Tcanvas& canvas);
  void drawLocalGrid();
  void drawMark(Tcanvas& canvas);

  TsnapOverlay* fliveMan = nullptr;
  TliveMan* fliveManObj = nullptr;
  std::unique_ptr<TsnapOverlay> fliveManView;  // reads fliveManObj
  bool captionTip = false, captionRim = false; // what the last caption hit touched
  std::vector<std::unique_ptr<TsnapIndex>> findexes;
  std::unique_ptr<TbufLine> fbufLine; // the text drawer without a live overlay
};

} // namespace korvane
