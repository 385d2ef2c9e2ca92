#pragma once
// Internal to platform/gdi: the device context's state, the clip as banded
// rectangles, and the drawing helpers shared by the dc_*.cpp sources.
#include <cmath>
#include <memory>
#include <vector>

#include "platform/gdi/dc.h"
#include "platform/gdi/gdi_brush.h"
#include "platform/gdi/gdi_raster.h"

namespace korvane {

// A set of device pixels as y-x banded rectangles (bands top to bottom, each
// band's rectangles left to right, no overlaps).
using TrectList = std::vector<TRect>;

// The bands of a span sink's output, merged into banded rectangles.
TrectList rectsFromSpans(const std::vector<std::vector<std::pair<int32_t, int32_t>>>& rows,
                         int32_t top);
// Set operations on banded rectangle lists (RGN_AND, RGN_OR, RGN_XOR, RGN_DIFF).
TrectList combineRects(const TrectList& a, const TrectList& b, int32_t mode);
// The pixels of a polygon set filled with GDI's rule within `bounds`, as
// banded rectangles.
TrectList rectsFromPolygons(const TPointF* pts, const int32_t* counts, int32_t polyCount,
                            int32_t fillMode, const TRect& bounds);
// How far clip areas reach: a clip is kept within +-2^16 pixels.
constexpr TRect clipLimit{-(1 << 16), -(1 << 16), 1 << 16, 1 << 16};
TRect boundsOf(const TrectList& rects);

// One figure of a path: device points; `bezier[i]` marks points that are
// control or end points of a cubic segment (three in a row).
struct TpathFigure {
  std::vector<TPointF> pts;
  std::vector<uint8_t> bezier;
  bool closed = false;
};

// Everything SaveDC saves.
struct TdcState {
  Tpen pen;
  Tbrush brush;
  std::shared_ptr<const Tfont> font; // nullptr: the default font
  TColorRef textColour = clBlack;
  TColorRef bkColour = clWhite;
  int32_t bkMode = OPAQUE;
  uint32_t textAlign = TA_LEFT | TA_TOP;
  int32_t charExtra = 0;
  int32_t fillMode = ALTERNATE;
  int32_t rop2 = R2_COPYPEN;
  int32_t stretchMode = BLACKONWHITE;
  TPoint brushOrg;
  bool antiAlias = false;
  int32_t graphicsMode = GM_COMPATIBLE;
  TxForm xf;
  bool hasClip = false;
  TrectList clip; // device pixels, when hasClip
  TPoint current; // current position, logical
};

struct Tdc::Impl {
  TdibSection* bmp = nullptr;
  TdcState st;
  std::vector<TdcState> saved;
  // Path bracket: recording between BeginPath and EndPath; a closed path is
  // kept after EndPath until it is used.
  bool recording = false;
  bool hasPath = false;
  std::vector<TpathFigure> path;

  TPointF toDevice(double x, double y) const {
    const TxForm& m = st.xf;
    return {x * m.eM11 + y * m.eM21 + m.eDx, x * m.eM12 + y * m.eM22 + m.eDy};
  }
  bool identity() const { return st.xf == TxForm(); }
  // The bitmap bounds intersected with the clip's bounds; empty without a bitmap.
  TRect clipBounds() const;
  bool visible(int32_t x, int32_t y) const;

