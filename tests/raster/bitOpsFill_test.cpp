// The pixel toolbox's fills and warps: rectangles, masks and their fill
// modes, polygons with holes, stripes, triangle copies, quarter turns,
// shrinking and rendering georeferenced bitmaps.
#include <algorithm>
#include <cmath>
#include <random>
#include <set>

#include "foundation/r_base.h"
#include "graphics/r_view.h"
#include "platform/gdi/canvas.h"
#include "platform/gdi/dib.h"
#include "platform/gdi/region.h"
#include "raster/r_bitMan.h"
#include "raster/r_bitOps.h"
#include "tests/common/kvtest.h"
#include "tests/raster/rasterFixtures.h"

using namespace korvane;

namespace {

TdibSection bofBitmap(int32_t w, int32_t h, TColorRef c) {
  TdibSection d;
  d.create(w, h, 24);
  d.fill(c);
  return d;
}
int32_t bofChanged(const TdibSection& d, TColorRef was) {
  int32_t n = 0;
  for (int32_t y = 0; y < d.height(); y++)
    for (int32_t x = 0; x < d.width(); x++) n += d.pixel(x, y) != was;
  return n;
}

} // namespace

TEST(BitOpsFill, rectanglesAndMasks) {
  TBitOps ops;
  TdibSection low = bofBitmap(10, 9, 0), ok = bofBitmap(10, 10, 0);
  ops.FillRect(low, TRect{0, 0, 2, 2}, RGB(255, 255, 255), 100);
  EXPECT_EQ(bofChanged(low, 0), 0);
  ops.FillRect(ok, TRect{0, 0, 2, 2}, RGB(255, 255, 255), 100);
  EXPECT_EQ(bofChanged(ok, 0), 4);
  ops.FillRect(ok, TRect{5, 5, 6, 6}, 0, 10, [](TBitOps* o) {
    o->pendingOpacity = 150;
    o->pendingR = 200;
  });
  EXPECT_EQ(ok.pixel(5, 5), RGB(200, 0, 0));

  TdibSection mask;
  mask.create(4, 4, 1); // all black
  TdibSection d = bofBitmap(4, 4, 0);
  ops.doFillMask(d, mask, nullptr, RGB(0, 255, 0), 100, 11, nullptr);
  std::set<std::pair<int, int>> got;
  for (int y = 0; y < 4; y++)
    for (int x = 0; x < 4; x++)
      if (d.pixel(x, y) != 0) got.insert({x, y});
  EXPECT_EQ(got, (std::set<std::pair<int, int>>{{0, 0}, {3, 1}, {2, 2}, {1, 3}}));

  TdibSection white;
  white.create(10, 10, 1);
  ops.FillRgn(white, Trgn::fromRect(0, 0, 10, 10), true);
  TdibSection e = bofBitmap(10, 10, 0);
  int32_t seen = 0;
  const TRect b{0, 0, 2, 2};
  ops.FillMask(e, white, &b, [&](TBitOps* o) { seen++, o->pendingOpacity = 0; });
  EXPECT_EQ(seen, 9); // inclusive bounds
  EXPECT_EQ(bofChanged(e, 0), 0);
}

// A mask narrower and shorter than the bitmap: only the mask's own pixels
// are considered, so its row padding and missing rows choose nothing.
TEST(BitOpsFill, narrowMaskStaysInside) {
  TBitOps ops;
  TdibSection mask;
  mask.create(3, 2, 1);
  TdibSection d = bofBitmap(40, 40, 0);
  ops.doFillMask(d, mask, nullptr, RGB(255, 0, 0), 100, 10, nullptr);
  EXPECT_EQ(bofChanged(d, 0), 6);
  EXPECT_EQ(d.pixel(2, 1), RGB(255, 0, 0));
  EXPECT_EQ(d.pixel(3, 0), 0u);
  EXPECT_EQ(d.pixel(0, 2), 0u);
}

// A 1-bit mask filled from a region reads back in gdallocationinfo: 1 inside.
TEST(BitOpsFill, maskReadsInGdal) {
  KV_NEED_TOOL("gdallocationinfo");
  const std::string dir = kvtest::freshDir("bofmask");
  TBitOps ops;
  TdibSection mask;
  mask.create(37, 21, 1);
  ops.FillRgn(mask, Trgn::fromRect(5, 3, 30, 9), true);
  ops.FillRgn(mask, Trgn::fromRect(10, 4, 12, 6), false);
  ASSERT_TRUE(getBitman().savetofile(mask, dir + "m.bmp"));
  const struct {
    int x, y;
    const char* want;
  } probes[] = {{5, 3, "1\n"},  {29, 8, "1\n"}, {30, 8, "0\n"}, {4, 3, "0\n"},
                {11, 5, "0\n"}, {12, 5, "1\n"}, {36, 20, "0\n"}};
  for (const auto& p : probes) {
    const auto r = kvtest::runTool(
        {"gdallocationinfo", "-valonly", dir + "m.bmp", std::to_string(p.x), std::to_string(p.y)});
    EXPECT_EQ(r.out, p.want) << p.x << "," << p.y << " " << r.err;
  }
}

