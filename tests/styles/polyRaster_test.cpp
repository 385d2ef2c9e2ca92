// The polygon rasteriser: the edge rule on small cases, holes and overlaps
// (even-odd), the view's right and left edges, polygons outside the view or
// thinner than a pixel, the drawing mask over several objects, inPoly
// outside the mask, outline pieces and the length conversions.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "drawing/r_Data.h"
#include "foundation/r_base.h"
#include "graphics/r_bitmapRaw.h"
#include "graphics/r_view.h"
#include "platform/gdi/region.h"
#include "styles/r_polyRaster.h"

using namespace korvane;

namespace {

// A 40 x 30 pixel view at 1 m a pixel whose screen pixel (x, y) is world
// (x, 30 - y).
struct PcOs {
  PcOs() { createOs(); } // the view reads the screen's pixels per mm at construction
};
struct PcView : PcOs {
  Tview v;
  PcView() {
    v.box = TRect{0, 0, 40, 30};
    v.setmp(1);
    v.centrex = 20;
    v.centrey = 15;
  }
};

// A ring through screen points.
Txyvalues pcRing(std::initializer_list<std::pair<double, double>> screen) {
  Txyvalues r;
  for (auto& [x, y] : screen) r.push_back(xyrec{x, 30 - y});
  r.push_back(r.front());
  return r;
}

Txyvalues pcRect(double l, double t, double r, double b) {
  return pcRing({{l, t}, {r, t}, {r, b}, {l, b}});
}

// The mask as rows of '#' (inside) and '.'.
std::string pcRows(const TpolyClip& pc) {
  std::string s;
  for (int32_t y = 0; y < pc.height; ++y) {
    for (int32_t x = 0; x < pc.width; ++x) s += pc.inPoly(x, y) ? '#' : '.';
    s += '\n';
  }
  return s;
}

// The mask of a rectangle of inside pixels, columns c1..c2 and rows r1..r2.
std::string pcExpect(int32_t w, int32_t h, std::initializer_list<std::array<int32_t, 4>> boxes) {
  std::string s;
  for (int32_t y = 0; y < h; ++y) {
    for (int32_t x = 0; x < w; ++x) {
      int n = 0;
      for (auto& b : boxes)
        if (x >= b[0] && x <= b[1] && y >= b[2] && y <= b[3]) ++n;
      s += n % 2 ? '#' : '.';
    }
    s += '\n';
  }
  return s;
}

TEST(PolyClip, EdgeRuleAndEvenOdd) {
  struct Case {
    const char* id;
    TpolyXyValues rings;
    std::initializer_list<std::array<int32_t, 4>> inside; // {c1, c2, r1, r2}
  } cases[] = {
      {"mask-1.1 rectangle", {pcRect(10, 5, 20, 15)}, {{10, 19, 5, 14}}},
      {"mask-1.2 hole",
       {pcRect(10, 5, 20, 15), pcRect(12, 7, 15, 10)},
       {{10, 19, 5, 14}, {12, 14, 7, 9}}},
      {"mask-1.3 overlap",
       {pcRect(2, 2, 8, 8), pcRect(5, 5, 12, 12)},
       {{2, 7, 2, 7}, {5, 11, 5, 11}}},
      {"mask-1.4 past right", {pcRect(30, 3, 55, 6)}, {{30, 39, 3, 5}}},
      {"mask-1.5 past left", {pcRect(-10, 3, 5, 6)}, {{0, 4, 3, 5}}},
      {"mask-1.6 past top and bottom", {pcRect(4, -5, 6, 40)}, {{4, 5, 0, 29}}},
      // Corners on half pixels round to even: 10.5 -> 10, 20.5 -> 20,
      // 5.5 -> 6, 15.5 -> 16; 1.5 -> 2, 4.5 -> 4, 0.5 -> 0, 2.5 -> 2.
      {"mask-1.7 corners on halves", {pcRect(10.5, 5.5, 20.5, 15.5)}, {{10, 19, 6, 15}}},
      {"mask-1.8 halves by the corner", {pcRect(1.5, 0.5, 4.5, 2.5)}, {{2, 3, 0, 1}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    PcView view;
    TpolyClip pc;
    // The whole view as clip box, so that only the edge rule shapes the mask.
    EXPECT_TRUE(pc.Polygon(view.v, c.rings, -100, -100, 100, 100));
    EXPECT_TRUE(pc.found);
    EXPECT_EQ(pc.width, 41);
    EXPECT_EQ(pc.height, 31);
    EXPECT_EQ(pcRows(pc), pcExpect(41, 31, c.inside));
  }
}

// Slanted edges whose rows cross at halves and near them: every column is
// the crossing xt + (y - yt) / (yb - yt) * (xb - xt) rounded half to even,
// and a pixel is inside when an odd number of edges cross its row to the
// right of its column (an edge's last row not counted).
TEST(PolyClip, SlantedEdgesRoundLikeTheirCrossings) {
  const std::vector<std::vector<std::pair<int, int>>> shapes = {
      {{10, 1}, {13, 3}, {10, 29}},           // dy 2, dx 3: 11.5 rounds to 12
      {{5, 2}, {6, 8}, {30, 20}, {4, 26}},    // dy 6, dx 1: thirds and sixths
      {{2, 0}, {39, 7}, {20, 29}},            // long shallow edges
      {{20, 3}, {27, 13}, {13, 23}, {6, 13}}, // a diamond with dx 7, dy 10
      // Rows where the crossing computed from the slope alone would lie on
      // the other side of a half: row 9 at 15.5 (not 15.499...), row 12 at
      // 14.500...02 (not 14.5).
      {{30, 2}, {1, 16}, {1, 2}},
      {{1, 3}, {22, 17}, {1, 17}},
  };
  for (size_t n = 0; n < shapes.size(); ++n) {
    SCOPED_TRACE(n);
    const auto& pts = shapes[n];
    Txyvalues ring;
    for (auto [x, y] : pts) ring.push_back(xyrec{double(x), 30.0 - y});
    ring.push_back(ring.front());
    PcView view;
    TpolyClip pc;
    ASSERT_TRUE(pc.Polygon(view.v, {ring}, -100, -100, 100, 100));
    std::string want;
    for (int y = 0; y <= 30; ++y) {
      for (int x = 0; x <= 40; ++x) {
        int crossings = 0;
        for (size_t k = 0; k < pts.size(); ++k) {
          auto [xa, ya] = pts[k];
          auto [xb, yb] = pts[(k + 1) % pts.size()];
          if (ya == yb) continue;
          if (ya > yb) std::swap(xa, xb), std::swap(ya, yb);
          if (y < ya || y >= yb || y >= 30) continue;
          const double cx = std::nearbyint(xa + double(y - ya) / double(yb - ya) * double(xb - xa));
          if (cx > x) ++crossings;
        }
        want += crossings % 2 ? '#' : '.';
      }
      want += '\n';
    }
    EXPECT_EQ(pcRows(pc), want);
  }
}

TEST(PolyClip, OwnBoundsAsClipBox) {
  PcView view;
  TpolyClip pc;
  const TpolyXyValues rect{pcRect(10, 5, 20, 15)};
  ASSERT_TRUE(pc.Polygon(view.v, rect, 10, 15, 20, 25));
  EXPECT_EQ(pcRows(pc), pcExpect(41, 31, {{10, 19, 5, 14}}));
  EXPECT_EQ(pc.scope.left, 9);
  EXPECT_EQ(pc.scope.top, 4);
  EXPECT_EQ(pc.scope.right, 22);
  EXPECT_EQ(pc.scope.bottom, 17);
  EXPECT_EQ(pc.bounds.left, 9);
  EXPECT_EQ(pc.bounds.right, 20);
  EXPECT_EQ(pc.bounds.top, 5);
  EXPECT_EQ(pc.bounds.bottom, 15);
  ASSERT_EQ(pc.lines.size(), 1u);
  EXPECT_EQ(pc.lines[0].size(), 5u);
  // The same polygon twice gives the same mask and outline, also after a
  // polygon with more outline pieces and a larger mask in between.
  const std::string first = pcRows(pc);
  const TpolyPoints firstLines = pc.lines;
  ASSERT_TRUE(pc.Polygon(view.v, {pcRect(2, 2, 30, 25), pcRect(5, 5, 8, 8), pcRect(12, 12, 20, 20)},
                         -100, -100, 100, 100));
  EXPECT_EQ(pc.lines.size(), 3u);
  ASSERT_TRUE(pc.Polygon(view.v, rect, 10, 15, 20, 25));
  EXPECT_EQ(pcRows(pc), first);
  EXPECT_EQ(pc.lines, firstLines);
}

TEST(PolyClip, NothingToMark) {
  PcView view;
  TpolyClip pc;
  // Wholly left of or above the view: false.
  EXPECT_FALSE(pc.Polygon(view.v, {pcRect(-30, 5, -10, 15)}, -30, 15, -10, 25));
  EXPECT_FALSE(pc.found);
  EXPECT_FALSE(pc.Polygon(view.v, {pcRect(5, -30, 15, -10)}, 5, 40, 15, 60));
  EXPECT_FALSE(pc.found);
  // Thinner than a pixel after rounding: every edge horizontal.
  EXPECT_TRUE(pc.Polygon(view.v, {pcRect(10, 5.2, 20, 5.4)}, -100, -100, 100, 100));
  EXPECT_FALSE(pc.found);
  EXPECT_EQ(pcRows(pc), pcExpect(41, 31, {}));
  // A ring of one point contributes nothing.
  EXPECT_TRUE(pc.Polygon(view.v, {Txyvalues{xyrec{5, 5}}}, -100, -100, 100, 100));
  EXPECT_FALSE(pc.found);
  // inPoly outside the mask.
  for (auto [x, y] : {std::pair{-1, 0}, {41, 0}, {0, 31}, {0, -1}}) EXPECT_FALSE(pc.inPoly(x, y));
}

TEST(PolyClip, MaskOfADrawing) {
  PcView view;
  TgobArray g;
  g.add(o_polyGon, TpolyXyValues{pcRect(2, 2, 8, 8)});
  g.add(o_polyGon, TpolyXyValues{pcRect(5, 5, 12, 12)});
  g.add(o_line, pcRect(20, 20, 30, 25));
  g.add(o_polyGon, TpolyXyValues{pcRect(100, 2, 108, 8)}); // outside the view
  TpolyClip pc;
  pc.makeMask(view.v, g);
  EXPECT_EQ(pc.scope.right, 41);
  EXPECT_EQ(pcRows(pc), pcExpect(41, 31, {{2, 7, 2, 7}, {5, 11, 5, 11}}));
}

TEST(PolyClip, Lengths) {
  PcView view;
  TpolyClip pc;
  EXPECT_EQ(pc.px(1), 0); // no view yet
  pc.Polygon(view.v, {pcRect(10, 5, 20, 15)});
  pc.asmetres = true;
  EXPECT_EQ(pc.px(0.2), 1);
  EXPECT_EQ(pc.px(0), 0);
  EXPECT_EQ(pc.px(3.4), 3);
  EXPECT_DOUBLE_EQ(pc.pxd(0.6), 1.0);
  pc.asmetres = false;
  EXPECT_EQ(pc.px(2), int32_t(std::nearbyint(2 * view.v.ppmm())));
}

TEST(PolyClip, RegionAndPattern) {
  PcView view;
  TpolyClip pc;
  ASSERT_TRUE(pc.Polygon(view.v, {pcRect(10, 5, 11, 6)}, -100, -100, 100, 100));
  auto rgn = pc.getAsRgn();
  ASSERT_TRUE(rgn);
  TRect box;
  rgn->box(box);
  EXPECT_EQ(box.left, 10);
  EXPECT_EQ(box.top, 5);
  EXPECT_EQ(box.right, 11);
  EXPECT_EQ(box.bottom, 6);
  ASSERT_TRUE(pc.Polygon(view.v, {pcRect(10, 5.2, 20, 5.4)}, -100, -100, 100, 100));
  EXPECT_FALSE(pc.getAsRgn());

  // A 2 x 1 pattern of black and white, white left out, tiled from column 1.
  ASSERT_TRUE(pc.Polygon(view.v, {pcRect(10, 5, 20, 15)}, -100, -100, 100, 100));
  Tbm24 pattern, bm;
  pattern.setsize(2, 1);
  pattern.fillWhite();
  pattern.setPixel(0, 0, int32_t(0));
  bm.setsize(41, 31);
  bm.fillWhite();
  pc.FillWithPattern(bm, pattern, 1, 0, 0xFFFFFF);
  for (int32_t y = 0; y < 31; ++y)
    for (int32_t x = 0; x < 41; ++x) {
      int32_t c;
      bm.getPixel(x, y, c);
      const bool black = pc.inPoly(x, y) && (x - 1) % 2 == 0;
      ASSERT_EQ(c == 0, black) << x << "," << y;
    }
}

} // namespace
