// The view transform: scale invariants, world/pixel round trips under
// rotation, line and multi-part conversion, bounds, zooming and history.
#include "graphics/r_view.h"

#include <cmath>
#include <utility>

#include "foundation/r_base.h"
#include "foundation/r_units.h"
#include "tests/common/kvtest.h"

using namespace korvane;

namespace {

struct ViewFixture : ::testing::Test {
  void SetUp() override { createOs(); }
  void TearDown() override { freeOs(); }
};

Tview* sizedView(Tview& v, double rotation) {
  v.box = TRect{10, 20, 811, 621}; // odd sizes give half pixels at the centre
  v.centrex = 530000.25;
  v.centrey = 180000.75;
  v.rotation = rotation;
  v.setscale(25000);
  return &v;
}

} // namespace

TEST_F(ViewFixture, newViewAndScaleInvariants) {
  Tview v;
  const double ppmm = os.getppmm();
  EXPECT_EQ(v.scale(), 10000);
  EXPECT_DOUBLE_EQ(v.mp(), 10 / ppmm);
  EXPECT_DOUBLE_EQ(v.snap(), 3 * v.mp());
  EXPECT_EQ(v.magnify, 1);
  EXPECT_EQ(v.leftx(), v.centrex);
  EXPECT_EQ(v.topy(), v.centrey);
  EXPECT_TRUE(v.isScreen());
  for (double bad : {0.0, -5.0}) {
    v.setscale(bad);
    EXPECT_EQ(v.scale(), 0.001);
  }
  v.setmp(2.5);
  EXPECT_NEAR(v.mp(), 2.5, 1e-12);
  EXPECT_NEAR(v.scale(), 2.5 * 1000 * ppmm, 1e-6);
  v.mpy = 7;
  v.setscale(5000);
  EXPECT_EQ(v.mpy, 0);
  v.neatScale = true;
  v.setscale(12345);
  EXPECT_EQ(v.scale(), units->NeatScale(12345));
  EXPECT_DOUBLE_EQ(v.mp(), v.scale() / (ppmm * 1000));
  v.setppmm(ppmm * 2);
  EXPECT_FALSE(v.isScreen());
}

TEST_F(ViewFixture, roundTripsAtRotations) {
  for (double rot : {0.0, 37.0, 90.0, -123.5}) {
    SCOPED_TRACE(rot);
    Tview v;
    sizedView(v, rot);
    for (double dx : {-3000.5, 0.0, 17.125, 12000.0})
      for (double dy : {-800.0, 0.0, 4321.75}) {
        const double x = v.centrex + dx, y = v.centrey + dy;
        double sx, sy, bx, by;
        v.screenXYd(x, y, sx, sy);
        v.worldXY(bx, by, sx, sy);
        EXPECT_NEAR(bx, x, 1e-9);
        EXPECT_NEAR(by, y, 1e-9);
      }
    double sx, sy;
    v.screenXYd(v.centrex, v.centrey, sx, sy);
    EXPECT_NEAR(sx, 10 + 801 / 2.0, 1e-9);
    EXPECT_NEAR(sy, 20 + 601 / 2.0, 1e-9);
  }
  // at 90 degrees a point due north lies to the right of the centre
  Tview v;
  sizedView(v, 90);
  double cx, cy, sx, sy;
  v.screenXYd(v.centrex, v.centrey, cx, cy);
  v.screenXYd(v.centrex, v.centrey + 10, sx, sy);
  EXPECT_NEAR(sx - cx, 10 / v.mp(), 1e-9);
  EXPECT_NEAR(sy, cy, 1e-9);
  // mpy stretches y distances only
  Tview w;
  sizedView(w, 0);
  w.mpy = w.mp() * 2;
  w.screenXYd(w.centrex + 10, w.centrey + 10, sx, sy);
  EXPECT_NEAR(sx - cx, 10 / w.mp(), 1e-9);
  EXPECT_NEAR(cy - sy, 5 / w.mp(), 1e-9);
}