// The inner edge band: a square 40 px wide with a square hole, band 3 px,
// at opacity 50; pixels within 3 px inside every boundary take the edge
// colour, the rest of the area the fill, the hole and the outside nothing.
// At opacity 100 without a mask there is no band.
TEST(BitOpsFill, polygonEdgeBand) {
  TBitOps ops;
  const std::vector<TPoint> pts = {{10, 10}, {50, 10}, {50, 50}, {10, 50},
                                   {25, 25}, {35, 25}, {35, 35}, {25, 35}};
  const TColorRef fill = RGB(100, 0, 0), edge = RGB(0, 200, 0);
  TdibSection d = bofBitmap(60, 60, 0);
  ops.polygon(d, pts, {4, 4}, fill, 50, 3, edge, 50);
  const struct {
    const char* id;
    int x, y;
    TColorRef want;
  } cases[] = {
      {"band-1 outside", 9, 30, 0},
      {"band-2 left edge", 10, 30, RGB(0, 100, 0)},
      {"band-3 third column", 12, 30, RGB(0, 100, 0)},
      {"band-4 past the band", 13, 30, RGB(50, 0, 0)},
      {"band-5 right edge", 49, 30, RGB(0, 100, 0)},
      {"band-6 right past", 46, 30, RGB(50, 0, 0)},
      {"band-7 top", 30, 12, RGB(0, 100, 0)},
      {"band-8 beside the hole", 24, 30, RGB(0, 100, 0)},
      {"band-9 clear of both", 18, 30, RGB(50, 0, 0)},
      {"band-10 hole", 30, 30, 0},
      {"band-11 below the hole", 30, 37, RGB(0, 100, 0)},
      {"band-12 corner", 11, 11, RGB(0, 100, 0)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(d.pixel(c.x, c.y), c.want);
  }
  TdibSection opaque = bofBitmap(60, 60, 0);
  ops.polygon(opaque, pts, {4, 4}, fill, 100, 3, edge, 50);
  EXPECT_EQ(opaque.pixel(10, 30), fill);
  EXPECT_EQ(opaque.pixel(18, 30), fill);
  // A single part reaching beyond the bitmap: its band stays inside.
  TdibSection edgeOut = bofBitmap(20, 20, 0);
  ops.polygon(edgeOut, {{-5, -5}, {19, -5}, {19, 19}, {-5, 19}}, {}, fill, 50, 2, edge, 100);
  EXPECT_EQ(edgeOut.pixel(17, 5), edge);
  EXPECT_EQ(edgeOut.pixel(15, 5), RGB(50, 0, 0));
}

// On a bitmap with a canvas, an opaque polygon without a mask is filled and
// outlined by the canvas's pen (the edge band unused); below 100 or with a
// mask it is blended into the pixels with its edge band and no pen.
TEST(BitOpsFill, opaquePolygonOutlinedByTheCanvasPen) {
  TBitOps ops;
  const std::vector<TPoint> square = {{10, 10}, {30, 10}, {30, 30}, {10, 30}};
  const TColorRef fill = RGB(200, 0, 0), pen = RGB(0, 0, 255);
  TdibSection everywhere;
  ASSERT_TRUE(everywhere.create(40, 40, 1));
  everywhere.palette() = {0x000000, 0xFFFFFF};
  for (int32_t y = 0; y < 40; y++) std::fill_n(everywhere.scanLine(y), 8, uint8_t(0xFF));
  const struct {
    const char* id;
    double opacity;
    bool mask;
    TColorRef edgePixel, inside;
  } cases[] = {
      {"outline-1.1 opaque: the pen on the edge", 100, false, pen, fill},
      {"outline-1.2 at 99: the edge band, no pen", 99, false, RGB(255, 255, 0), RGB(198, 3, 0)},
      {"outline-1.3 opaque through a mask: the edge band, no pen", 100, true, RGB(255, 255, 0),
       fill},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    Tbitmap bm(40, 40);
    bm.Dib().fill(RGB(0, 255, 0));
    bm.Canvas().Pen.Color = pen;
    bm.Canvas().Pen.Width = 1;
    bm.Canvas().Pen.Style = psSolid;
    ops.polygon(bm, square, {}, fill, c.opacity, 3, RGB(255, 255, 0), 100,
                c.mask ? &everywhere : nullptr);
    EXPECT_EQ(bm.Dib().pixel(20, 10), c.edgePixel);
    EXPECT_EQ(bm.Dib().pixel(10, 20), c.edgePixel);
    EXPECT_EQ(bm.Dib().pixel(20, 20), c.inside);
    EXPECT_EQ(bm.Dib().pixel(5, 5), RGB(0, 255, 0));
  }
}

TEST(BitOpsFill, polygonsAndStripes) {
  TBitOps ops;
  TdibSection d = bofBitmap(20, 20, 0);
  std::vector<TPoint> pts = {{0, 0}, {20, 0}, {20, 20}, {0, 20},
                             {5, 5}, {15, 5}, {15, 15}, {5, 15}};
  ops.polygon(d, pts, {4, 4}, RGB(100, 0, 0), 50);
  EXPECT_EQ(d.pixel(1, 1), RGB(50, 0, 0));
  EXPECT_EQ(d.pixel(10, 10), 0u); // the hole
  TdibSection mask;
  mask.create(20, 20, 1);
  TBitOps::setMono(mask, 2, 2, true);
  TdibSection m = bofBitmap(20, 20, 0);
  ops.polygon(m, pts, {4, 4}, RGB(100, 0, 0), 50, &mask);
  EXPECT_EQ(bofChanged(m, 0), 1);

  const struct {
    int x, y;
    int32_t opacity;
    TColorRef colour;
  } stripes[] = {{3, 7, 100, RGB(255, 255, 0)}, {0, 1, 100, RGB(1, 2, 3)}, {2, 3, 0, RGB(1, 2, 3)}};
  for (const auto& s : stripes) {
    ops.pendingx = s.x, ops.pendingy = s.y, ops.pendingOpacity = 0;
    ops.pendingR = 1, ops.pendingG = 2, ops.pendingB = 3;
    ops.doNeedPixel2(&ops);
    EXPECT_EQ(ops.pendingOpacity, s.opacity);
    EXPECT_EQ(RGB(ops.pendingR, ops.pendingG, ops.pendingB), s.colour);
  }
  TdibSection p = bofBitmap(20, 20, 0);
  ops.patternPolygon(p, {{0, 0}, {20, 0}, {20, 20}, {0, 20}}, {}, RGB(255, 0, 0), 0,
                     [&](TBitOps* o) { o->doNeedPixel2(o); });
  EXPECT_EQ(p.pixel(0, 0), RGB(255, 255, 0));
  EXPECT_EQ(p.pixel(1, 0), RGB(255, 0, 0));
  EXPECT_EQ(p.pixel(5, 0), 0u);
}

TEST(BitOpsFill, trianglesTurnsAndShrinks) {
  TBitOps ops;
  TdibSection src = bofBitmap(10, 10, RGB(9, 8, 7));
  TdibSection t = bofBitmap(20, 20, 0);
  int32_t calls = 0;
  ops.onSetPixel = [&](TBitOps*) { calls++; };
  const TRect away{15, 15, 20, 20};
  ops.bittri(t, 0, 0, 0, 0, 9, 0, 9, 0, 0, 9, 0, 9, src, &away);
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(bofChanged(t, 0), 0);
  // A view box larger than the target: drawn, and only inside the target.
  const TRect wide{-100, -100, 1000, 1000};
  ops.bittri(t, -50, -50, 0, 0, 500, -50, 9, 0, -50, 500, 0, 9, src, &wide);
  EXPECT_GT(calls, 0);
  EXPECT_EQ(t.pixel(0, 0), RGB(9, 8, 7));

  TdibSection ab = bofBitmap(2, 1, RGB(1, 1, 1));
  ab.setPixel(1, 0, RGB(2, 2, 2));
  TdibSection r = bofBitmap(8, 8, 0);
  TBitOps::revolve(r, ab, 5, 5, true);
  EXPECT_EQ(r.pixel(5, 5), RGB(1, 1, 1));
  EXPECT_EQ(r.pixel(5, 6), RGB(2, 2, 2));
  TBitOps::revolve(r, ab, 0, 7, false);
  EXPECT_EQ(r.pixel(0, 7), RGB(1, 1, 1));
  EXPECT_EQ(r.pixel(0, 6), RGB(2, 2, 2));

  const struct {
    const char* id;
    int32_t w, h, to, nw, nh;
  } shrinks[] = {{"shrink-1 half", 100, 50, 25, 50, 25}, {"shrink-2 to one row", 100, 50, 1, 2, 2}};
  for (const auto& s : shrinks) {
    SCOPED_TRACE(s.id);
    auto out = ops.shrink(bofBitmap(s.w, s.h, 0xFFFFFF), s.to, 0xFFFFFF);
    ASSERT_TRUE(out);
    EXPECT_EQ(out->width(), s.nw);
    EXPECT_EQ(out->height(), s.nh);
    EXPECT_EQ(bofChanged(*out, 0xFFFFFF), 0);
  }
  TdibSection half = bofBitmap(4, 2, 0xFFFFFF);
  half.setPixel(0, 0, RGB(100, 100, 100));
  half.setPixel(1, 1, RGB(50, 50, 50));
  auto s = ops.shrink(half, 1, 0);
  ASSERT_EQ(s->height(), 2);                     // at least two rows
  EXPECT_EQ(s->pixel(0, 0), RGB(100, 100, 100)); // white left out of the average
  EXPECT_EQ(s->pixel(0, 1), RGB(50, 50, 50));
  EXPECT_EQ(s->pixel(1, 1), RGB(255, 255, 255));
}

TEST(BitOpsFill, renderBitmap) {
  createOs();
  TBitOps ops;
  Tbitmap out(20, 20);
  out.Dib().fill(0);
  Tview v;
  v.box = TRect{0, 0, 20, 20};
  v.setppmm(1);
  v.setmp(1);
  v.setbm(&out);
  v.centrex = 10, v.centrey = 10;
  TdibSection bm = bofBitmap(10, 10, RGB(200, 100, 0));
  EXPECT_TRUE(ops.RenderBitmap(v, bm, -30, 0, 1, 100).isEmpty());
  const TRect touch = ops.RenderBitmap(v, bm, -10, 0, 1, 100);
  EXPECT_EQ(touch.left, 0);
  EXPECT_EQ(touch.right, 0);
  const TRect r = ops.RenderBitmap(v, bm, 5, 5, 1, 50);
  EXPECT_EQ(r.left, 5);
  EXPECT_EQ(r.top, 5);
  EXPECT_EQ(r.right, 15);
  EXPECT_EQ(out.Dib().pixel(5, 5), RGB(100, 50, 0));
  EXPECT_EQ(out.Dib().pixel(15, 15), 0u);

  // Columns alternately black and white, zoomed out 2x: the blender's
  // stretch averages them to grey, where a nearest pick gives black or white.
  TdibSection stripes = bofBitmap(20, 20, 0);
  for (int32_t y = 0; y < 20; y++)
    for (int32_t x = 1; x < 20; x += 2) stripes.setPixel(x, y, 0xFFFFFF);
  Tbitmap half(20, 20);
  half.Dib().fill(RGB(0, 0, 255));
  Tview h;
  h.box = TRect{0, 0, 20, 20};
  h.setppmm(1);
  h.setmp(2);
  h.setbm(&half);
  h.centrex = 20, h.centrey = 20;
  const TRect hr = ops.RenderBitmap(h, stripes, 0, 0, 1, 100);
  EXPECT_EQ(hr, (TRect{0, 10, 10, 20}));
  const TColorRef g = half.Dib().pixel(4, 15);
  EXPECT_NEAR(int(g & 255), 128, 2);
  EXPECT_EQ(half.Dib().pixel(10, 15), RGB(0, 0, 255)); // right of the rectangle
}

// An abort before shrinking leaves every row as created.
TEST(BitOpsFill, shrinkStopsOnAbort) {
  TBitOps ops;
  os.setabort(true);
  auto s = ops.shrink(bofBitmap(40, 40, RGB(10, 20, 30)), 10, 0xFFFFFF);
  os.setabort(false);
  ASSERT_TRUE(s);
  EXPECT_EQ(bofChanged(*s, 0), 0);
  auto t = ops.shrink(bofBitmap(40, 40, RGB(10, 20, 30)), 10, 0xFFFFFF);
  EXPECT_EQ(t->pixel(5, 5), RGB(10, 20, 30));
}

// Random star polygons with a star hole: the filled pixels are those
// gdal_rasterize burns but for a few along the edges.
TEST(BitOpsFill, polygonsLikeGdalRasterize) {
  KV_NEED_TOOL("gdal_rasterize");
  const std::string dir = kvtest::freshDir("bofrast");
  std::mt19937 rng(122);
  std::uniform_real_distribution<double> u(0.6, 1.0);
  const int32_t W = 110, H = 90;
  for (int trial = 0; trial < 4; trial++) {
    SCOPED_TRACE(trial);
    auto star = [&](double cx, double cy, double r, int n) {
      std::vector<TPoint> p;
      for (int i = 0; i < n; i++) {
        const double a = 2 * M_PI * i / n, rr = r * u(rng);
        p.push_back({int32_t(std::lround(cx + rr * std::cos(a))),
                     int32_t(std::lround(cy + rr * std::sin(a)))});
      }
      return p;
    };
    const std::vector<TPoint> outer = star(55, 45, 40, 8 + trial), hole = star(55, 45, 12, 5);
    std::vector<TPoint> pts = outer;
    pts.insert(pts.end(), hole.begin(), hole.end());
    TBitOps ops;
    TdibSection d = bofBitmap(W, H, 0);
    ops.polygon(d, pts, {int32_t(outer.size()), int32_t(hole.size())}, RGB(255, 255, 255), 100);
    std::string burnt;
    ASSERT_NO_FATAL_FAILURE(rasterfx::gdalBurnPolygon(dir, "p" + std::to_string(trial) + ".bin",
                                                      outer, hole, W, H, burnt));
    int32_t inside = 0;
    const int32_t differ = rasterfx::burnDiffers(
        burnt, W, H, [&](int32_t x, int32_t y) { return d.pixel(x, y) != 0; }, inside);
    EXPECT_GT(inside, 1500);
    EXPECT_LT(differ, 50) << "of " << inside;
  }
}

TEST(BitOpsFill, highlights) {
  TBitOps ops;
  const std::vector<TPoint> sq = {{10, 10}, {40, 10}, {40, 40}, {10, 40}};
  Tbitmap sel(50, 50), unsel(50, 50), sym(50, 50);
  for (Tbitmap* b : {&sel, &unsel, &sym}) b->Dib().fill(0);
  ops.highLightObject(sel, 6, sq, {}, true);
  ops.highLightObject(unsel, 6, sq, {}, false);
  ops.highLightObject(sym, 17, sq, {}, true);
  EXPECT_EQ(bofChanged(sym.Dib(), 0), 0);
  // Inside: stripes yellow, the object's colour, yellow every ten pixels.
  EXPECT_EQ(sel.Dib().pixel(20, 20), RGB(255, 255, 0));   // k = 0
  EXPECT_EQ(sel.Dib().pixel(21, 20), RGB(255, 0, 0));     // k = 1: red when selected
  EXPECT_EQ(unsel.Dib().pixel(21, 20), RGB(255, 255, 0)); // yellow alone
  EXPECT_EQ(sel.Dib().pixel(25, 20), 0u);                 // between the stripes
  EXPECT_EQ(sel.Dib().pixel(25, 10), RGB(255, 0, 0));     // the red outline
  EXPECT_EQ(unsel.Dib().pixel(25, 10), RGB(255, 255, 0)); // its yellow inner line
  Tbitmap pt(50, 50);
  pt.Dib().fill(0);
  ops.highLightObject(pt, 1, {{25, 25}}, {}, false);
  EXPECT_EQ(pt.Dib().pixel(25, 25), 0u); // rings only
  EXPECT_NE(pt.Dib().pixel(25, 13), 0u);
}

// An axis-parallel rectangle: the source stretched exactly, the two halves
// meeting without a gap along the diagonal.
TEST(BitOpsFill, bitquadRectangle) {
  TBitOps ops;
  Tbitmap src(20, 10);
  for (int32_t y = 0; y < 10; y++)
    for (int32_t x = 0; x < 20; x++) src.Dib().setPixel(x, y, RGB(10 * x, 20 * y, 7));
  Tbitmap out(30, 20);
  out.Dib().fill(RGB(1, 1, 1));
  ops.bitquad(out.Canvas(), 5, 5, 25, 5, 25, 15, 5, 15, TRect{0, 0, 20, 10}, src);
  int32_t bad = 0;
  for (int32_t y = 0; y < 10; y++)
    for (int32_t x = 0; x < 20; x++) bad += out.Dib().pixel(5 + x, 5 + y) != src.Dib().pixel(x, y);
  EXPECT_LE(bad, 2);
  EXPECT_EQ(out.Dib().pixel(4, 5), RGB(1, 1, 1));
  EXPECT_EQ(out.Dib().pixel(25, 15), RGB(1, 1, 1));
}
