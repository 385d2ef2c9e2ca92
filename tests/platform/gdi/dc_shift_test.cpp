// Figures moved by whole pixels paint exactly their pixels moved alike,
// wherever they lie: the map's pan keeps the pixels of its last picture,
// shifted, and draws only the uncovered edges.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "platform/gdi/dc.h"

using namespace korvane;

namespace {

constexpr int32_t kSide = 2600; // the bitmap
constexpr int32_t kSpan = 120;  // a figure's points lie within [0, kSpan) of its place
constexpr int32_t kRim = 40;    // what its pen can reach beyond them
constexpr TColorRef kPaper = RGB(255, 255, 255);

struct Tfigure {
  int32_t kind = 0; // 0 polyline, 1 polygon, 2 ellipse, 3 fractional polyline, 4 fractional rings
  std::vector<TPoint> pts;
  std::vector<TPointF> fpts;
  Tpen pen;
  bool aa = false;
  bool byTransform = false; // placed by the world transform (as a symbol is), not by its points
};

// The figure drawn with its place at (x, y), as the picture of the box
// round it.
std::vector<TColorRef> drawnAt(TdibSection& dib, const Tfigure& f, int32_t x, int32_t y) {
  const TRect box{x - kRim, y - kRim, x + kSpan + kRim, y + kSpan + kRim};
  for (int32_t r = box.top; r < box.bottom; ++r)
    for (int32_t c = box.left; c < box.right; ++c) dib.setPixel(c, r, kPaper);
  Tdc dc(&dib);
  dc.SetAntiAlias(f.aa);
  dc.SelectPen(f.pen);
  Tbrush brush;
  brush.colour = RGB(20, 160, 40);
  dc.SelectBrush(brush);
  int32_t ox = x, oy = y;
  if (f.byTransform) {
    dc.SetGraphicsMode(GM_ADVANCED);
    dc.SetWorldTransform(TxForm{1, 0, 0, 1, double(x), double(y)});
    ox = oy = 0;
  }
  std::vector<TPoint> p;
  for (const TPoint& q : f.pts) p.push_back({q.x + ox, q.y + oy});
  std::vector<TPointF> q;
  for (const TPointF& v : f.fpts) q.push_back({v.x + ox, v.y + oy});
  switch (f.kind) {
  case 0:
    dc.Polyline(p.data(), int32_t(p.size()));
    break;
  case 1:
    dc.Polygon(p.data(), int32_t(p.size()));
    break;
  case 2:
    dc.Ellipse(p[0].x, p[0].y, p[1].x, p[1].y);
    break;
  case 3:
    dc.PolylineF(q.data(), int32_t(q.size()));
    break;
  default: {
    const int32_t counts[2] = {int32_t(q.size() / 2), int32_t(q.size() - q.size() / 2)};
    dc.PolyPolygonF(q.data(), counts, 2);
    break;
  }
  }
  std::vector<TColorRef> out;
  for (int32_t r = box.top; r < box.bottom; ++r)
    for (int32_t c = box.left; c < box.right; ++c) out.push_back(dib.pixel(c, r));
  return out;
}

Tfigure randomFigure(std::mt19937& rng, int32_t i) {
  std::uniform_int_distribution<int32_t> at(0, kSpan - 1), npts(2, 8), width(2, 9);
  std::uniform_real_distribution<double> fat(0, kSpan - 1);
  Tfigure f;
  f.kind = i % 5;
  f.aa = (i / 5) % 2 == 1;
  f.byTransform = f.kind >= 2 && (i / 10) % 2 == 1;
  const int32_t n = f.kind == 2 ? 2 : npts(rng) + (f.kind == 1 || f.kind == 4 ? 1 : 0);
  for (int32_t k = 0; k < n; ++k) {
    f.pts.push_back({at(rng), at(rng)});
    // Placed by the transform, fractions of a symbol's scaled elements;
    // placed by their points, binary fractions, which the move keeps exact.
    if (f.byTransform)
      f.fpts.push_back({fat(rng) + 1 / 3.0, fat(rng) + 1 / 7.0});
    else
      f.fpts.push_back({std::floor(fat(rng) * 64) / 64, std::floor(fat(rng) * 64) / 64});
  }
  if (f.kind == 2 && f.pts[0].x == f.pts[1].x) f.pts[1].x += 5;
  static const uint32_t caps[] = {PS_ENDCAP_FLAT, PS_ENDCAP_ROUND, PS_ENDCAP_SQUARE};
  static const uint32_t joins[] = {PS_JOIN_ROUND, PS_JOIN_MITER, PS_JOIN_BEVEL};
  static const uint32_t styles[] = {PS_SOLID, PS_SOLID, PS_DASH, PS_DASHDOT};
  const uint32_t style = styles[(i / 3) % 4];
  switch ((i / 7) % 3) {
  case 0: // thin geometric: the map's one-pixel lines
    f.pen = Tpen{PS_GEOMETRIC | PS_SOLID | caps[i % 3] | PS_JOIN_ROUND, 1, RGB(200, 0, 0), {}};
    break;
  case 1: // wide, solid or dashed
    f.pen = Tpen{PS_GEOMETRIC | style | caps[(i / 2) % 3] | joins[(i / 4) % 3],
                 width(rng),
                 RGB(0, 0, 200),
                 {}};
    break;
  default: // cosmetic, solid or dashed
    f.pen = Tpen{PS_COSMETIC | style, 1, RGB(0, 120, 0), {}};
    break;
  }
  return f;
}

} // namespace

TEST(DcShift, FiguresMovedByWholePixelsPaintTheirPixelsMovedAlike) {
  TdibSection dib(kSide, kSide, 24);
  std::mt19937 rng(2027);
  std::uniform_int_distribution<int32_t> place(kRim, kSide - kSpan - kRim);
  int32_t painted = 0;
  for (int32_t i = 0; i < 600; ++i) {
    const Tfigure f = randomFigure(rng, i);
    const int32_t x = place(rng), y = place(rng), x2 = place(rng), y2 = place(rng);
    SCOPED_TRACE("figure " + std::to_string(i) + " kind " + std::to_string(f.kind) + " at " +
                 std::to_string(x) + "," + std::to_string(y) + " and " + std::to_string(x2) + "," +
                 std::to_string(y2));
    const std::vector<TColorRef> a = drawnAt(dib, f, x, y), b = drawnAt(dib, f, x2, y2);
    int32_t differ = 0, ink = 0;
    for (size_t k = 0; k < a.size(); ++k) {
      differ += a[k] != b[k];
      ink += a[k] != kPaper;
    }
    ASSERT_EQ(differ, 0);
    painted += ink > 0;
  }
  EXPECT_GT(painted, 580) << "the figures paint";
}
