#pragma once
// The class-library canvas and bitmap over the device context: a Tcanvas keeps
// a pen, a brush and a font as plain values and applies them to its Tdc before
// each drawing call; a Tbitmap is pixel memory with its own canvas. Colours
// are TColor values: 0x00BBGGRR, negative values name system colours.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/gdi/dc.h"

namespace korvane {

using TColor = int32_t;

// Plain colours (clBlack and clWhite come from gdi_types.h).
constexpr TColor clMaroon = 0x000080, clGreen = 0x008000, clOlive = 0x008080, clNavy = 0x800000,
                 clPurple = 0x800080, clTeal = 0x808000, clGray = 0x808080, clSilver = 0xC0C0C0,
                 clRed = 0x0000FF, clLime = 0x00FF00, clYellow = 0x00FFFF, clBlue = 0xFF0000,
                 clFuchsia = 0xFF00FF, clAqua = 0xFFFF00, clLtGray = 0xC0C0C0, clDkGray = 0x808080,
                 clMoneyGreen = 0xC0DCC0, clSkyBlue = 0xF0CAA6, clCream = 0xF0FBFF,
                 clMedGray = 0xA4A0A0;
// System colours: the system-colour flag with the colour's index.
constexpr TColor clSystemColor = int32_t(0xFF000000u);
constexpr TColor clScrollBar = clSystemColor | 0, clBackground = clSystemColor | 1,
                 clActiveCaption = clSystemColor | 2, clInactiveCaption = clSystemColor | 3,
                 clMenu = clSystemColor | 4, clWindow = clSystemColor | 5,
                 clWindowFrame = clSystemColor | 6, clMenuText = clSystemColor | 7,
                 clWindowText = clSystemColor | 8, clCaptionText = clSystemColor | 9,
                 clActiveBorder = clSystemColor | 10, clInactiveBorder = clSystemColor | 11,
                 clAppWorkSpace = clSystemColor | 12, clHighlight = clSystemColor | 13,
                 clHighlightText = clSystemColor | 14, clBtnFace = clSystemColor | 15,
                 clBtnShadow = clSystemColor | 16, clGrayText = clSystemColor | 17,
                 clBtnText = clSystemColor | 18, clInactiveCaptionText = clSystemColor | 19,
                 clBtnHighlight = clSystemColor | 20, cl3DDkShadow = clSystemColor | 21,
                 cl3DLight = clSystemColor | 22, clInfoText = clSystemColor | 23,
                 clInfoBk = clSystemColor | 24, clHotLight = clSystemColor | 26,
                 clGradientActiveCaption = clSystemColor | 27,
                 clGradientInactiveCaption = clSystemColor | 28,
                 clMenuHighlight = clSystemColor | 29, clMenuBar = clSystemColor | 30;
constexpr TColor clNone = 0x1FFFFFFF, clDefault = 0x20000000;

// The RGB value of a colour: system colours map to fixed values, clNone to
// white, clDefault to black; plain colours lose bits 24-31.
TColorRef colorToRGB(TColor c);

enum TpenStyle { psSolid, psDash, psDot, psDashDot, psDashDotDot, psClear, psInsideFrame };
// Pen modes, mapped onto the binary raster operations.
enum TpenMode {
  pmBlack,
  pmWhite,
  pmNop,
  pmNot,
  pmCopy,
  pmNotCopy,
  pmMergePenNot,
  pmMaskPenNot,
  pmMergeNotPen,
  pmMaskNotPen,
  pmMerge,
  pmNotMerge,
  pmMask,
  pmNotMask,
  pmXor,
  pmNotXor
};
enum TbrushStyle {
  bsSolid,
  bsClear,
  bsHorizontal,
  bsVertical,
  bsFDiagonal,
  bsBDiagonal,
  bsCross,
  bsDiagCross
};
// Font style bits.
using TfontStyles = uint32_t;
constexpr TfontStyles fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8;
enum TpixelFormat { pf1bit, pf8bit, pf24bit, pf32bit };
// CopyRect modes are the block-transfer raster codes (SRCCOPY ...).
using TcopyMode = uint32_t;

class Tbitmap;

struct TcanvasPen {
  TColor Color = clBlack;
  int32_t Width = 1; // pixels
  TpenStyle Style = psSolid;
  TpenMode Mode = pmCopy;
  // A pen made elsewhere (ExtCreatePen style); when set it is selected as it
  // stands and Color, Width and Style are ignored (Mode still applies).
  std::optional<Tpen> Handle;
};

struct TcanvasBrush {
  TColor Color = clWhite;
  TbrushStyle Style = bsSolid;
  // A pattern bitmap: when set the brush tiles it (Style and Color ignored).
  // Not owned; it must outlive its use.
  const Tbitmap* Bitmap = nullptr;
};

struct TcanvasFont {
  std::string Name = "Arial";
  int32_t Height = -11; // pixels: < 0 character height, > 0 cell height
  TColor Color = clWindowText;
  TfontStyles Style = 0;
  int32_t Orientation = 0; // baseline angle, tenths of a degree anticlockwise
  uint8_t Quality = DEFAULT_QUALITY;
  // Size in points at 96 dpi: Height = -round(Size * 96 / 72).
  int32_t Size() const;
  void SetSize(int32_t points);
};

class Tcanvas {
public:
  // A canvas without a context: drawing calls do nothing until one is given.
  Tcanvas();
  // A canvas that owns a context drawing into `dib` (not owned).
  explicit Tcanvas(TdibSection* dib);
  // A canvas over an existing context (not owned).
  explicit Tcanvas(Tdc* dc);
  ~Tcanvas();
  Tcanvas(const Tcanvas&) = delete;
  Tcanvas& operator=(const Tcanvas&) = delete;

