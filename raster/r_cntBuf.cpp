// The per-pixel counter buffer: counters, clipping, lines, polygons,
// regions and triangles with interpolated depth.
#include "raster/r_cntBuf.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "geometry/r_Geom_map.h"
#include "platform/gdi/region.h"
#include "raster/r_bitOps.h"
#include "raster/r_planeMin.h"

namespace korvane {

TcntBuf::TcntBuf() = default;
TcntBuf::~TcntBuf() = default;

void TcntBuf::init(int32_t c, int32_t r, int32_t s) {
  size = (s == 1 || s == 4) ? s : 2;
  cols = std::max(c, 0), rows = std::max(r, 0);
  depth.assign(size_t(cols) * size_t(rows) * size_t(size), 0);
}

void TcntBuf::clear(const TRect& box) {
  setproc("clear");
  ProcGuard g(*this);
  if (cols == 0 || rows == 0 || box.right <= box.left || box.bottom <= box.top) return;
  // The whole width of the box is zeroed, so no stale count is left in its
  // last column; the box is clipped to the buffer.
  const int32_t l = std::max(box.left, 0), r = std::min(box.right, cols);
  const int32_t t = std::max(box.top, 0), b = std::min(box.bottom, rows);
  if (r <= l) return;
  for (int32_t y = t; y < b; y++)
    std::memset(depth.data() + (size_t(y) * size_t(cols) + size_t(l)) * size_t(size), 0,
                size_t(r - l) * size_t(size));
}

uint32_t TcntBuf::getcnt(int32_t col, int32_t row) const {
  if (col < 0 || row < 0 || col >= cols || row >= rows) return 0;
  const uint8_t* p = depth.data() + (size_t(row) * size_t(cols) + size_t(col)) * size_t(size);
  switch (size) {
  case 1:
    return p[0];
  case 2:
    return uint32_t(p[0]) | uint32_t(p[1]) << 8;
  default:
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
  }
}

void TcntBuf::setcnt(int32_t col, int32_t row, uint32_t value) {
  if (cliprect) {
    if (col < cliprect->left || row < cliprect->top || col >= cliprect->right ||
        row >= cliprect->bottom)
      return;
  }
  // The buffer bounds hold even with a clip rectangle: a rectangle reaching
  // past the buffer must not write outside the counters.
  if (col < 0 || row < 0 || col >= cols || row >= rows) return;
  uint8_t* p = depth.data() + (size_t(row) * size_t(cols) + size_t(col)) * size_t(size);
  for (int32_t k = 0; k < size; k++) p[k] = uint8_t(value >> (8 * k));
}

void TcntBuf::doLine(const std::vector<TPoint>& a, uint32_t value, int32_t step) {
  TBitOps::walkPolyline(a, [&](int32_t x, int32_t y, double) {
    if (x < 0 || y < 0 || x >= cols || y >= rows) return;
    if (step <= 0)
      setcnt(x, y, value);
    else
      inc(x, y, uint32_t(step));
  });
}

void TcntBuf::doPolygon(const std::vector<TPoint>& a, const std::vector<int32_t>& polys,
                        uint32_t value) {
  if (a.empty()) return;
  Trgn rgn;
  if (polys.size() > 1) {
    int64_t total = 0;
    for (int32_t n : polys) {
      if (n < 0) return;
      total += n;
    }
    if (total > int64_t(a.size())) return; // part counts beyond the points
    rgn = Trgn::fromPolyPolygon(a.data(), polys.data(), int32_t(polys.size()), WINDING);
  } else {
    rgn = Trgn::fromPolygon(a.data(), int32_t(a.size()), WINDING);
  }
  doRgn(rgn, value);
}

void TcntBuf::doRgn(const Trgn& rgn, uint32_t value) {
  Trgn in;
  in.combine(rgn, Trgn::fromRect(0, 0, cols, rows), RGN_AND);
  if (in.isEmpty()) return;
  for (const TRect& r : in.rects())
    for (int32_t y = r.top; y < r.bottom; y++)
      for (int32_t x = r.left; x < r.right; x++) {
        if (value != 0)
          setcnt(x, y, value);
        else
          inc(x, y, 1);
      }
}

void TcntBuf::triangle(double x1, double y1, double d1, double x2, double y2, double d2, double x3,
                       double y3, double d3, const std::function<void(TcntBuf*)>& onTrianglePixel) {
  if (!pm) pm = std::make_unique<TplaneMin>();
  if (!tt) tt = std::make_unique<TtriangleTrans>();
  pm->init(x1, y1, d1, x2, y2, d2, x3, y3, d3);
  // A handler may place a visited cell within the triangle through tt.
  tt->initSource(x1, y1, x2, y2, x3, y3);
  const TPoint pts[3] = {{int32_t(std::nearbyint(x1)), int32_t(std::nearbyint(y1))},
                         {int32_t(std::nearbyint(x2)), int32_t(std::nearbyint(y2))},
                         {int32_t(std::nearbyint(x3)), int32_t(std::nearbyint(y3))}};
  Trgn in;
  in.combine(Trgn::fromPolygon(pts, 3, WINDING), Trgn::fromRect(0, 0, cols, rows), RGN_AND);
  if (in.isEmpty()) return;
  for (const TRect& r : in.rects())
    for (int32_t y = r.top; y < r.bottom; y++)
      for (int32_t x = r.left; x < r.right; x++) {
        pendingD = pm->z(x, y);
        pendingCol = x, pendingRow = y;
        if (onTrianglePixel) onTrianglePixel(this);
      }
}

} // namespace korvane
