#pragma once
// Regions with the semantics of GDI regions: sets of whole device pixels built
// from rectangles, ellipses and polygons (in either fill mode), combined,
// offset, tested and listed as y-x banded rectangles. A polygon region holds
// exactly the pixels an aliased fill of the same polygon paints. Regions are
// values; the banded-rectangle store (pixman) is hidden behind a pointer.
// Coordinates are kept within -2^30 .. 2^30: parts of shapes or offsets beyond
// that are clipped, so widths and heights always fit in 32 bits.
#include <memory>
#include <vector>

#include "platform/gdi/gdi_types.h"

namespace korvane {

class Trgn {
public:
  Trgn();                        // empty region
  explicit Trgn(const TRect& r); // CreateRectRgn; an empty rectangle gives an empty region
  Trgn(const Trgn& other);
  Trgn(Trgn&& other) noexcept;
  Trgn& operator=(const Trgn& other);
  Trgn& operator=(Trgn&& other) noexcept;
  ~Trgn();

  // CreateRectRgn; fromRect, fromEllipse and fromRoundRect take the corners in either order.
  static Trgn fromRect(int32_t left, int32_t top, int32_t right, int32_t bottom);
  // CreateEllipticRgn: the ellipse inscribed in the box, right and bottom exclusive: the
  // pixels whose centres lie inside or on it; symmetric about both axes of the box.
  static Trgn fromEllipse(int32_t left, int32_t top, int32_t right, int32_t bottom);
  static Trgn fromRoundRect(int32_t left, int32_t top, int32_t right, int32_t bottom,
                            int32_t ellipseWidth, int32_t ellipseHeight);
  // CreatePolygonRgn / CreatePolyPolygonRgn with ALTERNATE or WINDING.
  static Trgn fromPolygon(const TPoint* pts, int32_t count, int32_t fillMode);
  static Trgn fromPolyPolygon(const TPoint* pts, const int32_t* counts, int32_t polyCount,
                              int32_t fillMode);
  // The same from fractional device points (paths after the world transform).
  static Trgn fromPolyPolygonF(const TPointF* pts, const int32_t* counts, int32_t polyCount,
                               int32_t fillMode);
  // ExtCreateRegion from banded rectangles.
  static Trgn fromRects(const std::vector<TRect>& rects);

  // CombineRgn: this = a op b (RGN_AND, RGN_OR, RGN_XOR, RGN_DIFF, RGN_COPY takes a).
  // Returns the region type, or RGN_ERROR for a bad mode.
  int32_t combine(const Trgn& a, const Trgn& b, int32_t mode);
  // OffsetRgn; returns the region type.
  int32_t offset(int32_t dx, int32_t dy);
  bool contains(int32_t x, int32_t y) const; // PtInRegion
  bool intersects(const TRect& r) const;     // RectInRegion
  bool equals(const Trgn& other) const;      // EqualRgn
  int32_t box(TRect& out) const;             // GetRgnBox; returns the region type
  std::vector<TRect> rects() const;          // GetRegionData: top-to-bottom bands, left to right
  bool isEmpty() const;
  int32_t type() const; // NULLREGION, SIMPLEREGION or COMPLEXREGION

  struct Impl;
  Impl* impl() const { return fimpl.get(); }

private:
  std::unique_ptr<Impl> fimpl; // pixman region
};

} // namespace korvane
