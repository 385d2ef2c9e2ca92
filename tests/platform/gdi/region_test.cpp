// Regions: combining, shapes, offsets, hit tests, and polygon regions against a
// naive pixel-centre reference.
#include "platform/gdi/region.h"

#include "platform/gdi/dc.h"

#include <random>
#include <set>
#include <utility>

#include "tests/common/kvtest.h"

using namespace korvane;

namespace {

using Pixels = std::set<std::pair<int32_t, int32_t>>; // (y, x)

Pixels pixelsOfRegion(const Trgn& r) {
  Pixels px;
  for (const TRect& b : r.rects())
    for (int32_t y = b.top; y < b.bottom; ++y)
      for (int32_t x = b.left; x < b.right; ++x) px.insert({y, x});
  return px;
}

Trgn rectsRegion(const std::vector<TRect>& rs) {
  return Trgn::fromRects(rs);
}

// Checks the banding invariants: rectangles non-empty, bands top to bottom,
// rectangles of a band share top and bottom and run left to right without
// touching, and no two vertically adjacent bands hold the same runs.
void expectBanded(const Trgn& r) {
  auto rs = r.rects();
  for (size_t i = 0; i < rs.size(); ++i) {
    ASSERT_FALSE(rs[i].isEmpty());
    if (i == 0) continue;
    const TRect &p = rs[i - 1], &c = rs[i];
    if (c.top == p.top) {
      EXPECT_EQ(c.bottom, p.bottom);
      EXPECT_GT(c.left, p.right);
    } else {
      EXPECT_GE(c.top, p.bottom);
    }
  }
}

// Naive reference of the aliased fill rule: pixel (x, y) is inside when its
// centre is; a ray to the right counts edges whose half-open y range [min, max)
// holds the centre and whose crossing lies strictly right of it, so left and
// top edges are in, right and bottom edges out.
bool centreInside(const std::vector<TPointF>& pts, const std::vector<int32_t>& counts, int32_t mode,
                  double px, double py) {
  int wind = 0, crossings = 0;
  size_t at = 0;
  for (int32_t n : counts) {
    for (int32_t i = 0; i < n; ++i) {
      TPointF a = pts[at + size_t(i)], b = pts[at + size_t((i + 1) % n)];
      if (a.y == b.y) continue;
      int dir = a.y < b.y ? 1 : -1;
      double lo = std::min(a.y, b.y), hi = std::max(a.y, b.y);
      if (!(py >= lo && py < hi)) continue;
      double cross = (b.x - a.x) * (py - a.y) - (px - a.x) * (b.y - a.y);
      if (cross * (b.y - a.y) > 0) {
        ++crossings;
        wind += dir;
      }
    }
    at += size_t(n);
  }
  return mode == WINDING ? wind != 0 : (crossings & 1) != 0;
}

bool onSlopedEdge(const std::vector<TPointF>& pts, const std::vector<int32_t>& counts, double px,
                  double py) {
  size_t at = 0;
  for (int32_t n : counts) {
    for (int32_t i = 0; i < n; ++i) {
      TPointF a = pts[at + size_t(i)], b = pts[at + size_t((i + 1) % n)];
      if (a.y == b.y || a.x == b.x) continue;
      if (py < std::min(a.y, b.y) || py > std::max(a.y, b.y)) continue;
      if ((b.x - a.x) * (py - a.y) == (px - a.x) * (b.y - a.y)) return true;
    }
    at += size_t(n);
  }
  return false;
}

// Pixels of a region or of the naive fill inside `area` as a grid of flags;
// region pixels outside `area` are counted in `outside`.
struct Grid {
  TRect area;
  std::vector<uint8_t> in;
  size_t outside = 0;
  explicit Grid(const TRect& a) : area(a), in(size_t(a.width()) * size_t(a.height()), 0) {}
  uint8_t& at(int32_t x, int32_t y) {
    return in[size_t(y - area.top) * size_t(area.width()) + size_t(x - area.left)];
  }
};

Grid regionGrid(const Trgn& r, const TRect& area) {
  Grid g(area);
  for (const TRect& b : r.rects())
    for (int32_t y = b.top; y < b.bottom; ++y)
      for (int32_t x = b.left; x < b.right; ++x) {
        if (area.contains(x, y))
          g.at(x, y) = 1;
        else
          ++g.outside;
      }
  return g;
}

Grid naiveFill(const std::vector<TPointF>& pts, const std::vector<int32_t>& counts, int32_t mode,
               const TRect& area) {
  Grid g(area);
  for (int32_t y = area.top; y < area.bottom; ++y)
    for (int32_t x = area.left; x < area.right; ++x)
      g.at(x, y) = centreInside(pts, counts, mode, x + 0.5, y + 0.5);
  return g;
}

} // namespace

