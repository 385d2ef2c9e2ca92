#pragma once
// The world-to-pixel transform of one drawing surface (Tview): centre in world
// metres, scale, metres per pixel, output pixels per millimetre, rotation about
// the centre and the pixel box, with point, line and multi-part conversions,
// view bounds, zooming to an extent and a history of views. TviewOps is the
// base of every map tool: the events through which the map view hands it
// mouse, paint and key input.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "foundation/r_object.h"
#include "foundation/r_types.h"
#include "platform/core/pl_input.h"

namespace korvane {

class TlongTime;
class Tunits;
class Tcanvas;
class Tbitmap;
class Tbm24;
class Tcontrol;

// The saved form of a view.
struct ViewRec {
  double centrex = 0, centrey = 0; // world metres
  double rotation = 0;             // degrees
  double scale = 0;                // 1 : scale
  double ppmm = 0;                 // output pixels per millimetre
  TRect box;                       // pixel rectangle
  Tcanvas* canvas = nullptr;
};

class Tview : public TzqObject {
public:
  Tview();
  ~Tview() override;
  const char* moduleName() const override { return "r_view"; }

  // Empties views and xyValues, zeroes extent, sets magnify to 1, frees the time.
  void clear();
  // Copies the placement, the mouse position, box, extent and xyValues of
  // source; a source ppmm, mp or scale of 0 is replaced by a consistent value.
  void assign(const Tview& source);
  TlongTime& LongTime();

  // Scale 1 : value (at least 0.001; neat when neatScale); sets mp, snap, mpy = 0.
  void setscale(double value);
  void setmp(double value);   // metres per pixel in x
  void setppmm(double value); // output pixels per millimetre
  double scale() const { return fscale; }
  double mp() const { return fmp; }
  double ppmm() const { return fppmm; }
  double snap() const { return fsnap; }
  bool isScreen() const { return fIsScreen; }

  // Edges of the unrotated view in world metres.
  double leftx() const { return centrex - (box.right - box.left) / 2.0 * fmp; }
  double rightx() const { return centrex + (box.right - box.left) / 2.0 * fmp; }
  double topy() const { return centrey + (box.bottom - box.top) / 2.0 * my(); }
  double bottomy() const { return centrey - (box.bottom - box.top) / 2.0 * my(); }

  // World point (metres) to a fractional pixel position.
  void screenXYd(double x, double y, double& sx, double& sy) const;
  // The same rounded to the nearest pixel, halves to even; a point more than
  // 2^28 pixels from the box's centre is pulled in along the line from it.
  void screenXY(double x, double y, int32_t& px, int32_t& py) const;
  // Pixel position to a world point; undoes screenXYd.
  void worldXY(double& x, double& y, double sx, double sy) const;
  // Turns a world point about the centre by minus the rotation.
  void rotateXY(double& x, double& y) const;
  void screenXYd(const Txyvalues& list, std::vector<TPointF>& out) const;
  // First point of the first part; false (outputs untouched) without one.
  bool screenXY(const TpolyXyValues& parts, int32_t& px, int32_t& py) const;
  // One line to pixels with repeated pixels dropped; true when 2 or more remain.
  // Segments to far points are cut at 2^28 pixels from the centre first (the
  // cut ends added as points), so they cross the view where they truly do.
  bool screenXY(const Txyvalues& list, Tpoints& points);
  // A multi-part object to one point list and the point count of each part
  // kept; later parts of 3 pixels or fewer are dropped. True when a part remains.
  bool screenXY(const TpolyXyValues& parts, Tpoints& points, TiList& counts);
  bool screenXY(const TPpolyXYvalues& parts, Tpoints& points, TiList& counts);
  // The same reusing the caller's arrays (only ever lengthened); the numbers
  // of points and parts used come back in pointCount and partCount.
  bool screenXY(const TpolyXyValues& parts, Tpoints& points, TiList& counts, int32_t& pointCount,
                int32_t& partCount);

