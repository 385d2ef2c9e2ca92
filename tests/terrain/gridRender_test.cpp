// Terrain previews painted into raw bitmaps: the tint and shading rules, a
// grid's cells, a terrain file too small to show, a view beside the surface,
// direction shading, and a network shaded triangle by triangle.
#include <cmath>

#include <gtest/gtest.h>

#include "graphics/r_ColourBase.h"
#include "graphics/r_bitmapRaw.h"
#include "graphics/r_view.h"
#include "platform/gdi/canvas.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/region.h"
#include "platform/imaging/image_codec.h"
#include "terrain/r_3d.h"
#include "terrain/r_3d_tin.h"
#include "terrain/r_gridRender.h"
#include "tests/common/kvtest.h"

using namespace korvane;

namespace {

struct RenderSurface {
  TrawBitmap24 bm;
  std::unique_ptr<Tcanvas> canvas;
  Tview view;
  RenderSurface(int32_t w, int32_t h, double cx, double cy, double mp) {
    bm.setsize(w, h);
    bm.fillAll(Tbgr{1, 2, 3});
    canvas = std::make_unique<Tcanvas>(bm.getBMdc());
    view.box = TRect{0, 0, w, h};
    view.centrex = cx;
    view.centrey = cy;
    view.setppmm(96 / 25.4);
    view.setmp(mp);
    view.canvas = canvas.get();
  }
  int32_t at(double x, double y) {
    int32_t px, py;
    view.screenXY(x, y, px, py);
    Tbgr c;
    bm.getPixel(px, py, c);
    return c.red | c.green << 8 | c.blue << 16;
  }
};

int32_t grey(int v) {
  return v | v << 8 | v << 16;
}

// A grid of cols x rows 1 m cells from (0, 0) with heights f(x, y).
template <class F> std::unique_ptr<Tgrid> renderGrid(uint32_t cols, uint32_t rows, F f) {
  auto g = std::make_unique<Tgrid>(cols, rows, 0, 0, 1);
  for (uint32_t r = 0; r < rows; r++)
    for (uint32_t c = 0; c < cols; c++) g->setItem(c, r, f(double(c), double(r)));
  return g;
}

} // namespace

TEST(GridRender, TintAndSlopeRules) {
  TgridRender p;
  p.minz = 0;
  p.maxz = 100;
  EXPECT_EQ(p.getColour(0, 0, 0), grey(153));
  EXPECT_EQ(p.getColour(0, 0, 50), grey(204));
  EXPECT_EQ(p.getColour(0, 0, 100), grey(255));
  p.maxcolourZ = 200;
  EXPECT_EQ(p.getColour(0, 0, 100), grey(204)) << "t = 0.5 of the fixed range";
  p.maxcolourZ = 0;
  p.maxz = 0;
  EXPECT_EQ(p.getColour(0, 0, 0), grey(220)) << "a level surface";

  // Slope only on a grid: level white; a 20 degree slope faded 20 percent.
  const double t20 = std::tan(20 * M_PI / 180);
  auto g = renderGrid(40, 40, [&](double x, double) { return x < 20 ? 5.0 : 5 + (x - 20) * t20; });
  RenderSurface s(40, 40, 19.5, 19.5, 1);
  p.showAltitude = false;
  p.showSlope = true;
  p.Preview(s.view, *g);
  EXPECT_EQ(s.at(5, 20), grey(255));
  EXPECT_EQ(s.at(30, 20), grey(204));
}

TEST(GridRender, GridCellsAndAViewBesideTheSurface) {
  auto g = renderGrid(101, 11, [](double x, double) { return x; });
  TgridRender p;
  {
    RenderSurface s(101, 11, 50, 5, 1);
    p.Preview(s.view, *g);
    EXPECT_EQ(s.at(0, 5), grey(153));
    EXPECT_EQ(s.at(50, 5), grey(204));
    EXPECT_EQ(s.at(100, 5), grey(255));
    TRect clip;
    s.bm.getBMdc()->GetClipBox(clip);
    EXPECT_EQ(clip.right, 101) << "the clip is removed";
  }
  {
    // A view wholly to the east: nothing drawn, no clip left.
    RenderSurface s(50, 50, 1000, 5, 1);
    p.Preview(s.view, *g);
    for (int32_t y = 0; y < 50; y += 7)
      for (int32_t x = 0; x < 50; x += 7) {
        Tbgr c;
        s.bm.getPixel(x, y, c);
        ASSERT_EQ(c, (Tbgr{1, 2, 3}));
      }
    TRect clip;
    s.bm.getBMdc()->GetClipBox(clip);
    EXPECT_EQ(clip.right, 50);
    EXPECT_EQ(clip.bottom, 50);
  }
}