TEST(Region, CombineTable) {
  struct Case {
    const char* id;
    std::vector<TRect> a, b;
    int32_t mode;
    std::vector<TRect> rects;
    TRect box;
    int32_t type;
  };
  const TRect A{0, 0, 10, 10}, B{5, 5, 15, 15};
  const Case cases[] = {
      {"comb-1.1 and overlap", {A}, {B}, RGN_AND, {{5, 5, 10, 10}}, {5, 5, 10, 10}, SIMPLEREGION},
      {"comb-1.2 or overlap",
       {A},
       {B},
       RGN_OR,
       {{0, 0, 10, 5}, {0, 5, 15, 10}, {5, 10, 15, 15}},
       {0, 0, 15, 15},
       COMPLEXREGION},
      {"comb-1.3 diff overlap",
       {A},
       {B},
       RGN_DIFF,
       {{0, 0, 10, 5}, {0, 5, 5, 10}},
       {0, 0, 10, 10},
       COMPLEXREGION},
      {"comb-1.4 xor overlap",
       {A},
       {B},
       RGN_XOR,
       {{0, 0, 10, 5}, {0, 5, 5, 10}, {10, 5, 15, 10}, {5, 10, 15, 15}},
       {0, 0, 15, 15},
       COMPLEXREGION},
      {"comb-1.5 copy takes a", {A}, {B}, RGN_COPY, {A}, A, SIMPLEREGION},
      // Touching edges: right and bottom are exclusive, so nothing is shared.
      {"comb-2.1 and touching", {A}, {{10, 0, 20, 10}}, RGN_AND, {}, {}, NULLREGION},
      {"comb-2.2 or touching side by side joins",
       {A},
       {{10, 0, 20, 10}},
       RGN_OR,
       {{0, 0, 20, 10}},
       {0, 0, 20, 10},
       SIMPLEREGION},
      {"comb-2.3 or stacked joins",
       {A},
       {{0, 10, 10, 20}},
       RGN_OR,
       {{0, 0, 10, 20}},
       {0, 0, 10, 20},
       SIMPLEREGION},
      {"comb-2.4 diff of itself", {A}, {A}, RGN_DIFF, {}, {}, NULLREGION},
      {"comb-2.5 xor of itself", {A}, {A}, RGN_XOR, {}, {}, NULLREGION},
      {"comb-2.6 diff makes a hole",
       {A},
       {{3, 3, 6, 6}},
       RGN_DIFF,
       {{0, 0, 10, 3}, {0, 3, 3, 6}, {6, 3, 10, 6}, {0, 6, 10, 10}},
       A,
       COMPLEXREGION},
      {"comb-3.1 empty and", {}, {A}, RGN_AND, {}, {}, NULLREGION},
      {"comb-3.2 empty or", {}, {A}, RGN_OR, {A}, A, SIMPLEREGION},
      {"comb-3.3 disjoint or",
       {A},
       {{20, 0, 30, 10}},
       RGN_OR,
       {{0, 0, 10, 10}, {20, 0, 30, 10}},
       {0, 0, 30, 10},
       COMPLEXREGION},
      {"comb-3.4 negative coordinates",
       {{-10, -10, 0, 0}},
       {{-5, -5, 5, 5}},
       RGN_AND,
       {{-5, -5, 0, 0}},
       {-5, -5, 0, 0},
       SIMPLEREGION},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    Trgn a = rectsRegion(c.a), b = rectsRegion(c.b), out;
    EXPECT_EQ(out.combine(a, b, c.mode), c.type);
    EXPECT_EQ(out.rects(), c.rects);
    TRect box{1, 2, 3, 4};
    EXPECT_EQ(out.box(box), c.type);
    EXPECT_EQ(box, c.box);
    EXPECT_EQ(out.type(), c.type);
    EXPECT_EQ(out.isEmpty(), c.type == NULLREGION);
    // The result may be one of the operands, as with CombineRgn(a, a, b, mode).
    Trgn self = a;
    EXPECT_EQ(self.combine(self, b, c.mode), c.type);
    EXPECT_TRUE(self.equals(out));
  }
}