  // The pixel of a world point lies in box grown by marginPx (right/bottom excluded).
  bool InView(double x, double y, int32_t marginPx) const;
  // A world box (x1, y1 smaller corner) reaches outside the view plus the margin.
  bool needsClip(double x1, double y1, double x2, double y2, int32_t marginPx) const;
  // World bounding box of what the view shows.
  void bounds(double& x1, double& y1, double& x2, double& y2) const;
  void RotatedExtent(double& x1, double& y1, double& x2, double& y2) const;
  // The cursor is more than 3 pixels from where the button went down.
  bool reallyMoved() const;
  int32_t width() const { return box.right - box.left; }
  int32_t height() const { return box.bottom - box.top; }
  Tbitmap* bm() const { return fbm; }
  Tbm24* bm24() const { return fbm24; }
  void setbm(Tbitmap* b) { fbm = b; }
  void setbm24(Tbm24* b) { fbm24 = b; }

  // Fit extent into box. Refused (false, the view unchanged, cause in err())
  // for an invalid extent or an unsized box.
  bool ZoomToExtent();
  bool ZoomToExtentPlus(double marginFactor);
  bool ZoomToExtentPlus() { return ZoomToExtentPlus(1); }
  void recordView();
  void GoToPriorView();
  void saveView(ViewRec& rec) const;
  void restoreView(const ViewRec& rec);
  // Centre, rotation, scale and box equal the record's; ppmm and canvas ignored.
  bool equalView(const ViewRec& rec) const;

  // Moves the view by whole pixels (the picture's content moves right by dx
  // and down by dy). While the scale, rotation (0) and box stay and the centre
  // is only moved this way, points keep the pixels of the view the moves
  // started from, offset by the sum of the moves: a picture drawn before a
  // move, shifted by it, has the pixels of one drawn after it.
  void panPixels(int32_t dx, int32_t dy);
  // The series of whole-pixel moves in force: pictures of two views of one
  // series (the same id) differ by a shift of the difference of their
  // offsets, and the series' first view drew as the view at (startx, starty)
  // did before the moves. False (id 0) when none is in force.
  struct PixelSeries {
    uint64_t id = 0;
    int32_t dx = 0, dy = 0;
    double startx = 0, starty = 0;
  };
  bool pixelSeries(PixelSeries& out) const;

  Txyzvalues views;                     // recorded (centre x, centre y, mp), oldest first
  TNotifyEvent onScale;                 // after every scale change
  intptr_t tag = 0;                     // free for the owner
  double centrex = 0;                   // world metres
  double centrey = 0;                   // world metres
  double rotation = 0;                  // degrees; exactly 0: unrotated
  double mpy = 0;                       // metres per pixel in y; 0: the same as mp
  bool neatScale = false;               // scales are moved up to the neat series
  bool changed = false;                 // free flag for owners
  TRect box;                            // pixel rectangle of the surface
  TRect* crop = nullptr;                // optional crop rectangle, not owned
  Tcanvas* canvas = nullptr;            // surface to draw on, not owned
  Tunits* units = nullptr;              // the global units at construction
  Tunits* units2 = nullptr;             // held for owners
  double centreLong = 0, centreLat = 0; // degrees, held for owners
  double worldx = 0, worldy = 0;        // world position under the mouse
  double longitude = 0, lat = 0;        // degrees under the mouse, held for owners
  boxrec extent;                        // world extent of the content (left < right, bottom < top)
  double magnify = 1;                   // magnification of millimetre sizes
  Txyvalues xyValues;                   // held for owners
  int32_t downx = 0, downy = 0;         // pixel of the last button press
  int32_t cursorx = 0, cursory = 0;     // current mouse pixel
  int32_t snapPixels = 3;               // snap distance in pixels
  int32_t cursor = 0;                   // cursor id of the map view control
  int32_t tool = 0;                     // current tool number
  uint16_t key = 0;                     // last key code
  bool keydown = false;
  TShiftState shiftState = 0;                 // state of the last mouse event
  TMouseButton button = TMouseButton::mbLeft; // button of the last press or release
  TRect xyBox;                                // pixel bounds of the last list, clipped to box
  TRect rawXYbox;                             // the same before clipping
  bool recordViews = false;                   // scale changes with onScale set record the view
  std::string coordstr, shortCoordStr, latlongstr, coordstr2; // held for owners
  std::string projection;  // the view's coordinate system, set by owners
  Tcontrol* win = nullptr; // window of the surface
  // When set, bounds() gives the world box of these pixels (within box) only:
  // a part of the picture is drawn again, the rest kept. Not owned.
  const TRect* drawArea = nullptr;
  // Set by the window's map redraw: the layer stack keeps its picture of this
  // view, and (mayShift) may shift the kept one when the view has only moved
  // by whole pixels since.
  bool keepsPicture = false;
  bool mayShift = false;

private:
  double my() const { return mpy == 0 ? fmp : mpy; }
  // The conversion's terms: the left and top edges the pixels are counted
  // from, and the whole pixels added after rounding.
  void pixelTerms(double& lx, double& ty, int32_t& ox, int32_t& oy) const;
  void runToPixels(const Txyvalues& pts, const std::function<void(const TPoint&)>& emit) const;
  // The same, calling `emit` directly: the point lists of every object drawn
  // pass through it.
  template <class Emit> void eachPixel(const Txyvalues& pts, Emit&& emit) const;
  void widen(const TPoint& q, bool first);
  void clipXYbox();
  bool partsToPixels(size_t nParts, const std::function<const Txyvalues&(size_t)>& part,
                     Tpoints& points, TiList& counts, int32_t& n, int32_t& m);

