#pragma once
// Own-drawn scroll bars and the containers that scroll with them (unit
// r_edit2): the vertical and horizontal bars over a range of doubles
// (TVscrollBar2, THscrollBar2), the container that scrolls an inner panel of
// child controls with the vertical bar (TVscrollControl2), the vertically
// scrolled drawing surface its owner paints in onPaint (TVscrollCanvas), and
// the floating panel with a caption row that takes one control in and gives
// it back when closed (TchildPanel).
//
// The bars draw themselves into a bitmap on every layout; painting only
// copies it. A step is applied once per mouse release; the bars do not handle
// the wheel (their owners do). Values set by code raise no events.
//
// Main thread only.
#include <cstdint>
#include <functional>
#include <memory>

#include "ui/controls/r_zqControls.h"
#include "platform/gdi/gdi_types.h"
#include "ui/controls/r_edit.h"

namespace korvane {

class Tbitmap;
class TdelayedOwner;
class TScrollBar;

// The five parts of a bar, from the top or left.
constexpr int32_t sbhit_none = -1, sbhit_up = 0, sbhit_trackup = 1, sbhit_thumb = 2,
                  sbhit_trackdown = 3, sbhit_down = 4;

// ---------------------------------------------------------------------------
// The vertical bar. Not reversed (the default) its top is the maximum, like a
// level slider; reversed its top is the minimum, as in a scrolling list. The
// thumb is page-sized with a page size, step-sized with a step, else square.
// A logarithmic bar (min > 0) always has the square thumb, is dragged only by
// its thumb, and steps its value (not the logarithm) at a release.
class TVscrollBar2 : public TZQcontrol {
public:
  explicit TVscrollBar2(Tcontrol* owner);
  ~TVscrollBar2() override;
  const char* ClassName() const override { return "TVscrollBar2"; }
  const char* moduleName() const override { return "r_edit2"; }

  std::unique_ptr<Tbitmap> bm; // the bar's picture; 10 pixels high until the first layout
  int32_t hit =
      sbhit_none; // part under the mouse, mirrored on a reversed bar (sbhit_up: larger values)
  int32_t downx = 0, downy = 0; // point of the last press
  int32_t dxi = 0;              // unused
  int32_t dyi = 0;              // logarithmic bar: press point to the thumb's bottom, pixels
  int32_t minHt = 10;           // smallest page-sized thumb, pixels
  bool dragging = false;        // a press on a part is under way
  bool fenabled = true;
  double stepH = 0;    // step size in pixels while step ticks are drawn, else 0
  TRect box[5];        // the parts by hit_*, bitmap pixels; neighbours share a row
  double fmin = 0;     // range
  double fmax = 100;   //
  double fpos = 0;     // position (logarithmic bar: its natural logarithm)
  double fprior = 0;   // position when the press began
  double fpp = 0;      // range units per track pixel
  TeditEvent onChange; // after a step or the thumb's release
  TeditEvent onTrack;  // every mouse move while pressed
  TeditEvent onRightClick;
  int32_t sliderwidth = 16;       // thickness and arrow box size, gp(16)
  int32_t thumbColour = 0xFFFFFF; // 0x00BBGGRR
  bool reversed = false;          // top is the minimum
  double bigstep = 10, littlestep = 1;
  double step = 0;     // fixed step; 0 none
  double pageSize = 0; // units visible at once; 0 none
  bool logarithmic = false;

  double min() const { return fmin; }
  double max() const { return fmax; }
  bool enabled() const { return fenabled; }
  bool tracking() const { return dragging; }
  // Sets the maximum, the small (range / 100) and large (range / 10) steps,
  // each rounded and at least 1, limits the position to the range and lays
  // the bar out.
  void setMax(double value);
  // Sets the minimum; below the maximum, as setMax(max()).
  void setMin(double value);
  // setMin, setMax, then the page size (used from the next layout on).
  void setRange(double min, double max, double page);
  // Limits the value to min .. max - page (never below min) and lays out. A
  // logarithmic bar keeps ln(value). A value that is not finite is ignored.
  void setPos(double value);
  double getPos() const;
  int32_t getPosi() const;
  void setPosi(int32_t value) { setPos(double(value)); }
  // Enables or disables the bar and draws it again with the parts as they are.
  void setenabled(bool value);
  // Lays the bar out and draws it.
  void redraw() { doResize(); }
  // The layout: nothing while the bar is under 70 pixels high or min is not
  // below max; a failed step keeps the previous drawing and leaves its
  // label as the error text.
  void doResize();
  // Draws the parts as last laid out into bm; nothing while bm is under 50
  // pixels high.
  void doRedraw();

