#pragma once
// Internal to platform/gdi: the colour a brush gives each device pixel, from a
// device context's state (background mode and colour, text colour, brush
// origin). Used by the shape fills and by the block transfers' pattern operand.
#include <cstdint>
#include <memory>

#include "platform/gdi/gdi_types.h"

namespace korvane {

class Tdc;
struct Tbrush;
class TdibSection;

class TbrushSampler {
public:
  // Solid brush: its colour. Hatched: the 8x8 hatch in the brush colour over the
  // background colour when the background mode is OPAQUE, else transparent
  // between the lines. Pattern: the bitmap tiled from the brush origin (device
  // pixels); a 1-bit pattern takes the text colour for 0 bits and the
  // background colour for 1 bits. A null brush, or a pattern brush without
  // pixels, paints nothing.
  TbrushSampler(const Tdc& dc, const Tbrush& brush);
  // The same from explicit state.
  TbrushSampler(const Tbrush& brush, TPoint origin, int32_t bkMode, TColorRef bkColour,
                TColorRef textColour);

  bool isNull() const { return fkind == Kind::null; }
  bool isSolid() const { return fkind == Kind::solid; }
  TColorRef solidColour() const { return fcolour; }
  // The colour of device pixel (x, y); false where the brush leaves it untouched.
  bool at(int32_t x, int32_t y, TColorRef& c) const;

private:
  enum class Kind { null, solid, hatch, pattern };
  Kind fkind = Kind::null;
  TColorRef fcolour = 0;  // solid colour or hatch line colour
  TColorRef fbk = 0;      // background colour of hatches and 1-bit patterns
  TColorRef ftext = 0;    // text colour of 1-bit patterns
  bool fopaque = false;   // hatch gaps take the background colour
  uint8_t fhatch[8] = {}; // hatch rows, most significant bit = leftmost pixel
  TPoint forigin;         // brush origin, device pixels
  std::shared_ptr<const TdibSection> fpattern;
};

} // namespace korvane
