// Regions from polygons and bitmaps: runs, capacity growth, ownership,
// traced rings and world polygons through a view, areas against
// gdal_polygonize.py, and mask operations.
#include "graphics/r_rgnMake.h"

#include <filesystem>
#include <random>

#include "geometry/r_Geom.h"
#include "graphics/r_view.h"

#include "foundation/r_base.h"
#include "platform/gdi/dib.h"
#include "platform/gdi/region.h"
#include "tests/common/kvtest.h"

using namespace korvane;

namespace {

TdibSection mono(int32_t w, int32_t h, const std::vector<TRect>& white) {
  TdibSection m(w, h, 1);
  m.fill(clBlack);
  for (const TRect& r : white)
    for (int32_t y = r.top; y < r.bottom; ++y)
      for (int32_t x = r.left; x < r.right; ++x) m.setPixel(x, y, clWhite);
  return m;
}

int64_t area(const Trgn& r) {
  int64_t a = 0;
  for (const TRect& q : r.rects()) a += int64_t(q.width()) * q.height();
  return a;
}

} // namespace

TEST(RgnMake, polygonRuns) {
  TrgnMake rm;
  const Tpoints sq = {{10, 10}, {20, 10}, {20, 20}, {10, 20}};
  Trgn* r = rm.PolyRgn(100, 100, sq, {});
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(rm.count(), 10);
  EXPECT_EQ(rm.runs()[0].x1, 10);
  EXPECT_EQ(rm.runs()[0].x2, 19);
  EXPECT_EQ(rm.dataBounds().right, 19);
  EXPECT_EQ(rm.dataBounds().bottom, 19);
  EXPECT_EQ(area(*r), 100);
  EXPECT_TRUE(rm.ptInRgn(15, 15));
  EXPECT_FALSE(rm.ptInRgn(25, 15));
  int pixels = 0;
  rm.ProcessRgn([&](TrgnMake* m) { pixels += m->pendingX >= 10 && m->pendingY >= 10; });
  EXPECT_EQ(pixels, 100);
  // A thick line instead of a fill.
  r = rm.PolyRgn(0, 0, 99, 99, Tpoints{{10, 50}, {90, 50}}, {}, nullptr, 0, 5);
  ASSERT_NE(r, nullptr);
  EXPECT_TRUE(r->contains(50, 51));
  EXPECT_FALSE(r->contains(50, 60));

  // 2001 separate runs grow the capacity; a second scan replaces the region
  // but not a copy; whiteAsBlack takes the black pixels.
  std::vector<TRect> dots;
  for (int i = 0; i < 2001; ++i) dots.push_back(TRect{2 * i, 0, 2 * i + 1, 1});
  const TdibSection many = mono(4002, 1, dots);
  Trgn* first = rm.MonoToRgn(many);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(rm.count(), 2001);
  EXPECT_EQ(rm.capacity(), 2500);
  EXPECT_EQ(area(*first), 2001);
  const auto copy = TrgnMake::CopyRgn(*first);
  const TdibSection one = mono(10, 10, {{2, 2, 5, 5}});
  ASSERT_NE(rm.MonoToRgn(one), nullptr);
  EXPECT_EQ(area(*copy), 2001);
  rm.whiteAsBlack = true;
  EXPECT_EQ(area(*rm.MonoToRgn(one)), 91);
  rm.whiteAsBlack = false;
  EXPECT_EQ(area(*rm.MonoToRgn(2, 2, 3, 3, one)), 4); // a box with its maxima included
  EXPECT_EQ(rm.MonoToRgn(mono(5, 5, {})), nullptr);
}

TEST(RgnMake, tracedRings) {
  TrgnMake rm;
  TpolyPoints rings;
  const Trgn sq3(TRect{4, 4, 7, 7});
  ASSERT_TRUE(rm.RgnToXY(sq3, rings));
  ASSERT_EQ(rings.size(), 1u);
  ASSERT_EQ(rings[0].size(), 9u);
  EXPECT_EQ(rings[0][0], (TPoint{4, 4}));
  EXPECT_EQ(rings[0][1], (TPoint{5, 4})); // east first
  EXPECT_EQ(rings[0][8], (TPoint{4, 4}));
  ASSERT_TRUE(rm.RgnToXY(Trgn(TRect{1, 1, 2, 2}), rings));
  EXPECT_TRUE(rings.empty());
  Trgn holed(TRect{0, 0, 5, 5});
  holed.combine(holed, Trgn(TRect{2, 2, 3, 3}), RGN_DIFF);
  ASSERT_TRUE(rm.RgnToXY(holed, rings));
  ASSERT_EQ(rings.size(), 2u);
  EXPECT_EQ(rings[0].size(), 17u);
  EXPECT_EQ(rings[1].size(), 9u);
}