TEST(Region, CombineRejectsBadModeAndKeepsRegion) {
  Trgn r(TRect{0, 0, 4, 4});
  EXPECT_EQ(r.combine(Trgn(), Trgn(), 0), RGN_ERROR);
  EXPECT_EQ(r.combine(Trgn(), Trgn(), 6), RGN_ERROR);
  EXPECT_EQ(r.rects(), (std::vector<TRect>{{0, 0, 4, 4}}));
}

TEST(Region, RectangleConstructionAndValueSemantics) {
  EXPECT_TRUE(Trgn(TRect{5, 5, 5, 9}).isEmpty());
  EXPECT_TRUE(Trgn(TRect{5, 5, 3, 9}).isEmpty());
  // CreateRectRgn orders swapped corners.
  EXPECT_EQ(Trgn::fromRect(10, 8, 2, 1).rects(), (std::vector<TRect>{{2, 1, 10, 8}}));
  // ExtCreateRegion: overlapping and empty rectangles are merged and dropped.
  Trgn u = Trgn::fromRects({{0, 0, 4, 4}, {2, 2, 6, 6}, {9, 9, 9, 12}, {0, 4, 4, 4}});
  EXPECT_EQ(u.rects(), (std::vector<TRect>{{0, 0, 4, 2}, {0, 2, 6, 4}, {2, 4, 6, 6}}));

  Trgn a(TRect{0, 0, 3, 3});
  Trgn b = a;
  b.offset(10, 0);
  EXPECT_TRUE(a.contains(0, 0)); // a copy is independent
  Trgn m = std::move(b);
  EXPECT_TRUE(m.contains(10, 0));
  EXPECT_TRUE(b.isEmpty()); // a moved-from region stays usable
  b = m;
  EXPECT_TRUE(b.equals(m));
}

TEST(Region, ContainsAndIntersectsAtEdges) {
  Trgn r = Trgn::fromRects({{10, 10, 20, 20}, {30, 10, 40, 20}});
  struct Case {
    const char* id;
    int32_t x, y;
    bool in;
  } points[] = {{"pt-1 top-left corner", 10, 10, true}, {"pt-2 last pixel", 19, 19, true},
                {"pt-3 right edge", 20, 15, false},     {"pt-4 bottom edge", 15, 20, false},
                {"pt-5 left of it", 9, 15, false},      {"pt-6 gap", 25, 15, false},
                {"pt-7 second part", 39, 10, true}};
  for (const auto& c : points) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(r.contains(c.x, c.y), c.in);
  }
  struct RCase {
    const char* id;
    TRect rect;
    bool hit;
  } rects[] = {{"rect-1 touching right edge", {20, 10, 30, 20}, false},
               {"rect-2 one pixel overlap", {19, 19, 25, 25}, true},
               {"rect-3 touching bottom", {10, 20, 20, 30}, false},
               {"rect-4 spanning the gap", {15, 0, 35, 11}, true},
               {"rect-5 inside the gap", {20, 10, 30, 20}, false},
               {"rect-6 empty", {12, 12, 12, 12}, false},
               {"rect-7 swapped corners", {25, 25, 15, 15}, true}};
  for (const auto& c : rects) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(r.intersects(c.rect), c.hit);
  }
}

