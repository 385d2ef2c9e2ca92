// Freehand region brush and line tidying: brush shapes, stamps along strokes,
// a painting from press to region and polygons, pen widths in world units,
// clipping, failure paths, thinning passes and tidying of staircases.
#include "graphics/r_brush.h"

#include <cmath>

#include "foundation/r_base.h"
#include "geometry/r_Geom.h"
#include "graphics/r_rgnMake.h"
#include "graphics/r_view.h"
#include "platform/gdi/canvas.h"
#include "platform/gdi/dib.h"
#include "platform/gdi/region.h"
#include "tests/common/kvtest.h"

using namespace korvane;

namespace {

struct BrushFixture : ::testing::Test {
  void SetUp() override {
    createOs();
    view = std::make_unique<Tview>();
    view->box = TRect{0, 0, 200, 150};
    view->centrex = 500000;
    view->centrey = 200000;
    view->setmp(10);
  }
  void TearDown() override {
    view.reset();
    freeOs();
  }
  std::unique_ptr<Tview> view;
};

bool white(const TdibSection& m, int32_t x, int32_t y) {
  return m.scanLine(y)[x >> 3] & (0x80 >> (x & 7));
}

// The white pixels of a 1-bit bitmap as a region.
Trgn whiteRegion(const TdibSection& m) {
  TrgnMake rm;
  const Trgn* r = rm.MonoToRgn(m);
  return r ? *r : Trgn();
}

int64_t pixelCount(const Trgn& r) {
  int64_t n = 0;
  for (const TRect& q : r.rects()) n += int64_t(q.width()) * q.height();
  return n;
}

} // namespace

// penwidth 10: i = 5; the triangles have k = 6, dx = 5, dy = 3.
TEST(Brush, shapes) {
  TdibSection m(200, 200, 1);
  Tcanvas c(&m);
  c.Brush.Color = clWhite;
  TrgnDraw rd;
  rd.setPenWidth(10);
  const TPoint up[4] = {{100, 94}, {105, 103}, {95, 103}, {100, 94}};
  const TPoint down[4] = {{100, 106}, {105, 97}, {95, 97}, {100, 106}};
  const struct {
    const char* id;
    int32_t shape;
    Trgn expected; // empty: checked by box and count below
  } cases[] = {
      {"square", brush_square, Trgn(TRect{95, 95, 105, 105})},
      {"tri-up", brush_tri_up, Trgn::fromPolygon(up, 4, ALTERNATE)},
      {"tri-down", brush_tri_down, Trgn::fromPolygon(down, 4, ALTERNATE)},
      {"circle", brush_circle, Trgn()},
      {"unknown", 9, Trgn()},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.id);
    m.fill(clBlack);
    rd.brushShape = k.shape;
    rd.DrawBrush(c, 100, 100);
    EXPECT_EQ(c.Pen.Style, psSolid);
    const Trgn got = whiteRegion(m);
    if (k.shape == brush_circle) {
      TRect box;
      got.box(box);
      EXPECT_GE(box.left, 95);
      EXPECT_GE(box.top, 95);
      EXPECT_LE(box.right, 105);
      EXPECT_LE(box.bottom, 105);
      EXPECT_TRUE(got.contains(100, 100));
      EXPECT_FALSE(got.contains(95, 95));
      EXPECT_NEAR(double(pixelCount(got)), 78.5, 12);
    } else if (k.shape == 9) {
      EXPECT_TRUE(got.isEmpty());
    } else {
      EXPECT_FALSE(got.isEmpty());
      EXPECT_TRUE(got.equals(k.expected));
    }
  }
  // A one-pixel brush has i = 0: circle and square cover nothing.
  rd.setPenWidth(1);
  for (int32_t shape : {brush_circle, brush_square}) {
    m.fill(clBlack);
    rd.brushShape = shape;
    rd.DrawBrush(c, 100, 100);
    EXPECT_TRUE(whiteRegion(m).isEmpty()) << shape;
  }
}

