#pragma once
// The select tool (TselectOps), tool 21 of the map view: selects objects of
// the query drawing by a click, a box (a left drag over 3 pixels), a circle
// (a right drag), a polygon (Ctrl+clicks) or a line with a buffer corridor
// (Alt+clicks); with Shift the hits are added to the selection or, when
// already selected, taken out of it. The selection (selG, borrowing the
// objects of g, with their positions in indices) lasts across gestures and
// is reported through onSelect after every completed gesture.
//
// On selectedG (the selection handed back for editing) the tool moves the
// objects by the frame's drag handle, turns them by its rotate handle,
// nudges them five pixels' worth per arrow key, duplicates them (Insert)
// and deletes them (Delete, after asking). On the live drawing each of
// these stores one undo step.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "drawing/r_Data.h"
#include "graphics/r_view.h"

namespace korvane {

class TnavOps;
class Tsnapper;
class Tbitmap;
class TZQini;
class TbackUpLive;

// Kinds of selection shape (selectType).
constexpr int32_t sel_click = 0, sel_box = 1, sel_circle = 2, sel_polygon = 3, sel_line = 4;

class TselectOps : public TviewOps {
public:
  TselectOps();
  ~TselectOps() override;
  const char* moduleName() const override { return "r_selectTool"; }

  void doMouseDown2(TzqObject* sender) override;
  void doMouseUp2(TzqObject* sender) override;
  void doMouseMove2(TzqObject* sender) override;
  void doPaint2(TzqObject* sender) override;
  void doKeyUp(TzqObject* sender, uint16_t& key, TShiftState shift) override;
  void doKeyDown(TzqObject*, uint16_t&, TShiftState) override {}

  // Ends the shape being made and updates the selection.
  void finish();
  // Drops the shape, copies the live picture onto the top bitmap, refreshes.
  void DrawClear();
  // Moves every pixel of the 24-bit bitmap whose mask bit is set percent
  // of the way towards colour (red in the low byte). Nothing when the two
  // differ in size or the mask is not 1-bit.
  static void fadePixels(Tbitmap& bm, Tbitmap& mask, int32_t colour, int32_t percent);
  void Draw(TgobArray*) { UpdateSelection(); }
  // Highlights selectedG on the top bitmap (with the frame and its handles
  // on the live drawing) and shows the top bitmap.
  void UpdateSelection();
  // Moves every object of selectedG by (dx, dy) world units.
  void shiftSelection(double dx, double dy);
  // The selection becomes the objects at the positions (with append: each
  // position is toggled); clearSelection empties it.
  void makeSelection(const TiList& positions, bool append);
  void clearSelection();
  // An object of g is about to leave its slot (later ones move down one):
  // it leaves the selection and the positions after it follow.
  void objectDeleted(Tgob* ob);
  std::string helpStr(int32_t tool) const;
  void setOptions(TZQini& ini);

  bool shapeActive() const { return !xyi.empty(); }

  Txyvalues xy;                  // world points of the shape being made
  Tpoints xyi;                   // the same in pixels; empty when no shape is being made
  std::unique_ptr<Tbitmap> mono; // 1-bit mask of the line corridor
  int32_t downx = 0, downy = 0;  // press that started a drag of the selection
  double radius = 0;             // circle radius (world units)
  double lastscale = 0;
  bool needtorefreshPt = false;
  bool draggingBox = false, rotatingBox = false;
  TNotifyEvent onSelect;  // after every completed selection (sender: the tool)
  TiList indices;         // positions in g of the selected objects, parallel to selG
  TgobArray selG;         // the selection; borrows the objects of g
  TgobArray* g = nullptr; // the query drawing, not owned
  bool hidden = false;    // the query layer is not drawn at this scale
  bool isLive = true;     // the query drawing is the live drawing
  int32_t selectType = sel_click;
  int32_t obType = 6; // the only type selectable; 0: points, lines, polygons, texts
  TnavOps* navOps = nullptr;
  bool showCurrentSelection = false;
  bool appendSelection = false;
  bool allowMultiple = true;
  double bufferRange = 500;
  Tsnapper* snapper = nullptr;    // not owned
  TgobArray* selectedG = nullptr; // the selection being edited, not owned; may be none
  TbackUpLive* bul = nullptr;     // the live undo store, not owned; none: no undo steps
  // Asks a yes/no question; unbound: the toolkit's AreYouSure.
  std::function<bool(const std::string& question)> onAskSure;

private:
  void clearShape();
  void rebuildSelG();
  void hitTest(const TtypeSet& types);
  void afterLiveEdit(const std::string& clue);
  void paintShape();
  void tintCorridor();
  void duplicateSelected();
  void deleteSelected();
  void moveSelectedG(double dx, double dy);
};

} // namespace korvane
