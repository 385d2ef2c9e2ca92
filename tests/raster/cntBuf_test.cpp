// The counter buffer and the lean plane: counter widths and wrap, the clip
// rectangle, clearing whole boxes, line passes, polygons against the pixels
// gdal_rasterize burns, and triangles with interpolated depth.
#include "geometry/r_Geom_map.h"
#include "raster/r_cntBuf.h"

#include <cmath>
#include <random>

#include "raster/r_planeMin.h"
#include "tests/common/kvtest.h"
#include "tests/raster/rasterFixtures.h"

using namespace korvane;

TEST(CntBuf, countersWrapAndClip) {
  TcntBuf c;
  EXPECT_EQ(c.size, 2);
  c.init(3, 2, 1);
  EXPECT_EQ(c.getcnt(2, 1), 0u);
  EXPECT_EQ(c.getcnt(3, 0), 0u);
  for (int i = 0; i < 256; i++) c.inc(0, 0);
  EXPECT_EQ(c.getcnt(0, 0), 0u);
  c.init(3, 2, 2);
  for (int i = 0; i < 256; i++) c.inc(0, 0);
  EXPECT_EQ(c.getcnt(0, 0), 256u);
  EXPECT_EQ(c.depth[0], 0);
  EXPECT_EQ(c.depth[1], 1); // least significant byte first
  c.init(6, 2, 1);
  c.setcnt(5, 0, 300);
  EXPECT_EQ(c.getcnt(5, 0), 44u);
  c.init(4, 4, 4);
  c.setcnt(1, 1, 70000);
  EXPECT_EQ(c.getcnt(1, 1), 70000u);

  const TRect clip{0, 0, 2, 2};
  c.cliprect = &clip;
  c.setcnt(2, 0, 1);
  EXPECT_EQ(c.getcnt(2, 0), 0u);
  c.cliprect = nullptr;
  c.setcnt(2, 0, 1);
  EXPECT_EQ(c.getcnt(2, 0), 1u);
  // A clip rectangle larger than the buffer still writes nothing outside it.
  const TRect wide{-5, -5, 100, 100};
  c.cliprect = &wide;
  c.setcnt(4, 0, 9);
  c.setcnt(-1, 0, 9);
  c.cliprect = nullptr;
  EXPECT_EQ(c.getcnt(0, 1), 0u);
  EXPECT_EQ(c.getcnt(3, 3), 0u);
}

