// Stitching lines end to end, with the box and edge rules; the box and
// ellipse forms of the manifold.
#include <gtest/gtest.h>

#include "geometry/r_Geom.h"

using namespace korvane;

namespace {

TEST(Stitch, JoinsChainsAndClosesRings) {
  TlineMan& lm = getLineman();
  TpolyXyValues lines{{{0, 0}, {1, 0}}, {{2, 0}, {1, 0}}, {{2, 0}, {3, 0}}};
  lm.StitchLines(lines);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], (Txyvalues{{0, 0}, {1, 0}, {2, 0}, {3, 0}}));

  // Four sides of a square in scrambled order and direction close exactly.
  TpolyXyValues sides{{{0, 0}, {0, 1}}, {{1, 1}, {1, 0}}, {{0, 1}, {1, 1}}, {{1, 0}, {0, 0}}};
  lm.StitchLines(sides);
  ASSERT_EQ(sides.size(), 1u);
  EXPECT_EQ(sides[0].size(), 5u);
  EXPECT_EQ(sides[0].front(), sides[0].back());

  // Three lines at one point: no join there.
  TpolyXyValues star{{{0, 0}, {1, 0}}, {{0, 0}, {0, 1}}, {{0, 0}, {-1, 0}}};
  lm.StitchLines(star);
  EXPECT_EQ(star.size(), 3u);
}

TEST(Stitch, ClosingNeedsASecondLineAndIsNotDoneToTheLast) {
  TlineMan& lm = getLineman();
  const Txyvalues loop{{0, 0}, {1, 0}, {1, 1}, {0, 0.5}, {0, 0.0000001}};
  TpolyXyValues one{loop};
  lm.StitchLines(one);
  EXPECT_EQ(one[0], loop);
  TpolyXyValues first{loop, {{5, 5}, {6, 6}}};
  lm.StitchLines(first);
  EXPECT_EQ(first[0].size(), loop.size());
  EXPECT_EQ(first[0].back(), (xyrec{0, 0}));
  TpolyXyValues last{{{5, 5}, {6, 6}}, loop};
  lm.StitchLines(last);
  EXPECT_EQ(last[1], loop);
  // Ends that meet by snap but lie farther apart than tol get a closing point.
  TpolyXyValues wide{{{0, 0}, {1, 0}, {1, 1}, {0.05, 0}}, {{5, 5}, {6, 6}}};
  lm.StitchLines(wide, 0.1);
  EXPECT_EQ(wide[0].size(), 5u);
  EXPECT_EQ(wide[0].back(), (xyrec{0, 0}));
}

TEST(Stitch, EdgeRules) {
  TlineMan& lm = getLineman();
  // Two lines meeting on the box's right edge stay apart; inside they join.
  TpolyXyValues onEdge{{{5, 5}, {10, 5}}, {{10, 5}, {5, 8}}};
  lm.StitchLines(onEdge, 0, 0, 10, 10, 0.001);
  EXPECT_EQ(onEdge.size(), 2u);
  TpolyXyValues inside{{{5, 5}, {7, 5}}, {{7, 5}, {5, 8}}};
  lm.StitchLines(inside, 0, 0, 10, 10, 0.001);
  EXPECT_EQ(inside.size(), 1u);

  // Only ends on the vertical (horizontal) edge join.
  TpolyXyValues xs{{{0, 0}, {10, 5}}, {{10, 5}, {0, 8}}};
  lm.StitchLinesOnXedge(xs, 10, 0.001);
  EXPECT_EQ(xs.size(), 1u);
  TpolyXyValues xsOff{{{0, 0}, {9, 5}}, {{9, 5}, {0, 8}}};
  lm.StitchLinesOnXedge(xsOff, 10, 0.001);
  EXPECT_EQ(xsOff.size(), 2u);
  TpolyXyValues ys{{{0, 0}, {4, 3}}, {{4, 3}, {8, 0}}};
  lm.StitchLinesOnYedge(ys, 3, 0.001);
  EXPECT_EQ(ys.size(), 1u);
}

TEST(Stitch, ManifoldOfBoxAndEllipse) {
  TlineMan& lm = getLineman();
  TpolyPolyXYvalues out;
  lm.MakeManifold(0, 0, 10, 10, TpolyXyValues{{{5, 0}, {5, 10}}}, out);
  ASSERT_EQ(out.size(), 2u);
  for (const TpolyXyValues& p : out) {
    EXPECT_NEAR(lm.area(p), 50, 1e-9);
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    lm.bounds(x1, y1, x2, y2, p);
    EXPECT_TRUE(x2 <= 5 || x1 >= 5);
  }
  lm.MakeManifold(0, 0, 10, 5, 64, TpolyXyValues{{{0, -5}, {0, 5}}}, out);
  ASSERT_EQ(out.size(), 2u);
  EXPECT_NEAR(lm.area(out[0]), lm.area(out[1]), 1e-9);
}

} // namespace