TEST(Region, OffsetMovesEveryRectangle) {
  Trgn r = Trgn::fromRects({{0, 0, 4, 2}, {6, 0, 8, 2}, {0, 2, 8, 5}});
  auto before = r.rects();
  EXPECT_EQ(r.offset(-3, 7), COMPLEXREGION);
  auto after = r.rects();
  ASSERT_EQ(after.size(), before.size());
  for (size_t i = 0; i < before.size(); ++i) {
    EXPECT_EQ(after[i], (TRect{before[i].left - 3, before[i].top + 7, before[i].right - 3,
                               before[i].bottom + 7}));
  }
  Trgn e;
  EXPECT_EQ(e.offset(5, 5), NULLREGION);
  // Coordinates stay within +-2^30: offsets past that clip the region
  // instead of wrapping around.
  constexpr int32_t lim = 1 << 30;
  Trgn far(TRect{0, 0, 10, 10});
  EXPECT_EQ(far.offset(lim - 5, 0), SIMPLEREGION);
  EXPECT_EQ(far.rects(), (std::vector<TRect>{{lim - 5, 0, lim, 10}}));
  EXPECT_TRUE(far.intersects(TRect{INT32_MAX, 0, lim - 1, 5}));
  EXPECT_EQ(far.offset(INT32_MAX, 0), NULLREGION);
  Trgn low(TRect{0, 0, 10, 10});
  EXPECT_EQ(low.offset(0, INT32_MIN), NULLREGION);
}

TEST(Region, EllipseShapesAreSymmetricWithKnownCounts) {
  // Pixel counts of ellipses whose pixel centres lie inside (or on) the
  // ellipse inscribed in the box.
  struct Case {
    const char* id;
    int32_t w, h;
    size_t count;
  } cases[] = {{"ell-1 1x1", 1, 1, 1},  {"ell-2 2x2", 2, 2, 4},  {"ell-3 3x3", 3, 3, 9},
               {"ell-4 4x4", 4, 4, 12}, {"ell-5 5x5", 5, 5, 21}, {"ell-6 6x2", 6, 2, 12},
               {"ell-7 0x5", 0, 5, 0},  {"ell-8 1x7", 1, 7, 7}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(pixelsOfRegion(Trgn::fromEllipse(7, 3, 7 + c.w, 3 + c.h)).size(), c.count);
  }
  EXPECT_EQ(Trgn::fromEllipse(0, 0, 4, 4).rects(),
            (std::vector<TRect>{{1, 0, 3, 1}, {0, 1, 4, 3}, {1, 3, 3, 4}}));

  // Larger ones: symmetric about both axes, inside the box and close to the
  // ellipse's area.
  for (int32_t w = 1; w <= 41; w += 4)
    for (int32_t h = 1; h <= 33; h += 3) {
      SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
      Trgn e = Trgn::fromEllipse(-5, 2, w - 5, h + 2);
      expectBanded(e);
      Pixels px = pixelsOfRegion(e);
      for (auto [y, x] : px) {
        ASSERT_TRUE(px.count({y, 2 * (-5) + w - 1 - x})) << x << "," << y;
        ASSERT_TRUE(px.count({2 * 2 + h - 1 - y, x})) << x << "," << y;
      }
      TRect box;
      e.box(box);
      EXPECT_TRUE(box.left >= -5 && box.top >= 2 && box.right <= w - 5 && box.bottom <= h + 2);
      double area = 3.14159265358979 * w * h / 4;
      EXPECT_NEAR(double(px.size()), area, 1.5 * (w + h) + 2);
    }
  // Swapped corners give the same ellipse.
  EXPECT_TRUE(Trgn::fromEllipse(20, 10, 0, 0).equals(Trgn::fromEllipse(0, 0, 20, 10)));
}

