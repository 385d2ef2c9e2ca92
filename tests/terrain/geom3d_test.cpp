// The curved surfaces: linear heights and nodes reproduced, the Coons
// patches' flags, and the Catmull-Rom heights against GDAL's cubic warp.
#include <algorithm>
#include <cmath>
#include <sstream>

#include <gtest/gtest.h>

#include "terrain/r_3d.h"
#include "terrain/r_Geom3D.h"
#include "tests/common/kvtest.h"
#include "tests/terrain/terrainFixtures.h"

using namespace korvane;

namespace {

double geom3dHeight(int c, int r) {
  return 40 * std::sin(c * 0.7) + 25 * std::cos(r * 0.45) + ((c * 7 + r * 3) % 5);
}

} // namespace

TEST(CurvedSurface, LinearHeightsAndNodesAreReproduced) {
  for (bool smooth : {false, true}) {
    SCOPED_TRACE(smooth ? "smoothen" : "axis only");
    TgridGeom2 g(10, [](TgridGeom2* s) { s->requestedZ = 5 + 2 * s->col - 3 * s->row; });
    g.smoothen = smooth;
    for (double col : {0.25, 1.5, 2.9, 7.0, 3.33})
      for (double row : {0.1, 1.75, 4.5, 6.0})
        EXPECT_NEAR(g.getCurvedZ(col, row), 5 + 2 * col - 3 * row, 1e-9);
  }
  TgridGeom2 g(1, [](TgridGeom2* s) { s->requestedZ = geom3dHeight(s->col, s->row); });
  for (int c = 1; c < 6; c++)
    for (int r = 1; r < 6; r++) EXPECT_DOUBLE_EQ(g.getCurvedZ(c, r), geom3dHeight(c, r));
  // The facets: corners exact, the diagonal on the upper triangle.
  EXPECT_DOUBLE_EQ(g.facetZ(2, 3), geom3dHeight(2, 3));
  EXPECT_NEAR(g.facetZ(2.5, 3.5),
              geom3dHeight(2, 4) + (geom3dHeight(3, 4) - geom3dHeight(2, 4)) * 0.5 +
                  (geom3dHeight(3, 3) - geom3dHeight(3, 4)) * 0.5,
              1e-12);
}

// Nodes that never change: walking east cell by cell asks for four new
// nodes a cell, and every answer is the one the full window gives, to the bit.
TEST(CurvedSurface, FixedNodesWalkEastWithFourRequestsACell) {
  int asked = 0;
  TgridGeom2 full(5, [](TgridGeom2* s) { s->requestedZ = geom3dHeight(s->col, s->row); });
  TgridGeom2 walk(5, [&asked](TgridGeom2* s) {
    ++asked;
    s->requestedZ = geom3dHeight(s->col, s->row);
  });
  walk.fixedNodes = true;
  for (bool smooth : {false, true}) {
    full.smoothen = walk.smoothen = smooth;
    // Along rows, back again, a row above, a jump, and cells west.
    for (double row : {2.5, 2.5, 3.25, -1.5, 9.75})
      for (double col = -2.9; col < 12; col += 0.37)
        ASSERT_EQ(walk.getCurvedZ(col, row), full.getCurvedZ(col, row)) << col << "," << row;
    for (double col = 12; col > -3; col -= 0.61)
      ASSERT_EQ(walk.getCurvedZ(col, 4.4), full.getCurvedZ(col, 4.4)) << col;
  }
  asked = 0;
  walk.smoothen = false;
  walk.getCurvedZ(0.5, 20.5);
  EXPECT_EQ(asked, 16);
  for (int c = 1; c <= 10; ++c) walk.getCurvedZ(c + 0.5, 20.5);
  EXPECT_EQ(asked, 16 + 10 * 4);
}

