// Brush sampling: solid colours, the 8x8 hatches and tiled pattern bitmaps.
#include "platform/gdi/gdi_brush.h"

#include "platform/gdi/dc.h"

namespace korvane {

namespace {

// The hatches as GDI draws them, one byte per row, bit 7 the leftmost pixel.
constexpr uint8_t hatchRows[6][8] = {
    {0x00, 0x00, 0x00, 0xFF, 0x00, 0x00, 0x00, 0x00}, // HS_HORIZONTAL
    {0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08}, // HS_VERTICAL
    {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01}, // HS_FDIAGONAL
    {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80}, // HS_BDIAGONAL
    {0x08, 0x08, 0x08, 0xFF, 0x08, 0x08, 0x08, 0x08}, // HS_CROSS
    {0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81}, // HS_DIAGCROSS
};

} // namespace

TbrushSampler::TbrushSampler(const Tdc& dc, const Tbrush& brush)
    : TbrushSampler(brush, dc.GetBrushOrg(), dc.GetBkMode(), dc.GetBkColor(), dc.GetTextColor()) {}

TbrushSampler::TbrushSampler(const Tbrush& brush, TPoint origin, int32_t bkMode, TColorRef bkColour,
                             TColorRef textColour)
    : fcolour(brush.colour & 0xFFFFFF), fbk(bkColour & 0xFFFFFF), ftext(textColour & 0xFFFFFF),
      fopaque(bkMode == OPAQUE), forigin(origin) {
  switch (brush.style) {
  case BS_SOLID:
    fkind = Kind::solid;
    break;
  case BS_HATCHED: {
    fkind = Kind::hatch;
    const int32_t h = brush.hatch >= HS_HORIZONTAL && brush.hatch <= HS_DIAGCROSS ? brush.hatch : 0;
    for (int i = 0; i < 8; ++i) fhatch[i] = hatchRows[h][i];
    break;
  }
  case BS_PATTERN:
    if (brush.pattern && brush.pattern->ok()) {
      fkind = Kind::pattern;
      fpattern = brush.pattern;
    }
    break;
  default:
    break;
  }
}

bool TbrushSampler::at(int32_t x, int32_t y, TColorRef& c) const {
  switch (fkind) {
  case Kind::solid:
    c = fcolour;
    return true;
  case Kind::hatch: {
    const int32_t px = wrap(x - forigin.x, 8), py = wrap(y - forigin.y, 8);
    if (fhatch[py] & (0x80 >> px)) {
      c = fcolour;
      return true;
    }
    if (!fopaque) return false;
    c = fbk;
    return true;
  }
  case Kind::pattern: {
    const TdibSection& p = *fpattern;
    const int32_t px = wrap(x - forigin.x, p.width()), py = wrap(y - forigin.y, p.height());
    if (p.bitCount() == 1) {
      const bool bit = (p.scanLine(py)[px >> 3] & (0x80 >> (px & 7))) != 0;
      c = bit ? fbk : ftext;
    } else {
      c = p.pixel(px, py) & 0xFFFFFF;
    }
    return true;
  }
  default:
    return false;
  }
}

} // namespace korvane
