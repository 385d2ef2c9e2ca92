#pragma once
// Point symbols of the older style engine drawn in screen pixels from a
// symbol record: the record's definition (a list of elements in a frame from
// -100 to 100, y upwards) scaled into a square of the symbol's size centred
// on the point, turned by the record's rotation. Elements without a colour
// of their own take the record's colour. Main thread only.
#include <cstdint>
#include <string>

#include "platform/gdi/gdi_types.h"

namespace korvane {
class Tcanvas;
} // namespace korvane

namespace korvane::r_style {

class Tstyledef;
class Tsymbol;
class TSymbolData;

class TsymbolDraw {
public:
  TsymbolDraw();

  const Tstyledef* fsd = nullptr;          // the record's owner, borrowed
  std::string symbolType = "solid circle"; // symbol name; "none" or empty draws nothing
  std::string setname;
  const Tsymbol* symb = nullptr; // the record's definition, borrowed
  int32_t colour = 0;
  double size = 16, spacing = 8; // pixels
  double rotation = 0;           // degrees, clockwise
  // Set by each Draw: the square drawn into, its centre and canvas.
  TRect extent{};
  int32_t xi = 0, yi = 0;
  Tcanvas* canvas = nullptr;

  // No definition, "solid circle", black, 4 mm at the manager's ppmm.
  void clear();
  // From a symbol record, or the manager's default one.
  void load(const TSymbolData* syd);
  // The symbol centred at (x, y).
  void Draw(Tcanvas& c, int32_t x, int32_t y);
  // The same turned by an angle given by its sine and cosine.
  void Draw(Tcanvas& c, int32_t x, int32_t y, double sin, double cos);
};

// The manager's symbol-drawing event: the elements of the drawer's
// definition (or of the basic symbol of its name) into its extent: lines,
// polygons with holes, circles, ellipses, rectangles, texts, images and
// symbols within symbols to a depth of 4.
void drawSymbolElements(TsymbolDraw& sd);

} // namespace korvane::r_style
