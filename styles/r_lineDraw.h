#pragma once
// The styled line drawer of the style engine: one line (world or screen
// points) drawn with the line record of a typed style into a view's 24-bit
// bitmap as a stack of layers: a background (casing) line, the base line
// with its dash pattern and ends (blobs, rings, arrow heads), a centre line
// and centre effect, left and right sub-lines, bands and mark effects beside
// the base line, point symbols along the line and vertex marks. Layers that
// are partly transparent, carry ends or fade across (variable bands) are
// drawn in white on a grey coverage mask and blended into the bitmap pixel
// by pixel; the others straight on the bitmap's canvas. Main thread only.
#include <cstdint>
#include <memory>

#include "foundation/r_object.h"
#include "foundation/r_types.h"

namespace korvane {

class Tview;
class Tcanvas;
class Tbm24;
class TmicroStyle;
class TpolyClip;
class TbufferLite;
class TFancyStyleData;
class TLineData;
class TlineEndData;
class TeffectData;
class TSymbolData;
struct Tpen;

// Line, end, effect, symbol spacing and alignment codes: r_styleCodes.h.

class TlineDraw : public TzqObject {
public:
  TlineDraw();
  ~TlineDraw() override;
  const char* moduleName() const override { return "r_lineDraw"; }

  // Projects the world points and draws every layer of the line record.
  // False (cause in err()) when a coordinate is not finite; a line of fewer
  // than two distinct pixels draws nothing and answers true.
  bool Draw(Tview& view, const Txyvalues& xy, TFancyStyleData& fsd, bool showvertices = false);
  // The base line with its ends on screen points, then vertex marks when
  // asked; sets fview and asMetres (from the record's metres flag).
  void Draw(Tview& view, const Tpoints& pts, TFancyStyleData& fsd, bool showvertices = false);
  // The background (casing) line when the base line has one and is not
  // l_none; answers whether it drew. The world form leaves asMetres as the
  // caller set it and refuses points that are not finite.
  bool DrawBackground(Tview& view, const Txyvalues& xy, TFancyStyleData& fsd);
  bool DrawBackground(Tview& view, const Tpoints& pts, TFancyStyleData& fsd);

  // Pixels of a style length (mm on paper times magnification, or metres on
  // the ground with asMetres, at the legend scale while scaleForLegend is
  // positive): px rounded (halves to even; a positive length at least 1),
  // pxd unrounded, pxm metres alone.
  int32_t px(double v);
  double pxd(double v);
  double pxm(double v);

  // Pens: round ends and joins; flat ends and round joins; flat-ended
  // dash, gap, dot, gap (and dot, gap again) patterns in pixels.
  Tpen solidpen(int32_t colour, int32_t width) const;
  Tpen solidpenSquare(int32_t colour, int32_t width) const;
  Tpen dashDotPen(int32_t colour, int32_t width, int32_t dash, int32_t dot, int32_t gap) const;
  Tpen dashDotDotPen(int32_t colour, int32_t width, int32_t dash, int32_t dot, int32_t gap) const;

  // One polyline with the pen of the record's line type; other types draw nothing.
  void doLine(Tcanvas& canvas, const Tpoints& pts, int32_t width, int32_t colour,
              const TLineData& line);
  // One line end at e, the line leaving towards n, for a line w pixels wide.
  void doLineEnd(Tcanvas& canvas, TPoint e, TPoint n, int32_t w, const TlineEndData& end);
  // One layer: px(width) in the record's colour.
  void doDraw(const Tpoints& pts, const TLineData& line);
  // One layer: a line (with the record's ends when fancy is given) or an
  // effect, in the processed colour, straight on the canvas when opaque
  // without ends or fading, else through the coverage mask.
  void doDraw(const Tpoints& pts, int32_t w, int32_t colour, const TFancyStyleData* fancy,
              const TLineData* line, TeffectData* effect);
  // One effect W pixels wide; sets the record's random spacing to its random width.
  void doEffect(Tcanvas& canvas, const Tpoints& pts, int32_t W, int32_t colour,
                TeffectData& effect);
  // The line record's symbols along the screen line.
  void doSymbols(const Tpoints& pts, const TFancyStyleData& fsd);
  // Red squares on the vertices, yellow centres on the ends, white on the others.
  void doVertices(const Tpoints& pts);
  // The colour after ghost and intensity.
  int32_t processColour(int32_t colour) const;

  Tview* fview = nullptr;              // view being drawn into; not owned
  TmicroStyle* ms = nullptr;           // owning engine (ghost colour, symbols); not owned
  std::unique_ptr<TpolyClip> pc;       // rasteriser; its work bitmap serves as the mask
  std::unique_ptr<TbufferLite> buffer; // offset lines of sub-lines and bands
  TpolyPoints tempPt;                  // far side of a variable band, while it is drawn
  bool asMetres = false;               // lengths are metres on the ground
  bool ghost = false;                  // every colour becomes the engine's ghost colour
  int32_t intensity = 0;               // percent; 0 and 100 full colour
  bool roundEnd = false;               // solid lines with round ends and joins

private:
  Tcanvas* canvasOf() const;
  Tbm24* maskFor(const TRect& box);
  void blend(const TRect& box, int32_t colour, int32_t opacity);
  void baseLine(const Tpoints& pts, TFancyStyleData& fsd);
  void sidePass(const Tpoints& screen, TFancyStyleData& fsd, bool left);
  void sideBand(const Tpoints& screen, TFancyStyleData& fsd, bool left);
  void offsetLine(const Tpoints& screen, double dist, bool stitch, TpolyPoints& parts);
  void marks(Tcanvas& canvas, const Tpoints& pts, int32_t colour, TeffectData& e, double ds,
             double dw, bool second);
  void embankment(Tcanvas& canvas, const Tpoints& pts, int32_t colour, TeffectData& e, double ds,
                  double dw);
  double effectSize(double v, double minimum) const;
  double rand01(); // the program-wide generator, [0, 1)
  void drawOneSymbol(const TSymbolData& s, double x, double y, double cosv, double sinv);
  Tpoints fscreen;          // a whole line's screen points, kept between lines
  bool fscreenBusy = false; // fscreen holds the line being drawn
};

} // namespace korvane