TEST(Region, RoundRectCorners) {
  // A 10x10 box with 4x4 corner ellipses loses one pixel at each corner.
  Trgn r = Trgn::fromRoundRect(0, 0, 10, 10, 4, 4);
  EXPECT_EQ(r.rects(), (std::vector<TRect>{{1, 0, 9, 1}, {0, 1, 10, 9}, {1, 9, 9, 10}}));
  // No corner ellipse: the rectangle; a corner ellipse as large as the box:
  // the ellipse (larger ones are clamped to the box).
  EXPECT_TRUE(Trgn::fromRoundRect(2, 3, 12, 9, 0, 0).equals(Trgn(TRect{2, 3, 12, 9})));
  EXPECT_TRUE(Trgn::fromRoundRect(2, 3, 12, 9, 10, 6).equals(Trgn::fromEllipse(2, 3, 12, 9)));
  EXPECT_TRUE(Trgn::fromRoundRect(2, 3, 12, 9, 50, 60).equals(Trgn::fromEllipse(2, 3, 12, 9)));
  // Symmetric for an odd corner size in a wide box.
  Pixels px = pixelsOfRegion(Trgn::fromRoundRect(0, 0, 30, 11, 7, 5));
  for (auto [y, x] : px) {
    ASSERT_TRUE(px.count({y, 29 - x}));
    ASSERT_TRUE(px.count({10 - y, x}));
  }
}

TEST(Region, PolygonRegionsFollowTheFillRule) {
  // Rectangle(10,5,20,15) as a polygon fills columns 10-19 and rows 5-14, as
  // one rectangle.
  const TPoint sq[] = {{10, 5}, {20, 5}, {20, 15}, {10, 15}};
  Trgn r = Trgn::fromPolygon(sq, 4, ALTERNATE);
  EXPECT_EQ(r.rects(), (std::vector<TRect>{{10, 5, 20, 15}}));
  EXPECT_EQ(r.type(), SIMPLEREGION);

  // Two overlapping squares drawn as one figure: ALTERNATE leaves the overlap
  // out, WINDING fills it (both run the same way round).
  const TPoint two[] = {{0, 0}, {6, 0}, {6, 6}, {0, 6}, {3, 3}, {9, 3}, {9, 9}, {3, 9}};
  const int32_t counts[] = {4, 4};
  Trgn alt = Trgn::fromPolyPolygon(two, counts, 2, ALTERNATE);
  Trgn win = Trgn::fromPolyPolygon(two, counts, 2, WINDING);
  EXPECT_FALSE(alt.contains(4, 4));
  EXPECT_TRUE(win.contains(4, 4));
  EXPECT_EQ(pixelsOfRegion(alt).size(), size_t(36 + 36 - 2 * 9));
  EXPECT_EQ(pixelsOfRegion(win).size(), size_t(36 + 36 - 9));

  // Degenerate input covers nothing.
  const TPoint line[] = {{0, 0}, {10, 10}};
  EXPECT_TRUE(Trgn::fromPolygon(line, 2, ALTERNATE).isEmpty());
  EXPECT_TRUE(Trgn::fromPolygon(sq, 0, WINDING).isEmpty());
  EXPECT_TRUE(Trgn::fromPolygon(nullptr, 4, WINDING).isEmpty());
  EXPECT_TRUE(Trgn::fromPolygon(sq, 4, 7).isEmpty());
  const TPointF nan[] = {{NAN, 0}, {INFINITY, 5}, {1, NAN}};
  const int32_t three = 3;
  EXPECT_TRUE(Trgn::fromPolyPolygonF(nan, &three, 1, WINDING).isEmpty());
}

