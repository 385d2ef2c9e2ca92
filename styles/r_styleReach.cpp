// What a style's drawing reaches beyond an object's pixels (r_styleReach.h).
#include "styles/r_styleReach.h"

#include <algorithm>
#include <cmath>

#include "drawing/r_Data.h"
#include "graphics/r_view.h"
#include "styles/r_styleCodes.h"
#include "styles/r_styleData.h"

namespace korvane {

namespace {

// Past this many pixels a reach is no longer worth a shifted pan.
constexpr double kMostReach = 4096;

// Pixels of a style length as the line drawer and the symbols take it
// (TlineDraw::pxd): metres on the ground or millimetres on the output.
double srPixels(const TFancyStyleData& fsd, const Tview& view, double v) {
  if (fsd.metres) return view.mp() > 0 ? v / view.mp() : kMostReach + 1;
  return v * view.ppmm() * view.magnify;
}

// The whole pixels reached from an object's pixels by a figure of `p`
// pixels about them, rounded as the drawer rounds and a pixel to spare; -1
// when not a finite number or too large.
int32_t srWhole(double p) {
  const double r = std::ceil(std::fabs(p)) + 2;
  return r <= kMostReach ? int32_t(r) : -1;
}

bool srDrawnSymbol(int32_t type) {
  return (type >= symb_circle_solid && type <= symb_arrowhead) || type == symb_target ||
         type == symb_diagcross;
}

} // namespace

int32_t styleShiftReach(const TFancyStyleData& fsd, int32_t obType, const Tview& view,
                        int32_t symbolMultiply, bool vertices) {
  if (obType == o_point) {
    if (!fsd.symbol) return 0;
    const TSymbolData& sd = *fsd.symbol;
    int32_t type = sd.symboltype;
    if (type == symb_none) return 0;
    if (type == 0) type = symb_circle_solid;
    if (!srDrawnSymbol(type)) return -1;
    // A symbol of height h stands within h of its point (its elements and
    // their pens), moved by its insertion point (hundredths of h / 2).
    const double h =
        srPixels(fsd, view, (symbolMultiply == 0 ? 100 : symbolMultiply) / 100.0 * sd.size);
    const double by = (std::fabs(double(sd.insertionx)) + std::fabs(double(sd.insertiony))) / 200;
    return srWhole(2 * h * (1 + by) + h / 20);
  }
  if (obType != o_line && obType != o_multiline) return -1;
  if (!fsd.line) return 0;
  const TFancyLineData& l = *fsd.line;
  if (l.start.endtype != end_none || l.finish.endtype != end_none || l.centre.linetype != l_none ||
      l.left.linetype != l_none || l.right.linetype != l_none ||
      l.centreeffect.effecttype != ef_none || l.lefteffect.effecttype != ef_none ||
      l.righteffect.effecttype != ef_none)
    return -1;
  const TLineData& b = l.base;
  double width = 0;
  if (b.linetype != l_none) {
    if (b.linetype != l_solid || b.opacity < 100 || b.withsymbols) return -1;
    width = srPixels(fsd, view, b.width);
    if (b.withback)
      width = std::max(width + 2, srPixels(fsd, view, b.width + std::max(0.0, b.backextrawidth)));
  }
  // Round or flat ends and round joins: half the width from the points.
  double most = width / 2 + 1;
  if (vertices) most = std::max(most, view.ppmm() * 0.45 + 3);
  return srWhole(most);
}

} // namespace korvane
