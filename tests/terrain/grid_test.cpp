// The elevation grid: heights beyond the edges, clamped access, the null
// marker, curved-height margins, tiled mode, resampling and intersections.
#include <cmath>

#include <gtest/gtest.h>

#include "raster/r_planeMin.h"
#include "terrain/r_3d.h"

using namespace korvane;

namespace {

// A grid whose height is f(col, row) at every node.
template <class F>
void gridFill(Tgrid& g, uint32_t cols, uint32_t rows, double minx, double miny, double cell, F f) {
  ASSERT_TRUE(g.resize(cols, rows, minx, miny, cell));
  for (uint32_t r = 0; r < rows; r++)
    for (uint32_t c = 0; c < cols; c++) g.setItem(c, r, f(double(c), double(r)));
}

} // namespace

TEST(Grid, HeightsBeyondTheEdgesStepOnceAndCornersTakeTwoHorizontalSteps) {
  Tgrid g;
  gridFill(g, 3, 3, 0, 0, 10, [](double c, double r) { return 10 * c + r; });
  struct {
    const char* id;
    int32_t col, row;
    double z;
  } cases[] = {
      {"west", -1, 1, -9},        {"east", 3, 1, 31},       {"south", 1, -1, 9},
      {"north", 1, 3, 13},        {"far west", -5, 1, -9},  {"inside", 2, 2, 22},
      {"sw corner", -1, -1, -21}, {"se corner", 3, -1, 39},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.id);
    EXPECT_DOUBLE_EQ(g.gridZ(k.col, k.row), k.z);
  }
  Tgrid one;
  gridFill(one, 1, 3, 0, 0, 10, [](double, double r) { return 5 + r; });
  EXPECT_DOUBLE_EQ(one.gridZ(-1, 1), 6);
  EXPECT_DOUBLE_EQ(one.gridZ(1, 1), 6);
}

TEST(Grid, AHundredAndOneColumnGridKeepsItsLastColumnUnlessTiled) {
  Tgrid g, east;
  gridFill(g, 101, 101, 0, 0, 10, [](double c, double r) { return c * c + r; });
  gridFill(east, 101, 101, 1000, 0, 10, [](double c, double r) { return 7000 + c + r; });
  // Plain: the stored last column, and contours there, are the grid's own.
  EXPECT_DOUBLE_EQ(g.gridZ(100, 50), 10000 + 50);
  EXPECT_DOUBLE_EQ(g.gridZ(50, 100), 2500 + 100);
  // On the southern row the level 9999.5 lies between 9801 and 10000.
  TpolyXyValues xy;
  ASSERT_TRUE(g.GetContour(9999.5, 99, 0, 100, 100, xy));
  bool onRow0 = false;
  for (const Txyvalues& l : xy)
    for (const xyrec& p : l)
      if (p.y == 0) {
        onRow0 = true;
        EXPECT_NEAR(p.x, 990 + 10 * 198.5 / 199, 1e-9);
      }
  EXPECT_TRUE(onRow0);

  // Tiled: column 100 is the eastern tile's column 0.
  g.onNeedNgrid = [](TzqObject*) {};
  g.onNeedEgrid = [&](TzqObject* s) { static_cast<Tgrid*>(s)->eGrid = &east; };
  EXPECT_DOUBLE_EQ(g.gridZ(100, 50), 7000 + 0 + 50);
}

TEST(Grid, ItemsClampOnReadAndIgnoreWritesOutsideAndNullsLeaveTheExtremes) {
  Tgrid g;
  gridFill(g, 100, 10, 0, 0, 1, [](double c, double r) { return c + 1000 * r; });
  EXPECT_DOUBLE_EQ(g.getItem(200, 5), 99 + 5000);
  EXPECT_DOUBLE_EQ(g.getItem(-3, -1), 0);
  const double before = g.getItem(99, 5);
  g.setItem(200, 5, 1e6);
  g.setItem(-1, 5, 1e6);
  EXPECT_DOUBLE_EQ(g.getItem(99, 5), before);
  EXPECT_DOUBLE_EQ(g.maxz(), 99 + 9000);

  Tgrid fresh(2, 2, 0, 0, 1);
  fresh.setItem(0, 0, -999);
  EXPECT_TRUE(fresh.hasnulls);
  EXPECT_EQ(fresh.minz(), 2147483647);
  EXPECT_EQ(fresh.maxz(), -2147483647);
}

TEST(Grid, CurvedHeightsReachOneMapUnitBeyondTheGridAndTheSlopeFormNone) {
  Tgrid g;
  gridFill(g, 5, 5, 100, 200, 10, [](double c, double r) { return 3 * c + 2 * r; });
  double z = 0, slope = 0, bearing = 0;
  EXPECT_TRUE(g.GetZ(g.maxx() + 0.5, 220, z));
  // The extrapolation steps once, so the curve bends a little out there.
  EXPECT_NEAR(z, 3 * 4.05 + 2 * 2, 0.05);
  EXPECT_FALSE(g.GetZ(g.maxx() + 2, 220, z));
  EXPECT_FALSE(g.GetZ(g.maxx() + 0.5, 220, z, slope, bearing));
  ASSERT_TRUE(g.GetZ(125, 215, z, slope, bearing));
  EXPECT_NEAR(z, 3 * 2.5 + 2 * 1.5, 1e-9);
  EXPECT_NEAR(std::tan(slope), std::hypot(0.3, 0.2), 1e-6);
  // Downhill is south-west: against the rise (0.3 east, 0.2 north).
  EXPECT_NEAR(bearing, std::atan2(-0.3, -0.2), 1e-6);
  TplaneMin* p = g.getPlane(125, 215);
  ASSERT_NE(p, nullptr);
  EXPECT_NEAR(p->z(130, 215), 3 * 3 + 2 * 1.5, 1e-9);
  EXPECT_EQ(g.getPlane(99, 215), nullptr);
}

