#pragma once
// Tints, textures and masked drawing with a Tblend (its scratch bitmaps):
// a flat colour (or customBM) at a percentage over a rectangle, optionally
// through a 1-bit mask; grey-and-lighten of a rectangle; a grey texture in a
// colour; bitmaps drawn through a mask or with one colour transparent; and the
// conversions of a colour bitmap to a 1-bit mask and of a 1-bit bitmap to a
// region. Colours are 0x00BBGGRR; percentages 0..100; rectangles exclude
// their right column and bottom row.
#include <cstdint>
#include <functional>
#include <memory>

#include "foundation/r_types.h"
#include "platform/gdi/gdi_types.h"

namespace korvane {

class Tblend;
class Tcanvas;
class Tbitmap;
class TdibSection;
class Trgn;

// Tints the box (normalised first): colour at percent opacity, or for a
// negative colour each pixel's grey g lightened to g + round((255 - g) x
// percent / 100). Nothing for a box under 1 pixel either way.
void Tint(Tblend& b, Tcanvas& canvas, TRect box, int32_t colour, int32_t percent,
          const TdibSection* customBM = nullptr);
// Tints (0, 0, width, height) where the mask is white (black when inverted).
void Tint(Tblend& b, Tcanvas& canvas, int32_t width, int32_t height, int32_t colour,
          int32_t percent, const TdibSection& mask, bool invertmask = false);
// Tints the box where the mask is black (white when inverted); the mask is
// read from maskBox's top-left corner when given, else from the box's.
void Tint(Tblend& b, Tcanvas& canvas, const TRect& box, int32_t colour, int32_t percent,
          const TdibSection* mask, bool invertmask, const TRect* maskBox = nullptr,
          const TdibSection* customBM = nullptr);

// Tints the inside of a multi-part polygon (points a, part counts polys) within
// box; with edgewidth of 2 or more and an edge colour other than colour, a band
// of edgewidth div 2 pixels inside the outline in edgecolour, graded towards
// colour when asked. Nothing for fewer than 4 points or no parts.
void Tint(Tblend& b, Tcanvas& canvas, const TRect& box, const Tpoints& a, const TiList& polys,
          int32_t colour, int32_t edgecolour, int32_t edgewidth, bool graded, int32_t percent);
// The same without an edge band.
void Tint(Tblend& b, Tcanvas& canvas, const TRect& box, const Tpoints& a, const TiList& polys,
          int32_t colour, int32_t percent);

// A band of colour along the inside of the polygon on the canvas's top-left
// width x height area, bandwidth pixels deep, keeping percent of the colour
// at the outline and fading inwards over steps steps (0 counts as 1).
void FeatherEdge(Tblend& b, Tcanvas& canvas, int32_t width, int32_t height, const Tpoints& a,
                 const TiList& polys, int32_t colour, int32_t bandwidth, int32_t percent,
                 int32_t steps);
// What onWantDraw draws on a copy of the canvas's area is merged into the
// canvas at percent, only inside the polygon.
void MaskPolygon(Tblend& b, Tcanvas& canvas, int32_t width, int32_t height, const Tpoints& a,
                 const TiList& polys, int32_t percent,
                 const std::function<void(Tcanvas&)>& onWantDraw);

// Colours target24 at (x, y) by an 8- or 24-bit grey texture: each channel
// moves round(old + ((c - old) v / 256) x opacity / 100) towards the colour,
// v the texture value (0 leaves the pixel). The texture is not tiled.
void Texture(TdibSection& target24, const TdibSection& graybm, int32_t colour, int32_t opacity,
             int32_t x, int32_t y, int32_t width, int32_t height);
void Texture(Tblend& b, Tcanvas& target, const TdibSection& graybm, int32_t colour, int32_t opacity,
             int32_t x, int32_t y, int32_t width, int32_t height);

// Draws bm into the box where the mask is black.
bool MaskDraw(Tblend& b, Tcanvas& canvas, const TRect& box, Tbitmap& bm, const TdibSection& mask);
// Draws bm into the box leaving out the pixels of one colour.
bool ColourMaskDraw(Tblend& b, Tcanvas& canvas, const TRect& box, Tbitmap& bm, int32_t colour);
// Draws bm into the box leaving out its white pixels: copied, or with asMerge
// ANDed with the canvas brush.
void WhiteMaskDraw(Tblend& b, Tcanvas& canvas, const TRect& box, Tbitmap& bm, bool asMerge);
// ColourMaskDraw with white.
bool WhiteMaskDraw(Tblend& b, Tcanvas& canvas, const TRect& box, Tbitmap& bm);
// Paints colour into the box where the 1-bit bitmap (canvas coordinates) is black.
void MonoAsColour(Tcanvas& canvas, const TRect& box, int32_t colour, const TdibSection& mono);
// monoBm becomes colourBm's size, white where colourBm has colour, black elsewhere.
void ColourToMono(const TdibSection& colourBm, TdibSection& monoBm, int32_t colour);
// A region of the white pixels of a 1-bit bitmap, one rectangle per run
// (overlapping: each widened one pixel right and down); nullptr when none.
std::unique_ptr<Trgn> MaskToRgn(const TdibSection& mono, bool overlapping);

} // namespace korvane
