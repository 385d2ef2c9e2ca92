#pragma once
// Basic types of the drawing layer: integer points and rectangles in device
// pixels and colours in the Windows byte order (0x00BBGGRR), shared by the
// device context, regions, fonts, pixel memory and image codecs.
#include <cstdint>

namespace korvane {

// A colour value: red in bits 0-7, green in bits 8-15, blue in bits 16-23.
// Bits 24-31 are 0 for a plain colour.
using TColorRef = uint32_t;

constexpr TColorRef RGB(uint8_t r, uint8_t g, uint8_t b) {
  return TColorRef(r) | (TColorRef(g) << 8) | (TColorRef(b) << 16);
}
constexpr uint8_t GetRValue(TColorRef c) {
  return uint8_t(c & 0xFF);
}
constexpr uint8_t GetGValue(TColorRef c) {
  return uint8_t((c >> 8) & 0xFF);
}
constexpr uint8_t GetBValue(TColorRef c) {
  return uint8_t((c >> 16) & 0xFF);
}

constexpr TColorRef clBlack = 0x000000;
constexpr TColorRef clWhite = 0xFFFFFF;
// Returned by pixel reads outside the bitmap or the clip region.
constexpr TColorRef CLR_INVALID = 0xFFFFFFFF;

struct TPoint {
  int32_t x = 0;
  int32_t y = 0;
  friend bool operator==(const TPoint&, const TPoint&) = default;
};

// A rectangle in device pixels; right and bottom are exclusive, as in GDI.
struct TRect {
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 0;
  int32_t bottom = 0;
  int32_t width() const { return right - left; }
  int32_t height() const { return bottom - top; }
  bool isEmpty() const { return right <= left || bottom <= top; }
  bool contains(int32_t x, int32_t y) const {
    return x >= left && x < right && y >= top && y < bottom;
  }
  friend bool operator==(const TRect&, const TRect&) = default;
};

// A point with fractional device coordinates (world transforms, anti-aliased drawing).
struct TPointF {
  double x = 0;
  double y = 0;
};

// A 2-D affine transform as GDI's XFORM: x' = x*eM11 + y*eM21 + eDx,
// y' = x*eM12 + y*eM22 + eDy.
struct TxForm {
  double eM11 = 1, eM12 = 0, eM21 = 0, eM22 = 1, eDx = 0, eDy = 0;
  friend bool operator==(const TxForm&, const TxForm&) = default;
};

// The product of two transforms as GDI's CombineTransform: `a` applied
// first, then `b`.
inline TxForm combineTransform(const TxForm& a, const TxForm& b) {
  TxForm r;
  r.eM11 = a.eM11 * b.eM11 + a.eM12 * b.eM21;
  r.eM12 = a.eM11 * b.eM12 + a.eM12 * b.eM22;
  r.eM21 = a.eM21 * b.eM11 + a.eM22 * b.eM21;
  r.eM22 = a.eM21 * b.eM12 + a.eM22 * b.eM22;
  r.eDx = a.eDx * b.eM11 + a.eDy * b.eM21 + b.eDx;
  r.eDy = a.eDx * b.eM12 + a.eDy * b.eM22 + b.eDy;
  return r;
}

struct TSize {
  int32_t cx = 0;
  int32_t cy = 0;
  friend bool operator==(const TSize&, const TSize&) = default;
};

// Pen styles (low bits) and, for geometric pens, end caps and joins.
constexpr uint32_t PS_SOLID = 0, PS_DASH = 1, PS_DOT = 2, PS_DASHDOT = 3, PS_DASHDOTDOT = 4,
                   PS_NULL = 5, PS_INSIDEFRAME = 6, PS_USERSTYLE = 7, PS_ALTERNATE = 8,
                   PS_STYLE_MASK = 0xF;
constexpr uint32_t PS_ENDCAP_ROUND = 0x000, PS_ENDCAP_SQUARE = 0x100, PS_ENDCAP_FLAT = 0x200,
                   PS_ENDCAP_MASK = 0xF00;
constexpr uint32_t PS_JOIN_ROUND = 0x0000, PS_JOIN_BEVEL = 0x1000, PS_JOIN_MITER = 0x2000,
                   PS_JOIN_MASK = 0xF000;
constexpr uint32_t PS_COSMETIC = 0x00000, PS_GEOMETRIC = 0x10000;

// Brush styles and hatch styles.
constexpr uint32_t BS_SOLID = 0, BS_NULL = 1, BS_HOLLOW = 1, BS_HATCHED = 2, BS_PATTERN = 3;
constexpr int32_t HS_HORIZONTAL = 0, HS_VERTICAL = 1, HS_FDIAGONAL = 2, HS_BDIAGONAL = 3,
                  HS_CROSS = 4, HS_DIAGCROSS = 5;

// Background modes, polygon fill modes, graphics modes, world-transform modes.
constexpr int32_t TRANSPARENT = 1, OPAQUE = 2;
constexpr int32_t ALTERNATE = 1, WINDING = 2;
constexpr int32_t GM_COMPATIBLE = 1, GM_ADVANCED = 2;
constexpr int32_t MWT_IDENTITY = 1, MWT_LEFTMULTIPLY = 2, MWT_RIGHTMULTIPLY = 3;

// Text alignment flags.
constexpr uint32_t TA_NOUPDATECP = 0, TA_UPDATECP = 1, TA_LEFT = 0, TA_RIGHT = 2, TA_CENTER = 6,
                   TA_TOP = 0, TA_BOTTOM = 8, TA_BASELINE = 24;
// ExtTextOut options.
constexpr uint32_t ETO_OPAQUE = 2, ETO_CLIPPED = 4;

// Binary raster operations for pens and brushes (SetROP2).
constexpr int32_t R2_BLACK = 1, R2_NOTMERGEPEN = 2, R2_MASKNOTPEN = 3, R2_NOTCOPYPEN = 4,
                  R2_MASKPENNOT = 5, R2_NOT = 6, R2_XORPEN = 7, R2_NOTMASKPEN = 8, R2_MASKPEN = 9,
                  R2_NOTXORPEN = 10, R2_NOP = 11, R2_MERGENOTPEN = 12, R2_COPYPEN = 13,
                  R2_MERGEPENNOT = 14, R2_MERGEPEN = 15, R2_WHITE = 16;

// Ternary raster operations of the block transfers.
constexpr uint32_t SRCCOPY = 0x00CC0020, SRCPAINT = 0x00EE0086, SRCAND = 0x008800C6,
                   SRCINVERT = 0x00660046, SRCERASE = 0x00440328, NOTSRCCOPY = 0x00330008,
                   NOTSRCERASE = 0x001100A6, MERGECOPY = 0x00C000CA, MERGEPAINT = 0x00BB0226,
                   PATCOPY = 0x00F00021, PATPAINT = 0x00FB0A09, PATINVERT = 0x005A0049,
                   DSTINVERT = 0x00550009, BLACKNESS = 0x00000042, WHITENESS = 0x00FF0062;
// A four-byte raster code for MaskBlt from a foreground and a background operation.
constexpr uint32_t MAKEROP4(uint32_t fore, uint32_t back) {
  return ((back << 8) & 0xFF000000u) | fore;
}

// Stretch modes.
constexpr int32_t BLACKONWHITE = 1, WHITEONBLACK = 2, COLORONCOLOR = 3, HALFTONE = 4;

// Region results and combine modes.
constexpr int32_t RGN_ERROR = 0, NULLREGION = 1, SIMPLEREGION = 2, COMPLEXREGION = 3;
constexpr int32_t RGN_AND = 1, RGN_OR = 2, RGN_XOR = 3, RGN_DIFF = 4, RGN_COPY = 5;

// AlphaBlend parameters.
constexpr uint8_t AC_SRC_OVER = 0, AC_SRC_ALPHA = 1;
struct TblendFunction {
  uint8_t BlendOp = AC_SRC_OVER;
  uint8_t BlendFlags = 0;
  uint8_t SourceConstantAlpha = 255;
  uint8_t AlphaFormat = 0; // AC_SRC_ALPHA: the source has premultiplied per-pixel alpha
};

// GradientFill vertices (colours in 16 bits per channel) and meshes.
struct TtriVertex {
  int32_t x = 0, y = 0;
  uint16_t Red = 0, Green = 0, Blue = 0, Alpha = 0;
};
struct TgradientRect {
  uint32_t UpperLeft = 0, LowerRight = 0;
};
struct TgradientTriangle {
  uint32_t Vertex1 = 0, Vertex2 = 0, Vertex3 = 0;
};
constexpr uint32_t GRADIENT_FILL_RECT_H = 0, GRADIENT_FILL_RECT_V = 1, GRADIENT_FILL_TRIANGLE = 2;

// Path point types (GetPath).
constexpr uint8_t PT_CLOSEFIGURE = 1, PT_LINETO = 2, PT_BEZIERTO = 4, PT_MOVETO = 6;

} // namespace korvane
