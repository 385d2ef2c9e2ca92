#pragma once
// Freehand region brush and traced-line tidying. TrgnDraw stamps a brush shape
// along the mouse strokes of one painting into the 1-bit work bitmap of its
// region maker; when the button is released the painted pixels of the touched
// box become a region, which the view turns into world polygons with holes.
// TTidyLine turns a line traced along pixels (a staircase) into a line of few
// vertices.
#include <cstdint>
#include <memory>

#include "foundation/r_object.h"
#include "foundation/r_types.h"
#include "platform/gdi/gdi_types.h"

namespace korvane {

class Tcanvas;
class TdibSection;
class Trgn;
class TrgnMake;
class Tview;

constexpr int32_t brush_circle = 0;
constexpr int32_t brush_tri_up = 1;
constexpr int32_t brush_tri_down = 2;
constexpr int32_t brush_square = 3;
constexpr double rt3 = 1.732; // the square root of 3 as the triangle brushes use it

class TrgnDraw : public TzqObject {
public:
  TrgnDraw();
  ~TrgnDraw() override;
  const char* moduleName() const override { return "r_brush"; }

  // Starts a painting at pixel (X, Y): forgets the last result, clears the
  // view box of the work bitmap to black, turns a width in world units into
  // pixels at the view's scale and stamps the brush. Without a view it only
  // forgets the result.
  void MouseDown(int32_t X, int32_t Y);
  // Stamps the brush along the segment from the last position to (X, Y).
  // Nothing without a view or while no painting is under way.
  void MouseMove(int32_t X, int32_t Y);
  // Ends the painting and makes the region of the painted pixels inside
  // bounds(). True when a region was made; then onResult is called.
  bool MouseUp();
  // Ends the painting without a region.
  void MouseQuit();
  // Stamps one brush shape centred on pixel (x, y) with the canvas's brush,
  // without an outline; a shape code other than brush_* stamps nothing.
  void DrawBrush(Tcanvas& canvas, int32_t x, int32_t y);
  // Stamps the brush at every pixel step along the longer axis of the segment
  // and at its end, which becomes the last position. Nothing when both ends
  // are the same pixel.
  void doLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
  // One whole painting through the points (screen pixels, or world points
  // turned into pixels by the view); the result of MouseUp. False for an
  // empty list or without a view.
  bool Polyline(const Tpoints& a);
  bool Polyline(const Txyvalues& xy);
  // The result region as world polygons with holes; false (xy empty) when
  // there is none, or when the region maker has scanned again since.
  bool getXY(TpolyPolyXYvalues& xy);
  TRect getBox() const { return bounds(); }
  TRect getLast() const { return lastBounds(); }
  TdibSection& getbm();
  // Brush width in pixels; a width in world units is dropped.
  void setPenWidth(int32_t value);
  // Brush width in world units (0: the pixel width holds).
  void setwid(double value) { fwid = value; }

  // The touched box and the box of the last segment, each grown by half the
  // brush width on every side.
  TRect bounds() const;
  TRect lastBounds() const;
  Tview* view() const { return vw; }
  void setView(Tview* v) { vw = v; }
  Trgn* result() const { return r; }
  int32_t penwidth() const { return fpenwidth; }
  double penWidthMetres() const { return fwid; }
  bool drawing() const { return fdrawing; }
  TdibSection& mono() { return getbm(); }
  // The region maker, which the flood fill may share.
  TrgnMake& regionMaker() { return *rm; }

  TNotifyEvent onResult;         // after a MouseUp that made a region
  const Trgn* clipRgn = nullptr; // strokes are clipped to it when set; not owned
  int32_t brushShape = brush_circle;

private:
  Tcanvas& canvas();
  void setClip(const Trgn* clip);

  Tview* vw = nullptr;   // the view painted in; not owned
  Trgn* r = nullptr;     // last result; owned by rm, valid until its next scan
  int64_t rscan = 0;     // rm's scan that made r
  TRect t;               // touched box: least and greatest pixel of the strokes
  TRect flast;           // box of the last segment, ends ordered
  double fwid = 0;       // brush width in world units; 0: fpenwidth holds
  int32_t fpenwidth = 1; // brush width in pixels
  int32_t lastx = 0, lasty = 0;
  int32_t firstx = 0, firsty = 0;
  bool fdrawing = false;
  std::unique_ptr<TrgnMake> rm;
  std::unique_ptr<Tcanvas> fcanvas; // over rm's work bitmap
};

class TTidyLine : public TzqObject {
public:
  TTidyLine() : TzqObject("") {}
  const char* moduleName() const override { return "r_brush"; }

  // tidy(4 pixels of the view, xy).
  void tidy(const Tview& view, Txyvalues& xy);
  // xy becomes the world positions of the screen points, then as above.
  void tidy(const Tview& view, Txyvalues& xy, const Tpoints& points);
  void tidy(double min, Txyvalues& xy);
  // Tidies the vertices start .. finish of xy in place: six thinning passes,
  // then segments shorter than min (at least minResolution, world units) are
  // merged away. The vertices outside the range and at its ends stay. A range
  // outside the line or with start >= finish leaves xy unchanged.
  void tidy(double min, int32_t start, int32_t finish, Txyvalues& xy);
  // One thinning pass: runs of steps whose direction falls into the same
  // bucket of angularPrecision degrees merge into one segment.
  void thin(const Txyvalues& in, Txyvalues& out) const;

  double minResolution = 0.5;    // least minimum segment length, world units
  double angularPrecision = 3.0; // width of a direction bucket, degrees
};

} // namespace korvane