TEST(Region, PolygonRegionsMatchNaiveReference) {
  std::mt19937 rng(20261216);
  std::uniform_int_distribution<int> coord(-4, 40), nPts(3, 9), nParts(1, 3);
  std::uniform_real_distribution<double> frac(-4.0, 40.0);
  const TRect area{-6, -6, 42, 42};
  int mismatches = 0;
  for (int iter = 0; iter < 1000; ++iter) {
    std::vector<TPointF> pts;
    std::vector<int32_t> counts;
    bool fractional = iter % 4 == 3;
    int parts = nParts(rng);
    for (int p = 0; p < parts; ++p) {
      int n = nPts(rng);
      counts.push_back(n);
      for (int i = 0; i < n; ++i) {
        if (fractional)
          pts.push_back({frac(rng), frac(rng)});
        else
          pts.push_back({double(coord(rng)), double(coord(rng))});
      }
    }
    int32_t mode = iter % 2 ? WINDING : ALTERNATE;
    SCOPED_TRACE("poly-" + std::to_string(iter));
    Trgn r = Trgn::fromPolyPolygonF(pts.data(), counts.data(), int32_t(counts.size()), mode);
    Grid got = regionGrid(r, area), want = naiveFill(pts, counts, mode, area);
    EXPECT_EQ(got.outside, 0u);
    // Whole-number polygons must match everywhere, ties on sloped edges
    // included. For fractional ones, pixels whose centre lies on a sloped edge
    // are left out: there floating-point rounding decides.
    for (int32_t y = area.top; y < area.bottom; ++y)
      for (int32_t x = area.left; x < area.right; ++x)
        if (got.at(x, y) != want.at(x, y) &&
            !(fractional && onSlopedEdge(pts, counts, x + 0.5, y + 0.5))) {
          ++mismatches;
          ADD_FAILURE() << (got.at(x, y) ? "extra " : "missing ") << x << "," << y;
        }
    ASSERT_EQ(mismatches, 0);
    ASSERT_NO_FATAL_FAILURE(expectBanded(r));
  }
}

TEST(Region, PolygonRowsMergeIntoBands) {
  // A staircase of three steps: rows repeat within each step, so the region
  // has one rectangle per step, not per row.
  const TPoint stairs[] = {{0, 0}, {10, 0}, {10, 30}, {0, 30}, {0, 20}, {5, 20}, {5, 10}, {0, 10}};
  Trgn r = Trgn::fromPolygon(stairs, 8, ALTERNATE);
  EXPECT_EQ(r.rects(), (std::vector<TRect>{{0, 0, 10, 10}, {5, 10, 10, 20}, {0, 20, 10, 30}}));
}

TEST(Region, PolygonRegionEqualsAliasedFill) {
  // The same polygons filled by a device context with a null pen: the region
  // holds exactly the painted pixels, in both fill modes.
  std::mt19937 rng(7);
  std::uniform_int_distribution<int> coord(-3, 35), nPts(3, 8);
  const TRect area{0, 0, 32, 32};
  for (int iter = 0; iter < 200; ++iter) {
    SCOPED_TRACE("fill-" + std::to_string(iter));
    std::vector<TPoint> pts(size_t(nPts(rng)));
    for (TPoint& p : pts) p = {coord(rng), coord(rng)};
    int32_t mode = iter % 2 ? WINDING : ALTERNATE;
    TdibSection bmp(area.right, area.bottom, 24);
    Tdc dc(&bmp);
    dc.SelectPen(Tpen{PS_NULL, 1, clBlack, {}});
    dc.SelectBrush(Tbrush{BS_SOLID, clBlack, HS_HORIZONTAL, nullptr});
    dc.SetPolyFillMode(mode);
    Tbrush white{BS_SOLID, clWhite, HS_HORIZONTAL, nullptr};
    ASSERT_TRUE(dc.FillRect(area, &white));
    ASSERT_TRUE(dc.Polygon(pts.data(), int32_t(pts.size())));
    Trgn r = Trgn::fromPolygon(pts.data(), int32_t(pts.size()), mode);
    Grid got = regionGrid(r, area);
    int wrong = 0;
    for (int32_t y = 0; y < area.bottom; ++y)
      for (int32_t x = 0; x < area.right; ++x)
        if (got.at(x, y) != (bmp.pixel(x, y) == clBlack)) ++wrong;
    ASSERT_EQ(wrong, 0);
  }
}
