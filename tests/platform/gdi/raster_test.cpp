// The aliased scan converter: random polygons (whole-number and quarter-pixel
// vertices, huge coordinates, horizontal edges, collinear and repeated
// vertices) against a naive pixel-centre test in exact integer arithmetic,
// and against the simple per-row scan converter it replaced, span for span.
#include "platform/gdi/gdi_raster.h"

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "tests/common/kvtest.h"

using namespace korvane;

namespace {

struct Tspan {
  int32_t y, x0, x1;
  bool operator==(const Tspan&) const = default;
};

struct Collect : TspanSink {
  std::vector<Tspan> spans;
  void span(int32_t y, int32_t x0, int32_t x1) override { spans.push_back({y, x0, x1}); }
};

std::vector<Tspan> fill(const std::vector<TPointF>& pts, const std::vector<int32_t>& counts,
                        int32_t mode, const TRect& clip) {
  Collect c;
  rasterizeAliased(pts.data(), counts.data(), int32_t(counts.size()), mode, clip, c);
  return c.spans;
}

// The spans' order and shape: rows top to bottom, within the clip, non-empty,
// left to right, neither overlapping nor touching (the runs are maximal).
void expectWellFormed(const std::vector<Tspan>& s, const TRect& clip) {
  for (size_t i = 0; i < s.size(); ++i) {
    ASSERT_LT(s[i].x0, s[i].x1);
    ASSERT_GE(s[i].x0, clip.left);
    ASSERT_LE(s[i].x1, clip.right);
    ASSERT_GE(s[i].y, clip.top);
    ASSERT_LT(s[i].y, clip.bottom);
    if (i == 0) continue;
    ASSERT_LE(s[i - 1].y, s[i].y);
    if (s[i - 1].y == s[i].y) {
      ASSERT_LT(s[i - 1].x1, s[i].x0);
    }
  }
}

// The pixels of `area` that the spans cover, row by row.
std::vector<bool> grid(const std::vector<Tspan>& spans, const TRect& area) {
  const int32_t w = area.right - area.left;
  std::vector<bool> g(size_t(w) * size_t(area.bottom - area.top), false);
  for (const Tspan& s : spans) {
    if (s.y < area.top || s.y >= area.bottom) continue;
    for (int32_t x = std::max(s.x0, area.left); x < std::min(s.x1, area.right); ++x)
      g[size_t(s.y - area.top) * size_t(w) + size_t(x - area.left)] = true;
  }
  return g;
}

// Naive reference: a pixel is inside when its centre is, by the crossings of
// a ray to its left. Vertices are multiples of 1/4 pixel, scaled by 8 to whole
// numbers so that centres (x + 0.5) are whole too and every test is exact in
// 128-bit arithmetic. An edge counts for a centre when its upper end is at or
// above it and its lower end below it, and its crossing is at or left of it.
std::vector<bool> naive(const std::vector<TPointF>& pts, const std::vector<int32_t>& counts,
                        int32_t mode, const TRect& area) {
  const int32_t w = area.right - area.left;
  std::vector<bool> g(size_t(w) * size_t(area.bottom - area.top), false);
  for (int32_t y = area.top; y < area.bottom; ++y)
    for (int32_t x = area.left; x < area.right; ++x) {
      const __int128 cx = __int128(8) * x + 4, cy = __int128(8) * y + 4;
      int64_t wind = 0;
      size_t at = 0;
      for (int32_t n : counts) {
        for (int32_t i = 0; i < n; ++i) {
          const TPointF &p = pts[at + size_t(i)], &q = pts[at + size_t((i + 1) % n)];
          __int128 ax = __int128(p.x * 8), ay = __int128(p.y * 8), bx = __int128(q.x * 8),
                   by = __int128(q.y * 8);
          int dir = 1;
          if (ay == by) continue;
          if (ay > by) {
            std::swap(ax, bx);
            std::swap(ay, by);
            dir = -1;
          }
          if (!(ay <= cy && cy < by)) continue;
          if ((ax - cx) * (by - ay) + (cy - ay) * (bx - ax) <= 0) wind += dir;
        }
        at += size_t(n);
      }
      g[size_t(y - area.top) * size_t(w) + size_t(x - area.left)] =
          mode == WINDING ? wind != 0 : (wind & 1) != 0;
    }
  return g;
}

// The scan converter as it was before edges were stepped exactly and
// crossings gathered by column: every edge's crossing computed afresh on each
// row, the active edges kept sorted by crossing, spans merged as they come.
// Kept only to show that the faster one reports the same spans.
void previousRasterize(const TPointF* pts, const int32_t* counts, int32_t polyCount,
                       int32_t fillMode, const TRect& clip, TspanSink& sink) {
  struct Tedge {
    double ya, xa, dx, dy;
    int32_t row0, row1, dir;
    double x;
  };
  auto firstColumn = [](double x, int32_t lo, int32_t hi) {
    const double c = std::ceil(x - 0.5);
    if (c <= lo) return lo;
    if (c >= hi) return hi;
    return int32_t(c);
  };
  std::vector<Tedge> edges;
  const double top = clip.top, bottom = clip.bottom;
  const TPointF* poly = pts;
  for (int32_t p = 0; p < polyCount; ++p) {
    const int32_t n = counts[p];
    for (int32_t i = 0; i < n; ++i) {
      TPointF a = poly[i], b = poly[i + 1 < n ? i + 1 : 0];
      if (a.y == b.y) continue;
      int32_t dir = 1;
      if (a.y > b.y) {
        std::swap(a, b);
        dir = -1;
      }
      if (b.y - 0.5 <= top || a.y - 0.5 >= bottom) continue;
      const double r0 = std::ceil(a.y - 0.5), r1 = std::ceil(b.y - 0.5);
      const int32_t row0 = r0 < top ? clip.top : int32_t(r0);
      const int32_t row1 = r1 > bottom ? clip.bottom : int32_t(r1);
      if (row0 >= row1) continue;
      edges.push_back({a.y, a.x, b.x - a.x, b.y - a.y, row0, row1, dir, 0});
    }
    poly += n;
  }
  const bool evenOdd = fillMode != WINDING;
  for (int32_t y = clip.top; y < clip.bottom; ++y) {
    const double yc = y + 0.5;
    std::vector<Tedge*> active;
    for (Tedge& e : edges)
      if (e.row0 <= y && y < e.row1) {
        e.x = e.xa + (yc - e.ya) * e.dx / e.dy;
        active.push_back(&e);
      }
    std::stable_sort(active.begin(), active.end(),
                     [](const Tedge* l, const Tedge* r) { return l->x < r->x; });
    int32_t wind = 0, spanL = 0, spanR = 0;
    bool pending = false;
    double enter = 0;
    for (const Tedge* c : active) {
      const bool wasIn = evenOdd ? (wind & 1) != 0 : wind != 0;
      wind += evenOdd ? 1 : c->dir;
      const bool isIn = evenOdd ? (wind & 1) != 0 : wind != 0;
      if (!wasIn && isIn) {
        enter = c->x;
      } else if (wasIn && !isIn) {
        const int32_t x0 = firstColumn(enter, clip.left, clip.right);
        const int32_t x1 = firstColumn(c->x, clip.left, clip.right);
        if (x0 < x1) {
          if (pending && x0 <= spanR) {
            spanR = std::max(spanR, x1);
          } else {
            if (pending) sink.span(y, spanL, spanR);
            spanL = x0;
            spanR = x1;
            pending = true;
          }
        }
      }
    }
    if (pending) sink.span(y, spanL, spanR);
  }
}

enum class Tshape { small, quarter, huge, mixed };

// A random set of 1-3 polygons about the 48 x 48 area at the origin. Some
// vertices repeat the one before, continue its edge in a straight line, or
// keep its y (horizontal edges). `huge` throws some vertices out as far as
// 2^50, `mixed` puts some on quarter pixels among whole-number ones.
void randomPolygons(std::mt19937& rng, Tshape shape, std::vector<TPointF>& pts,
                    std::vector<int32_t>& counts) {
  std::uniform_int_distribution<int> nPts(2, 12), nParts(1, 3), coord(-6, 54), pick(0, 9),
      farBits(12, 50);
  pts.clear();
  counts.clear();
  auto value = [&](bool quarter) -> double {
    if (quarter) return coord(rng) + std::uniform_int_distribution<int>(0, 3)(rng) / 4.0;
    return coord(rng);
  };
  for (int p = nParts(rng); p > 0; --p) {
    const int n = nPts(rng);
    counts.push_back(n);
    for (int i = 0; i < n; ++i) {
      const bool quarter = shape == Tshape::quarter || (shape == Tshape::mixed && pick(rng) < 3);
      TPointF v{value(quarter), value(quarter)};
      const size_t k = pts.size();
      const bool hasPrev = i > 0, hasTwo = i > 1;
      switch (pick(rng)) {
      case 0:
        if (hasPrev) v = pts[k - 1]; // repeated
        break;
      case 1:
        if (hasTwo) // collinear with the two before
          v = {2 * pts[k - 1].x - pts[k - 2].x, 2 * pts[k - 1].y - pts[k - 2].y};
        break;
      case 2:
        if (hasPrev) v.y = pts[k - 1].y; // horizontal edge
        break;
      case 3:
      case 4:
        if (shape == Tshape::huge) {
          const double far = std::ldexp(1.0, farBits(rng));
          v.x += (pick(rng) % 3 - 1) * far;
          v.y += (pick(rng) % 3 - 1) * far;
        }
        break;
      default:
        break;
      }
      pts.push_back(v);
    }
  }
}

const char* shapeName(Tshape s) {
  switch (s) {
  case Tshape::small:
    return "small";
  case Tshape::quarter:
    return "quarter";
  case Tshape::huge:
    return "huge";
  default:
    return "mixed";
  }
}

} // namespace