  Tdc* Handle() const { return fdc; }
  // Points the canvas at another context (not owned); nullptr detaches it.
  void SetHandle(Tdc* dc);

  TcanvasPen Pen;
  TcanvasBrush Brush;
  TcanvasFont Font;
  TcopyMode CopyMode = SRCCOPY;

  void MoveTo(int32_t x, int32_t y);
  void LineTo(int32_t x, int32_t y);
  TPoint PenPos() const;
  void SetPenPos(TPoint p);
  void Polygon(const TPoint* pts, int32_t count);
  void Polyline(const TPoint* pts, int32_t count);
  void PolyBezier(const TPoint* pts, int32_t count);
  void Rectangle(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
  void Rectangle(const TRect& r) { Rectangle(r.left, r.top, r.right, r.bottom); }
  void RoundRect(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t w, int32_t h);
  void Ellipse(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
  void Ellipse(const TRect& r) { Ellipse(r.left, r.top, r.right, r.bottom); }
  void Arc(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t x3, int32_t y3, int32_t x4,
           int32_t y4);
  void Pie(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t x3, int32_t y3, int32_t x4,
           int32_t y4);
  void Chord(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t x3, int32_t y3, int32_t x4,
             int32_t y4);
  // FillRect with the canvas brush; FrameRect outlines with it (one pixel).
  void FillRect(const TRect& r);
  void FrameRect(const TRect& r);
  // Text in Font at (x, y) (top-left of the text cell unless the context's
  // alignment was changed); the background is filled with Brush.Color unless
  // Brush.Style is bsClear. Moves PenPos to the end of the text.
  void TextOut(int32_t x, int32_t y, const std::string& utf8);
  // The same, clipped to `r`, with the background of `r` filled first unless bsClear.
  void TextRect(const TRect& r, int32_t x, int32_t y, const std::string& utf8);
  int32_t TextWidth(const std::string& utf8);
  int32_t TextHeight(const std::string& utf8);
  TSize TextExtent(const std::string& utf8);
  // Draws a bitmap at (x, y), through TransparentBlt when it is Transparent.
  void Draw(int32_t x, int32_t y, const Tbitmap& bitmap);
  void StretchDraw(const TRect& dest, const Tbitmap& bitmap);
  // The same in the stretch mode given (HALFTONE: each pixel the average of
  // those it is made from), the canvas's own mode kept for what follows.
  void StretchDraw(const TRect& dest, const Tbitmap& bitmap, int32_t stretchMode);
  // Copies `srcRect` of another canvas into `dest` with CopyMode.
  void CopyRect(const TRect& dest, const Tcanvas& src, const TRect& srcRect);
  TColor Pixel(int32_t x, int32_t y) const; // Pixels[x][y]; -1 outside
  void SetPixel(int32_t x, int32_t y, TColor c);
  // The clip box in logical coordinates (the whole bitmap without a clip).
  TRect ClipRect() const;
  void Lock() {}
  void Unlock() {}

  // Applies Pen, Brush and Font to the context now (each drawing call does it).
  void applyPen();
  void applyBrush();
  void applyFont();

private:
  std::unique_ptr<Tdc> fowned;          // the context of a canvas over pixel memory
  Tdc* fdc = nullptr;                   // the context drawn into; not owned unless fowned holds it
  std::optional<TlogFont> fappliedFont; // the font last selected, to skip reloading it
};

class Tbitmap {
public:
  Tbitmap(); // empty, 24 bits
  Tbitmap(int32_t width, int32_t height, TpixelFormat format = pf24bit);
  ~Tbitmap();
  Tbitmap(const Tbitmap&) = delete;
  Tbitmap& operator=(const Tbitmap&) = delete;

  int32_t Width() const { return fdib.width(); }
  int32_t Height() const { return fdib.height(); }
  void SetWidth(int32_t w) { SetSize(w, Height()); }
  void SetHeight(int32_t h) { SetSize(Width(), h); }
  // Resizes, keeping the pixels of the overlap; new pixels are white. A size
  // below 1 leaves the bitmap empty. False when the memory cannot be had.
  bool SetSize(int32_t width, int32_t height);
  TpixelFormat PixelFormat() const { return fformat; }
  // Changes the depth, converting the pixels.
  bool SetPixelFormat(TpixelFormat format);
  bool Empty() const { return !fdib.ok(); }
  // Start of row y (0 the top); nullptr outside the bitmap.
  uint8_t* ScanLine(int32_t y);
  Tcanvas& Canvas() { return *fcanvas; }
  const Tcanvas& Canvas() const { return *fcanvas; }
  // Deep copy of another bitmap's pixels, format and transparency.
  void Assign(const Tbitmap& other);
  TdibSection& Dib() { return fdib; }
  const TdibSection& Dib() const { return fdib; }

  bool Transparent = false;
  // The colour drawn as transparent; clDefault takes the bottom-left pixel.
  TColor TransparentColor = clDefault;
  TColorRef transparentRGB() const;

private:
  TdibSection fdib;
  TpixelFormat fformat = pf24bit;
  std::unique_ptr<Tcanvas> fcanvas;
};

} // namespace korvane
