#pragma once
// Fills of the older style engine drawn in screen pixels: a tinted base
// colour with an optional inside edge band, hatch lines, a lattice of dots
// and a second fill on top, and the outside edge band around an outline.
// The caller clips the canvas to the shape first; the drawer covers only
// what lies inside the canvas's clip box, with the pattern's phase and the
// lattice's jitter those of the whole box, so a fill looks the same however
// it is clipped or redrawn. Jitter comes from a generator of the drawer's
// own, restarted at every fill. Main thread only.
#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/r_types.h"
#include "platform/gdi/gdi_types.h"
#include "styles/legacy/r_legacyLineDraw.h"

namespace korvane {
class Tblend;
class Tcanvas;
class TdibSection;
class Tview;
} // namespace korvane

namespace korvane::r_style {

class Tstyledef;
class TsymbolDraw;

// A box in fractional pixels.
struct TfillBox {
  double left = 0, top = 0, right = 0, bottom = 0;
};

// Each ring of the polygon (part counts `parts`) cut to the box
// (Sutherland-Hodgman) and closed; rings left with fewer than three points
// are dropped. Outlines far larger than a canvas so fill, clip and stroke at
// the canvas's cost when the box lies beyond what the canvas shows.
void fillClipRings(const Tpoints& points, const TiList& parts, const TfillBox& box, Tpoints& out,
                   TiList& counts);

class TfillDraw {
public:
  TfillDraw();
  ~TfillDraw();
  TfillDraw(const TfillDraw&) = delete;
  TfillDraw& operator=(const TfillDraw&) = delete;

  Tview* view = nullptr; // when set, lattices keep to the ground; not owned
  double randomness = 0; // per cent of the pitch
  double dotsize = 1, dotsizerandomness = 0, dotspacing = 3; // pixels, per cent, pixels
  int32_t dotcolour = 0, dottint = 100;
  const Tstyledef* secondSD = nullptr; // not owned
  std::unique_ptr<TfillDraw> secondFd;
  TSimplelineDraw hatch1, hatch2;
  std::unique_ptr<TsymbolDraw> symbol1, symbol2; // the symbols of a symbol fill
  // The polygon's points and part counts, used by the next Draw only.
  const Tpoints* pa = nullptr;
  const TiList* pp = nullptr;
  bool hassecondhatch = false, hassecondsymbol = false, symbolsspillout = false;
  int32_t edgecolour = 0, edgewidth = 0, edgeopacity = 10; // colour, pixels, per cent
  bool edgegraded = false, edgeOut = false;
  int32_t filltype = 1, opacity = 60, colour = 0;

  // A solid fill in the manager's default colour and opacity.
  void clear();
  // From the style's fill record, or the manager's default one.
  void load(const Tstyledef* sd);
  // Paints the fill into the pixel box.
  void Draw(Tcanvas& canvas, TRect box);
  // The outside edge band of a multi-part outline, of one part, or of xybox.
  void DrawPerimeter(Tcanvas& canvas, const Tpoints& points, const TiList& parts,
                     const TRect& xybox);
  void DrawPerimeter(Tcanvas& canvas, const Tpoints& points, const TRect& xybox);
  void DrawPerimeter(Tcanvas& canvas, const TRect& xybox);

  // The pitches of the current type after their lower limits (pixels).
  void pitches(double& pitch1, double& pitch2, double& pitch) const;

private:
  std::unique_ptr<Tblend> fblend;
  std::unique_ptr<TdibSection> graybm; // the outside edge mask; grows, never shrinks
  int32_t fdepth = 0;                  // second fills below this one

  void loadDepth(const Tstyledef* sd, int32_t depth);
  void drawHatchLine(Tcanvas& canvas, const TfillBox& clip, int64_t k, double ax, double ay,
                     double bx, double by);
  void hatchVertical(Tcanvas& canvas, const TfillBox& box, const TfillBox& clip, double p1,
                     double p2, double pitch);
  void hatchHorizontal(Tcanvas& canvas, const TfillBox& box, const TfillBox& clip, double p1,
                       double p2, double pitch, bool offsets);
  void hatchDiagonal(Tcanvas& canvas, const TfillBox& box, const TfillBox& clip, double p1,
                     double p2, double pitch, bool right);
  void dots(Tcanvas& canvas, const TfillBox& box, const TfillBox& clip, double pitch,
            double pitch2);
  void symbols(Tcanvas& canvas, const TfillBox& box, const TfillBox& clip, double pitch,
               double pitch2);
};

} // namespace korvane::r_style
