#pragma once
// The map view control (TviewPanel): shows the bitmap that its owner draws
// into its Tview, records every mouse and key event in that view and passes
// it along a fixed chain of hooks to its owners and to the current tool
// object. It also fits boxes into the view (with neat-scale rounding), runs
// the full redraw of its bitmap (white fill, georeferenced background
// images, then the map through onDraw) and paints that bitmap.
//
// Senders: the panel's own hooks (TZQevent) get the panel. Events of the
// tool object (TNotifyEvent, which takes a TzqObject) get the panel's view;
// the tool reaches the panel through its `win`.
#include <cstdint>
#include <functional>
#include <memory>

#include "ui/controls/r_zqControls.h"
#include "graphics/r_view.h"

namespace korvane {

class Tbitmap;
class Tbm24;
class Ttrans;
class TgobArray;
class Tgob;

class TviewPanel : public TZQcontrol {
public:
  explicit TviewPanel(Tcontrol* owner = nullptr);
  ~TviewPanel() override;
  const char* moduleName() const override { return "r_viewPanel"; }

  // Tool number and cursor (the cursor id is the tool number).
  void setTool(int32_t n);
  int32_t tool() const { return ftool; }
  // Makes a tool object current, or none (all tool bindings cleared).
  void setOps(TviewOps* tool);
  TviewOps* viewOps() const { return fops; }
  void setPan(bool b) { fPan = b; }
  bool withPan() const { return fPan; }
  bool MouseInView() const { return fmouseInView; }
  // Passes to the platform only when one of the four values differs.
  void setBounds(int32_t left, int32_t top, int32_t width, int32_t height);
  // Post-paint mode: with an event everything painted goes first into a
  // bitmap of the panel's size that the event sees; without one it ends.
  void setPostPaint(TZQevent event);
  Tbitmap* postPaintBM() const { return PostPaintBM.get(); }

  // View operations; none of them redraws unless said.
  // Centre on the box and set it as the view's extent; true when the box has
  // a width or a height.
  bool initView(double x1, double y1, double x2, double y2);
  bool initView(const TgobArray& drawing);
  // Fits the box exactly (no margin, no rounding). With an empty pixel box
  // or an empty world box nothing changes.
  void ZoomToBox(double x1, double y1, double x2, double y2);
  void ZoomToBoxPlus(double x1, double y1, double x2, double y2) {
    ZoomToBoxPlus(x1, y1, x2, y2, 0, true);
  }
  void ZoomToBoxPlus(double x1, double y1, double x2, double y2, bool neat) {
    ZoomToBoxPlus(x1, y1, x2, y2, 0, neat);
  }
  // Fits with a 10% margin, neat rounding when asked and a lower scale
  // limit minscale (capped at the scale before the call). Without a pixel
  // box only the centre moves.
  void ZoomToBoxPlus(double x1, double y1, double x2, double y2, double minscale, bool neat);
  void zoomToExtent();
  void zoomToMp(double x, double y, double mp);
  void zoomToScale(double x, double y, double scale);
  std::string coordStr() const;

  // Full redraw of the view's bitmap; nothing without a bitmap. The
  // backgrounds and onDraw draw into a raw picture of its size (the view's
  // bm24 and canvas during onDraw), copied into the bitmap at the end and
  // before each partial paint.
  void redraw();
  // Repaints the panel from its bitmaps (not held back past refreshTickCount).
  void refresh();
  void Paint(Tcanvas& canvas) override;
  // The panel's own wheel mode: every wheel step within 200 ms counts as
  // one; each zooms by 10% about the point under the mouse.
  void setMouseWheel(bool b);
  void doMouseWheel2();
  void doWheelTimer();
  bool wheelPending() const { return bool(wheelTimer); }
  // Draws the bitmap given on the panel (post-paint first when set).
  void doNeedPaint(Tbitmap* bm);