TEST_F(ViewFixture, pixelRoundingIsHalfToEven) {
  Tview v;
  v.box = TRect{0, 0, 0, 0};
  v.centrex = 0;
  v.centrey = 0;
  v.setmp(1);
  const double cases[][2] = {{2.5, 2}, {3.5, 4},  {-2.5, -2}, {0.49, 0},      {0.5, 0},
                             {1.5, 2}, {-0.5, 0}, {-1.5, -2}, {7.4999999, 7}, {1e6 + 0.5, 1e6}};
  for (auto [x, want] : cases) {
    int32_t px, py;
    v.screenXY(x, -x, px, py);
    EXPECT_EQ(px, want) << x;
    EXPECT_EQ(py, want) << x;
    // A line's points round as single points do, a tie included.
    Tpoints pts;
    v.screenXY(Txyvalues{{x, -x}, {x + 100, -x - 100}}, pts);
    ASSERT_EQ(pts.size(), 2u) << x;
    EXPECT_EQ(pts[0], (TPoint{int32_t(want), int32_t(want)})) << x;
    EXPECT_EQ(pts[1], (TPoint{int32_t(want) + 100, int32_t(want) + 100})) << x;
  }
}

// Whole-pixel moves keep every point's pixel of the view they started from,
// moved by their sum, ties included (rounding half to even alone would move
// a tie by an odd shift differently); another change of the centre, the
// scale or the box ends them.
TEST_F(ViewFixture, wholePixelMovesKeepThePixelsOfTheFirstView) {
  Tview v;
  v.box = TRect{0, 0, 101, 80};
  v.centrex = 0.25;
  v.centrey = 0;
  v.setmp(0.5);
  const Txyvalues pts{{-25.25, 0}, {0.5, 0.25}, {3.1, -7.7}, {1e-9, 1e-9}, {24.75, -19.75}};
  Tpoints first;
  v.screenXY(pts, first);
  ASSERT_EQ(first.size(), pts.size());
  int32_t sumx = 0, sumy = 0;
  for (auto [dx, dy] : {std::pair{3, -1}, {-7, 5}, {1, 0}, {0, -13}}) {
    v.panPixels(dx, dy);
    sumx += dx, sumy += dy;
    Tview::PixelSeries ps;
    ASSERT_TRUE(v.pixelSeries(ps));
    EXPECT_EQ(ps.dx, sumx);
    EXPECT_EQ(ps.dy, sumy);
    Tpoints now;
    v.screenXY(pts, now);
    ASSERT_EQ(now.size(), pts.size());
    for (size_t i = 0; i < pts.size(); ++i) {
      EXPECT_EQ(now[i], (TPoint{first[i].x + sumx, first[i].y + sumy})) << i;
      int32_t px, py;
      v.screenXY(pts[i].x, pts[i].y, px, py);
      EXPECT_EQ((TPoint{px, py}), now[i]) << i;
      // A pixel's world point comes back to the same pixel.
      double wx, wy;
      v.worldXY(wx, wy, now[i].x, now[i].y);
      v.screenXY(wx, wy, px, py);
      EXPECT_EQ((TPoint{px, py}), now[i]) << i;
    }
  }
  Tview copy;
  copy.assign(v);
  Tview::PixelSeries ps;
  EXPECT_TRUE(copy.pixelSeries(ps));
  v.centrex += 1e-7;
  EXPECT_FALSE(v.pixelSeries(ps));
  copy.setmp(0.25);
  EXPECT_FALSE(copy.pixelSeries(ps));
  Tview turned;
  turned.box = v.box;
  turned.rotation = 10;
  turned.panPixels(2, 2);
  EXPECT_FALSE(turned.pixelSeries(ps));
}

