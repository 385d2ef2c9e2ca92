#pragma once
// Shared by the object-drawing sources of the style engine
// (r_microStyle_draw.cpp, r_microStyle_drawPoly.cpp).
#include <cstdint>

#include "foundation/r_types.h"

namespace korvane {

class TmicroStyle;
class Tview;
class Tgob;

// A colour as drawn: the ghost colour when ghosting, else the forced colour
// when one is set, else the colour faded towards white by the intensity
// (0 and 100 leave it).
int32_t msDrawColour(const TmicroStyle& ms, int32_t colour);
// Style lengths (mm on paper, or metres with the record's metres flag) in
// pixels of the view: p1 rounded, p2 the same divided by 1.414 first, p3
// p2 of the length times 1.414 for the diagonal hatches 2 to 4. A positive
// length gives at least 1.
int32_t msP1(TmicroStyle& ms, Tview& view, double v);
int32_t msP2(TmicroStyle& ms, Tview& view, double v);
int32_t msP3(TmicroStyle& ms, Tview& view, int32_t type, double v);
// Points the rasteriser at the view.
void msClipView(TmicroStyle& ms, Tview& view);
// Fills and boundary of a polygon whose record is loaded.
void msDrawPolygon(TmicroStyle& ms, Tview& view, Tgob& ob);
// A text object through the text manager; its cached bounds only grow.
void msDrawText(TmicroStyle& ms, Tview& view, Tgob& ob, Tpoints* style);

} // namespace korvane
