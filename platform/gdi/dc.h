#pragma once
// The device context: drawing state and drawing calls with GDI's semantics over
// our pixel memory. A Tdc draws into the TdibSection selected into it (1, 8,
// 24 or 32 bits; the screen is a 32-bit bitmap). Aliased drawing follows GDI's
// pixel rules (a filled rectangle or polygon leaves out its right column and
// bottom row; a line leaves out its last pixel); anti-aliased drawing is
// available on request. The rasteriser (AGG) is hidden in the sources.
#include <memory>
#include <string>
#include <vector>

#include "platform/gdi/dib.h"
#include "platform/gdi/font.h"
#include "platform/gdi/gdi_types.h"
#include "platform/gdi/region.h"

namespace korvane {

// A pen as ExtCreatePen describes it.
struct Tpen {
  uint32_t style = PS_SOLID; // PS_* style | end cap | join | PS_GEOMETRIC or PS_COSMETIC
  int32_t width = 1;         // pixels in logical units; 0 or 1 with a cosmetic pen: one pixel
  TColorRef colour = clBlack;
  std::vector<uint32_t> userDash; // PS_USERSTYLE: dash and gap lengths, logical units
  friend bool operator==(const Tpen&, const Tpen&) = default;
};

// A brush: solid, null, hatched (HS_*) or a pattern bitmap (tiled from the brush origin).
struct Tbrush {
  uint32_t style = BS_SOLID;
  TColorRef colour = clWhite; // solid colour, or hatch line colour
  int32_t hatch = HS_HORIZONTAL;
  std::shared_ptr<const TdibSection> pattern; // BS_PATTERN
};

class Tdc {
public:
  Tdc();
  explicit Tdc(TdibSection* bitmap); // with the bitmap selected
  ~Tdc();
  Tdc(const Tdc&) = delete;
  Tdc& operator=(const Tdc&) = delete;

  // ---- State ----
  // SelectObject of a bitmap: returns the one selected before. The bitmap is not
  // owned and must outlive its selection. Selecting resets nothing else.
  TdibSection* SelectBitmap(TdibSection* bitmap);
  TdibSection* bitmap() const;
  Tpen SelectPen(const Tpen& pen);         // returns the previous pen
  Tbrush SelectBrush(const Tbrush& brush); // returns the previous brush
  Tfont SelectFont(const Tfont& font);     // returns the previous font
  const Tpen& pen() const;
  const Tbrush& brush() const;
  const Tfont& font() const;
  TColorRef SetTextColor(TColorRef c); // each setter returns the previous value
  TColorRef GetTextColor() const;
  TColorRef SetBkColor(TColorRef c);
  TColorRef GetBkColor() const;
  int32_t SetBkMode(int32_t mode); // TRANSPARENT or OPAQUE
  int32_t GetBkMode() const;
  uint32_t SetTextAlign(uint32_t flags);
  uint32_t GetTextAlign() const;
  int32_t SetTextCharacterExtra(int32_t extra);
  int32_t GetTextCharacterExtra() const;
  int32_t SetPolyFillMode(int32_t mode); // ALTERNATE or WINDING
  int32_t GetPolyFillMode() const;
  int32_t SetROP2(int32_t rop2); // R2_*
  int32_t GetROP2() const;
  int32_t SetStretchBltMode(int32_t mode);
  int32_t GetStretchBltMode() const;
  TPoint SetBrushOrg(int32_t x, int32_t y);
  TPoint GetBrushOrg() const;
  // Anti-aliased edges for lines, fills and text (off by default: GDI's aliased pixels).
  bool SetAntiAlias(bool on);
  bool GetAntiAlias() const;

  // ---- World transform ----
  int32_t SetGraphicsMode(int32_t mode); // GM_COMPATIBLE or GM_ADVANCED; returns the previous
  int32_t GetGraphicsMode() const;
  // Fails (false) unless the graphics mode is GM_ADVANCED, as in GDI.
  bool SetWorldTransform(const TxForm& xf);
  bool ModifyWorldTransform(const TxForm& xf, int32_t mode); // MWT_*
  TxForm GetWorldTransform() const;

  // ---- Clipping (device coordinates) ----
  // SelectClipRgn: a copy of the region; nullptr removes the clip. Returns the region type.
  int32_t SelectClipRgn(const Trgn* rgn);
  int32_t ExtSelectClipRgn(const Trgn* rgn, int32_t mode);
  int32_t IntersectClipRect(int32_t left, int32_t top, int32_t right, int32_t bottom); // logical
  int32_t ExcludeClipRect(int32_t left, int32_t top, int32_t right, int32_t bottom);   // logical
  // GetClipRgn: 1 and a copy of the clip when there is one, 0 when none.
  int32_t GetClipRgn(Trgn& out) const;
  int32_t GetClipBox(TRect& out) const; // logical box of the visible area; region type
  // The visible area in device pixels: the bitmap's bounds intersected with the clip.
  Trgn visibleRegion() const;

  // ---- Saved states ----
  int32_t SaveDC();              // returns the new save level (1, 2, ...), 0 on failure
  bool RestoreDC(int32_t level); // level > 0 absolute, < 0 relative (-1 the latest)