TEST(Raster, RandomPolygonsMatchNaiveReference) {
  // Each polygon is filled twice: clipped to the area (many crossings for the
  // width, few rows: crossings gathered per column, edges counted out by row)
  // and to a wide, taller clip (few crossings for the width, many rows:
  // crossings and edges sorted). Both must paint exactly the pixels whose
  // centres are inside, ties on sloped edges included.
  const TRect area{0, 0, 48, 48}, wide{-(1 << 20), -4096, 1 << 20, 48};
  std::mt19937 rng(20261217);
  std::vector<TPointF> pts;
  std::vector<int32_t> counts;
  for (Tshape shape : {Tshape::small, Tshape::quarter, Tshape::huge, Tshape::mixed})
    for (int iter = 0; iter < 300; ++iter) {
      randomPolygons(rng, shape, pts, counts);
      const int32_t mode = iter % 2 ? WINDING : ALTERNATE;
      SCOPED_TRACE(std::string("naive-") + shapeName(shape) + "." + std::to_string(iter));
      const std::vector<bool> want = naive(pts, counts, mode, area);
      const std::vector<Tspan> inArea = fill(pts, counts, mode, area);
      ASSERT_NO_FATAL_FAILURE(expectWellFormed(inArea, area));
      ASSERT_EQ(grid(inArea, area), want);
      const std::vector<Tspan> inWide = fill(pts, counts, mode, wide);
      ASSERT_NO_FATAL_FAILURE(expectWellFormed(inWide, wide));
      ASSERT_EQ(grid(inWide, area), want);
    }
}