  // Draws one drawing object on the view's canvas with the pen, brush and
  // font it already has: a point as a circle of radius 4, a line of 2 or
  // more points as a polyline, a polygon of 4 or more points at opacity 20,
  // a text through DrawText; with wantcaptions the caption of a drawn
  // object is centred on its label point (12 px lower for a point).
  void drawgob(Tgob& ob, bool wantcaptions);
  // A text object's caption centred on its first point in the interface
  // font, turned by its rotation; nothing below 3 px high.
  void DrawText(Tcanvas& canvas, Tgob& ob);
  // World points as one polyline on the view's canvas.
  void drawLine(const Txyvalues& points);

  // Event handlers bound at construction.
  void doMouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y);
  void doMouseMove(TShiftState shift, int32_t x, int32_t y);
  void doMouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y);
  // Acts on mouseEvent 6 (left) and 7 (entered).
  void doMouseEvent();
  void doKeyDown(uint16_t& key, TShiftState shift);
  // The panel's own key-up handling: arrows pan, numpad plus and minus
  // zoom, Home recentres on the cursor; other keys go to the tool's onKeyUp.
  void doKeyUp(uint16_t& key, TShiftState shift);
  void doResize();

  // The panel's own key-up handler as bound now (empty after setOps(none)).
  bool hasKeyUpHandler() const { return bool(onKeyUp); }

  Tview& view() { return *fview; }

  ViewRec priorVr;             // the view at the end of the last redraw
  double lastx = 0, lasty = 0; // view centre at the start of the last redraw
  TZQevent fOnUpdateScroll;    // the panel itself moved the view
  uint32_t keyDownTickCount = 0;
  TZQevent onDraw; // draws the map; sender is the panel's Tview
  TZQevent onPaint2, onPaint3, onViewChanged, onPaintDone;
  TZQevent onMouseMove1, onMouseUp1, onMouseDown1;
  TZQevent onMouseMove2, onMouseUp2, onMouseDown2;
  TZQevent onMouseLeave2, onMouseMove3, onMouseLeave3, onMouseEnter2;
  TZQevent onResize2, onCoord;
  int32_t dx = 0, dy = 0;       // paint offset of the bitmap (scroll-bar drag)
  int32_t dragx = 0, dragy = 0; // pan drag offset, 0 after release
  bool pendingOK = false;       // a hook clears it to keep the event from the tool
  bool dragok = false;          // the current press reached the end of its chain
  bool forcerefresh = false;
  Tbitmap* calibratedBm = nullptr; // optional background image, not owned
  Tbm24* calibratedBm24 = nullptr; // the same in raw form, not owned
  double bmx1 = 0, bmy1 = 0;       // world left and bottom of the background images
  double bmMp = 0;                 // world units per pixel of the background images
  uint32_t refreshTickCount = 0;
  bool withInheritedPaint = false;
  // The clock in ms; tests replace it.
  std::function<uint32_t()> tickSource;

private:
  void callTool(const TNotifyEvent& e);
  void stretchBackground(Tcanvas& cv, int32_t w, int32_t h, Tbitmap* bm, Tbm24* bm24);
  uint32_t ticks() const;

  int32_t ftool = 0;
  TviewOps* fops = nullptr;
  bool fPan = false;
  bool fmouseInView = false;
  TZQevent onMouseMove0, onMouseUp0, onMouseDown0; // kept for the control itself
  TZQevent fonPostPaint;
  std::unique_ptr<Tbitmap> PostPaintBM;
  std::unique_ptr<Ttimer> wheelTimer;   // exists while a wheel zoom is pending
  std::unique_ptr<Ttimer> retiredTimer; // the last wheel timer, freed outside its own tick
  std::unique_ptr<Ttrans> trans;
  std::unique_ptr<Tview> fview;
  // redraw draws into this raw picture, which the style engine fills, and
  // copies it into the view's bitmap; kept that bitmap's size.
  std::unique_ptr<Tbm24> rawBm;
};

} // namespace korvane
