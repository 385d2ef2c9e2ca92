#pragma once
// The edit tool (TeditOps): the map tool with which the user reshapes the
// objects of the live drawing. A press on a vertex drags it; a press on a
// segment inserts a vertex there and drags that; vertices near the dragged
// one follow it with a weight of (1 + cos(pi r / R)) / 2 inside the drag
// influence range R; text objects, point objects, captions and markers are
// moved; a click without dragging puts an object into edit mode, a second
// click on a line or inside a polygon in edit mode leads into the extended
// edit mode with handles. The snapper decides at every move what lies under
// the cursor; the live overlay repaints the live layer.
//
// The operations are spread over:
//   r_editTool.cpp         life, the press / move / release rules, influence drag
//   r_editTool_paint.cpp   the overlay (doPaint2, Draw)
//   r_editTool_mode.cpp    the extended edit mode (…EditModePlus)
//   r_editTool_labels.cpp  caption, label arrow and marker drags (…Labels)
//   r_editTool_keys.cpp    key actions (doKeyUp, doDeleteEdit)
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/r_object.h"
#include "foundation/r_types.h"
#include "graphics/r_view.h"

namespace korvane {

class TbackUpLive;
class TsimplebackUp;
class Tsinuous;
class ThitList;
class Thitrec;
class Tgob;
class TgobArray;
class Tsnapper;
class TmicroStyle;
class TnavOps;
class TZQini;
class Tcanvas;

// The handle under the cursor in the extended edit mode (editHit).
constexpr int32_t edit_none = 0;
constexpr int32_t edit_move = 1;
constexpr int32_t edit_BL = 2;
constexpr int32_t edit_TR = 3;
constexpr int32_t edit_rotate = 4;

// Editing event codes carried in Thitrec::eventType.
constexpr int32_t event_delvertex = 22;
constexpr int32_t event_movegob = 30;
constexpr int32_t event_movevertex = 31;
constexpr int32_t event_insertvertex = 32;

// One vertex carried by the influence drag.
struct edgerec {
  double oldx = 0, oldy = 0; // position at the press
  double newx = 0, newy = 0; // current position
  double f = 0;              // weight 0..1
  int32_t index = 0, loop = 0, vertex = 0;
};

class TeditOps : public TviewOps {
public:
  // bul: the live drawing's undo store, borrowed, may be none. Binds
  // onMouseLeave, onViewChanged and onDisconnect to the tool's handlers.
  explicit TeditOps(TbackUpLive* bul);
  ~TeditOps() override;
  const char* moduleName() const override { return "r_editTool"; }

  void doMouseDown2(TzqObject* sender) override;
  void doMouseUp2(TzqObject* sender) override;
  void doMouseMove2(TzqObject* sender) override;
  void doPaint2(TzqObject* sender) override;
  void doKeyUp(TzqObject* sender, uint16_t& key, TShiftState shift) override;
  void doKeyDown(TzqObject*, uint16_t&, TShiftState) override {} // never called by the view

  // Draws the marks of one object onto a canvas (the brush tool uses it to
  // highlight the object it just made).
  void Draw(Tcanvas& canvas, Tgob& ob);
  // Acts as the Delete key (object menu, drawing manager).
  void doDeleteEdit(TzqObject* sender);

  // Puts the object into edit mode for the object menu; edit mode's end
  // returns to lastTool (pendingTool).
  void tempEdit(Tgob& ob, int32_t lastTool);
  // Puts the object into edit mode for the caption editor.
  void intoEditMode(Tgob& ob);
  // Ends edit mode as a release away from every object would.
  void doQuitEdit(TzqObject* sender);
  // Abandons the drag of the button held down now: the objects it changed
  // go back to their state at the press, and the release that ends it does
  // nothing (edit mode stays as it was). False when no press of this tool is
  // under way.
  bool abandonDrag();
  // Another tool replaced this one: objects in edit return to normal.
  void doDisconnect(TzqObject* sender);
  void doMouseLeave(TzqObject* sender);
  void doViewChanged(TzqObject* sender);
  // onNeedRefresh with the tool as sender.
  void refresh();
  // edgeRange from "drag influence range" of group "options"; then refresh.
  void setOptions(TZQini& toolsIni);
  // The help text, sentences joined with a carriage return.
  std::string helpStr(int32_t toolNo);

