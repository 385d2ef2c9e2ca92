#pragma once
// The view scroll strip (TviewScroll): frames one map view control of the
// utility panels with a horizontal and a vertical scroll bar, zoom-in,
// zoom-out and whole-extent buttons and a coordinate read-out. The scroll
// range is the view's extent enlarged by a twentieth on every side; bars run
// from 0 to 1000. While a thumb is dragged the old picture is shown shifted
// (the control's dx/dy) without redrawing; the release redraws once. The
// strip owns the bitmap the attached control draws into. Main thread only.
#include <cstdint>
#include <memory>
#include <string>

#include "ui/controls/r_zqControls.h"
#include "foundation/r_object.h"

namespace korvane {

class Tbitmap;
class Tbutton;
class TviewPanel;
class TZQscrollBar;

class TviewScroll : public TZQcontrol {
public:
  explicit TviewScroll(Tcontrol* owner = nullptr);
  ~TviewScroll() override;
  const char* ClassName() const override { return "TviewScroll"; }

  // Attaches a view control (none detaches): a control attached before
  // loses the bitmap, is hidden and goes back to the parent it had.
  void setPP(TviewPanel* panel);
  TviewPanel* viewPanel() const { return fpp; }
  // Recomputes the padded extent, the bars and the extent button.
  void updatescroll();
  // The bars, the buttons and the attached control's coordinate event.
  void doClick(void* sender);
  void doResize(void* sender);
  // updatescroll, then the control's redraw and an immediate repaint.
  void updateView(void* sender);
  void doUpdateScroll(void*) { updatescroll(); }
  // A thumb of either bar is being dragged.
  bool scrolling() const;
  void Paint(Tcanvas& canvas) override;

  std::unique_ptr<TZQscrollBar> hscroll, vscroll;
  std::unique_ptr<Tbutton> plusBut, minusBut, extentBut;
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0; // the padded extent: left, bottom, right, top
  bool first = false;                    // the next updatescroll fits the padded extent
  TRect coordBox;                        // where the read-out is painted
  std::unique_ptr<Tbitmap> bm;           // the attached control's bitmap
  TZQevent onCoord;                      // replaces the strip's own read-out when set
  std::string coordStr;
  int32_t decplaces = 0;
  int32_t coordWidth = 160;
  int32_t linearUnit = 0; // format code of the read-out

private:
  TviewPanel* fpp = nullptr;
  Tcontrol* fppParent = nullptr; // the parent the attached control had
};

} // namespace korvane