  void Paint(Tcanvas& canvas) override;
  void Resize() override;
  void MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
  void MouseMove(TShiftState shift, int32_t x, int32_t y) override;
  void MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;

private:
  void findHit(int32_t x, int32_t y);
  bool flogZero = false; // logarithmic bar set to 0 (ln undefined)
};

// ---------------------------------------------------------------------------
// The horizontal bar: the minimum at the left; a step rounds every position
// to a whole number of steps.
class THscrollBar2 : public TZQcontrol {
public:
  explicit THscrollBar2(Tcontrol* owner);
  ~THscrollBar2() override;
  const char* ClassName() const override { return "THscrollBar2"; }
  const char* moduleName() const override { return "r_edit2"; }

  std::unique_ptr<Tbitmap> bm;
  int32_t hit = sbhit_none;
  int32_t downx = 0, downy = 0;
  double stepW = 0; // step size in pixels while step ticks are drawn, else 0
  bool dragging = false;
  bool fenabled = true;
  TRect box[5];
  double fmin = 0, fmax = 100, fpos = 0, fprior = 0, fpp = 0;
  TeditEvent onChange, onTrack;
  int32_t sliderwidth = 16;
  int32_t thumbColour = 0xFFFFFF;
  double bigstep = 10, littlestep = 1, step = 0, pageSize = 0;

  double min() const { return fmin; }
  double max() const { return fmax; }
  double position() const { return fpos; }
  bool enabled() const { return fenabled; }
  bool tracking() const { return dragging; }
  void setMax(double value);
  void setMin(double value);
  void setRange(double min, double max, double page);
  // With a step the value is rounded to a whole number of steps; then
  // limited to min .. max - page (never below min) and laid out.
  void setPos(double value);
  void setenabled(bool value);
  // Nothing while the bar is under 50 pixels wide or min is not below max.
  void doResize();
  void doRedraw();

  void Paint(Tcanvas& canvas) override;
  void Resize() override;
  void MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
  void MouseMove(TShiftState shift, int32_t x, int32_t y) override;
  void MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;

private:
  void findHit(int32_t x, int32_t y);
};

// ---------------------------------------------------------------------------
// A container whose inner panel holds child controls taller than itself,
// scrolled by a reversed TVscrollBar2 at its right.
class TVscrollControl2 : public TZQcontrol {
public:
  explicit TVscrollControl2(Tcontrol* owner);
  ~TVscrollControl2() override;
  const char* ClassName() const override { return "TVscrollControl2"; }
  const char* moduleName() const override { return "r_edit2"; }

  TZQcontrol* fpanel = nullptr;    // child; carries the content
  TVscrollBar2* fscroll = nullptr; // child; reversed, page 50, range 0..100 at first
  bool fScrollBarVisible = false;
  int32_t fmax = 0;    // content height, pixels
  int32_t topMin = 0;  // gp(50); unused here
  int32_t fwid = 0;    // inner panel width after the last layout
  TeditEvent onScroll; // after every scroll, with the container
  TeditEvent onClick;  // mouse release over the inner panel, with the panel
  bool alwaysShowScroll = true;

  TZQcontrol* panel() const { return fpanel; }
  bool scrollBarVisible() const { return fScrollBarVisible; }
  int32_t max() const { return fmax; }
  int32_t innerWidth() const { return fwid; }
  int32_t pageSize() const { return Height(); }
  // Content height: the bar's page (this height) and range (0..value), the
  // panel's height, then the layout. The bar's position is kept.
  void setmax(int32_t value);
  // Content height = lowest child bottom of the panel + bottomMargin (the
  // margin alone without children); true when the bar's enabled state changed.
  bool updateSize(int32_t bottomMargin);
  // Scrolls to a position; the position is 0 while the bar is disabled.
  void setPos(double value);
  double getPos() const;
  // Centres a child of the panel that is not wholly in view.
  void scrollIntoView(Tcontrol* c);
  void layout();

