#pragma once
// Gradients, percentage blends and strip-wise block transfers.
//  - Tgradient fills boxes, fans and triangles with colour gradients.
//  - The blend operations work with a Tblend (its scratch bitmaps and its
//    size limit) and split every transfer into vertical strips so that no one
//    call covers more than Tblend::sizeLimit pixels: a target of height H goes
//    in strips of sizeLimit div H columns; a stretched strip starting at
//    target column s, n wide, reads source columns trunc(r s) .. trunc(r (s+n)),
//    r = source width / target width.
// Colours are colour values 0x00BBGGRR; percent is an opacity, 100 opaque.
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/gdi/gdi_types.h"

namespace korvane {

class Tblend;
class Tcanvas;
class Tbitmap;
class Tdc;
class TdibSection;

class Tgradient {
public:
  // Calls the platform's gradient fill; false when it fails.
  bool GradientFill(Tdc* dc, const TtriVertex* vertices, uint32_t nVertices, const void* mesh,
                    uint32_t nMesh, uint32_t mode);
  // Vertical gradient, colourTop at the top edge; a box without height draws
  // nothing. When the fill fails the box is filled with the colour halfway
  // between the two.
  void gradBox(Tcanvas& canvas, const TRect& box, int32_t colourTop, int32_t colourBottom);
  // Horizontal gradient, colourLeft at the left edge.
  void gradBoxH(Tcanvas& canvas, const TRect& box, int32_t colourLeft, int32_t colourRight);
  // A fan of triangles (i, i + 1, seed) for i = 0 .. n - 2: edge points in
  // edgecolour, the seed in seedColour. A closed outline repeats its first point.
  void gradepoly(Tcanvas& canvas, const TPoint* buf, uint16_t NumOfPoints, int32_t seedx,
                 int32_t seedy, int32_t edgecolour, int32_t seedColour);
  void GradientTriangle(Tcanvas& canvas, int32_t x1, int32_t y1, int32_t c1, int32_t x2, int32_t y2,
                        int32_t c2, int32_t x3, int32_t y3, int32_t c3);