TEST(GridRender, DirectionShadingIsDarkestRisingNorthEast) {
  TgridRender p;
  p.showAltitude = false;
  p.showDirection = true;
  int32_t shade[2];
  int k = 0;
  for (double sign : {1.0, -1.0}) {
    auto g = renderGrid(30, 30, [&](double x, double y) { return 100 + sign * (x + y); });
    RenderSurface s(30, 30, 14.5, 14.5, 1);
    p.Preview(s.view, *g);
    shade[k++] = s.at(15, 15) & 0xFF;
  }
  EXPECT_LT(shade[0], shade[1]);
  EXPECT_EQ(shade[0], 255 - int(std::lround(255 * 0.6)));
  EXPECT_EQ(shade[1], 255);
}

TEST(GridRender, TinyTerrainFileIsOneRectangle) {
  auto g = renderGrid(50, 50, [](double x, double y) { return x + y; });
  const std::string file = kvtest::freshDir("render") + "t.ter";
  TTer w;
  ASSERT_TRUE(w.saveAs(*g, file)) << w.err();
  TTerRead ter(file);
  ASSERT_TRUE(ter.valid());
  // 10 m a pixel: a cell is 0.1 pixel.
  RenderSurface s(40, 40, 25, 25, 10);
  s.canvas->Brush.Color = 0x0000FF;
  s.canvas->Pen.Color = 0xFF0000;
  TgridRender p;
  p.Preview(s.view, ter);
  EXPECT_EQ(s.at(25, 25), 0x0000FF);
  int32_t ax, ay;
  s.view.screenXY(0, 50, ax, ay);
  Tbgr c;
  s.bm.getPixel(ax, ay, c);
  EXPECT_EQ(c, (Tbgr{255, 0, 0})) << "the pen outlines it";
  EXPECT_EQ(s.at(150, 150), 0x010203) << "nothing beyond it";
}

TEST(GridRender, NetworkTrianglesAreShadedByTheirOwnPlanes) {
  // West half level, east half rising 40 degrees to the east.
  const double t40 = std::tan(40 * M_PI / 180);
  Txyzvalues pts;
  for (double y : {0.0, 100.0})
    for (double x : {0.0, 50.0, 100.0}) pts.push_back({x, y, x <= 50 ? 0 : (x - 50) * t40});
  TTriangles3d t;
  t.setXYZ(pts);
  ASSERT_EQ(t.getcount(), 4);
  TTriangles3d back;
  const std::string file = kvtest::freshDir("rendertin") + "n.ZQtri";
  ASSERT_TRUE(t.savetofile(file));
  ASSERT_TRUE(back.setname(file));
  TgridRender p;
  p.showAltitude = false;
  p.showSlope = true;
  for (TTriangles3d* n : {&t, &back}) {
    RenderSurface s(100, 100, 50, 50, 1);
    p.Preview(s.view, *n);
    EXPECT_EQ(s.at(25, 50), grey(255)) << "the level half";
    EXPECT_EQ(s.at(75, 50), grey(255 - int(std::lround(255 * 0.4)))) << "the 40 degree half";
  }
}

TEST(GridRender, FinerCellsBeyondTheEdgeTakeTheNearestEdgeHeight) {
  // Heights rising east to 100 at the east edge; preview cells of 5 m without
  // clipping reach 5 m past it, beyond the curved heights' 1 m margin.
  Tgrid g(11, 11, 0, 0, 10);
  for (uint32_t r = 0; r < 11; r++)
    for (uint32_t c = 0; c < 11; c++) g.setItem(c, r, c * 10.0);
  TgridRender p;
  p.resolution = 2;
  RenderSurface s(130, 110, 60, 50, 1);
  p.Preview(s.view, g, false);
  EXPECT_GE(s.at(103.5, 52.5) & 0xFF, 250) << "not the tint of 0 m";
}