// The smoothed heights of a cell come from the eight by eight nodes around
// it. A node that is not a number among them but beyond the cell's three
// patches leaves its heights those of the same nodes with a number there
// (it has no weight), found by the patches one by one; the nodes read in
// place, and read in place but for one asked of the callback, answer as
// the callback alone does, to the bit.
TEST(CurvedSurface, SmoothedHeightsOfTheNodesAroundACellAreThoseOfItsPatches) {
  constexpr int32_t cols = 24, rows = 24, nc = 8, nr = 9; // node (nc, nr) not a number
  // the nodes held in place: node (nc, nr) 50, and in the second node
  // (12, 13) the mark of one to be asked for
  std::vector<double> nodes[2];
  for (std::vector<double>& v : nodes) {
    v.resize(size_t(cols) * rows);
    for (int32_t r = 0; r < rows; ++r)
      for (int32_t c = 0; c < cols; ++c) v[size_t(r) * cols + c] = geom3dHeight(c, r);
    v[size_t(nr) * cols + nc] = 50;
  }
  nodes[1][size_t(13) * cols + 12] = -999;
  auto surface = [&](double at, const std::vector<double>* inPlace) {
    auto g = std::make_unique<TgridGeom2>(5, [at](TgridGeom2* s) {
      s->requestedZ = s->col == nc && s->row == nr ? at : geom3dHeight(s->col, s->row);
    });
    g->smoothen = true;
    if (inPlace) {
      g->fixedNodes = true;
      g->held.nodes = inPlace->data();
      g->held.cols = cols, g->held.rows = rows, g->held.stride = cols;
      if (inPlace == &nodes[1]) g->held.askFor = -999;
    }
    return g;
  };
  auto number = surface(50, nullptr), none = surface(std::nan(""), nullptr);
  auto held = surface(50, &nodes[0]), asked = surface(50, &nodes[1]);
  for (int32_t c = nc - 4; c <= nc + 3; ++c)
    for (int32_t r = nr - 4; r <= nr + 3; ++r)
      for (double fx : {0.0, 0.2, 0.5, 0.7, 0.999})
        for (double fy : {0.0, 0.3, 0.5, 0.7, 0.999}) {
          const double col = c + fx, row = r + fy, want = number->getCurvedZ(col, row);
          const double without = none->getCurvedZ(col, row);
          // (no patch of the cells with the node at a corner of their
          // eight by eight reaches it)
          if ((c == nc + 3 || c == nc - 4) && (r == nr + 3 || r == nr - 4)) {
            ASSERT_TRUE(std::isfinite(without)) << col << "," << row;
          }
          if (std::isfinite(without)) {
            ASSERT_NEAR(without, want, 1e-9) << col << "," << row;
          }
          ASSERT_EQ(held->getCurvedZ(col, row), want) << col << "," << row;
          ASSERT_EQ(asked->getCurvedZ(col, row), want) << col << "," << row;
        }
}

// A run entering cells in the slots of the current cell leaves a reading of
// that cell afterwards its own heights.
TEST(CurvedSurface, ACellWhoseSlotARunTookIsReadAgain) {
  TgridGeom2 full(5, [](TgridGeom2* s) { s->requestedZ = geom3dHeight(s->col, s->row); });
  TgridGeom2 kept(5, [](TgridGeom2* s) { s->requestedZ = geom3dHeight(s->col, s->row); });
  kept.fixedNodes = true;
  kept.keepColumns(8);
  // (cells 8 and 16 columns east and 4 rows north share cell (1, 1)'s slot)
  const double cols[] = {9.5, 17.25, 1.5, 9.75}, rows[] = {1.5, 1.5, 5.5, 1.25};
  for (const bool slopes : {false, true}) {
    SCOPED_TRACE(slopes ? "with slopes" : "heights");
    ASSERT_EQ(kept.getCurvedZ(1.5, 1.5), full.getCurvedZ(1.5, 1.5));
    double z[4], slope[4], bearing[4];
    kept.curvedRun(4, cols, rows, z, slopes ? slope : nullptr, slopes ? bearing : nullptr);
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(z[i], full.getCurvedZ(cols[i], rows[i])) << i;
    }
    EXPECT_EQ(kept.getCurvedZ(1.75, 1.5), full.getCurvedZ(1.75, 1.5));
  }
}

TEST(CurvedSurface, CoonsPatchesFlagMissingHeightsAndKeepTenSteps) {
  int asked = 0;
  TgridGeom3 g([&](TgridGeom3* s) {
    asked++;
    s->requestedZ =
        (s->requestedcol == 3 && s->requestedrow == 2) ? -999 : s->requestedcol + s->requestedrow;
  });
  g.setsteps(5);
  EXPECT_EQ(g.steps(), 10);
  EXPECT_EQ(g.bottomE.steps(), 10);
  const double z = g.getZ(0.5, 0.5);
  EXPECT_TRUE(g.valid);
  EXPECT_NEAR(z, 1.0, 0.02);
  EXPECT_EQ(asked, 12);
  g.getZ(0.7, 0.2); // the same cell asks nothing
  EXPECT_EQ(asked, 12);
  g.getZ(2.5, 1.5); // node (3, 2) is a corner of this cell
  EXPECT_FALSE(g.valid);
  double slope = 0, bearing = 0;
  g.getZ(5.99999, 5.5, 1, slope, bearing);
  EXPECT_EQ(g.lastCol, 5); // the slope samples stay inside the cell
}

