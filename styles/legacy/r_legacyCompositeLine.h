#pragma once
// Composite lines of the older style engine drawn in screen pixels: a base
// line, a centre line and side lines half the base width to either side,
// effects (zigzags, diamonds, beads, crosses, hedges, arrow heads, lines,
// footsteps, embankments) along the centre and the sides, symbols along the
// base line and decorated ends; and lines whose style follows their level
// in a hierarchy. Effects with random widths or spacings draw from a
// generator of the drawer's own, restarted at every walk, so redraws repeat
// and no other user of random numbers is disturbed. Main thread only.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/r_types.h"
#include "platform/gdi/gdi_types.h"
#include "styles/legacy/r_legacyLineDraw.h"

namespace korvane {
class Tcanvas;
class TbufferLite;
class Tview;
} // namespace korvane

namespace korvane::r_style {

class Tstyledef;
class TeffectData;
class TlineEndData;
class TlineDraw;
class TsymbolDraw;

// The decoration at one end of a line, drawn in a frame whose origin is the
// end point and whose +y axis points into the line: an outline in the back
// line's colour before the line (PreDraw), the shape after it (Draw).
class TlineEnd {
public:
  explicit TlineEnd(TlineDraw* owner = nullptr, bool start = false);
  // 0 none, 1 blob, 2 ring, 3 arrow, 4 squat arrow, 5 medium arrow,
  // 6 fine arrow, 10 hammerhead, 11 tail; other codes draw nothing.
  int32_t endType = 0;
  double size = 0; // pixels
  TlineDraw* line = nullptr;
  bool isStart = false;
  TRect box{}; // the square about the end point of the last PreDraw

  void clear() { endType = 0; }
  void load(const TlineEndData* led);
  void PreDraw(Tcanvas& canvas, int32_t x1, int32_t y1, int32_t x2, int32_t y2);
  void Draw(Tcanvas& canvas, int32_t x1, int32_t y1, int32_t x2, int32_t y2);

private:
  // The shape's rings in the local frame, half length w, for the outline
  // (stroked) or the shape (filled); tails are open chevrons.
  void shape(int32_t w, int32_t b, bool outline, std::vector<std::vector<TPointF>>& rings) const;
};

class TlineDraw {
public:
  TlineDraw();
  ~TlineDraw();
  TlineDraw(const TlineDraw&) = delete;
  TlineDraw& operator=(const TlineDraw&) = delete;

  Tcanvas* canvas = nullptr;
  TSimplelineDraw base, left, right, centre;
  std::unique_ptr<TsymbolDraw> symbol1, symbol2;
  TlineEnd start{this, true}, finish{this, false};
  std::unique_ptr<TeffectData> righteffect, lefteffect, centreeffect;
  int32_t symbolorientation = 0; // 0 upright, 1 vertical axis, 2 horizontal axis follows line
  int32_t effectGlyphs = 0;      // glyphs placed by the last effect walk

  void clear();
  // From the composite line of a resolved style; cleared without one.
  void load(const Tstyledef* sd);
  // A polyline, open or closed (closed lines have no ends).
  void Draw(Tcanvas& c, const Tpoints& xy, bool closed);
  // One effect along a point list.
  void Lineeffect(Tcanvas& c, Tpoints xy, const TeffectData& ef, int32_t linewidth, int32_t colour,
                  bool isLeft, bool isCentre);

private:
  std::unique_ptr<TbufferLite> buffer;
  uint32_t fseed = 0; // the effect walk's generator
  int32_t fpass = 0;
  std::vector<TPointF> fembankment;

  double random();
  void doLineSymbol(TSimplelineDraw& sender);
  void side(Tcanvas& c, const Tpoints& xy, bool closed, bool isLeft);
  void walkEffect(Tcanvas& c, const Tpoints& xy, const TeffectData& ef, double size, double spacing,
                  int32_t linewidth, int32_t colour, bool isCentre);
  void glyph(Tcanvas& c, double x, double y, double ux, double uy, const TeffectData& ef,
             double size, int32_t linewidth, int32_t colour, bool isCentre, int64_t count);
  void embankment(Tcanvas& c, const TeffectData& ef, double size, int32_t colour);
};

// Lines drawn in a view with a style chosen by their level: a definition
// per level ("key=value" items separated by ","), else the built-in levels
// (0 and 1 solid 2 and 1 mm, 2 to 4 thinner dashes, 5 and above gray).
class ThierarchyLines {
public:
  Tstyledef* styledef = nullptr; // not owned
  TlineDraw* line = nullptr;     // not owned
  std::vector<std::string> flist;

  void loadDefs(const std::vector<std::string>& list) { flist = list; }
  void clear() { flist.clear(); }
  void DrawHierarchicalLine(Tview& vw, int32_t level, const Txyvalues& xy);
};

} // namespace korvane::r_style