  void Paint(Tcanvas& canvas) override;
  void Resize() override;

private:
  void doScroll();
};

// ---------------------------------------------------------------------------
// A vertically scrolled drawing surface: the owner draws the whole content,
// in content coordinates, onto canvas() in onPaint. The canvas is a bitmap
// of the visible part whose origin follows the scroll offset, so what is
// drawn stays until drawn again.
class TVscrollCanvas : public TZQcontrol {
public:
  explicit TVscrollCanvas(Tcontrol* owner);
  ~TVscrollCanvas() override;
  const char* ClassName() const override { return "TVscrollCanvas"; }
  const char* moduleName() const override { return "r_edit2"; }

  TScrollBar* vscroll = nullptr; // platform bar, child
  TZQcontrol* fpanel = nullptr;  // the drawing surface, child
  Tcanvas* cv = nullptr;         // the surface's canvas, set before every paint request
  int32_t fwidth = 0;            // drawable width (less the bar when shown)
  int32_t fheight = 0;           // content height set by the owner
  int32_t vstep = 1;             // pixels per wheel notch
  int32_t lastPos = 0;           // scroll offset, pixels
  int32_t fx = 0, fy = 0;        // last mouse point on the surface, content coordinates
  TeditEvent onPaint;            // draws the content onto canvas()
  TeditEvent onCursor;           // every mouse move over the surface
  std::function<void(void* sender, TShiftState shift, int32_t x, int32_t y)> onMouseMove;

  TZQcontrol* panel() const { return fpanel; }
  Tcanvas* canvas() const { return cv; }
  int32_t canvaswidth() const { return fwidth; }
  int32_t canvasHeight() const { return fheight > Height() ? fheight : Height(); }
  int32_t topy() const { return lastPos; }
  int32_t cursorx() const { return fx; }
  int32_t cursory() const { return fy; }
  TRect canvasRect() const { return {0, 0, fwidth, canvasHeight()}; }
  // Sets the content height and lays out when the width is known.
  void setHeight(int32_t value);
  // Asks the owner to paint again: onPaint 10 ms later, once per request.
  void refresh();
  // Places the control, resets the offset to 0 and lays out.
  void SetBounds(int32_t left, int32_t top, int32_t width, int32_t height) override;
  // Scrolls to a pixel offset (the bar's scroll event does the same).
  void scrollTo(int32_t pos);
  // One wheel turn (delta 0 or less: towards the user); true when handled.
  bool wheel(int32_t delta);
  void layout();

  void Paint(Tcanvas& canvas) override;

private:
  void prepareCanvas();
  void firePaint();
  void paintPanel(Tcanvas& canvas);
  std::unique_ptr<Tbitmap> fbm; // the visible part of the surface
  bool fownPaint = false;       // the next paint only shows what onPaint drew
  std::unique_ptr<TdelayedOwner> fdelays;
};

// ---------------------------------------------------------------------------
// A floating panel with a caption row and a close cross that takes one
// control in, shows it above its siblings at a screen point and gives it back
// to its former parent when closed.
class TchildPanel : public TZQcontrol {
public:
  explicit TchildPanel(Tcontrol* owner);
  // Gives the hosted control back first.
  ~TchildPanel() override;
  const char* ClassName() const override { return "TchildPanel"; }
  const char* moduleName() const override { return "r_edit2"; }

  Tcontrol* fwin = nullptr;        // the hosted control
  Tcontrol* priorParent = nullptr; // its parent before it was taken in
  int32_t hit = 0;                 // 1 over the close box
  int32_t capH = 20;               // caption row, gp(20)
  TeditEvent onclose;              // 20 ms after closing, with the hosted control

  Tcontrol* win() const { return fwin; }
  // Takes c in (none: gives the hosted control back, hidden, and hides).
  void setwin(Tcontrol* c);
  // Shows the panel at a screen point; needs a hosted control.
  void place(int32_t screenx, int32_t screeny);
  // Hides the panel; with onclose the control goes back to its former parent,
  // hidden, and onclose follows 20 ms later (at once with `now`, for a close
  // after which no message is handled, as at exit).
  void hide(bool now = false);
  // The close box in client pixels.
  TRect closeBox() const { return {Width() - capH, 0, Width(), capH}; }

  void Paint(Tcanvas& canvas) override;
  void Resize() override;
  void MouseMove(TShiftState shift, int32_t x, int32_t y) override;
  void MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;

private:
  bool hosting() const;
  void giveBack();
  HWND fwinHandle = 0, priorHandle = 0; // to tell whether they still exist
  std::unique_ptr<TdelayedOwner> fdelays;
};

} // namespace korvane