  // ---- extended edit mode (r_editTool_mode.cpp) ----
  void doMouseDownEditModePlus(TzqObject* sender);
  void doMouseMoveEditModePlus(TzqObject* sender);
  void doMouseUpEditModePlus(TzqObject* sender);
  void doKeyUpEditModePlus(TzqObject* sender, uint16_t& key, TShiftState shift);

  // ---- caption and marker drags (r_editTool_labels.cpp) ----
  // True when the move / release belonged to a caption or marker drag.
  bool doMouseMoveLabels();
  bool doMouseUpLabels();

  // ---- state ----
  TbackUpLive* bul = nullptr;        // undo store, borrowed, may be none
  std::unique_ptr<Tsinuous> sinuous; // smooth curve of a curved text, made on first use
  Txyvalues xy;                      // the snapper's drawn points: always empty here
  bool alreadyMoved = false;         // the press counts as a drag (Shift: from the press)
  std::vector<edgerec> edgerecs;     // vertices carried by the influence drag
  TiList edgeIndices;                // objects the influence drag touched, each once
  bool draggingMarker = false;       // the press started on a marker
  std::unique_ptr<ThitList> hits;    // the live drawing's hits copied at the press
  std::unique_ptr<TgobArray> eg;     // the edit set: borrowed objects, frees none
  int32_t editIndex = -1;            // object in edit mode; -1 none
  double oldx = -999, oldy = 0;      // dragged vertex before the drag; oldx -999: none
  double ex0 = 0, ey0 = 0, ea0 = 0;  // reference point and angle of the drag

  // Extended edit mode.
  int32_t editHit = edit_none;
  int32_t editLoop = 0, editVertex = 0;
  double editU = 0, editX = 0, editY = 0;
  bool editIsHit = false;
  TRect editBox{0, 0, 0, 0};
  TRect BRbox{0, 0, 0, 0}, BLbox{0, 0, 0, 0}, TLbox{0, 0, 0, 0}, TRbox{0, 0, 0, 0};
  TRect extractBox{0, 0, 0, 0};

  bool edgeEditing = false;      // the press started on a vertex or a segment
  TnavOps* navOps = nullptr;     // the navigation tool, borrowed
  TgobArray* g = nullptr;        // the live drawing, borrowed
  Tsnapper* snapper = nullptr;   // the shared snapper, borrowed
  TmicroStyle* ms = nullptr;     // the live layer's style engine, borrowed
  bool withBlueDots = false;     // a dot at every caption's anchor
  bool withCaptionBoxes = false; // outline every caption box
  int32_t edgeRange = 0;         // drag influence range, pixels; <= 0 off
  int32_t pendingTool = 0;       // tool to return to when edit mode ends; 0 none
  // The navigation tool's timed backup of the live drawing; borrowed, may be none.
  TsimplebackUp* simplebackUp = nullptr;