TEST_F(ViewFixture, linesAndPartsDropRepeatedAndSmallParts) {
  Tview v;
  v.box = TRect{0, 0, 100, 100};
  v.centrex = 50;
  v.centrey = 50;
  v.setmp(1); // pixel (x, 100 - y)
  Tpoints pts;
  EXPECT_FALSE(v.screenXY(Txyvalues{{10.1, 10.1}, {10.2, 10.2}, {9.9, 9.8}}, pts));
  EXPECT_EQ(pts.size(), 1u);
  EXPECT_TRUE(v.screenXY(Txyvalues{{-20, 50}, {20, 50}, {20, 50}, {30, 140}}, pts));
  EXPECT_EQ(pts.size(), 3u);
  EXPECT_EQ(v.rawXYbox, (TRect{-20, -40, 30, 50}));
  EXPECT_EQ(v.xyBox, (TRect{0, 0, 30, 50}));

  const Txyvalues outer{{0, 0}, {80, 0}, {80, 80}, {0, 80}, {0, 0}};
  const Txyvalues tinyHole{{10, 10}, {10.2, 10}, {10.2, 10.2}, {10, 10.2}, {10, 10}};
  const Txyvalues threePoints{{20, 20}, {60, 20}, {40, 60}};
  const Txyvalues hole{{20, 20}, {60, 20}, {60, 60}, {20, 60}, {20, 20}};
  TiList counts;
  EXPECT_TRUE(v.screenXY(TpolyXyValues{outer, tinyHole, threePoints, hole}, pts, counts));
  EXPECT_EQ(counts, (TiList{5, 5}));
  ASSERT_EQ(pts.size(), 10u);
  EXPECT_EQ(pts[5], (TPoint{20, 80}));
  // an outer ring collapsing to one pixel stays with one point
  EXPECT_TRUE(v.screenXY(TpolyXyValues{tinyHole}, pts, counts));
  EXPECT_EQ(counts, (TiList{1}));
  // the reusing form only lengthens the caller's arrays
  Tpoints keep(50);
  TiList keepCounts(9);
  int32_t n = 0, m = 0;
  EXPECT_TRUE(v.screenXY(TpolyXyValues{outer, hole}, keep, keepCounts, n, m));
  EXPECT_EQ(n, 10);
  EXPECT_EQ(m, 2);
  EXPECT_EQ(keep.size(), 50u);
  EXPECT_EQ(keepCounts.size(), 9u);
  Txyvalues a = outer, b = hole;
  EXPECT_TRUE(v.screenXY(TPpolyXYvalues{&a, &b}, pts, counts));
  EXPECT_EQ(counts, (TiList{5, 5}));
}

TEST_F(ViewFixture, boundsClipAndInView) {
  Tview v;
  sizedView(v, 0);
  double x1, y1, x2, y2;
  v.bounds(x1, y1, x2, y2);
  EXPECT_EQ(x1, v.leftx());
  EXPECT_EQ(y2, v.topy());
  v.rotation = 30;
  double r1, r2, r3, r4;
  v.bounds(x1, y1, x2, y2);
  v.RotatedExtent(r1, r2, r3, r4);
  EXPECT_NEAR(x1, r1, 1e-6);
  EXPECT_NEAR(y1, r2, 1e-6);
  EXPECT_NEAR(x2, r3, 1e-6);
  EXPECT_NEAR(y2, r4, 1e-6);
  EXPECT_TRUE(v.needsClip(x1, y1, x2, y2, 0));
  EXPECT_FALSE(v.needsClip(v.centrex - 1, v.centrey - 1, v.centrex + 1, v.centrey + 1, 0));

  Tview p;
  p.box = TRect{0, 0, 100, 100};
  p.centrex = 50;
  p.centrey = 50;
  p.setmp(1);
  EXPECT_FALSE(p.InView(100 + 5, 50, 5)); // x = box.right + margin is outside
  EXPECT_TRUE(p.InView(-5, 50, 5));       // x = box.left - margin is inside
  p.downx = 10;
  p.cursorx = 13;
  p.snapPixels = 0;
  EXPECT_FALSE(p.reallyMoved());
  p.cursorx = 14;
  EXPECT_TRUE(p.reallyMoved());
}