// Kept cells walked down and up columns take the eight nodes they share
// with the kept cell above or below, asking for four; a neighbour with a
// node without data is not taken from. Every answer, slope and validity is
// that of a patch made afresh.
TEST(CurvedSurface, KeptCellsTakeTheNodesTheyShareWithTheCellAboveOrBelow) {
  int asked = 0;
  auto node = [&](TgridGeom3* s) {
    asked++;
    s->requestedZ = s->requestedcol == 4 && s->requestedrow == 6
                        ? -999
                        : geom3dHeight(s->requestedcol, s->requestedrow);
  };
  TgridGeom3 g(node);
  g.fixedNodes = true;
  auto same = [&](int32_t c, int32_t r) {
    double s1 = 0, s2 = 0, b1 = 0, b2 = 0;
    const double x = c + 0.3, y = r + 0.6;
    const double z1 = g.getZ(x, y, 50, s1, b1);
    const bool v1 = g.valid;
    TgridGeom3 fresh(node);
    const double z2 = fresh.getZ(x, y, 50, s2, b2);
    EXPECT_TRUE(z1 == z2 && s1 == s2 && b1 == b2 && v1 == fresh.valid) << c << "," << r;
  };
  // Down a column away from the node without data: four asks a cell after
  // the first.
  asked = 0;
  for (int32_t r = 12; r >= 9; --r) {
    double s = 0;
    g.getZ(1.5, r + 0.5, 50, s, nullptr);
  }
  EXPECT_EQ(asked, 12 + 3 * 4);
  // Down, up and across columns through the cells whose nodes hold it.
  for (int32_t c : {3, 4, 5})
    for (int32_t r = 10; r >= 1; --r) same(c, r);
  for (int32_t c : {2, 4, 6})
    for (int32_t r = 0; r <= 10; ++r) same(c, r);
  for (int32_t r : {7, 5})
    for (int32_t c = 0; c <= 8; ++c) same(c, r);
}

// A patch read pixel by pixel along rows, with slopes, answers as a patch
// made afresh for every reading does, to the bit.
// With kept cells (fixedNodes) a cell entered again asks nothing and answers
// as before, and one left out of the readings' table still answers alike.
TEST(CurvedSurface, CoonsPatchReadingsAlongRowsEqualFreshPatches) {
  int asked = 0;
  auto node = [&](TgridGeom3* s) {
    asked++;
    s->requestedZ = geom3dHeight(s->requestedcol, s->requestedrow);
  };
  for (bool kept : {false, true}) {
    TgridGeom3 g(node);
    g.fixedNodes = kept;
    for (double row : {2.05, 2.05, 2.55, 3.999995, 2.05})
      for (double col = 1.05; col < 4; col += 0.1) {
        double s1 = 0, b1 = 0, s2 = 0, b2 = 0, s3 = 0;
        const double z1 = g.getZ(col, row, 50, s1, b1);
        TgridGeom3 fresh(node);
        const double z2 = fresh.getZ(col, row, 50, s2, b2);
        ASSERT_EQ(z1, z2) << col << "," << row << " " << kept;
        ASSERT_EQ(s1, s2) << col << "," << row;
        ASSERT_EQ(b1, b2) << col << "," << row;
        ASSERT_EQ(g.getZ(col, row, 50, s3, nullptr), z1);
        ASSERT_EQ(s3, s1);
        ASSERT_EQ(g.getZ(col, row + 0.01), TgridGeom3(node).getZ(col, row + 0.01));
      }
    // Many readings across one kept cell, then its row again.
    for (int pass = 0; pass < 2; ++pass) {
      asked = 0;
      for (int i = 0; i < 200; ++i) {
        const double col = 7 + i / 200.0, row = 5.3 + pass * 0.2;
        ASSERT_EQ(g.getZ(col, row), TgridGeom3(node).getZ(col, row)) << col;
        ASSERT_EQ(g.getZ(col + 1, row), TgridGeom3(node).getZ(col + 1, row)) << col;
      }
      if (kept && pass == 1) {
        EXPECT_EQ(asked, 2 * 200 * 12); // only the fresh patches asked
      }
    }
  }
}

