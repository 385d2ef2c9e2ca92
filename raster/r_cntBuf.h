#pragma once
// A grid of unsigned counters, one per pixel of a view-sized raster, filled
// by lines, polygons, regions and triangles and read back pixel by pixel:
// overlap counts of live polygons (1-byte counters) and flow-line counts of
// the terrain shading (2-byte counters).
//
// Layout: counter (x, y) occupies bytes (y * cols + x) * size .. + size - 1
// of `depth`, least significant byte first; a write keeps the low 8, 16 or
// 32 bits, so counting past the top wraps to 0. Main thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "foundation/r_object.h"
#include "platform/gdi/gdi_types.h"

namespace korvane {

class Trgn;
class TplaneMin;
class TtriangleTrans;

class TcntBuf : public TzqObject {
public:
  TcntBuf();
  ~TcntBuf() override;
  const char* moduleName() const override { return "r_cntBuf"; }

  // Counter size 1, 2 or 4 bytes (others are taken as 2); all counters 0.
  void init(int32_t cols, int32_t rows, int32_t size);
  // Zeroes the counters of box (right and bottom exclusive), clipped to the buffer.
  void clear(const TRect& box);
  uint32_t getcnt(int32_t col, int32_t row) const;
  // Written when inside cliprect (when set) or else inside the buffer.
  void setcnt(int32_t col, int32_t row, uint32_t value);
  void inc(int32_t col, int32_t row, uint32_t step = 1) {
    setcnt(col, row, getcnt(col, row) + step);
  }
  // Along a polyline (the pixel walk of the lines): add step, or set 0 for a
  // step of 0 or less; setLine sets value.
  void incLine(const std::vector<TPoint>& a, int32_t step = 1) { doLine(a, 0, step); }
  void setLine(const std::vector<TPoint>& a, uint32_t value) { doLine(a, value, 0); }
  // Inside a (poly)polygon, winding rule; polys holds the points of each part.
  void incPolygon(const std::vector<TPoint>& a, const std::vector<int32_t>& polys) {
    doPolygon(a, polys, 0);
  }
  // A value of 0 adds 1 instead.
  void setPolygon(const std::vector<TPoint>& a, const std::vector<int32_t>& polys, uint32_t value) {
    doPolygon(a, polys, value);
  }
  // Every cell of the region inside the buffer: set value, or add 1 when 0.
  void doRgn(const Trgn& rgn, uint32_t value);
  // Visits every cell of the triangle with the depth interpolated across it.
  void triangle(double x1, double y1, double d1, double x2, double y2, double d2, double x3,
                double y3, double d3, const std::function<void(TcntBuf*)>& onTrianglePixel);

  std::vector<uint8_t> depth;
  int32_t size = 2;
  std::unique_ptr<TplaneMin> pm; // plane of the last triangle (x, y, depth); made on first use
  std::unique_ptr<TtriangleTrans>
      tt; // affine map of the last triangle's corners; made on first use
  double pendingD = 0;
  int32_t pendingCol = 0, pendingRow = 0;
  const TRect* cliprect = nullptr; // not owned
  int32_t cols = 0, rows = 0;

private:
  void doLine(const std::vector<TPoint>& a, uint32_t value, int32_t step);
  void doPolygon(const std::vector<TPoint>& a, const std::vector<int32_t>& polys, uint32_t value);
};

} // namespace korvane
