#pragma once
// How far what a style draws for an object reaches beyond the object's own
// pixels, for the layer stack's shifted pan (layers/r_layers_stack.cpp),
// which draws again only the pixels a move of the view by whole pixels can
// change.
#include <cstdint>

namespace korvane {

class TFancyStyleData;
class Tview;

// The pixels beyond its points a point or a line of the decoded style
// `fsd` paints at the view's scale (its symbol `symbolMultiply` percent of
// the style's size; `vertices`: the vertex marks shown), when every pixel
// it paints moves with the object's pixels, exactly, as the view moves by
// whole pixels: plain solid lines (with a back line), vertex marks and the
// drawn point symbols. -1 for anything else (text, dashes, translucency,
// line ends, offset side lines, effects and symbols along the line, font,
// custom and bitmap symbols, any other object type), whose pixels or reach
// are not bounded so.
int32_t styleShiftReach(const TFancyStyleData& fsd, int32_t obType, const Tview& view,
                        int32_t symbolMultiply, bool vertices);

} // namespace korvane