// Stamps fall on the rounded line one pixel step at a time along the longer
// axis, and at the end. With a 2-pixel square each stamp at (x, y) covers
// columns x-1..x and rows y-1..y.
TEST_F(BrushFixture, strokeStamps) {
  const struct {
    const char* id;
    TPoint from, to;
    std::vector<TPoint> stamps;
  } cases[] = {
      {"along-x", {10, 20}, {14, 20}, {{10, 20}, {11, 20}, {12, 20}, {13, 20}, {14, 20}}},
      {"along-y", {10, 10}, {12, 15}, {{10, 10}, {10, 11}, {11, 12}, {11, 13}, {12, 14}, {12, 15}}},
      {"backwards", {30, 30}, {27, 29}, {{30, 30}, {29, 30}, {28, 29}, {27, 29}}},
  };
  TrgnDraw rd;
  rd.setView(view.get());
  rd.setPenWidth(2);
  rd.brushShape = brush_square;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    rd.MouseDown(c.from.x, c.from.y);
    rd.MouseMove(c.to.x, c.to.y);
    Trgn expected;
    for (const TPoint& s : c.stamps)
      expected.combine(expected, Trgn(TRect{s.x - 1, s.y - 1, s.x + 1, s.y + 1}), RGN_OR);
    EXPECT_TRUE(whiteRegion(rd.getbm()).equals(expected));
    const TRect last = rd.getLast();
    EXPECT_EQ(last.left, std::min(c.from.x, c.to.x) - 1);
    EXPECT_EQ(last.bottom, std::max(c.from.y, c.to.y) + 1);
    // A second move to the same pixel stamps nothing.
    rd.getbm().fill(clBlack);
    rd.MouseMove(c.to.x, c.to.y);
    EXPECT_TRUE(whiteRegion(rd.getbm()).isEmpty());
    rd.MouseQuit();
  }
}

TEST_F(BrushFixture, paintingToPolygons) {
  TrgnDraw rd;
  int results = 0;
  rd.onResult = [&](TzqObject* sender) { results += sender == &rd; };
  // Without a view nothing paints.
  rd.MouseDown(50, 50);
  EXPECT_FALSE(rd.drawing());
  EXPECT_FALSE(rd.MouseUp());

  rd.setView(view.get());
  rd.setPenWidth(10);
  rd.brushShape = brush_square;
  rd.MouseDown(50, 50);
  EXPECT_TRUE(rd.drawing());
  rd.MouseMove(80, 60);
  const TRect b = rd.getBox();
  EXPECT_EQ(b.left, 45);
  EXPECT_EQ(b.top, 45);
  EXPECT_EQ(b.right, 85);
  EXPECT_EQ(b.bottom, 65);
  ASSERT_TRUE(rd.MouseUp());
  EXPECT_FALSE(rd.drawing());
  EXPECT_EQ(results, 1);
  ASSERT_NE(rd.result(), nullptr);
  EXPECT_TRUE(rd.result()->contains(65, 55));
  EXPECT_FALSE(rd.result()->contains(50, 64));
  TpolyPolyXYvalues polys;
  ASSERT_TRUE(rd.getXY(polys));
  ASSERT_EQ(polys.size(), 1u);
  ASSERT_EQ(polys[0].size(), 1u);
  const double area = getLineman().area(polys[0][0]);
  EXPECT_GT(area, 0);
  EXPECT_NEAR(area / 100, double(pixelCount(*rd.result())), 0.2 * pixelCount(*rd.result()));
  // Moves after the release do nothing; a later scan of the maker retires the result.
  rd.MouseMove(150, 100);
  EXPECT_FALSE(white(rd.getbm(), 150, 100));
  rd.regionMaker().MonoToRgn(rd.getbm());
  EXPECT_FALSE(rd.getXY(polys));
  EXPECT_TRUE(polys.empty());

  // A new press clears the view box; a one-pixel brush paints nothing.
  rd.setPenWidth(1);
  rd.MouseDown(20, 20);
  EXPECT_EQ(rd.result(), nullptr);
  EXPECT_FALSE(white(rd.getbm(), 65, 55));
  rd.MouseMove(40, 30);
  EXPECT_FALSE(rd.MouseUp());
  EXPECT_EQ(results, 1);
  EXPECT_FALSE(rd.getXY(polys));

  // A quit painting makes no region.
  rd.setPenWidth(6);
  rd.MouseDown(20, 20);
  rd.MouseQuit();
  EXPECT_FALSE(rd.drawing());
  EXPECT_FALSE(rd.MouseUp());
}