// A preview painted with no clip of the caller's goes straight into the
// bitmap; with a clip covering the whole bitmap it goes through the canvas.
// Both must give the same pixels.
TEST(GridRender, DirectPixelsEqualTheCanvasPath) {
  struct Case {
    const char* name;
    double minx, miny, cell;
    uint32_t cols, rows;
    bool smoothen;
    int32_t resolution;
    int32_t w, h;
    TRect box;
    double cx, cy, mp;
    bool altitude, slope, direction;
  };
  const Case cases[] = {
      {"whole view, one cell a pixel",
       0,
       0,
       1,
       60,
       50,
       false,
       1,
       60,
       50,
       {0, 0, 60, 50},
       29.5,
       24.5,
       1,
       false,
       true,
       true},
      {"tinted, slope only",
       0,
       0,
       1,
       60,
       50,
       false,
       1,
       60,
       50,
       {0, 0, 60, 50},
       29.5,
       24.5,
       1,
       true,
       true,
       false},
      {"direction only, far origin",
       412345,
       1187654,
       1,
       40,
       40,
       false,
       1,
       40,
       40,
       {0, 0, 40, 40},
       412345 + 19.5,
       1187654 + 19.5,
       1,
       true,
       false,
       true},
      {"half-metre cells, odd origin",
       1000.25,
       2000.75,
       0.5,
       50,
       45,
       false,
       1,
       60,
       60,
       {0, 0, 60, 60},
       1012.5,
       2011.5,
       0.5,
       true,
       true,
       true},
      {"cells of 0.3",
       10.1,
       20.7,
       0.3,
       40,
       40,
       false,
       1,
       50,
       50,
       {0, 0, 50, 50},
       16,
       26.5,
       0.3,
       true,
       true,
       true},
      {"cells of 2.5 at two pixels",
       7.5,
       12.5,
       2.5,
       30,
       30,
       false,
       1,
       40,
       40,
       {0, 0, 40, 40},
       45,
       50,
       1.25,
       false,
       true,
       true},
      {"smoothen",
       0,
       0,
       1,
       40,
       40,
       true,
       1,
       40,
       40,
       {0, 0, 40, 40},
       19.5,
       19.5,
       1,
       true,
       true,
       true},
      {"resolution 2",
       0,
       0,
       1,
       30,
       30,
       false,
       2,
       60,
       60,
       {0, 0, 60, 60},
       14.75,
       14.75,
       0.5,
       true,
       true,
       true},
      {"resolution 2, smoothen, odd origin",
       3.25,
       5.5,
       1,
       30,
       30,
       true,
       2,
       60,
       60,
       {0, 0, 60, 60},
       18,
       20,
       0.5,
       false,
       true,
       true},
      {"view partly outside, inner box",
       0,
       0,
       1,
       60,
       50,
       false,
       1,
       70,
       60,
       {5, 3, 45, 40},
       50,
       10,
       1,
       true,
       true,
       true},
      {"view past the south-west corner",
       100,
       200,
       1,
       40,
       40,
       false,
       1,
       40,
       40,
       {0, 0, 40, 40},
       95,
       195,
       1,
       false,
       true,
       true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    // A hill, a sea of zeros in the south-west, a notch below sea level and
    // a flat shelf: every shading branch.
    Tgrid g{k.cols, k.rows, k.minx, k.miny, k.cell};
    for (uint32_t r = 0; r < k.rows; r++)
      for (uint32_t c = 0; c < k.cols; c++) {
        const double u = double(c) / k.cols, v = double(r) / k.rows;
        double z = 80 * std::exp(-((u - 0.6) * (u - 0.6) + (v - 0.55) * (v - 0.55)) / 0.05) +
                   7 * std::sin(c * 0.9) * std::cos(r * 0.7);
        if (u < 0.25 && v < 0.3) z = 0;
        if (u > 0.8 && v < 0.2) z = -12.5;
        if (u < 0.2 && v > 0.8) z = 40;
        g.setItem(c, r, z);
      }
    g.smoothen = k.smoothen;
    TgridRender p;
    p.showAltitude = k.altitude;
    p.showSlope = k.slope;
    p.showDirection = k.direction;
    p.mincolour = 0x2060A0;
    p.maxcolour = 0xC0E0F0;
    p.resolution = k.resolution;
    // Each case unrotated and turned by 30 degrees (pixel positions then
    // depend on both coordinates).
    for (double turn : {0.0, 30.0}) {
      SCOPED_TRACE(turn);
      auto paint = [&](bool clipFirst) {
        auto s = std::make_unique<RenderSurface>(k.w, k.h, k.cx, k.cy, k.mp);
        s->view.box = k.box;
        s->view.centrex = k.cx;
        s->view.centrey = k.cy;
        s->view.rotation = turn;
        s->view.setmp(k.mp);
        if (clipFirst) {
          const Trgn all(TRect{0, 0, k.w, k.h});
          s->bm.getBMdc()->SelectClipRgn(&all);
        }
        p.Preview(s->view, g);
        return s;
      };
      auto direct = paint(false);
      auto canvas = paint(true);
      int32_t differ = 0, painted = 0;
      for (int32_t y = 0; y < k.h; y++)
        for (int32_t x = 0; x < k.w; x++) {
          Tbgr a, b;
          direct->bm.getPixel(x, y, a);
          canvas->bm.getPixel(x, y, b);
          differ += !(a == b);
          painted += !(b == Tbgr{1, 2, 3});
        }
      EXPECT_EQ(differ, 0);
      if (turn == 0) {
        EXPECT_GT(painted, k.w * k.h / 8);
      }
      EXPECT_EQ(direct->canvas->Brush.Color, canvas->canvas->Brush.Color);
    }
  }
}

// Reference pictures of one synthetic hill: from a grid at a pixel a cell
// (flat squares), from a terrain file at four pixels a cell (gradient cells)
// and from a network of points sampled from it (shaded triangles).
TEST(GridRender, HillPicturesMatchTheirReferences) {
  auto hill = [](double x, double y) {
    const double dx = x - 1320, dy = y - 2280;
    return 20 + 260 * std::exp(-(dx * dx + dy * dy) / 40000) + 0.04 * x - 0.03 * y;
  };
  Tgrid g(64, 64, 1000, 2000, 10);
  for (uint32_t r = 0; r < 64; r++)
    for (uint32_t c = 0; c < 64; c++) g.setItem(c, r, hill(1000 + c * 10.0, 2000 + r * 10.0));
  TgridRender p;
  p.showSlope = true;
  p.showDirection = true;
  p.mincolour = 0x407020;
  p.maxcolour = 0xE0F0FF;
  const std::string dir = kvtest::freshDir("renderhill");
  auto judge = [&](RenderSurface& s, const std::string& name) {
    const std::string shot = dir + name + ".png";
    ASSERT_TRUE(writePng(shot, *s.bm.getBitmap()));
    EXPECT_TRUE(kvtest::matchesReference(shot, "tests/terrain/ref/" + name + ".png", 2, 10));
  };
  {
    RenderSurface s(64, 64, 1315, 2315, 10);
    p.Preview(s.view, g);
    judge(s, "hill_grid");
  }
  {
    const std::string file = dir + "hill.ter";
    TTer ter;
    ASSERT_TRUE(ter.saveAs(g, file));
    TTerRead rd(file);
    ASSERT_TRUE(rd.valid());
    RenderSurface s(256, 256, 1315, 2315, 2.5);
    p.Preview(s.view, rd);
    judge(s, "hill_terrain_file");
  }
  {
    // A jittered lattice of points, so that the triangles are not all alike.
    Txyzvalues pts;
    for (int r = 0; r <= 16; r++)
      for (int c = 0; c <= 16; c++) {
        const double x = 1000 + c * 39.375 + ((c * 7 + r * 3) % 5 - 2) * 4.0 * (c % 16 != 0);
        const double y = 2000 + r * 39.375 + ((c * 5 + r * 11) % 7 - 3) * 3.0 * (r % 16 != 0);
        pts.push_back({x, y, hill(x, y)});
      }
    TTriangles3d t;
    t.setXYZ(pts);
    ASSERT_GT(t.getcount(), 400);
    RenderSurface s(128, 128, 1315, 2315, 5);
    p.Preview(s.view, t);
    judge(s, "hill_network");
  }
}