// The whole width of the box is zeroed, its last column included; rows and
// columns outside it keep their counts; a box beyond the buffer is clipped.
TEST(CntBuf, clearWholeBox) {
  const struct {
    const char* id;
    TRect box;
    const char* want; // rows of a 4 x 3 buffer of 5s after the clear
  } cases[] = {
      {"clear-1 inside", {1, 0, 3, 2}, "5005/5005/5555"},
      {"clear-2 beyond the buffer", {2, 1, 9, 9}, "5555/5500/5500"},
      {"clear-3 empty box", {2, 1, 2, 3}, "5555/5555/5555"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    TcntBuf b;
    b.init(4, 3, 1);
    for (int y = 0; y < 3; y++)
      for (int x = 0; x < 4; x++) b.setcnt(x, y, 5);
    b.clear(c.box);
    std::string got;
    for (int y = 0; y < 3; y++) {
      if (y) got += "/";
      for (int x = 0; x < 4; x++) got += char('0' + b.getcnt(x, y));
    }
    EXPECT_EQ(got, c.want);
  }
}

TEST(CntBuf, linesAndPolygons) {
  TcntBuf b;
  b.init(8, 8, 1);
  b.incLine({{0, 0}, {2, 0}, {0, 0}});
  EXPECT_EQ(b.getcnt(0, 0), 2u);
  EXPECT_EQ(b.getcnt(1, 0), 2u);
  EXPECT_EQ(b.getcnt(2, 0), 1u);
  b.incLine({{0, 0}, {2, 0}}, 0); // a step of 0 sets 0
  EXPECT_EQ(b.getcnt(1, 0), 0u);
  b.setLine({{0, 7}, {3, 7}}, 9);
  EXPECT_EQ(b.getcnt(3, 7), 9u);
  b.incLine({});

  b.init(10, 10, 1);
  b.incPolygon({{0, 0}, {6, 0}, {6, 6}, {0, 6}}, {4});
  b.setPolygon({{3, 3}, {9, 3}, {9, 9}, {3, 9}}, {4}, 0);
  EXPECT_EQ(b.getcnt(4, 4), 2u);
  EXPECT_EQ(b.getcnt(1, 1), 1u);
  EXPECT_EQ(b.getcnt(8, 8), 1u);
  EXPECT_EQ(b.getcnt(6, 1), 0u); // right edge out
  const std::vector<TPoint> outer = {{0, 0}, {9, 0}, {9, 9}, {0, 9}};
  for (bool same : {true, false}) {
    SCOPED_TRACE(same ? "inner part, same orientation" : "inner part, opposite: a hole");
    b.init(10, 10, 1);
    std::vector<TPoint> pts = outer;
    std::vector<TPoint> inner = {{3, 3}, {6, 3}, {6, 6}, {3, 6}};
    if (!same) std::reverse(inner.begin(), inner.end());
    pts.insert(pts.end(), inner.begin(), inner.end());
    b.incPolygon(pts, {4, 4});
    EXPECT_EQ(b.getcnt(4, 4), same ? 1u : 0u);
    EXPECT_EQ(b.getcnt(1, 1), 1u);
  }
  b.init(4, 4, 1);
  b.setPolygon({{-10, -10}, {20, -10}, {20, 20}, {-10, 20}}, {4}, 7);
  EXPECT_EQ(b.getcnt(0, 0), 7u);
  EXPECT_EQ(b.getcnt(3, 3), 7u);
}

// Random star polygons with a reversed star hole: the counted pixels match
// what gdal_rasterize burns but for a few pixels along the edges.
TEST(CntBuf, polygonsLikeGdalRasterize) {
  KV_NEED_TOOL("gdal_rasterize");
  const std::string dir = kvtest::freshDir("cntrast");
  std::mt19937 rng(40);
  std::uniform_real_distribution<double> u(0.6, 1.0);
  const int32_t W = 120, H = 100;
  for (int trial = 0; trial < 4; trial++) {
    SCOPED_TRACE(trial);
    auto star = [&](double cx, double cy, double r, int n, bool ccw) {
      std::vector<TPoint> p;
      for (int i = 0; i < n; i++) {
        const double a = (ccw ? 1 : -1) * 2 * M_PI * i / n;
        const double rr = r * u(rng);
        p.push_back({int32_t(std::lround(cx + rr * std::cos(a))),
                     int32_t(std::lround(cy + rr * std::sin(a)))});
      }
      return p;
    };
    std::vector<TPoint> outer = star(60, 50, 45, 9 + trial, true);
    std::vector<TPoint> hole = star(60, 50, 14, 6, false);
    std::vector<TPoint> pts = outer;
    pts.insert(pts.end(), hole.begin(), hole.end());
    TcntBuf b;
    b.init(W, H, 1);
    b.incPolygon(pts, {int32_t(outer.size()), int32_t(hole.size())});

    std::string burnt;
    ASSERT_NO_FATAL_FAILURE(rasterfx::gdalBurnPolygon(dir, "p" + std::to_string(trial) + ".bin",
                                                      outer, hole, W, H, burnt));
    int32_t inside = 0;
    const int32_t differ = rasterfx::burnDiffers(
        burnt, W, H, [&](int32_t x, int32_t y) { return b.getcnt(x, y) != 0; }, inside);
    EXPECT_GT(inside, 2000);
    EXPECT_LT(differ, 60) << "of " << inside;
  }
}

TEST(CntBuf, trianglesAndPlanes) {
  TcntBuf b;
  b.init(20, 20, 2);
  int32_t cells = 0;
  bool flat = true;
  b.triangle(2, 2, 7, 15, 2, 7, 2, 15, 7, [&](TcntBuf* s) {
    cells++;
    flat = flat && s->pendingD == 7;
  });
  EXPECT_GT(cells, 60);
  EXPECT_TRUE(flat);
  double at = -1, u2 = -1, u3 = -1;
  b.triangle(0, 0, 0, 10, 0, 10, 0, 10, 0, [&](TcntBuf* s) {
    if (s->pendingCol != 4 || s->pendingRow != 2) return;
    at = s->pendingD;
    // The cell's place in the triangle through the buffer's affine map.
    ASSERT_TRUE(s->tt && s->tt->getU(s->pendingCol, s->pendingRow));
    u2 = s->tt->U2(), u3 = s->tt->U3();
  });
  EXPECT_DOUBLE_EQ(at, 4);
  EXPECT_DOUBLE_EQ(u2, 0.4);
  EXPECT_DOUBLE_EQ(u3, 0.2);
  b.triangle(30, 30, 1, 40, 30, 1, 30, 40, 1, [&](TcntBuf*) { FAIL() << "outside the buffer"; });

  TplaneMin p;
  p.init(0, 0, 2, -10);
  EXPECT_TRUE(p.isFlat);
  EXPECT_EQ(p.z(99, -3), 5);
  p.init(0, 0, 1, 1, 1, 1, 2, 2, 1);
  EXPECT_TRUE(p.isVertical);
  EXPECT_EQ(p.z(5, 5), 1); // level as well
  p.init(0, 0, 0, 1, 1, 0, 2, 2, 5);
  EXPECT_TRUE(p.isVertical);
  EXPECT_EQ(p.z(5, 5), 0);
  p.init(0, 0, 0, 1, 0, 2, 0, 1, 3);
  EXPECT_FALSE(p.isFlat);
  EXPECT_DOUBLE_EQ(p.z(2, 1), 7);
}
