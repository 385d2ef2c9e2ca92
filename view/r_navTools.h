#pragma once
// The navigation tool (TnavOps) of the map view: tool 1 pans (drag, or click
// to recentre), tool 2 zooms (drag a box to the neat scale enclosing it,
// click to recentre, Shift-click to zoom out). It is also the map's
// navigator whatever tool is current: the mouse wheel (neat steps, applied
// 250 ms after the last notch, then 300 ms deaf) and the navigation keys
// (arrows, numpad plus and minus, Home, Shift+Home, Backspace, M, Ctrl+R).
// Every view change ends in onNeedRedraw then onNeedRefresh.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "graphics/r_view.h"

namespace korvane {

class Ttimer;
class Tsnapper;
class TgobArray;
class TviewHistory;
class TliveMan;
class Tgob;

class TnavOps : public TviewOps {
public:
  TnavOps();
  ~TnavOps() override;
  const char* moduleName() const override { return "r_navTools"; }

  void doMouseDown2(TzqObject* sender) override;
  void doMouseUp2(TzqObject* sender) override;
  void doMouseMove2(TzqObject* sender) override;
  void doPaint2(TzqObject* sender) override;
  void doKeyUp(TzqObject* sender, uint16_t& key, TShiftState shift) override;
  void doKeyDown(TzqObject*, uint16_t&, TShiftState) override {}
  void doMouseLeave(TzqObject* sender);
  // One wheel notch at panel pixel (x, y); delta > 0 zooms in. Sets handled
  // when Shift+wheel went to onShiftWheel.
  void doMouseWheel(TShiftState shift, int32_t delta, int32_t x, int32_t y, bool& handled);
  // Applies the pending wheel zoom (the wheel timer's event). Nothing when
  // no zoom is pending.
  void doTimer();
  bool wheelPending() const { return wheelActive; }
  // Help text of the view's current tool (lines joined by CR); empty for
  // tools other than 1 and 2.
  std::string helpStr() const;

  uint32_t ticks() const;
  // An arrow or zoom key went down: stamps the hold on this object's clock
  // (ticks()), the one doKeyUp measures it with; a repeat keeps the first stamp.
  void noteKeyDown() {
    if (keydownTickCount == 0) keydownTickCount = ticks() == 0 ? 1 : ticks();
  }

  bool wheelPause = false;               // no wheel zoom until 300 ms after the last one
  uint32_t wheelPauseTick = 0;           // tick when the pause began
  TRect previewBox;                      // neat-scale box shown while a zoom box is dragged
  uint32_t moment = 0;                   // tick of the last handled key-up
  int32_t wheelx = 0, wheely = 0;        // cursor pixel at the first notch
  int32_t wheelDelta = 0;                // delta handed to onShiftWheel
  int32_t wheelSum = 0;                  // summed delta of the pending wheel zoom
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0; // world corners of the zoom box
  double newscale = 0;                   // scale of the pending zoom; 0 none
  double newx = 0, newy = 0;             // centre of the pending zoom
  double newf = 1;                       // newscale / scale
  TNotifyEvent onEditMarker;             // a marker was clicked (sender: the snapper)
  std::function<void()> onShiftWheel;    // Shift+wheel handler (brush size)
  uint32_t keydownTickCount = 0;         // tick when an arrow or zoom key went down; 0 unset
  int32_t panx = 0, pany = 0;            // pixel offset of the map while dragged
  TgobArray* g = nullptr;                // the live drawing, not owned
  Tsnapper* snapper = nullptr;           // the shared snapper, not owned
  TviewHistory* viewHistory = nullptr;   // the project's view history, not owned
  TliveMan* liveMan = nullptr;           // the live overlay (edge list), not owned
  // The clock in ms (monotonic); tests replace it.
  std::function<uint32_t()> tickSource;
  // Moves the mouse pointer to a panel pixel; unbound: nothing.
  std::function<void(int32_t x, int32_t y)> onSetCursor;
  // Starts the 250 ms wheel wait (restarting a running one): a platform
  // timer whose event is doTimer (platformWheelTimer) unless a test keeps
  // its own clock.
  std::function<void(uint32_t ms)> onStartWheelTimer = [this](uint32_t ms) {
    platformWheelTimer(ms);
  };
  void platformWheelTimer(uint32_t ms);

private:
  void viewChangeSteps();
  void startWheelTimer();
  bool mouseInPanel() const;

  bool wheelActive = false;
  std::unique_ptr<Ttimer> wheelTimer;
  std::unique_ptr<Ttimer> retiredTimer; // the last timer, freed outside its own tick
};

} // namespace korvane