TEST_F(ViewFixture, zoomingAndHistory) {
  Tview unsized;
  unsized.extent = boxrec{0, 1000, 2000, 0};
  const double mp = unsized.mp();
  EXPECT_FALSE(unsized.ZoomToExtent());
  EXPECT_FALSE(unsized.ZoomToExtentPlus(1.1));
  EXPECT_EQ(unsized.mp(), mp);
  EXPECT_TRUE(std::isfinite(unsized.scale()));

  Tview v;
  v.box = TRect{0, 0, 200, 100};
  v.extent = boxrec{0, 1000, 0, 0}; // zero width
  EXPECT_FALSE(v.ZoomToExtent());
  v.extent = boxrec{0, 1000, 4000, 0};
  v.rotation = 10;
  ASSERT_TRUE(v.ZoomToExtent());
  EXPECT_EQ(v.rotation, 0);
  EXPECT_NEAR(v.mp(), 20, 1e-9);
  EXPECT_EQ(v.centrex, 2000);
  v.rotation = 90; // the turned extent is 1000 wide and 4000 high: 40 m a pixel before the margin
  ASSERT_TRUE(v.ZoomToExtentPlus(1));
  EXPECT_EQ(v.scale(), units->NeatScale(40 * v.ppmm() * 1000));

  Tview h;
  h.recordViews = true;
  h.onScale = [](TzqObject*) {};
  h.GoToPriorView(); // fewer than two views: nothing
  h.centrex = 1;
  h.setmp(1);
  h.centrex = 2;
  h.setmp(2);
  ASSERT_EQ(h.views.size(), 2u);
  h.GoToPriorView();
  EXPECT_EQ(h.centrex, 1);
  EXPECT_NEAR(h.mp(), 1, 1e-12);
  EXPECT_EQ(h.views.size(), 1u);
}

TEST_F(ViewFixture, savedViewsAndAssign) {
  Tview v;
  sizedView(v, 12);
  ViewRec rec;
  v.saveView(rec);
  Tview w;
  w.restoreView(rec);
  EXPECT_TRUE(w.equalView(rec));
  rec.ppmm = 99;
  rec.canvas = reinterpret_cast<Tcanvas*>(&rec);
  EXPECT_TRUE(w.equalView(rec));
  rec.scale = 1;
  EXPECT_FALSE(w.equalView(rec));

  // a partly set source: ppmm 0 (so mp 0) with a scale
  Tview src;
  src.setppmm(0);
  src.setscale(5000);
  Tview dst;
  src.box = TRect{0, 0, 10, 10};
  src.xyValues = {{1, 2}};
  dst.assign(src);
  ViewRec r;
  dst.saveView(r);
  EXPECT_EQ(r.ppmm, os.getppmm());
  EXPECT_DOUBLE_EQ(dst.mp(), 5000 / (os.getppmm() * 1000));
  EXPECT_EQ(dst.box, src.box);
  EXPECT_EQ(dst.xyValues, src.xyValues);
}

namespace {
struct Probe : TviewOps {
  bool leftSeen = false;
  void doMouseDown2(TzqObject*) override { leftSeen = leftDown && fdragging; }
  void doMouseUp2(TzqObject*) override {}
  void doMouseMove2(TzqObject*) override {}
  void doPaint2(TzqObject*) override {}
  void doKeyUp(TzqObject*, uint16_t&, TShiftState) override {}
  void doKeyDown(TzqObject*, uint16_t&, TShiftState) override {}
};
} // namespace

TEST_F(ViewFixture, toolButtonState) {
  Tview v;
  Probe t;
  t.fview = &v;
  v.shiftState = ssLeft;
  t.doMouseDown1(nullptr);
  EXPECT_TRUE(t.leftSeen);
  EXPECT_FALSE(t.rightdown);
  t.doMouseUp1(nullptr);
  EXPECT_FALSE(t.leftDown);
  EXPECT_FALSE(t.dragging());
}