TEST(CurvedSurface, CurvedHeightsEqualGdalsCubicWarp) {
  KV_NEED_GDAL_PYTHON();
  const std::string dir = kvtest::freshDir("cubic");
  constexpr int n = 12;
  // Pixel (i, j) of the raster (j from the north) is node (i, n - 1 - j),
  // its centre at (5 + 10 i, 115 - 10 j).
  std::ostringstream rows;
  rows.precision(17);
  for (int j = 0; j < n; j++) {
    rows << "[";
    for (int i = 0; i < n; i++) rows << geom3dHeight(i, n - 1 - j) << ",";
    rows << "],";
  }
  const std::string script = "from osgeo import gdal\n"
                             "import numpy as np\n"
                             "a = np.array([" +
                             rows.str() +
                             "], dtype=np.float64)\n"
                             "d = gdal.GetDriverByName('GTiff').Create('" +
                             dir + "src.tif', " + std::to_string(n) + ", " + std::to_string(n) +
                             ", 1, gdal.GDT_Float64)\n"
                             "d.SetGeoTransform((0, 10, 0, 120, 0, -10))\n"
                             "d.GetRasterBand(1).WriteArray(a)\n"
                             "d = None\n"
                             "o = gdal.Warp('" +
                             dir + "out.tif', '" + dir +
                             "src.tif', "
                             "outputBounds=(30, 30, 90, 90), xRes=2.5, yRes=2.5, "
                             "resampleAlg='cubic', outputType=gdal.GDT_Float64)\n"
                             "v = o.GetRasterBand(1).ReadAsArray()\n"
                             "print(v.shape[1], v.shape[0])\n"
                             "for row in v:\n"
                             "  print(' '.join(repr(float(x)) for x in row))\n";
  const kvtest::ToolResult r = kvtest::runTool({kvterrain::gdalPython(), "-"}, script);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  std::istringstream in(r.out);
  int w = 0, h = 0;
  in >> w >> h;
  ASSERT_EQ(w, 24);
  ASSERT_EQ(h, 24);
  Tgrid g(n, n, 5, 5, 10);
  for (int c = 0; c < n; c++)
    for (int rr = 0; rr < n; rr++) g.setItem(c, rr, geom3dHeight(c, rr));
  double worst = 0;
  for (int j = 0; j < h; j++)
    for (int i = 0; i < w; i++) {
      double gdal = 0;
      in >> gdal;
      const double x = 30 + 1.25 + 2.5 * i, y = 90 - 1.25 - 2.5 * j;
      double ours = 0;
      ASSERT_TRUE(g.GetZ(x, y, ours));
      worst = std::max(worst, std::abs(ours - gdal));
    }
  EXPECT_LT(worst, 1e-6);
}

// An edge finds the step of an abscissa as a binary search over its samples
// does: at the samples themselves, between them, outside 0..1 and for NaN,
// for rising abscissas and for controls that make them fall back. One edge
// serves every case, as a surface's edges serve cell after cell: its samples
// are those of a fresh edge whatever it was shaped for before.
TEST(CurvedSurface, EdgeStepsEqualAPlainSearchOfTheSamples) {
  TgridEdge e;
  for (double f : {0.4, 0.42, 0.05, 1.4})
    for (int32_t steps : {1, 2, 10, 37}) {
      e.f = f;
      e.init(steps, 3, 7, -2, 5);
      TgridEdge fresh;
      fresh.f = f;
      fresh.init(steps, 1, 2, 3, 4);
      ASSERT_EQ(e.xs, fresh.xs) << f << " " << steps;
      EXPECT_EQ(e.frising, fresh.frising) << f << " " << steps;
      auto plain = [&](double x) {
        const auto first = e.xs.begin() + 1, last = e.xs.begin() + std::max(steps, 1);
        const size_t i = size_t(std::lower_bound(first, last, x) - e.xs.begin());
        const double w = e.xs[i] - e.xs[i - 1];
        return double(i) - 1 + (w != 0 ? (x - e.xs[i - 1]) / w : 0);
      };
      std::vector<double> xs{-0.5, 0, 1, 1.5, std::nan("")};
      for (double p : e.xs) xs.push_back(p);
      for (int k = 0; k <= 200; ++k) xs.push_back(k / 200.0);
      for (double x : xs) {
        const double a = e.findU(x), b = plain(x);
        ASSERT_TRUE(a == b || (std::isnan(a) && std::isnan(b))) << f << " " << steps << " " << x;
      }
    }
}