TEST(Raster, SameSpansAsPerRowScanConverter) {
  // Whole-number vertices up to 2^24 and arbitrary fractional ones: the spans
  // are those of the simple converter, one for one.
  struct Tcase {
    const char* id;
    double range; // vertices within [-range, range] about the area
    bool whole;
  };
  const Tcase cases[] = {
      {"prev-1.1", 60, true},  {"prev-1.2", 4096, true}, {"prev-1.3", 16777216, true},
      {"prev-2.1", 60, false}, {"prev-2.2", 1e6, false},
  };
  const TRect clips[] = {{0, 0, 48, 48}, {-(1 << 20), -8, 1 << 20, 40}};
  std::mt19937 rng(7);
  std::uniform_int_distribution<int> nPts(2, 14), nParts(1, 3);
  for (const Tcase& c : cases) {
    std::uniform_real_distribution<double> coord(-c.range, c.range);
    for (int iter = 0; iter < 200; ++iter) {
      std::vector<TPointF> pts;
      std::vector<int32_t> counts;
      for (int p = nParts(rng); p > 0; --p) {
        counts.push_back(nPts(rng));
        for (int i = 0; i < counts.back(); ++i) {
          // Most vertices near the area so that edges cross it.
          const double s = i % 3 ? 0.001 : 1;
          TPointF v{24 + s * coord(rng), 24 + s * coord(rng)};
          if (c.whole) v = {std::round(v.x), std::round(v.y)};
          pts.push_back(v);
        }
      }
      const int32_t mode = iter % 2 ? WINDING : ALTERNATE;
      SCOPED_TRACE(std::string(c.id) + "." + std::to_string(iter));
      for (const TRect& clip : clips) {
        Collect before;
        previousRasterize(pts.data(), counts.data(), int32_t(counts.size()), mode, clip, before);
        ASSERT_EQ(fill(pts, counts, mode, clip), before.spans);
      }
    }
  }
}