// Far points (2,200 km at 1 mm a pixel, beyond 32 bits of pixels) come back
// pulled in along the line from the box's centre: on the true side, and a
// line to them leaves the box in the true direction.
TEST_F(ViewFixture, farPointsKeepTheirDirection) {
  Tview v;
  v.box = TRect{0, 0, 400, 300};
  v.centrex = 400000;
  v.centrey = 200000;
  v.setmp(0.001);
  const struct {
    const char* id;
    double dx, dy; // metres from the centre
  } cases[] = {
      {"east-2200km", 2200000, 0}, {"west-2200km", -2200000, 0.05}, {"north-east", 3.1e6, 2.2e6},
      {"south", 10, -9.9e6},       {"far-far", 1e15, -3e14},        {"near", 0.05, 0.03},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    int32_t px, py;
    v.screenXY(v.centrex + c.dx, v.centrey + c.dy, px, py);
    double sx, sy;
    v.screenXYd(v.centrex + c.dx, v.centrey + c.dy, sx, sy);
    // Same side and the same direction from the centre (200, 150) to 1e-6 rad.
    EXPECT_EQ(px > 200, sx > 200);
    EXPECT_EQ(py > 150, sy > 150);
    EXPECT_NEAR(std::atan2(py - 150.0, px - 200.0), std::atan2(sy - 150, sx - 200), 1e-6);
    if (std::fabs(sx) < 1e6 && std::fabs(sy) < 1e6) {
      EXPECT_EQ(px, int32_t(std::nearbyint(sx)));
      EXPECT_EQ(py, int32_t(std::nearbyint(sy)));
    }
  }
  // A line from a point of the box to a far one crosses the box edge where
  // the exact line does, to a pixel.
  Txyvalues line = {{v.leftx() + 0.05, v.centrey}, {v.centrex + 3.1e6, v.centrey + 2.2e6}};
  Tpoints pts;
  ASSERT_TRUE(v.screenXY(line, pts));
  const double slope = (pts[1].y - pts[0].y) / double(pts[1].x - pts[0].x);
  const double exact = -2.2e6 / (3.1e6 + 200 * 0.001 - 0.05);
  EXPECT_NEAR(pts[0].y + slope * (400 - pts[0].x), 150 + exact * (400 - 50), 0.5);

  // A line between two far points (a grid line across the view at 1 mm a
  // pixel) crosses the view where it truly does: 100 pixels below the centre.
  Txyvalues across = {{v.centrex - 3e6, v.centrey - 0.1}, {v.centrex + 1e7, v.centrey - 0.1}};
  ASSERT_TRUE(v.screenXY(across, pts));
  bool crosses = false;
  for (size_t i = 1; i < pts.size(); ++i) {
    const TPoint a = pts[i - 1], b = pts[i];
    if (a.x > 200 || b.x < 200) continue;
    crosses = true;
    EXPECT_NEAR(a.y + double(b.y - a.y) * (200 - a.x) / double(b.x - a.x), 250, 0.5);
  }
  EXPECT_TRUE(crosses);
  // A ring of far corners still surrounds the view's centre (winding 1), in
  // the multi-part form as well.
  const Txyvalues ring = {{v.centrex - 5e6, v.centrey - 4e6},
                          {v.centrex + 7e6, v.centrey - 4e6},
                          {v.centrex + 7e6, v.centrey + 3e6},
                          {v.centrex - 5e6, v.centrey + 3e6},
                          {v.centrex - 5e6, v.centrey - 4e6}};
  Tpoints rp;
  TiList counts;
  ASSERT_TRUE(v.screenXY(TpolyXyValues{ring}, rp, counts));
  double turn = 0;
  for (size_t i = 0; i < rp.size(); ++i) {
    const TPoint a = rp[i], b = rp[(i + 1) % rp.size()];
    const double t = std::atan2(b.y - 150.0, b.x - 200.0) - std::atan2(a.y - 150.0, a.x - 200.0);
    turn += std::remainder(t, 2 * M_PI);
  }
  EXPECT_NEAR(std::fabs(turn), 2 * M_PI, 1e-6);
}