  // Fills polygons (device points) with the brush or a solid colour, aliased or
  // anti-aliased by the state, through ROP2 and the clip.
  void fillPolygons(const TPointF* pts, const int32_t* counts, int32_t polyCount, int32_t fillMode,
                    const TbrushSampler& brush, bool antiAlias) {
    fillPolygonsFrom({0, 0}, pts, counts, polyCount, fillMode, brush, antiAlias);
  }
  // The same for points relative to the device pixel `origin`: the scan
  // conversion runs on the relative points and its spans are moved back.
  void fillPolygonsFrom(TPoint origin, const TPointF* pts, const int32_t* counts, int32_t polyCount,
                        int32_t fillMode, const TbrushSampler& brush, bool antiAlias);
  void fillPolygonsAA(TPoint origin, const TPointF* pts, const int32_t* counts, int32_t polyCount,
                      int32_t fillMode, const TbrushSampler& brush);
  // Whether the transform moves by whole pixels only (`t`, within the range
  // where adding it back to a pixel is exact): the identity among them.
  bool wholeShift(TPoint& t) const;
  // A figure's floating work (outlines, crossings, rounding) is done on its
  // points relative to a whole pixel taken from the figure itself, so that a
  // figure moved by whole pixels paints exactly its pixels moved alike.
  // Under a transform of wholeShift, `out` gets the logical points less the
  // floor of the first finite one, and the result is that origin's device
  // pixel; under any other transform `out` gets the device points and the
  // result is (0, 0).
  TPoint relativeFigure(const TPointF* pts, size_t n, std::vector<TPointF>& out) const;
  // The device pixel penOutline's points are relative to (its clip moves by
  // the opposite); (0, 0) outside strokeFigures.
  TPoint figureOrigin{0, 0};
  // The most a figure's origin pixel may lie from the device's 0: a figure
  // starting farther away is drawn from its points as they are.
  static constexpr double kFigureOriginLimit = 1048576.0; // 2^20
  // The whole pixel a figure's float work is made relative to, in the
  // figure's own units: the floor of its first point `first`, which lands
  // on the device moved by `t`; false (ox, oy untouched) when that point
  // lies farther from the device's 0 than kFigureOriginLimit.
  static bool figureOriginOf(const TPointF& first, TPoint t, double& ox, double& oy) {
    if (!(std::fabs(first.x + t.x) < kFigureOriginLimit &&
          std::fabs(first.y + t.y) < kFigureOriginLimit))
      return false;
    ox = std::floor(first.x);
    oy = std::floor(first.y);
    return true;
  }
  // Fills glyph contours (non-zero rule) aliased without losing strokes
  // thinner than a pixel: where a run of partly covered pixels along a row
  // or a column gets no pixel by the centre rule, its most covered pixel is
  // painted too (scan-converter dropout control).
  void fillTextAliased(const TPointF* pts, const int32_t* counts, int32_t polyCount,
                       const TbrushSampler& brush);
  // Paints whole pixels (device rectangles) with a brush through `rop2` and the clip.
  void fillSpans(const TrectList& rects, const TbrushSampler& brush, int32_t rop2);
  TbrushSampler sampler(const Tbrush& b) const {
    return TbrushSampler(b, st.brushOrg, st.bkMode, st.bkColour, st.textColour);
  }
  TbrushSampler solid(TColorRef c) const {
    Tbrush b;
    b.colour = c;
    return sampler(b);
  }
  // Strokes a polyline (logical points) with the selected pen. `boxCentred`:
  // the outline of a box shape, whose wide pen is centred on the box's outer
  // pixels whatever its width (see penShift).
  void strokeLogical(const TPointF* pts, int32_t count, bool closed, bool boxCentred = false);
  // Strokes several figures with the selected pen; one style counter runs on.
  void strokeFigures(const std::vector<TpathFigure>& figures, bool logical,
                     bool boxCentred = false);
  // Strokes the figures with a solid one-pixel geometric pen without building
  // its outline, painting the same pixels; false when the pen, the state or
  // the points are not of the kind it handles (dc_draw.cpp).
  bool strokeThin(const std::vector<TpathFigure>& figures);
  // The same for one figure of logical points (the identity transform).
  bool strokeThin(const TPointF* pts, int32_t count, bool closed);
  // Paints device pixels in turn with the selected one-pixel pen (its colour,
  // style counter, background for gaps, ROP2 and clip).
  void strokePixels(const std::vector<TPoint>& pixels);
  // The outline a geometric pen makes of a polyline, in device points moved by
  // `shift` onto the scan converter's grid (see penShift).
  void penOutline(const std::vector<TPointF>& logicalPts, bool closed, const Tpen& pen,
                  double shift, std::vector<TPointF>& out, std::vector<int32_t>& counts) const;
  // Where a pen's axis lies on the pixel grid: 0.5 through pixel centres
  // (one-pixel pens and odd widths), 0 along pixel edges (even widths), so
  // that a wide pen covers as many whole pixels on each side of its axis and
  // its round ends are alike at both ends and both sides.
  double penShift(const Tpen& pen) const;
  bool cosmeticPen() const;
  // A geometric pen's width and dashes in device units under the world transform.
  Tpen devicePen(const Tpen& pen) const;
  void addFigure(TpathFigure fig) { path.push_back(std::move(fig)); }
  const Tfont& font() const;
};

// The flattened figures of a path as polygons (device points), for filling.
void pathPolygons(const std::vector<TpathFigure>& path, std::vector<TPointF>& pts,
                  std::vector<int32_t>& counts);
// Flattens cubic segments of a figure into line points (device units).
std::vector<TPointF> flattenFigure(const TpathFigure& fig);
// Points of the ellipse inscribed in a box (logical, right/bottom exclusive
// as GDI draws it) from angle a0 sweeping `sweep` radians anticlockwise on
// screen; a full turn when sweep is 2*pi.
void ellipseArc(double l, double t, double r, double b, double a0, double sweep,
                std::vector<TPointF>& out);

// ---- One-pixel outlines of box shapes (dc_outline.cpp) ----
// Device pixels within +-2^30 whose box sides differ by at most 2^16.

// The pixels a one-pixel pen paints along a rounded rectangle whose outline
// runs through the centres of the pixels [x0, x1] x [y0, y1] (inclusive),
// with corner ellipses cw by ch pixels from centre to centre (clamped to the
// box: the box's own sizes give an ellipse, 0 a rectangle). Anticlockwise on
// the screen from the right side, each pixel once, mirror-symmetric about
// both axes of the box.
std::vector<TPoint> roundedOutline(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t cw,
                                   int32_t ch);
// The pixels of the ellipse of roundedOutline(x0, y0, x1, y1, x1 - x0, y1 - y0)
// whose parametric angle lies from a0 to a0 + sweep (radians, anticlockwise
// on the screen, 0 < sweep <= 2 pi), in that order, both ends included.
std::vector<TPoint> arcOutline(int32_t x0, int32_t y0, int32_t x1, int32_t y1, double a0,
                               double sweep);
// Appends the pixels of the one-pixel line from a to b, both ends included,
// with the rounding of the pen's lines.
void appendLinePixels(TPoint a, TPoint b, std::vector<TPoint>& out);

// The anti-aliased coverage (0-255) of polygons (non-zero rule) over the
// pixels of `box`, row by row from its top-left pixel.
void textCoverage(const TPointF* pts, const int32_t* counts, int32_t polyCount, const TRect& box,
                  std::vector<uint8_t>& cover);

} // namespace korvane