  double fsnap = 0;                     // snapPixels * fmp, world metres
  std::unique_ptr<TlongTime> fLongTime; // made on first read
  Tbitmap* fbm = nullptr;               // bitmap drawn into, not owned
  Tbm24* fbm24 = nullptr;               // raw bitmap drawn into, not owned
  double fscale = 0;                    // scale denominator
  double fmp = 0;                       // metres per pixel in x
  double fppmm = 0;                     // pixels per millimetre of the output
  bool fIsScreen = false;               // fppmm equals the screen's
  // The view a series of whole-pixel moves started from, and where the moves
  // left the centre (another change of the centre ends the series).
  struct PanSeries {
    uint64_t id = 0; // 0: no series
    double centrex = 0, centrey = 0, mp = 0, mpy = 0;
    TRect box;
    int32_t dx = 0, dy = 0;
    double atx = 0, aty = 0;
  } fpan;
  bool panInForce() const;
};

// Base of every map tool.
class TviewOps : public TzqObject {
public:
  TviewOps() : TzqObject("") {}
  const char* moduleName() const override { return "r_view"; }

  virtual void doMouseDown2(TzqObject* sender) = 0;
  virtual void doMouseUp2(TzqObject* sender) = 0;
  virtual void doMouseMove2(TzqObject* sender) = 0;
  virtual void doPaint2(TzqObject* sender) = 0;
  virtual void doKeyUp(TzqObject* sender, uint16_t& key, TShiftState shift) = 0;
  virtual void doKeyDown(TzqObject* sender, uint16_t& key, TShiftState shift) = 0;

  // Marks the drag and the buttons down from the view's shift state, then doMouseDown2.
  void doMouseDown1(TzqObject* sender);
  // doMouseUp2, then clears the drag and the buttons.
  void doMouseUp1(TzqObject* sender);

  Tview* view() const { return fview; }
  Tcanvas* canvas() const { return fcanvas; }
  bool dragging() const { return fdragging; }
  void setDragging(bool v) { fdragging = v; }

  using TkeyEvent = std::function<void(TzqObject* sender, uint16_t& key, TShiftState shift)>;
  Tcontrol* win = nullptr;    // the map view control the tool is connected to
  Tview* fview = nullptr;     // that control's view, not owned
  Tcanvas* fcanvas = nullptr; // where the tool paints its overlay, not owned
  bool fdragging = false;     // a button is down
  bool fmouseInView = false;  // the mouse is over the view
  bool leftDown = false, rightdown = false;
  Tbitmap* livebm = nullptr; // live-layer bitmap, not owned
  Tbitmap* topbm = nullptr;  // tool overlay bitmap, not owned
  TNotifyEvent onNeedRedrawLiveLayer, onNeedRefresh, onNeedRedraw, onNeedPaint, onMouseLeave,
      onMouseEnter, onViewChanged, onDisconnect;
  // The map needs drawing again after the view moved by whole pixels only
  // (Tview::panPixels) and nothing else changed; without it onNeedRedraw.
  TNotifyEvent onNeedPanRedraw;
  TkeyEvent onKeyDown, onKeyUp;
};

} // namespace korvane
