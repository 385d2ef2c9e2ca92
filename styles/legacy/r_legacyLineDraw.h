#pragma once
// Simple lines of the older style engine drawn in screen pixels: solid,
// dashed, dots, dot dash, dot dot dash, a row of symbols or a zig-zag, with
// an optional wider background line drawn first. A pattern is a list of
// steps, drawn and gap in turn, walked along the points with its phase
// carried from segment to segment; segments outside the canvas's clip box
// are stepped over without drawing, and segments of no length are skipped.
// The manager's `roadstatus` picks the pass: 0 back and front, 1 the back
// line only, any other value the front only. Main thread only.
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/gdi/gdi_types.h"

namespace korvane {
class Tcanvas;
class Tdc;
} // namespace korvane

namespace korvane::r_style {

class TLineData;

class TSimplelineDraw {
public:
  TSimplelineDraw();

  int32_t ftype = 20;         // line type: 19 none, 20 solid, 21 dashed, 22 dots, ...
  Tcanvas* fcanvas = nullptr; // the canvas of the current Draw
  std::function<void(TSimplelineDraw&)> onSymbol; // at each symbol of a symbol line
  bool hasSecondSymbol = false;                   // symbols alternate
  bool isSecondSymbol = false;                    // the current symbol is the second
  int32_t symbolx = 0, symboly = 0;               // the current symbol's place
  int32_t steps = 0;
  double symboldx = 0, symboldy = 0; // unit direction at the current symbol
  double offset = 0;                 // zig-zag amplitude; a symbol line's side, flipping
  double patternRepeat = 0;          // the sum of the steps
  std::vector<double> step;          // even positions drawn, odd positions gaps
  int32_t width = 1;                 // pixels
  double dot = 1, gap = 2, dash = 4, spacing = 3;      // pixels
  int32_t colour = 0, dotcolour = -1, backcolour = -1; // red in the low byte; -1 none
  int32_t backwidth = 0;                               // pixels
  int32_t autocolour = 0;

  int32_t linetype() const { return ftype; }
  void clear();
  // From a line record (millimetres, through the manager's pixel widths);
  // lengths too small for a pattern are raised for the drawing, the record
  // keeps its values. Without a record the type is "none".
  void load(const TLineData* ld);
  // Sets the type and builds its steps. Types without a pattern of their
  // own are drawn solid.
  void settype(int32_t value);
  // An open polyline; nothing for fewer than two points or type "none".
  void Draw(Tcanvas& canvas, const std::vector<TPoint>& xy);
  // Each figure of the canvas's current path, flattened, drawn with Draw.
  void DrawPath(Tcanvas& canvas);

private:
  // Walk state of one pass.
  Tdc* fdc = nullptr;
  int32_t fi = -1;     // step index
  double fremnant = 0; // where the next step ends, from the segment start
  int32_t fpass = 0;
  bool fhasdots = false;
  int32_t fsymbols = 0;       // symbols placed
  double fstartOffset = 0;    // the side every walk starts on
  std::vector<TPoint> fpath;  // the open figure
  std::vector<TPoint> fbatch; // the figures of this pass, drawn at its end
  std::vector<uint32_t> fbatchCounts;
  std::vector<TPointF> fquads; // wide straight pieces with flat ends, four corners each
  int32_t fpenWidth = 1, fpenColour = 0;
  bool fround = false; // round ends (dots) rather than flat
  TRect fclip{};       // the clip box grown by the pen and the zig-zag

  void walk(const std::vector<TPoint>& xy);
  bool strokeNow() const;
  bool strokeAt(int32_t i) const;
  void flush(bool stroke);
  void drawBatch();
  void setPen(int32_t w, int32_t c, bool round);
  bool visiblePart(const TPointF& a, const TPointF& b, double& t0, double& t1) const;
  void skipStretch(const TPointF& a, const TPointF& b, double d);
  void segment(const TPointF& a, const TPointF& b, bool last);
  void dashWalk(const TPointF& a, const TPointF& b);
  void zigzagWalk(const TPointF& a, const TPointF& b, bool last);
  void symbolWalk(const TPointF& a, const TPointF& b);
};

} // namespace korvane::r_style