  // ---- Lines and shapes (logical coordinates through the world transform) ----
  bool MoveToEx(int32_t x, int32_t y, TPoint* old = nullptr);
  TPoint GetCurrentPosition() const;
  bool LineTo(int32_t x, int32_t y);
  bool Polyline(const TPoint* pts, int32_t count);
  bool PolyPolyline(const TPoint* pts, const uint32_t* counts, int32_t polyCount);
  bool PolyBezier(const TPoint* pts, int32_t count);
  bool Polygon(const TPoint* pts, int32_t count);
  bool PolyPolygon(const TPoint* pts, const int32_t* counts, int32_t polyCount);
  bool Rectangle(int32_t left, int32_t top, int32_t right, int32_t bottom);
  bool RoundRect(int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t w, int32_t h);
  bool Ellipse(int32_t left, int32_t top, int32_t right, int32_t bottom);
  bool Arc(int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t xs, int32_t ys,
           int32_t xe, int32_t ye);
  bool Pie(int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t xs, int32_t ys,
           int32_t xe, int32_t ye);
  bool Chord(int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t xs, int32_t ys,
             int32_t xe, int32_t ye);
  // FillRect with a brush (the selected one when nullptr); no pen, right/bottom exclusive.
  bool FillRect(const TRect& r, const Tbrush* brush = nullptr);
  bool FrameRect(const TRect& r, const Tbrush* brush = nullptr);
  bool InvertRect(const TRect& r);
  TColorRef SetPixel(int32_t x, int32_t y, TColorRef c); // the colour set, CLR_INVALID outside
  TColorRef GetPixel(int32_t x, int32_t y) const;        // CLR_INVALID outside bitmap or clip
  // Fractional-coordinate variants, drawn anti-aliased when SetAntiAlias is on.
  bool PolylineF(const TPointF* pts, int32_t count);
  bool PolyPolygonF(const TPointF* pts, const int32_t* counts, int32_t polyCount);

  // ---- Regions ----
  bool FillRgn(const Trgn& rgn, const Tbrush& brush); // device coordinates
  bool FrameRgn(const Trgn& rgn, const Tbrush& brush, int32_t w, int32_t h);
  bool InvertRgn(const Trgn& rgn);
  bool PaintRgn(const Trgn& rgn);

  // ---- Text (the selected font, text colour, background mode and alignment) ----
  bool TextOut(int32_t x, int32_t y, const std::string& utf8);
  // ExtTextOut: ETO_OPAQUE fills `rect` with the background colour first,
  // ETO_CLIPPED clips the text to it; `dx` (optional) gives each code point's advance.
  bool ExtTextOut(int32_t x, int32_t y, uint32_t options, const TRect* rect,
                  const std::string& utf8, const int32_t* dx = nullptr);
  TSize GetTextExtentPoint32(const std::string& utf8) const;
  bool GetTextMetrics(TtextMetric& tm) const;

  // ---- Paths ----
  bool BeginPath();
  bool EndPath();
  bool AbortPath();
  bool CloseFigure();
  bool StrokePath();
  bool FillPath();
  bool StrokeAndFillPath();
  bool FlattenPath();
  bool WidenPath();
  // The path in device coordinates as points and PT_* types; false when there is no closed path.
  bool GetPath(std::vector<TPoint>& pts, std::vector<uint8_t>& types) const;
  // PathToRegion: the region of the path (current fill mode); the path is discarded.
  bool PathToRegion(Trgn& out);
  // SelectClipPath with an RGN_* mode.
  bool SelectClipPath(int32_t mode);

  // ---- Block transfers, blends and gradients (coordinates logical, mapped by the
  // world transform's translation and scale; clipped by the destination's clip) ----
  bool BitBlt(int32_t x, int32_t y, int32_t w, int32_t h, const Tdc* src, int32_t sx, int32_t sy,
              uint32_t rop);
  bool PatBlt(int32_t x, int32_t y, int32_t w, int32_t h, uint32_t rop);
  bool StretchBlt(int32_t x, int32_t y, int32_t w, int32_t h, const Tdc* src, int32_t sx,
                  int32_t sy, int32_t sw, int32_t sh, uint32_t rop);
  // MaskBlt: where the 1-bit mask is 1 the foreground code of `rop` applies, where
  // 0 the background code (MAKEROP4). A missing mask acts as SRCCOPY of the foreground.
  bool MaskBlt(int32_t x, int32_t y, int32_t w, int32_t h, const Tdc* src, int32_t sx, int32_t sy,
               const TdibSection* mask, int32_t mx, int32_t my, uint32_t rop);
  // PlgBlt: the source rectangle onto the parallelogram whose first three corners
  // are pts[0] (image of the top-left), pts[1] (top-right) and pts[2] (bottom-left).
  bool PlgBlt(const TPoint pts[3], const Tdc* src, int32_t sx, int32_t sy, int32_t sw, int32_t sh,
              const TdibSection* mask = nullptr, int32_t mx = 0, int32_t my = 0);
  bool AlphaBlend(int32_t x, int32_t y, int32_t w, int32_t h, const Tdc* src, int32_t sx,
                  int32_t sy, int32_t sw, int32_t sh, const TblendFunction& bf);
  bool TransparentBlt(int32_t x, int32_t y, int32_t w, int32_t h, const Tdc* src, int32_t sx,
                      int32_t sy, int32_t sw, int32_t sh, TColorRef transparent);
  // GradientFill with TgradientRect (mode GRADIENT_FILL_RECT_H/V) or
  // TgradientTriangle (GRADIENT_FILL_TRIANGLE) meshes.
  bool GradientFill(const TtriVertex* vertices, uint32_t nVertices, const void* mesh,
                    uint32_t nMesh, uint32_t mode);
  // StretchDIBits: draws pixel memory that is not selected into any context.
  bool StretchDIBits(int32_t x, int32_t y, int32_t w, int32_t h, int32_t sx, int32_t sy, int32_t sw,
                     int32_t sh, const TdibSection& bits, uint32_t rop);

  struct Impl;
  Impl* impl() const { return fimpl.get(); }

private:
  std::unique_ptr<Impl> fimpl; // state stack, path, rasteriser
};

} // namespace korvane