// A region traces to the same rings wherever it lies, left of and above the
// origin too (the work bitmap follows the region's box).
TEST(RgnMake, tracedRingsAnywhere) {
  auto holed = [](int32_t ox, int32_t oy) {
    Trgn r(TRect{ox, oy, ox + 6, oy + 5});
    r.combine(r, Trgn(TRect{ox + 2, oy + 2, ox + 3, oy + 3}), RGN_DIFF);
    r.combine(r, Trgn(TRect{ox + 9, oy + 1, ox + 12, oy + 4}), RGN_OR);
    return r;
  };
  TrgnMake rm;
  TpolyPoints base;
  ASSERT_TRUE(rm.RgnToXY(holed(0, 0), base));
  ASSERT_EQ(base.size(), 3u);
  struct Case {
    const char* id;
    int32_t ox, oy;
  } cases[] = {
      {"trace-1.1 left of the origin", -20, 3},
      {"trace-1.2 above the origin", 4, -9},
      {"trace-1.3 across both axes", -3, -2},
      {"trace-1.4 far up and left", -1000000, -700000},
      {"trace-1.5 far down and right", 40000, 30000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    TpolyPoints rings;
    ASSERT_TRUE(rm.RgnToXY(holed(c.ox, c.oy), rings));
    ASSERT_EQ(rings.size(), base.size());
    for (size_t i = 0; i < rings.size(); ++i) {
      ASSERT_EQ(rings[i].size(), base[i].size());
      for (size_t k = 0; k < rings[i].size(); ++k)
        EXPECT_EQ(rings[i][k], (TPoint{base[i][k].x + c.ox, base[i][k].y + c.oy}));
    }
  }
}

namespace {

struct RgnViewFixture : ::testing::Test {
  void SetUp() override { createOs(); }
  void TearDown() override { freeOs(); }
};

// Pixels and pixel edges between the region and the outside (4-neighbours).
void pixelMeasure(const Trgn& r, int64_t& pixels, int64_t& edges) {
  pixels = edges = 0;
  for (const TRect& q : r.rects())
    for (int32_t y = q.top; y < q.bottom; ++y)
      for (int32_t x = q.left; x < q.right; ++x) {
        ++pixels;
        edges += !r.contains(x - 1, y) + !r.contains(x + 1, y) + !r.contains(x, y - 1) +
                 !r.contains(x, y + 1);
      }
}

} // namespace

// The rings run through the centres of the boundary pixels, so a polygon is
// its pixels shrunk by half a pixel: for shapes at least two pixels thick its
// area is pixels - edges / 2 + (outer rings - holes), in square pixels.
TEST_F(RgnViewFixture, worldPolygonsFromRegions) {
  const struct {
    const char* id;
    std::vector<TRect> on, off, island;  // painted, cleared, painted again
    std::vector<size_t> ringsPerPolygon; // in output order
  } cases[] = {
      {"square-3", {{4, 4, 7, 7}}, {}, {}, {1}},
      {"L", {{0, 0, 6, 3}, {0, 3, 3, 6}}, {}, {}, {1}},
      {"hole-1", {{0, 0, 5, 5}}, {{2, 2, 3, 3}}, {}, {2}},
      {"two-holes", {{10, 10, 30, 20}}, {{13, 13, 16, 17}, {20, 12, 27, 18}}, {}, {3}},
      {"island-in-hole", {{0, 0, 13, 13}}, {{3, 3, 10, 10}}, {{5, 5, 8, 8}}, {2, 1}},
      {"two-blobs", {{0, 0, 4, 4}, {10, 2, 13, 7}}, {}, {}, {1, 1}},
      {"thin-line-only", {{0, 0, 8, 1}}, {}, {}, {}},
  };
  Tview v;
  v.box = TRect{0, 0, 100, 100};
  v.centrex = 1000;
  v.centrey = 2000;
  v.setmp(2);
  TlineMan& lm = getLineman();
  TrgnMake rm;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    Trgn r;
    for (const TRect& q : c.on) r.combine(r, Trgn(q), RGN_OR);
    for (const TRect& q : c.off) r.combine(r, Trgn(q), RGN_DIFF);
    for (const TRect& q : c.island) r.combine(r, Trgn(q), RGN_OR);
    TpolyPolyXYvalues polys;
    EXPECT_EQ(rm.RgnToXY(v, r, polys), !c.ringsPerPolygon.empty());
    ASSERT_EQ(polys.size(), c.ringsPerPolygon.size());
    double area = 0;
    int32_t outer = 0, holes = 0;
    for (size_t i = 0; i < polys.size(); ++i) {
      ASSERT_EQ(polys[i].size(), c.ringsPerPolygon[i]);
      for (size_t k = 0; k < polys[i].size(); ++k) {
        const double a = lm.area(polys[i][k]);
        EXPECT_EQ(a > 0, k == 0) << "polygon " << i << " ring " << k;
        EXPECT_TRUE(lm.closed(polys[i][k]));
        area += a;
        (k == 0 ? outer : holes)++;
      }
    }
    if (polys.empty()) continue;
    int64_t pixels, edges;
    pixelMeasure(r, pixels, edges);
    EXPECT_DOUBLE_EQ(area / 4, double(pixels) - double(edges) / 2 + outer - holes);
    // Bounds in pixels; ring points are pixel centres of the view.
    TRect box;
    r.box(box);
    EXPECT_EQ(rm.minx(), box.left);
    EXPECT_EQ(rm.miny(), box.top);
    EXPECT_EQ(rm.maxx(), box.right - 1);
    EXPECT_EQ(rm.maxy(), box.bottom - 1);
    int32_t px, py;
    v.screenXY(polys[0][0][0].x, polys[0][0][0].y, px, py);
    EXPECT_TRUE(r.contains(px, py));
  }
  // The 3 x 3 square in world units: a 2 x 2 pixel-centre square.
  TpolyPolyXYvalues polys;
  ASSERT_TRUE(rm.RgnToXY(v, Trgn(TRect{4, 4, 7, 7}), polys));
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  lm.bounds(x1, y1, x2, y2, polys[0]);
  EXPECT_DOUBLE_EQ(x1, v.leftx() + 8);
  EXPECT_DOUBLE_EQ(x2, v.leftx() + 12);
  EXPECT_DOUBLE_EQ(y2, v.topy() - 8);
  EXPECT_DOUBLE_EQ(y1, v.topy() - 12);
}