  std::vector<TtriVertex> corners;    // vertices of the fill under way
  std::vector<TgradientTriangle> tri; // triangles of the fill under way
};

// A TRIVERTEX of a colour value (16 bits a channel, alpha 0xFF00).
TtriVertex triVertex(int32_t x, int32_t y, int32_t colour);

// 256 palette entries (0x00RRGGBB): the grey ramp, and a ramp from a colour
// (entry 0) to white (entry 255), channels rounded to the nearest, halves even.
std::vector<uint32_t> graypalette();
std::vector<uint32_t> tintPalette(uint8_t BlackRed, uint8_t BlackGreen, uint8_t BlackBlue);

// Constant alpha of a percentage: percent above 100 counts as 100, the sign is
// dropped: round(|percent| x 255 / 100), halves even (50 gives 128).
uint8_t percentAlpha(double percent);

// AlphaBlend in strips; the last strip call's result, false for an empty area.
bool AlphaBlend(Tblend& b, Tdc* tdc, int32_t tleft, int32_t ttop, int32_t twidth, int32_t theight,
                Tdc* sdc, int32_t sleft, int32_t stop, int32_t swidth, int32_t sheight,
                const TblendFunction& bf);
// A 32-bit source laid over the target by its own per-pixel alpha.
bool Blend32(Tblend& b, Tdc* tdc, int32_t tLeft, int32_t tTop, int32_t twidth, int32_t theight,
             Tdc* sdc, int32_t sleft, int32_t sTop, int32_t swidth, int32_t sheight);

// Percentage blends. Form 1: the source rectangle, stretched, onto the target rectangle.
bool PercentBlend(Tblend& b, Tdc* tdc, int32_t tLeft, int32_t tTop, int32_t twidth, int32_t theight,
                  Tdc* sdc, int32_t sleft, int32_t sTop, int32_t swidth, int32_t sheight,
                  double percent);
// (0, 0, width, height) of the source onto the same rectangle of the target.
bool PercentBlend(Tblend& b, Tcanvas& target, Tcanvas& source, int32_t width, int32_t height,
                  double percent);
// box of the source onto box of the target.
bool PercentBlend(Tblend& b, Tcanvas& target, Tcanvas& source, const TRect& box, double percent);
// The whole bitmap onto the target at (x, y), unstretched.
bool PercentBlend(Tblend& b, Tcanvas& target, Tbitmap& source, int32_t x, int32_t y,
                  double percent);
// (0, 0, width, height) of the bitmap onto (x, y, width, height), unstretched.
bool PercentBlend(Tblend& b, Tcanvas& target, Tbitmap& source, int32_t x, int32_t y, int32_t width,
                  int32_t height, double percent);
// Masked: the source (read at the mask offset) blended onto the target's box,
// or copied at 100 % and above, where the 1-bit mask (read at the same
// offset) is white, or black when invertMask; the rest of the box unchanged.
// Without a mask the plain (or grey, with grayscale) blend of the box.
bool PercentBlend(Tblend& b, Tcanvas& target, Tcanvas& source, const TRect& box, double percent,
                  int32_t maskOffsetX, int32_t maskOffsetY, const TdibSection* mask,
                  bool invertMask, bool grayscale);
// The same with the mask offset at the box's top-left corner.
bool PercentBlend(Tblend& b, Tcanvas& target, Tcanvas& source, const TRect& box, double percent,
                  const TdibSection* mask, bool invertMask, bool grayscale = false);

// The masked blend of the box (0, 0, width, height).
bool PercentBlend(Tblend& b, Tcanvas& target, Tcanvas& source, int32_t width, int32_t height,
                  double percent, const TdibSection* mask, bool invertMask = false);
// The masked blend of a bitmap addressed in target coordinates: its pixels,
// the target's and the mask's are read at (x, y) to (x + width, y + height);
// the first form takes the bitmap's own width and height.
bool PercentBlend(Tblend& b, Tcanvas& target, Tbitmap& source, int32_t x, int32_t y, double percent,
                  const TdibSection* mask, bool invertMask);
bool PercentBlend(Tblend& b, Tcanvas& target, Tbitmap& source, int32_t x, int32_t y, int32_t width,
                  int32_t height, double percent, const TdibSection* mask, bool invertMask);

// Drawn: the target's (0, 0, width, height) is copied into the blender's
// scratch bitmap (set to exactly that size), onDraw (when set) draws on the
// copy, and the copy is blended back onto the target at percent. Pending
// messages of the application are handled before and after the drawing.
void PercentBlend(Tblend& b, Tcanvas& target, int32_t width, int32_t height, int32_t percent,
                  const std::function<void(Tcanvas&)>& onDraw);

// Block transfers in strips. BitBlt sets the target's stretch mode to
// HALFTONE; true for a width of 0.
bool BitBlt(Tblend& b, Tdc* target, int32_t left, int32_t top, int32_t width, int32_t height,
            Tdc* source, int32_t sourcex, int32_t sourcey, uint32_t copymode);
// HALFTONE when shrinking, COLORONCOLOR otherwise.
bool StretchBlt(Tblend& b, Tdc* target, int32_t left, int32_t top, int32_t width, int32_t height,
                Tdc* source, int32_t sleft, int32_t stop, int32_t swidth, int32_t sheight,
                uint32_t copymode);
bool StretchBlt(Tblend& b, Tdc* target, int32_t left, int32_t top, int32_t width, int32_t height,
                Tdc* source, int32_t sleft, int32_t stop, int32_t swidth, int32_t sheight,
                uint32_t copymode, int32_t stretchMode);
void CopyRect(Tblend& b, Tdc* target, Tdc* source, const TRect& targetBox, int32_t sourcex,
              int32_t sourcey);
bool MaskBlt(Tblend& b, Tdc* target, int32_t left, int32_t top, int32_t width, int32_t height,
             Tdc* source, int32_t sourcex, int32_t sourcey, const TdibSection* MonoMask,
             int32_t maskx, int32_t masky, uint32_t copymode);
bool PlgBlt(Tdc* target, const TPoint targetPg[3], Tdc* source, int32_t sleft, int32_t stop,
            int32_t swidth, int32_t sheight, const TdibSection* MonoMask, int32_t maskx,
            int32_t masky);

} // namespace korvane
