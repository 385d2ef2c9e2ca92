#pragma once
// The box tool (TboxOps), tool 5 of the map view: a rubber box in world
// coordinates over the map, optionally with a grid and a picture stretched
// into it. The user drags the whole box (a press inside it) or any edge or
// corner (a press within 3 pixels of it); onChanged follows every step.
// Navigation keys go on to the navigation tool.
#include <cstdint>

#include "graphics/r_view.h"
#include "platform/vcl/vcl_types.h"

namespace korvane {

class TnavOps;
class Tbitmap;
class Tcanvas;

class TboxOps : public TviewOps {
public:
  TboxOps();
  ~TboxOps() override;
  const char* moduleName() const override { return "r_boxTool"; }

  // Which part of the box the cursor is on: a sum of the edge bits, or inside.
  static constexpr int32_t hit_none = 0, hit_inside = 1, hit_left = 2, hit_top = 4, hit_right = 8,
                           hit_bottom = 16, hit_alledges = 30, hit_drag = 31;

  int32_t hit() const { return fhit; }
  // Fires onNeedRefresh (sender: the view).
  void refresh();

  void doMouseDown2(TzqObject* sender) override;
  void doMouseUp2(TzqObject* sender) override;
  void doMouseMove2(TzqObject* sender) override;
  void doPaint2(TzqObject* sender) override;
  void doKeyUp(TzqObject* sender, uint16_t& key, TShiftState shift) override;
  void doKeyDown(TzqObject*, uint16_t&, TShiftState) override {}

  int32_t fhit = hit_none;   // hit_* sum at the last hit test
  TRect boxi;                // the box in panel pixels, set at every paint
  TnavOps* navOps = nullptr; // receives the navigation keys, not owned
  boxrec extent;             // the box in world units; not normalised while dragged
  double grid = 0;           // grid spacing in world units; 0 or less: no grid
  Tbitmap* boxBm = nullptr;  // picture stretched into the box, not owned; dropped by a drag
  TNotifyEvent onChanged;    // after every drag step and on release (sender: the tool)
  bool wantInside = false;   // a press inside the box drags the whole box

private:
  void hitTest();
  void dragStep();
  void drawGrid(Tcanvas& cv);
  int32_t lastx = 0, lasty = 0; // cursor pixel at the last step of a whole-box drag
};

// Sets `hit` to the TboxOps::hit_* sum of a pixel box under (x, y): the edges
// within `grab` pixels, inside (when wanted) with no edge near. False, with
// hit_none, beyond the box widened by `grab`. The box view panel shares it.
bool boxHitAt(const TRect& box, int32_t x, int32_t y, int32_t grab, bool wantInside, int32_t& hit);
// The cursor that shows what a drag from that hit does.
TCursor boxHitCursor(int32_t hit);

} // namespace korvane