TEST(Grid, TiledModeAsksForANeighbourOnceAndAsksOffWorldForNulls) {
  Tgrid g, west;
  gridFill(g, 10, 10, 100, 0, 10, [](double c, double r) { return c + r; });
  gridFill(west, 10, 10, 0, 0, 10, [](double c, double r) { return 500 + c + r; });
  west.setItem(9, 3, -999);
  int asked = 0, offWorld = 0, pendingAtAsk = -1;
  g.onNeedNgrid = [](TzqObject*) {};
  g.onNeedWgrid = [&](TzqObject* s) {
    asked++;
    pendingAtAsk = static_cast<Tgrid*>(s)->pendingGrid;
    static_cast<Tgrid*>(s)->wGrid = &west;
  };
  EXPECT_DOUBLE_EQ(g.gridZ(-1, 2), 500 + 9 + 2);
  EXPECT_DOUBLE_EQ(g.gridZ(-2, 2), 500 + 8 + 2);
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(pendingAtAsk, 3);
  // A null without onOffWorld is the null; with it, its answer.
  EXPECT_DOUBLE_EQ(g.gridZ(-1, 3), -999);
  g.onOffWorld = [&](TzqObject* s) {
    offWorld++;
    Tgrid* t = static_cast<Tgrid*>(s);
    t->pendingz = t->pendingx + 0.5;
  };
  EXPECT_DOUBLE_EQ(g.gridZ(-1, 3), 100 + 9 * 10 + 0.5);
  // No northern tile: beyond the data the surface runs on from its edge
  // (2 z(2, 9) - z(2, 8)), not off-world.
  EXPECT_DOUBLE_EQ(g.gridZ(2, 10), 2 * 11 - 10);
  EXPECT_EQ(offWorld, 1);
}

TEST(Grid, ResampleCopiesWholeMultiplesAndInterpolatesOthers) {
  Tgrid g;
  gridFill(g, 11, 11, 0, 0, 10, [](double c, double r) { return 2 * c + 5 * r; });
  Tgrid coarse, odd;
  g.resample(coarse, 20);
  ASSERT_EQ(coarse.cols(), 6u);
  ASSERT_EQ(coarse.rows(), 6u);
  EXPECT_DOUBLE_EQ(coarse.cellsize(), 20);
  for (uint32_t r = 0; r < 6; r++)
    for (uint32_t c = 0; c < 6; c++)
      EXPECT_DOUBLE_EQ(coarse.getItem(c, r), g.getItem(2 * c, 2 * r));
  g.resample(odd, 15);
  ASSERT_EQ(odd.cols(), 7u);
  ASSERT_EQ(odd.rows(), 7u);
  // A plane is reproduced between its nodes.
  EXPECT_NEAR(odd.getItem(1, 1), 2 * 1.5 + 5 * 1.5, 1e-9);
  EXPECT_NEAR(odd.getItem(5, 3), 2 * 7.5 + 5 * 4.5, 1e-9);
  // Cell sizes that are no size are refused; a whole ratio beyond the grid
  // keeps node (0, 0).
  for (const double bad : {HUGE_VAL, std::nan(""), 0.0, -10.0}) {
    SCOPED_TRACE(bad);
    Tgrid out(2, 2, 0, 0, 1);
    g.resample(out, bad);
    EXPECT_EQ(out.cols(), 0u);
    EXPECT_NE(g.err().find("cannot resample a grid of cell 10"), std::string::npos) << g.err();
  }
  Tgrid one;
  g.resample(one, 1e30);
  ASSERT_EQ(one.cols(), 1u);
  EXPECT_EQ(one.getItem(0, 0), g.getItem(0, 0));
}

TEST(Grid, ASegmentThroughAHillMeetsItsSurface) {
  Tgrid g;
  gridFill(g, 21, 21, 0, 0, 10, [](double c, double r) {
    return 100 * std::exp(-((c - 10) * (c - 10) + (r - 10) * (r - 10)) / 20);
  });
  double x = 0, y = 0, z = 0;
  // From high above the west side down to below the summit.
  ASSERT_TRUE(g.GetIntersection(x, y, z, 20, 100, 200, 100, 100, 0, 0));
  double s = 0;
  ASSERT_TRUE(g.GetZ(x, y, s));
  EXPECT_LT(std::abs(z - s), 0.1);
  EXPECT_GT(x, 20);
  EXPECT_LT(x, 100);
  // Both ends above: no crossing.
  EXPECT_FALSE(g.GetIntersection(x, y, z, 20, 100, 300, 100, 100, 200, 0));
  // An end outside the grid's margin.
  EXPECT_FALSE(g.GetIntersection(x, y, z, -50, 100, 300, 100, 100, 0, 0));
}
