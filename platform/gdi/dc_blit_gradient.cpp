// Tdc::GradientFill: horizontal and vertical rectangle gradients and
// triangle gradients. Colours interpolate the vertices' 16-bit channels in
// whole numbers and keep the high byte; a rectangle's first row or column
// takes the first vertex's colour exactly, a triangle's vertex pixel its
// vertex's colour. Triangles cover the pixels whose centres lie inside, as
// aliased polygon fills do.
#include <algorithm>
#include <cmath>
#include <new>

#include "platform/core/pl_error.h"
#include "platform/gdi/blit_internal.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/gdi_raster.h"

namespace korvane {

using namespace blit;

namespace {

struct Tvert {
  int64_t x = 0, y = 0; // device pixels
  int64_t c[3] = {};    // red, green, blue, 16 bits each
};

// Writes colours into any depth (nearest palette entry for 1 and 8 bits; alpha
// 255 for 32 bits).
class TcolourWriter {
public:
  explicit TcolourWriter(TdibSection& dib) : fdib(dib), fnear(dib) {}
  void put(int32_t x, int32_t y, const int64_t c[3]) {
    const uint8_t r = uint8_t(c[0] >> 8), g = uint8_t(c[1] >> 8), b = uint8_t(c[2] >> 8);
    uint8_t* row = fdib.scanLine(y);
    switch (fdib.bitCount()) {
    case 32: {
      uint8_t* p = row + size_t(x) * 4;
      p[0] = b, p[1] = g, p[2] = r, p[3] = 255;
      break;
    }
    case 24: {
      uint8_t* p = row + size_t(x) * 3;
      p[0] = b, p[1] = g, p[2] = r;
      break;
    }
    case 8:
      row[x] = uint8_t(fnear.index(RGB(r, g, b)));
      break;
    default: {
      const uint8_t m = uint8_t(0x80 >> (x & 7));
      if (fnear.index(RGB(r, g, b)))
        row[x >> 3] |= m;
      else
        row[x >> 3] &= uint8_t(~m);
    }
    }
  }

private:
  TdibSection& fdib;
  TnearestCache fnear;
};

// Visible rectangles grouped by rows: the intervals of a row, for clipping spans.
class TclipRows {
public:
  explicit TclipRows(std::vector<TRect> rects) : frects(std::move(rects)) {}
  template <class F> void each(int32_t y, int32_t x0, int32_t x1, F f) const {
    for (const TRect& r : frects) {
      if (y < r.top || y >= r.bottom) continue;
      const int32_t a = std::max(x0, r.left), b = std::min(x1, r.right);
      if (a < b) f(a, b);
    }
  }
  bool empty() const { return frects.empty(); }

private:
  std::vector<TRect> frects;
};

void fillRect(const Tdc& dc, TcolourWriter& out, Tvert a, Tvert b, bool horizontal) {
  if (horizontal ? a.x > b.x : a.y > b.y) std::swap(a, b);
  const TRect area{int32_t(std::min(a.x, b.x)), int32_t(std::min(a.y, b.y)),
                   int32_t(std::max(a.x, b.x)), int32_t(std::max(a.y, b.y))};
  const int64_t start = horizontal ? area.left : area.top;
  const int64_t len = horizontal ? area.width() : area.height();
  for (const TRect& r : clipRects(dc, area)) {
    for (int32_t y = r.top; y < r.bottom; ++y) {
      for (int32_t x = r.left; x < r.right; ++x) {
        const int64_t pos = (horizontal ? x : y) - start;
        int64_t c[3];
        for (int k = 0; k < 3; ++k) c[k] = (a.c[k] * (len - pos) + b.c[k] * pos) / len;
        out.put(x, y, c);
      }
    }
  }
}

class TtriangleSink : public TspanSink {
public:
  TtriangleSink(const TclipRows& clip, TcolourWriter& out, const Tvert v[3])
      : fclip(clip), fout(out) {
    for (int i = 0; i < 3; ++i) fv[i] = v[i];
    fdet = (fv[1].y - fv[2].y) * (fv[0].x - fv[2].x) - (fv[1].x - fv[2].x) * (fv[0].y - fv[2].y);
  }
  bool ok() const { return fdet != 0; }
  void span(int32_t y, int32_t x0, int32_t x1) override {
    fclip.each(y, x0, x1, [&](int32_t a, int32_t b) {
      for (int32_t x = a; x < b; ++x) {
        // Barycentric weights of the pixel's corner point (x, y); points just
        // outside the triangle are clamped onto it.
        int64_t l1 = (fv[1].y - fv[2].y) * (x - fv[2].x) - (fv[1].x - fv[2].x) * (y - fv[2].y);
        int64_t l2 = (fv[2].y - fv[0].y) * (x - fv[2].x) - (fv[2].x - fv[0].x) * (y - fv[2].y);
        int64_t l3 = fdet - l1 - l2;
        if (fdet < 0) l1 = -l1, l2 = -l2, l3 = -l3;
        l1 = std::max<int64_t>(0, l1), l2 = std::max<int64_t>(0, l2), l3 = std::max<int64_t>(0, l3);
        const int64_t tot = l1 + l2 + l3;
        int64_t c[3];
        for (int k = 0; k < 3; ++k) {
          // 128-bit products: weights of far-off vertices reach 1e18.
          const __int128 sum =
              __int128(fv[0].c[k]) * l1 + __int128(fv[1].c[k]) * l2 + __int128(fv[2].c[k]) * l3;
          c[k] = tot ? int64_t(sum / tot) : fv[0].c[k];
        }
        fout.put(x, y, c);
      }
    });
  }

private:
  const TclipRows& fclip;
  TcolourWriter& fout;
  Tvert fv[3];
  int64_t fdet = 0;
};

void fillTriangle(const Tdc& dc, TcolourWriter& out, const Tvert v[3]) {
  const int64_t xl = std::min({v[0].x, v[1].x, v[2].x}), xh = std::max({v[0].x, v[1].x, v[2].x});
  const int64_t yl = std::min({v[0].y, v[1].y, v[2].y}), yh = std::max({v[0].y, v[1].y, v[2].y});
  const std::vector<TRect> rects =
      clipRects(dc, {int32_t(xl), int32_t(yl), int32_t(xh + 1), int32_t(yh + 1)});
  if (rects.empty()) return;
  TRect box = rects.front(); // the visible part's bounds, the scan converter's clip
  for (const TRect& r : rects)
    box = {std::min(box.left, r.left), std::min(box.top, r.top), std::max(box.right, r.right),
           std::max(box.bottom, r.bottom)};
  const TclipRows clip(rects);
  TtriangleSink sink(clip, out, v);
  if (!sink.ok()) return;
  const TPointF pts[3] = {{double(v[0].x), double(v[0].y)},
                          {double(v[1].x), double(v[1].y)},
                          {double(v[2].x), double(v[2].y)}};
  const int32_t count = 3;
  rasterizeAliased(pts, &count, 1, ALTERNATE, box, sink);
}

} // namespace

bool Tdc::GradientFill(const TtriVertex* vertices, uint32_t nVertices, const void* mesh,
                       uint32_t nMesh, uint32_t mode) {
  if (mode != GRADIENT_FILL_RECT_H && mode != GRADIENT_FILL_RECT_V &&
      mode != GRADIENT_FILL_TRIANGLE)
    return platform::fail("unknown gradient fill mode");
  if (nMesh == 0) return true;
  if (!vertices || !mesh) return platform::fail("GradientFill needs vertices and a mesh");
  TdibSection* dst = bitmap();
  if (!dst || !dst->ok()) return platform::fail("no bitmap is selected into the device context");
  const TxForm xf = GetWorldTransform();
  auto vert = [&](uint32_t i) {
    const TtriVertex& t = vertices[i];
    Tvert v;
    v.x = roundCoord(t.x * xf.eM11 + t.y * xf.eM21 + xf.eDx);
    v.y = roundCoord(t.x * xf.eM12 + t.y * xf.eM22 + xf.eDy);
    v.c[0] = t.Red, v.c[1] = t.Green, v.c[2] = t.Blue;
    return v;
  };
  try {
    TcolourWriter out(*dst);
    if (mode == GRADIENT_FILL_TRIANGLE) {
      const auto* tri = static_cast<const TgradientTriangle*>(mesh);
      for (uint32_t m = 0; m < nMesh; ++m)
        if (tri[m].Vertex1 >= nVertices || tri[m].Vertex2 >= nVertices ||
            tri[m].Vertex3 >= nVertices)
          return platform::fail("a gradient triangle names a missing vertex");
      for (uint32_t m = 0; m < nMesh; ++m) {
        const Tvert v[3] = {vert(tri[m].Vertex1), vert(tri[m].Vertex2), vert(tri[m].Vertex3)};
        fillTriangle(*this, out, v);
      }
      return true;
    }
    const auto* rect = static_cast<const TgradientRect*>(mesh);
    for (uint32_t m = 0; m < nMesh; ++m)
      if (rect[m].UpperLeft >= nVertices || rect[m].LowerRight >= nVertices)
        return platform::fail("a gradient rectangle names a missing vertex");
    const bool horizontal = mode == GRADIENT_FILL_RECT_H;
    for (uint32_t m = 0; m < nMesh; ++m) {
      const TtriVertex& ul = vertices[rect[m].UpperLeft];
      const TtriVertex& lr = vertices[rect[m].LowerRight];
      if (xf.eM12 == 0 && xf.eM21 == 0) {
        fillRect(*this, out, vert(rect[m].UpperLeft), vert(rect[m].LowerRight), horizontal);
        continue;
      }
      // Under rotation the rectangle is two triangles with its corner colours.
      TtriVertex c[4] = {ul, ul, lr, lr}; // upper-left, other start corner, lower-right, other end
      c[1].x = horizontal ? ul.x : lr.x, c[1].y = horizontal ? lr.y : ul.y;
      c[3].x = horizontal ? lr.x : ul.x, c[3].y = horizontal ? ul.y : lr.y;
      Tvert v[4];
      for (int k = 0; k < 4; ++k) {
        v[k].x = roundCoord(c[k].x * xf.eM11 + c[k].y * xf.eM21 + xf.eDx);
        v[k].y = roundCoord(c[k].x * xf.eM12 + c[k].y * xf.eM22 + xf.eDy);
        v[k].c[0] = c[k].Red, v[k].c[1] = c[k].Green, v[k].c[2] = c[k].Blue;
      }
      const Tvert t1[3] = {v[0], v[1], v[2]}, t2[3] = {v[0], v[2], v[3]};
      fillTriangle(*this, out, t1);
      fillTriangle(*this, out, t2);
    }
    return true;
  } catch (const std::bad_alloc&) {
    return platform::fail("out of memory for a gradient");
  }
}

} // namespace korvane