// The region of a random mask covers the area gdal_polygonize.py finds.
TEST(RgnMake, areasAgreeWithGdalPolygonize) {
  KV_NEED_TOOL("gdal_polygonize.py");
  KV_NEED_TOOL("python3");
  const std::string dir = kvtest::freshDir("polygonize");
  std::mt19937 rng(7);
  for (int k = 0; k < 3; ++k) {
    SCOPED_TRACE(k);
    const int w = 40 + 13 * k, h = 30 + 7 * k;
    TdibSection m(w, h, 1);
    std::string pgm = "P5 " + std::to_string(w) + " " + std::to_string(h) + " 255\n";
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const bool on = rng() % 100 < 45u;
        m.setPixel(x, y, on ? clWhite : clBlack);
        pgm += char(on ? 1 : 0);
      }
    kvtest::writeFile(dir + "m.pgm", pgm);
    std::filesystem::remove(dir + "m.geojson");
    ASSERT_EQ(kvtest::runTool(
                  {"gdal_polygonize.py", "-q", dir + "m.pgm", "-f", "GeoJSON", dir + "m.geojson"})
                  .exitCode,
              0);
    const auto py =
        kvtest::runTool({"python3", "-c",
                         "import json,sys\n"
                         "def a(r): return abs(sum(r[i][0]*r[i+1][1]-r[i+1][0]*r[i][1] for i in "
                         "range(len(r)-1)))/2\n"
                         "t=0\n"
                         "for f in json.load(open(sys.argv[1]))['features']:\n"
                         "  if f['properties']['DN']==1:\n"
                         "    c=f['geometry']['coordinates']; t+=a(c[0])-sum(a(r) for r in c[1:])\n"
                         "print(round(t))",
                         dir + "m.geojson"});
    ASSERT_EQ(py.exitCode, 0) << py.err;
    TrgnMake rm;
    Trgn* r = rm.MonoToRgn(m);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(area(*r), std::stoll(py.out));
  }
}

TEST(RgnMake, maskOperations) {
  TdibSection target(6, 4, 24), source(6, 4, 24);
  const TdibSection m = mono(6, 4, {{0, 0, 3, 4}}); // left half inside
  const struct {
    const char* id;
    int32_t inner, outer;
    double io, oo;
    TColorRef in, out; // target at (1, 1) and (4, 1)
  } cases[] = {
      {"red-30", maskOp_colour, maskOp_nochange, 30, 100, RGB(255, 178, 178), clWhite},
      {"copy-grey", maskOp_copy, maskOp_grey, 100, 100, RGB(10, 20, 30), RGB(20, 20, 20)},
      {"meta-50", maskOp_metaclip, maskOp_colour, 50, 100, RGB(255, 255, 128), RGB(0, 0, 255)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    target.fill(clWhite);
    source.fill(RGB(10, 20, 30));
    TmaskOp op;
    op.doMask(target, &source, &m, TRect{-5, -5, 50, 50}, c.inner, RGB(255, 0, 0), c.io, c.outer,
              RGB(0, 0, 255), c.oo);
    EXPECT_EQ(target.pixel(1, 1), c.in);
    EXPECT_EQ(target.pixel(4, 1), c.out);
  }
  // A clip narrows the inside.
  TmaskOp op;
  op.setClip(6, 4, Tpoints{{0, 0}, {2, 0}, {2, 4}, {0, 4}}, {});
  target.fill(clWhite);
  op.doMask(target, nullptr, &m, TRect{0, 0, 5, 3}, maskOp_colour, clBlack, 100, maskOp_nochange, 0,
            100);
  EXPECT_EQ(target.pixel(1, 1), clBlack);
  EXPECT_EQ(target.pixel(2, 1), clWhite);
}