TEST_F(BrushFixture, widthsClipAndPolylines) {
  TrgnDraw rd;
  rd.setView(view.get());
  // 1000 m at 10 m a pixel: 100 pixels, taken at every press.
  rd.setwid(1000);
  rd.MouseDown(100, 75);
  EXPECT_EQ(rd.penwidth(), 100);
  rd.MouseQuit();
  view->setmp(20);
  rd.MouseDown(100, 75);
  EXPECT_EQ(rd.penwidth(), 50);
  rd.MouseQuit();
  rd.setPenWidth(8);
  EXPECT_EQ(rd.penWidthMetres(), 0);
  rd.MouseDown(100, 75);
  EXPECT_EQ(rd.penwidth(), 8);
  rd.MouseQuit();
  view->setmp(10);

  // Strokes stay inside the clip region.
  const Trgn clip(TRect{0, 0, 60, 150});
  rd.clipRgn = &clip;
  rd.brushShape = brush_circle;
  ASSERT_TRUE(rd.Polyline(Tpoints{{30, 40}, {100, 40}}));
  TRect box;
  rd.result()->box(box);
  EXPECT_EQ(box.right, 60);
  EXPECT_LE(box.left, 30);
  rd.clipRgn = nullptr;

  // World points through the view.
  const Txyvalues line = {{view->leftx() + 300, view->topy() - 500},
                          {view->leftx() + 900, view->topy() - 500}};
  ASSERT_TRUE(rd.Polyline(line));
  EXPECT_TRUE(rd.result()->contains(60, 50));
  EXPECT_FALSE(rd.result()->contains(60, 60));
  EXPECT_FALSE(rd.Polyline(Tpoints{}));
}

TEST(TidyLine, thinningPass) {
  TTidyLine tl;
  Txyvalues out;
  tl.thin(Txyvalues{{0, 0}, {1, 0}, {1, 1}, {2, 1}, {2, 2}}, out);
  EXPECT_EQ(out, (Txyvalues{{0, 0}, {1, 0}, {2, 1.5}, {2, 2}}));
  tl.thin(Txyvalues{}, out);
  EXPECT_TRUE(out.empty());
}

TEST(TidyLine, staircases) {
  TTidyLine tl;
  TlineMan& lm = getLineman();
  // A staircase along the diagonal becomes a few long segments with the same ends.
  Txyvalues stairs;
  for (int i = 0; i < 20; ++i) {
    stairs.push_back({double(i), double(i)});
    stairs.push_back({double(i + 1), double(i)});
  }
  stairs.push_back({20, 20});
  Txyvalues xy = stairs;
  tl.tidy(4, xy);
  EXPECT_LE(xy.size(), 4u);
  EXPECT_EQ(xy.front(), stairs.front());
  EXPECT_EQ(xy.back(), stairs.back());
  for (const xyrec& p : xy) EXPECT_NEAR(p.x, p.y, 1.0);

  // A range keeps the vertices outside it.
  Txyvalues part = stairs;
  tl.tidy(4, 10, 30, part);
  EXPECT_LT(part.size(), stairs.size());
  for (int i = 0; i <= 10; ++i) EXPECT_EQ(part[size_t(i)], stairs[size_t(i)]);
  for (int i = 0; i <= 10; ++i) EXPECT_EQ(part[part.size() - 1 - i], stairs[stairs.size() - 1 - i]);
  EXPECT_NEAR(lm.linelength(part), lm.linelength(stairs), 12);

  // Ranges outside the line or empty leave it alone.
  for (const auto& [s, f] : {std::pair{-1, 5}, {5, 41}, {7, 7}, {9, 3}}) {
    Txyvalues same = stairs;
    tl.tidy(4, s, f, same);
    EXPECT_EQ(same, stairs) << s << " " << f;
  }
  Txyvalues tiny = {{1, 1}};
  tl.tidy(4, tiny);
  EXPECT_EQ(tiny.size(), 1u);
}

TEST_F(BrushFixture, tidyThroughView) {
  TTidyLine tl;
  Tpoints px;
  for (int i = 0; i < 30; ++i) {
    px.push_back({10 + i, 10 + i});
    px.push_back({11 + i, 10 + i});
  }
  Txyvalues xy;
  tl.tidy(*view, xy, px);
  ASSERT_GE(xy.size(), 2u);
  EXPECT_LE(xy.size(), 4u);
  double x, y;
  view->worldXY(x, y, 10, 10);
  EXPECT_EQ(xy.front(), (xyrec{x, y}));
  view->worldXY(x, y, 40, 39);
  EXPECT_EQ(xy.back(), (xyrec{x, y}));
}