  // ---- events (all optional) ----
  TNotifyEvent onTextBounds; // sender: a text object whose bounds must be recomputed
  TNotifyEvent onModifyGob;  // sender: the object in edit mode changed by a drag
  TNotifyEvent onMoveVertex; // sender: the tool
  TNotifyEvent onEditLabel;  // sender: the object whose caption was clicked
  TNotifyEvent onLabelMove;  // sender: the tool
  TNotifyEvent onEditMarker; // sender: the tool; the marker is the snapper's snapMarker
  // A drag changed the live drawing inside a pixel area only: the live
  // redraw may be limited to it. Unbound: onNeedRedrawLiveLayer.
  std::function<void(const TRect& pixels)> onNeedRedrawLiveArea;
  // Edit mode began (the edit set holds the object) or ended (empty set).
  std::function<void(TgobArray& editSet)> onEditMode;
  // The coordinate editor of the extended edit mode: edits (x, y) of a vertex
  // at a screen point; true when the user accepted. Unbound: nothing edited.
  std::function<bool(double& x, double& y, TPoint screen)> onCoordEdit;
  // Confines the pointer to a screen rectangle, none releases it: the
  // platform's ClipCursor unless a test records the calls.
  std::function<void(const TRect* screenRect)> clipCursor = &TeditOps::platformClipCursor;
  // Whether Shift is held now: the platform's keyboard state unless a test
  // replaces it.
  std::function<bool()> shiftKeyDown = &TeditOps::platformShiftDown;
  static void platformClipCursor(const TRect* screenRect);
  static bool platformShiftDown();

  // Objects in edit mode; the edit set in a form the drawing manager takes.
  std::vector<Tgob*> editObjects() const;

private:
  void pressDown(TzqObject* sender); // the press rules of doMouseDown2
  void gatherInfluence(double px, double py);
  void influenceRecord(int32_t index, int32_t loop, int32_t vertex, double r, double R);
  void influenceMove();
  void dragHits();
  void pointDrag();
  void hover();
  void commitDrag();
  void clickRelease(int32_t p);
  void enterEdit(Tgob& ob);
  void clearEditSet();
  void confine(bool on);
  bool moved() const;
  void redrawLive();
  void redrawDragArea();
  void announce(double x, double y);
  void announce(const Tgob& ob);
  void hoverMarks(Tcanvas& cv);
  void captionMarks(Tcanvas& cv);
  TRect fdirty{0, 0, 0, 0}; // pixels a drag changed since the last live redraw
  bool fhasDirty = false;
  // What a drag can change of one object, as it was at the press
  // (abandonDrag): its geometry and its caption's and callout's placing.
  struct TatPress {
    int32_t index = -1; // slot in the live drawing
    TpolyXyValues xy;
    double tipx = 0, tipy = 0, labelx = 0, labely = 0, labelRotation = 0;
    double textheight = 0, textrotation = 0, seedx = 0, seedy = 0;
  };
  void keepAtPress(int32_t index);
  void keepAtPress(const Tgob* ob);
  std::vector<TatPress> fatPress;
  bool fabandoned = false; // the press was abandoned: its release does nothing

  // ---- helpers of the extended edit mode, caption drags and keys ----
  // (r_editTool_mode.cpp, r_editTool_labels.cpp, r_editTool_keys.cpp)
  Tgob* editGob() const;      // the object at editIndex; none
  void editHitTest(Tgob& ob); // editIsHit, editHit, cursor and hint at the cursor
  Tgob* labelGob() const;     // the object of the snapped caption
  void lineCaptionDrag(Tgob& ob, int32_t dx, int32_t dy);
  // Removes exactly this object through the snapper's onDelete (the tool
  // itself without a handler); editIndex follows the slots that moved.
  void deleteObject(Tgob* ob);
  void deleteEditObject(TzqObject* sender);
  void removeVertex(Tgob& ob, int32_t loop, int32_t vertex);
  void deleteAtHit(Tgob* ob, const Thitrec& h);
  void keyDelete(TzqObject* sender);
  void keyCut();
  void keyJoin();
  void keyJustify(uint16_t key);
  bool cutAt(Tgob* ob, const Thitrec& h);
  bool joinHits(Tgob* a, const Thitrec& ha, Tgob* b, const Thitrec& hb);
  bool closeLine(Tgob* ob);
  // After a cut, join or close: no hits or snap left, the live layer redrawn.
  void afterShapeChange();
  // ---- end of the helpers ----
};

} // namespace korvane
