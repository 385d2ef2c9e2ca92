#pragma once
// Three variants of the map view control for the utility panels' previews:
//  - TviewPanelBox: one rectangular box (an extent) dragged by its edges,
//    corners or (with wantInside) as a whole, over an optional grid and with
//    an optional picture stretched into it;
//  - TviewPanelLines: barrier lines traced over a raw image and a flood of
//    the image that yields a one-bit mask set exactly where the flood (and
//    the barrier lines) changed the image;
//  - TviewPanelSelect: a selection shape (click, box, circle, polygon or
//    line) reported in world coordinates through onselect.
// Each hooks the base control's mouse, key and paint events; the owner
// reads the public fields when the variant fires its event. Main thread only.
#include <cstdint>
#include <memory>
#include <string>

#include "foundation/r_types.h"
#include "view/r_viewPanel.h"

namespace korvane {

class Tbitmap;
class TdibSection;

class TviewPanelBox : public TviewPanel {
public:
  static constexpr int32_t hit_none = 0, hit_inside = 1, hit_left = 2, hit_top = 4, hit_right = 8,
                           hit_bottom = 16;
  explicit TviewPanelBox(Tcontrol* owner = nullptr);
  const char* moduleName() const override { return "r_viewPanelVariants"; }
  void Paint(Tcanvas& canvas) override;
  int32_t hit() const { return fhit; }

  TRect boxi;              // the box in pixels, recomputed at every paint
  int32_t fhit = hit_none; // hit_* sum: what the cursor is over
  bool dragging = false;
  boxrec extent;            // the box in world units (top the larger y)
  double grid = 0;          // grid spacing in world units; drawn from 10 up
  Tbitmap* boxBm = nullptr; // picture stretched into the box, not owned; dropped by a drag
  TZQevent onChanged;       // while dragging and on release
  bool wantInside = false;  // a press inside the box drags the whole box

private:
  void computeBoxi();
  void boxMouseDown();
  void boxMouseMove();
  void boxMouseUp();
  int32_t lastx = 0, lasty = 0; // reference pixel of a whole-box drag
};

class TviewPanelLines : public TviewPanel {
public:
  explicit TviewPanelLines(Tcontrol* owner = nullptr);
  ~TviewPanelLines() override;
  const char* moduleName() const override { return "r_viewPanelVariants"; }
  void Paint(Tcanvas& canvas) override;
  int32_t hit() const { return fhit; }
  // The image worked on (not owned); makes the mask on first use, drops the thinned copy.
  void setraw(Tbitmap* raw);
  Tbitmap* rawbm() const { return fraw; }
  // The panel's tool becomes the number in the sending control's tag.
  void doTool(void* sender);
  // The flood at (rawbmX, rawbmY): mono := the pixels the fill and the lines changed.
  void flood();
  // Keys while tracing: Backspace and Delete drop the last point, Escape the trace.
  void traceKey(uint16_t key);

  int32_t fhit = -1;       // the line under the cursor, -1 none
  Tbitmap* fraw = nullptr; // not owned
  TZQevent onresult, onPreFlood, onLinesChanged;
  std::unique_ptr<TdibSection> mono;    // 1-bit flood mask, the image's size; bit set = changed
  std::unique_ptr<TdibSection> thinned; // 1-bit copy of the image for onPreFlood
  Tpoints xyi;                          // the line being traced, screen pixels
  TpolyXyValues lines;                  // finished barrier lines, world units
  bool asFloodFill = false;
  double rawbmX = 0, rawbmY = 0; // the cursor in the image's pixels

private:
  void linesMouseDown();
  void linesMouseMove();
  void linesMouseUp();
};

class TviewPanelSelect : public TviewPanel {
public:
  static constexpr int32_t hit_point = 0, hit_rect = 1, hit_circle = 2, hit_poly = 3, hit_line = 4;
  explicit TviewPanelSelect(Tcontrol* owner = nullptr);
  const char* moduleName() const override { return "r_viewPanelVariants"; }
  void Paint(Tcanvas& canvas) override;
  static std::string helpText();
  void finish();
  // Keys while drawing: Backspace and Delete drop the last point, Escape the shape.
  void shapeKey(uint16_t key);

  Tpoints xyi; // the shape being drawn, screen pixels
  bool dragging = false;
  TZQevent onselect;
  int32_t selectType = hit_point;
  bool appendSelection = false;
  double radius = 0;      // circle radius, or bufferRange for a line, world units
  double bufferRange = 0; // distance round a selection line
  Txyvalues xy;           // the finished shape, world units, valid during onselect

private:
  void selMouseDown();
  void selMouseMove();
  void selMouseUp();
  bool rightPress = false;
};

} // namespace korvane
