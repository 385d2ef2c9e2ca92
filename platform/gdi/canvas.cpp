// Tcanvas and Tbitmap: the class-library canvas over a device context (pen,
// brush and font applied before each call) and bitmaps with their own canvas.
#include "platform/gdi/canvas.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/core/pl_error.h"

namespace korvane {

namespace {

// Fixed RGB values of the system colours, by index (a light desktop theme).
constexpr TColorRef systemColours[] = {
    RGB(200, 200, 200), // 0 scroll bar
    RGB(0, 0, 0),       // 1 background
    RGB(153, 180, 209), // 2 active caption
    RGB(191, 205, 219), // 3 inactive caption
    RGB(240, 240, 240), // 4 menu
    RGB(255, 255, 255), // 5 window
    RGB(100, 100, 100), // 6 window frame
    RGB(0, 0, 0),       // 7 menu text
    RGB(0, 0, 0),       // 8 window text
    RGB(0, 0, 0),       // 9 caption text
    RGB(180, 180, 180), // 10 active border
    RGB(244, 247, 252), // 11 inactive border
    RGB(171, 171, 171), // 12 application work space
    RGB(0, 120, 215),   // 13 highlight
    RGB(255, 255, 255), // 14 highlight text
    RGB(240, 240, 240), // 15 button face
    RGB(160, 160, 160), // 16 button shadow
    RGB(109, 109, 109), // 17 grey text
    RGB(0, 0, 0),       // 18 button text
    RGB(0, 0, 0),       // 19 inactive caption text
    RGB(255, 255, 255), // 20 button highlight
    RGB(105, 105, 105), // 21 3-D dark shadow
    RGB(227, 227, 227), // 22 3-D light
    RGB(0, 0, 0),       // 23 tooltip text
    RGB(255, 255, 225), // 24 tooltip background
    RGB(181, 181, 181), // 25 (unused)
    RGB(0, 102, 204),   // 26 hot-tracked item
    RGB(185, 209, 234), // 27 gradient of the active caption
    RGB(215, 228, 242), // 28 gradient of the inactive caption
    RGB(51, 153, 255),  // 29 menu highlight
    RGB(240, 240, 240), // 30 menu bar
};

constexpr int32_t penModeRop[] = {R2_BLACK,       R2_WHITE,      R2_NOP,         R2_NOT,
                                  R2_COPYPEN,     R2_NOTCOPYPEN, R2_MERGEPENNOT, R2_MASKPENNOT,
                                  R2_MERGENOTPEN, R2_MASKNOTPEN, R2_MERGEPEN,    R2_NOTMERGEPEN,
                                  R2_MASKPEN,     R2_NOTMASKPEN, R2_XORPEN,      R2_NOTXORPEN};

int32_t bitsOf(TpixelFormat f) {
  switch (f) {
  case pf1bit:
    return 1;
  case pf8bit:
    return 8;
  case pf32bit:
    return 32;
  default:
    return 24;
  }
}

} // namespace

TColorRef colorToRGB(TColor c) {
  if (c == clNone) return clWhite;
  if (c == clDefault) return clBlack;
  if (c < 0) {
    const uint32_t i = uint32_t(c) & 0xFF;
    return i < std::size(systemColours) ? systemColours[i] : clBlack;
  }
  return TColorRef(c) & 0xFFFFFF;
}

int32_t TcanvasFont::Size() const {
  return int32_t(std::lround(std::abs(Height) * 72.0 / 96.0));
}

void TcanvasFont::SetSize(int32_t points) {
  Height = -int32_t(std::lround(points * 96.0 / 72.0));
}

// ---- Tcanvas ----

Tcanvas::Tcanvas() = default;
Tcanvas::Tcanvas(TdibSection* dib) : fowned(std::make_unique<Tdc>(dib)), fdc(fowned.get()) {}
Tcanvas::Tcanvas(Tdc* dc) : fdc(dc) {}
Tcanvas::~Tcanvas() = default;

void Tcanvas::SetHandle(Tdc* dc) {
  fowned.reset();
  fdc = dc;
  fappliedFont.reset();
}

void Tcanvas::applyPen() {
  if (!fdc) return;
  Tpen p;
  if (Pen.Handle) {
    p = *Pen.Handle;
  } else {
    static constexpr uint32_t styles[] = {PS_SOLID,      PS_DASH, PS_DOT,        PS_DASHDOT,
                                          PS_DASHDOTDOT, PS_NULL, PS_INSIDEFRAME};
    p.style = styles[std::clamp(int(Pen.Style), 0, 6)];
    p.width = std::max(0, Pen.Width);
    p.colour = colorToRGB(Pen.Color);
  }
  fdc->SelectPen(p);
  fdc->SetROP2(penModeRop[std::clamp(int(Pen.Mode), 0, 15)]);
}

void Tcanvas::applyBrush() {
  if (!fdc) return;
  Tbrush b;
  b.colour = colorToRGB(Brush.Color);
  if (Brush.Bitmap && !Brush.Bitmap->Empty()) {
    b.style = BS_PATTERN;
    // Not owned: an empty owner makes a non-owning pointer.
    b.pattern = std::shared_ptr<const TdibSection>(std::shared_ptr<void>(), &Brush.Bitmap->Dib());
  } else if (Brush.Style == bsClear) {
    b.style = BS_NULL;
  } else if (Brush.Style != bsSolid) {
    static constexpr int32_t hatches[] = {HS_HORIZONTAL, HS_VERTICAL, HS_FDIAGONAL,
                                          HS_BDIAGONAL,  HS_CROSS,    HS_DIAGCROSS};
    b.style = BS_HATCHED;
    b.hatch = hatches[std::clamp(int(Brush.Style) - int(bsHorizontal), 0, 5)];
  }
  fdc->SelectBrush(b);
  // As the class library does: a solid brush is the opaque background of
  // text and styled lines; with any other brush the background is transparent.
  if (Brush.Style == bsSolid && !Brush.Bitmap) {
    fdc->SetBkColor(b.colour);
    fdc->SetBkMode(OPAQUE);
  } else {
    fdc->SetBkColor(~b.colour & 0xFFFFFF);
    fdc->SetBkMode(TRANSPARENT);
  }
}

void Tcanvas::applyFont() {
  if (!fdc) return;
  TlogFont lf;
  lf.faceName = Font.Name;
  lf.height = Font.Height;
  lf.escapement = Font.Orientation;
  lf.orientation = Font.Orientation;
  lf.weight = (Font.Style & fsBold) ? FW_BOLD : FW_NORMAL;
  lf.italic = (Font.Style & fsItalic) != 0;
  lf.underline = (Font.Style & fsUnderline) != 0;
  lf.strikeOut = (Font.Style & fsStrikeOut) != 0;
  lf.quality = Font.Quality;
  if (!fappliedFont || !(*fappliedFont == lf) || !(fdc->font().logFont() == lf)) {
    fdc->SelectFont(Tfont(lf));
    fappliedFont = lf;
  }
  fdc->SetTextColor(colorToRGB(Font.Color));
}

void Tcanvas::MoveTo(int32_t x, int32_t y) {
  if (fdc) fdc->MoveToEx(x, y);
}

void Tcanvas::LineTo(int32_t x, int32_t y) {
  if (!fdc) return;
  applyPen();
  applyBrush();
  fdc->LineTo(x, y);
}

TPoint Tcanvas::PenPos() const {
  return fdc ? fdc->GetCurrentPosition() : TPoint{};
}
void Tcanvas::SetPenPos(TPoint p) {
  MoveTo(p.x, p.y);
}

void Tcanvas::Polygon(const TPoint* pts, int32_t count) {
  if (!fdc) return;
  applyPen();
  applyBrush();
  fdc->Polygon(pts, count);
}

void Tcanvas::Polyline(const TPoint* pts, int32_t count) {
  if (!fdc) return;
  applyPen();
  applyBrush();
  fdc->Polyline(pts, count);
}

void Tcanvas::PolyBezier(const TPoint* pts, int32_t count) {
  if (!fdc) return;
  applyPen();
  applyBrush();
  fdc->PolyBezier(pts, count);
}

void Tcanvas::Rectangle(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  if (!fdc) return;
  applyPen();
  applyBrush();
  fdc->Rectangle(x1, y1, x2, y2);
}

void Tcanvas::RoundRect(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t w, int32_t h) {
  if (!fdc) return;
  applyPen();
  applyBrush();
  fdc->RoundRect(x1, y1, x2, y2, w, h);
}

void Tcanvas::Ellipse(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  if (!fdc) return;
  applyPen();
  applyBrush();
  fdc->Ellipse(x1, y1, x2, y2);
}

void Tcanvas::Arc(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t x3, int32_t y3,
                  int32_t x4, int32_t y4) {
  if (!fdc) return;
  applyPen();
  applyBrush();
  fdc->Arc(x1, y1, x2, y2, x3, y3, x4, y4);
}

void Tcanvas::Pie(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t x3, int32_t y3,
                  int32_t x4, int32_t y4) {
  if (!fdc) return;
  applyPen();
  applyBrush();
  fdc->Pie(x1, y1, x2, y2, x3, y3, x4, y4);
}

void Tcanvas::Chord(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t x3, int32_t y3,
                    int32_t x4, int32_t y4) {
  if (!fdc) return;
  applyPen();
  applyBrush();
  fdc->Chord(x1, y1, x2, y2, x3, y3, x4, y4);
}

void Tcanvas::FillRect(const TRect& r) {
  if (!fdc) return;
  applyBrush();
  fdc->FillRect(r);
}

void Tcanvas::FrameRect(const TRect& r) {
  if (!fdc) return;
  applyBrush();
  fdc->FrameRect(r);
}

void Tcanvas::TextOut(int32_t x, int32_t y, const std::string& utf8) {
  if (!fdc) return;
  applyFont();
  applyBrush();
  fdc->TextOut(x, y, utf8);
  fdc->MoveToEx(x + fdc->GetTextExtentPoint32(utf8).cx, y);
}

void Tcanvas::TextRect(const TRect& r, int32_t x, int32_t y, const std::string& utf8) {
  if (!fdc) return;
  applyFont();
  applyBrush();
  uint32_t options = ETO_CLIPPED;
  if (Brush.Style != bsClear) options |= ETO_OPAQUE;
  fdc->ExtTextOut(x, y, options, &r, utf8);
}

TSize Tcanvas::TextExtent(const std::string& utf8) {
  if (!fdc) return {};
  applyFont();
  return fdc->GetTextExtentPoint32(utf8);
}

int32_t Tcanvas::TextWidth(const std::string& utf8) {
  return TextExtent(utf8).cx;
}
int32_t Tcanvas::TextHeight(const std::string& utf8) {
  return TextExtent(utf8).cy;
}

void Tcanvas::Draw(int32_t x, int32_t y, const Tbitmap& bitmap) {
  StretchDraw({x, y, x + bitmap.Width(), y + bitmap.Height()}, bitmap);
}

void Tcanvas::StretchDraw(const TRect& dest, const Tbitmap& bitmap) {
  if (!fdc || bitmap.Empty()) return;
  const Tdc* src = bitmap.Canvas().Handle();
  const int32_t w = bitmap.Width(), h = bitmap.Height();
  if (bitmap.Transparent) {
    fdc->TransparentBlt(dest.left, dest.top, dest.width(), dest.height(), src, 0, 0, w, h,
                        bitmap.transparentRGB());
  } else if (dest.width() == w && dest.height() == h) {
    fdc->BitBlt(dest.left, dest.top, w, h, src, 0, 0, CopyMode);
  } else {
    fdc->StretchBlt(dest.left, dest.top, dest.width(), dest.height(), src, 0, 0, w, h, CopyMode);
  }
}

void Tcanvas::StretchDraw(const TRect& dest, const Tbitmap& bitmap, int32_t stretchMode) {
  if (!fdc) return;
  const int32_t was = fdc->SetStretchBltMode(stretchMode);
  const TPoint org = fdc->SetBrushOrg(0, 0);
  StretchDraw(dest, bitmap);
  fdc->SetBrushOrg(org.x, org.y);
  if (was) fdc->SetStretchBltMode(was);
}

void Tcanvas::CopyRect(const TRect& dest, const Tcanvas& src, const TRect& srcRect) {
  if (!fdc || !src.fdc) return;
  applyBrush(); // the pattern operand of raster codes that use one
  fdc->StretchBlt(dest.left, dest.top, dest.width(), dest.height(), src.fdc, srcRect.left,
                  srcRect.top, srcRect.width(), srcRect.height(), CopyMode);
}

TColor Tcanvas::Pixel(int32_t x, int32_t y) const {
  if (!fdc) return -1;
  const TColorRef c = fdc->GetPixel(x, y);
  return c == CLR_INVALID ? -1 : TColor(c);
}

void Tcanvas::SetPixel(int32_t x, int32_t y, TColor c) {
  if (fdc) fdc->SetPixel(x, y, colorToRGB(c));
}

TRect Tcanvas::ClipRect() const {
  TRect r;
  if (fdc) fdc->GetClipBox(r);
  return r;
}

// ---- Tbitmap ----

Tbitmap::Tbitmap() : fcanvas(std::make_unique<Tcanvas>(&fdib)) {}

Tbitmap::Tbitmap(int32_t width, int32_t height, TpixelFormat format) : Tbitmap() {
  fformat = format;
  SetSize(width, height);
}

Tbitmap::~Tbitmap() = default;

bool Tbitmap::SetSize(int32_t width, int32_t height) {
  if (width == Width() && height == Height() && !Empty()) return true;
  if (width < 1 || height < 1) {
    fdib.clear();
    return true;
  }
  TdibSection next;
  if (!next.create(width, height, bitsOf(fformat))) return false;
  if (!fdib.ok()) {
    next.fill(clWhite);
  } else {
    next.palette() = fdib.palette();
    next.fill(clWhite);
    const int32_t w = std::min(width, Width()), h = std::min(height, Height());
    for (int32_t y = 0; y < h; ++y) {
      if (fdib.bitCount() >= 8) {
        std::memcpy(next.scanLine(y), fdib.scanLine(y), size_t(w) * size_t(fdib.bitCount() / 8));
      } else {
        for (int32_t x = 0; x < w; ++x) next.setPixel(x, y, fdib.pixel(x, y));
      }
    }
  }
  fdib = std::move(next);
  return true;
}

bool Tbitmap::SetPixelFormat(TpixelFormat format) {
  if (format == fformat) return true;
  if (Empty()) {
    fformat = format;
    return true;
  }
  TdibSection next;
  if (!next.create(Width(), Height(), bitsOf(format))) return false;
  for (int32_t y = 0; y < Height(); ++y)
    for (int32_t x = 0; x < Width(); ++x) next.setPixel(x, y, fdib.pixel(x, y));
  fdib = std::move(next);
  fformat = format;
  return true;
}

uint8_t* Tbitmap::ScanLine(int32_t y) {
  if (Empty() || y < 0 || y >= Height()) return nullptr;
  return fdib.scanLine(y);
}

void Tbitmap::Assign(const Tbitmap& other) {
  if (&other == this) return;
  fdib = other.fdib;
  fformat = other.fformat;
  Transparent = other.Transparent;
  TransparentColor = other.TransparentColor;
}

TColorRef Tbitmap::transparentRGB() const {
  if (TransparentColor == clDefault) return Empty() ? clWhite : fdib.pixel(0, Height() - 1);
  return colorToRGB(TransparentColor);
}

} // namespace korvane
