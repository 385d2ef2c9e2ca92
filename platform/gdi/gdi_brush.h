#pragma once
// Internal to platform/gdi: the colour a brush gives each device pixel, from a
// device context's state (background mode and colour, text colour, brush
// origin). Used by the shape fills and by the block transfers' pattern operand.
#include <algorithm>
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
  // The pixels [x0, x1) of row y as at() gives them, in runs: f(xa, xb, c)
  // for each run [xa, xb) of one colour, left to right, leaving out the
  // pixels the brush leaves untouched (a hatch's runs end at its cells'
  // edges). A fill then writes a run at a time, not a pixel at a time.
  template <class F> void runs(int32_t y, int32_t x0, int32_t x1, F&& f) const;
  // For a transparent hatch whose row y holds a few line pixels a cell: the
  // columns of those pixels in the cell (bit 7 the first) and the first
  // pixel of the cell holding x0; each column repeats every eighth pixel, in
  // colour(). False for a row of all or no line pixels, and any other brush.
  bool lineColumns(int32_t y, int32_t x0, int32_t& cellStart, uint8_t& columns) const {
    if (fkind != Kind::hatch || fopaque) return false;
    columns = fhatch[wrap(y - forigin.y, 8)];
    if (columns == 0 || columns == 0xFF) return false;
    cellStart = x0 - wrap(x0 - forigin.x, 8);
    return true;
  }
  TColorRef colour() const { return fcolour; }
  // For an opaque hatch: the colours of the eight pixels of row y from x0,
  // which then repeat along the row. False for any other brush.
  bool opaqueCycle(int32_t y, int32_t x0, TColorRef cycle[8]) const {
    if (fkind != Kind::hatch || !fopaque) return false;
    const uint32_t bits = fhatch[wrap(y - forigin.y, 8)];
    for (int32_t k = 0; k < 8; ++k)
      cycle[k] = bits & (0x80u >> wrap(x0 + k - forigin.x, 8)) ? fcolour : fbk;
    return true;
  }

private:
  static int32_t wrap(int32_t a, int32_t m) {
    const int32_t r = a % m;
    return r < 0 ? r + m : r;
  }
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

template <class F> void TbrushSampler::runs(int32_t y, int32_t x0, int32_t x1, F&& f) const {
  if (x0 >= x1) return;
  switch (fkind) {
  case Kind::solid:
    f(x0, x1, fcolour);
    return;
  case Kind::hatch: {
    const uint32_t bits = fhatch[wrap(y - forigin.y, 8)];
    if (bits == 0 || bits == 0xFF) {
      if (bits != 0 || fopaque) f(x0, x1, bits != 0 ? fcolour : fbk);
      return;
    }
    // The runs of one 8-pixel cell of the row, then the cells from the one
    // holding x0 onwards.
    struct Run {
      int32_t from, to;
      TColorRef c;
    } cell[8];
    int32_t n = 0;
    for (int32_t i = 0; i < 8;) {
      const bool line = (bits & (0x80u >> i)) != 0;
      int32_t j = i + 1;
      while (j < 8 && ((bits & (0x80u >> j)) != 0) == line) ++j;
      if (line || fopaque) cell[n++] = {i, j, line ? fcolour : fbk};
      i = j;
    }
    for (int32_t base = x0 - wrap(x0 - forigin.x, 8); base < x1; base += 8)
      for (int32_t k = 0; k < n; ++k) {
        const int32_t a = std::max(base + cell[k].from, x0), b = std::min(base + cell[k].to, x1);
        if (a < b) f(a, b, cell[k].c);
      }
    return;
  }
  case Kind::pattern: {
    int32_t start = x0;
    TColorRef run = 0, c = 0;
    at(x0, y, run);
    for (int32_t x = x0 + 1; x < x1; ++x) {
      at(x, y, c);
      if (c != run) {
        f(start, x, run);
        start = x;
        run = c;
      }
    }
    f(start, x1, run);
    return;
  }
  default:
    return;
  }
}

} // namespace korvane