TEST(Raster, PointsThatAreNotFiniteAreLeftOut) {
  // A square with a point that is not a number (or infinite) between two of
  // its corners fills as the square: the outline closes over the finite
  // points, so no row is left with an unpaired crossing.
  const TRect clip{0, 0, 32, 32};
  const std::vector<TPointF> square = {{4, 4}, {20, 4}, {20, 20}, {4, 20}};
  const std::vector<Tspan> want = fill(square, {4}, ALTERNATE, clip);
  ASSERT_EQ(want.size(), 16u);
  struct Tcase {
    const char* id;
    TPointF bad;
    size_t at;
  };
  const Tcase cases[] = {{"nonfinite-1", {NAN, 10}, 1},
                         {"nonfinite-2", {12, INFINITY}, 2},
                         {"nonfinite-3", {-INFINITY, NAN}, 0},
                         {"nonfinite-4", {12, NAN}, 4}};
  for (const Tcase& c : cases) {
    SCOPED_TRACE(c.id);
    std::vector<TPointF> pts = square;
    pts.insert(pts.begin() + std::ptrdiff_t(c.at), c.bad);
    for (int32_t mode : {ALTERNATE, WINDING}) EXPECT_EQ(fill(pts, {5}, mode, clip), want);
  }
  // Nothing finite, or a single finite point: nothing painted.
  EXPECT_TRUE(fill({{NAN, 0}, {INFINITY, 5}, {1, NAN}}, {3}, ALTERNATE, clip).empty());
  EXPECT_TRUE(fill({{NAN, 0}, {3, 5}, {1, NAN}}, {3}, ALTERNATE, clip).empty());
}

TEST(Raster, EdgesOfOverflowingExtentDoNotUpsetTheFill) {
  // Finite vertices whose differences overflow to infinity: the fill returns
  // with well-formed spans, whatever they are.
  const TRect clip{0, 0, 16, 16};
  const std::vector<TPointF> pts = {{-1e308, -1e308}, {1e308, 1e308}, {-1e308, 1e308}, {8, 8}};
  for (int32_t mode : {ALTERNATE, WINDING}) {
    const std::vector<Tspan> s = fill(pts, {4}, mode, clip);
    expectWellFormed(s, clip);
  }
}
