#pragma once
// The drawing tool (TdrawOps): one map tool behind the polygon, line, point,
// text and tape tools; the tool in force is read from the view at every
// event. It collects vertices from clicks at the position the shared snapper
// chose, shows the object under construction on the overlay bitmap, and when
// the object is finished adds it to the live drawing (clipped to the map mask
// when the mask is active), stores an undo step "new object" and hands the
// object on through onNewObject (the drawing manager styles it and opens its
// edit panel). The tape only measures and never adds an object.
//
// Seams toward the tool and drawing managers: the tool base is TviewOps; the
// navigation keys go to navOps (any tool); styling and the edit panel go
// through onTextBounds, onStartLine, onNewObject and onPostNewObject; the
// clipping of drawn polygons and lines to the mask outline goes through
// clipPolygon and clipLine (the tool manager hands in the topology layer's
// polygon adder; unset, the geometry's clipper cuts against each outline
// polygon); the Ctrl and Alt keys are read through keyDown (the platform's
// keyboard state now unless a test replaces it).
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "foundation/r_object.h"
#include "foundation/r_types.h"
#include "graphics/r_view.h"

namespace korvane {

class TbackUpLive;
class TgobArray;
class Tgob;
class Tsnapper;
class TstepLine;
class TZQini;
class Ttimer;
class Tcanvas;
class TbufLine;

class TdrawOps : public TviewOps {
public:
  // bul: the live drawing's undo store, borrowed, may be none.
  explicit TdrawOps(TbackUpLive* bul);
  ~TdrawOps() override;
  const char* moduleName() const override { return "r_drawTool"; }

  void doMouseDown2(TzqObject* sender) override;
  void doMouseUp2(TzqObject* sender) override; // stops the pencil timer
  void doMouseMove2(TzqObject* sender) override;
  void doPaint2(TzqObject* sender) override;
  void doKeyUp(TzqObject* sender, uint16_t& key, TShiftState shift) override;
  void doKeyDown(TzqObject*, uint16_t&, TShiftState) override {} // never called by the view

  // Turns the collected vertices into a new object; nothing when none.
  void finish();
  // Ends the figure under construction as its tool would: a polygon of
  // three or more vertices is closed and finished, a line of two or more
  // finished; anything less (and a rectangle or circle still being
  // dragged out) is dropped. Reads the tool from the view: call it before
  // the view's tool changes.
  void finishOpen();
  // Drops the object under construction and the tape readout.
  void clear();
  // onNeedRefresh with the tool as sender.
  void refresh();
  // Reads the options of one tool (tool_* number) from the tool options file.
  void setOptions(int32_t toolNo, TZQini& toolsIni);
  // The help text of a tool, lines joined with a carriage return.
  std::string helpStr(int32_t toolNo);

  // Decimal places of the tape's labels for a tick spacing: from the
  // fraction of five spacings, 0 for none, 1 for a half, 2 for a quarter,
  // else 3.
  static int32_t tapeDecPlaces(double tapestep);
  // Pencil timer tick, leaving the view, view changed.
  void doTimer(TzqObject* sender);
  void doMouseLeave(TzqObject* sender);
  void doViewChanged(TzqObject* sender);
  Ttimer* pencilTimer() const { return timer.get(); }

  TbackUpLive* bul = nullptr; // borrowed, may be none
  Txyvalues xy;               // vertices of the object under construction, world
  Tpoints pt;                 // the same as screen pixels
  double lastscale = 0;
  double tapestep = 0;     // ground distance between two tape ticks
  int32_t tapesubdivs = 1; // ticks per major tape step
  bool needToRefreshPt = false;
  int32_t polyMode = 0;         // 0 free, tool_rect rectangle, tool_circle circle
  TviewOps* navOps = nullptr;   // receives the navigation keys; borrowed
  TviewOps* editOps = nullptr;  // set by the tool manager; not read here
  TzqObject* ms = nullptr;      // current style engine; set by the tool manager; not read here
  TZQini* toolsIni = nullptr;   // the tool options file last given to setOptions; borrowed
  TNotifyEvent onTextBounds;    // sender: the new text object
  TNotifyEvent onStartLine;     // sender: the tool
  TNotifyEvent onNewObject;     // sender: the first new object
  TNotifyEvent onPostNewObject; // sender: the first new object, or none
  TgobArray* g = nullptr;       // the live drawing; borrowed
  Tsnapper* snapper = nullptr;  // the shared snapper; borrowed, outlives the tool
  bool showPolyArea = false;
  bool withsegments = false;
  int32_t newIndex = -1; // the last object made, highlighted while >= 0
  int32_t areaUnit = 0;  // area unit of the polygon and tape readouts

  // A left click whose press lies more than 3 pixels (in x or y) from the
  // snapped cursor pixel is dropped (the move that snapped it was for
  // another pointer position), unless the snap is a guide snap or, for the
  // polygon and line tools, a grid step is set.
  bool dropStrayClicks = true;

  // Seams (see the head of the file).
  std::function<bool(int32_t vk)> keyDown = &TdrawOps::platformKeyDown;
  // Ctrl (VK_CONTROL) or Alt (any other code) held now, from the platform.
  static bool platformKeyDown(int32_t vk);
  std::function<void(TgobArray& outline, const Txyvalues& ring, TpolyPolyXYvalues& parts)>
      clipPolygon;
  std::function<void(TgobArray& outline, const Txyvalues& line, TpolyXyValues& lines)> clipLine;

private:
  bool isKeyDown(int32_t vk) const;
  void recomputePt();
  void clearingStep();
  void addClipped(bool& added);
  void areaStep(Tcanvas& cv);
  void redVertexStep(Tcanvas& cv);
  void segmentStep(Tcanvas& cv);
  void tapeTicks(Tcanvas& cv);
  void cursorCircle(Tcanvas& cv);

  std::unique_ptr<Ttimer> timer;
  std::unique_ptr<TstepLine> stepLine;
  std::unique_ptr<TbufLine> ownBufLine; // the halo painter without a live overlay
};

} // namespace korvane
