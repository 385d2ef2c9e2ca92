// Splitting lines into pieces at vertices, positions and cut points; joining
// two lines; extracting and truncating between positions.
#include <gtest/gtest.h>

#include "geometry/r_Geom.h"

using namespace korvane;

namespace {

Txyvalues fivePoints() {
  return {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}};
}

TEST(Pieces, SplitAtPositionTable) {
  struct Case {
    double pos;
    bool split;
    Txyvalues first, second;
  };
  const Case cases[] = {
      {2.5, true, {{0, 0}, {1, 0}, {2, 0}, {2.5, 0}}, {{2.5, 0}, {3, 0}, {4, 0}}},
      {2.0, true, {{0, 0}, {1, 0}, {2, 0}}, {{2, 0}, {3, 0}, {4, 0}}},
      {4.0, false, {}, {}},
      {0.0, false, {}, {}},
  };
  for (const Case& c : cases) {
    Tdlist u{c.pos};
    TpolyXyValues b;
    EXPECT_EQ(getLineman().splitchain(fivePoints(), b, u), c.split) << c.pos;
    if (!c.split) {
      ASSERT_EQ(b.size(), 1u);
      EXPECT_EQ(b[0], fivePoints());
      continue;
    }
    ASSERT_EQ(b.size(), 2u) << c.pos;
    EXPECT_EQ(b[0], c.first) << c.pos;
    EXPECT_EQ(b[1], c.second) << c.pos;
  }
}

TEST(Pieces, SeveralPositionsRescaleOnTheSameSegment) {
  const Txyvalues line{{0, 0}, {10, 0}, {20, 0}, {30, 0}, {40, 0}, {50, 0}};
  Tdlist u{1.2, 1.6, 3.0};
  TpolyXyValues b;
  ASSERT_TRUE(getLineman().splitchain(line, b, u));
  ASSERT_EQ(b.size(), 4u);
  EXPECT_NEAR(u[0], 1 + 0.2 / 0.6, 1e-12);
  EXPECT_EQ(b[0].back(), (xyrec{12, 0}));
  EXPECT_EQ(b[1].front(), (xyrec{12, 0}));
  EXPECT_EQ(b[1].back(), (xyrec{16, 0}));
  EXPECT_EQ(b[2], (Txyvalues{{16, 0}, {20, 0}, {30, 0}}));
  EXPECT_EQ(b[3], (Txyvalues{{30, 0}, {40, 0}, {50, 0}}));
}

TEST(Pieces, RepeatedPositionSplitsOnce) {
  Tdlist u{1.5, 1.5};
  TpolyXyValues b;
  ASSERT_TRUE(getLineman().splitchain(fivePoints(), b, u));
  EXPECT_EQ(b.size(), 2u);
}

TEST(Pieces, SplitAtVertexBeyondEndEmptiesOutput) {
  Txyvalues a = fivePoints(), b{{9, 9}};
  getLineman().splitChain(a, b, 7);
  EXPECT_TRUE(b.empty());
  EXPECT_EQ(a, fivePoints());
  getLineman().splitChain(a, b, 1);
  EXPECT_EQ(a, (Txyvalues{{0, 0}, {1, 0}}));
  EXPECT_EQ(b.size(), 4u);
}

TEST(Pieces, SplitAtCutPointsPutsThePointsAtBothEnds) {
  // The stored cut point differs slightly from the point at the position: both
  // pieces take the stored one, and earlier positions on the segment rescale.
  const Txyvalues line{{0, 0}, {10, 0}, {20, 0}};
  Txyzvalues xyu{{2, 0.5, 0.2}, {6, 0.25, 0.6}};
  TpolyXyValues b;
  ASSERT_TRUE(getLineman().splitchain(line, b, xyu));
  ASSERT_EQ(b.size(), 3u);
  EXPECT_EQ(b[0], (Txyvalues{{0, 0}, {2, 0.5}}));
  EXPECT_EQ(b[1], (Txyvalues{{2, 0.5}, {6, 0.25}}));
  EXPECT_EQ(b[2], (Txyvalues{{6, 0.25}, {10, 0}, {20, 0}}));
  EXPECT_NEAR(xyu[0].z, 0.2 / 0.6, 1e-12);
}

TEST(Pieces, PrePendJoinsWithoutRepeats) {
  TlineMan& lm = getLineman();
  const Txyvalues joined{{0, 0}, {1, 0}, {2, 0}};
  Txyvalues a{{1, 0}, {2, 0}}, b{{0, 0}, {1, 0}};
  lm.prePend(a, b, false);
  EXPECT_EQ(a, joined);
  a = {{1, 0}, {2, 0}};
  b = {{1, 0}, {0, 0}};
  lm.prePend(a, b, true);
  EXPECT_EQ(a, joined);
  EXPECT_EQ(b, (Txyvalues{{0, 0}, {1, 0}})); // left reversed for the caller
  a = {{1, 0}, {1, 0}, {2, 0}};
  b = {{0, 0}, {0, 0}, {1, 0}};
  lm.prePend(a, b, false);
  EXPECT_EQ(a, joined);
}

TEST(Pieces, ExtractAndTruncate) {
  TlineMan& lm = getLineman();
  const Txyvalues expect{{1.25, 0}, {2, 0}, {3, 0}, {3.5, 0}};
  Txyvalues xy;
  ASSERT_TRUE(lm.extract(xy, fivePoints(), 3.5, 1.25));
  EXPECT_EQ(xy, expect);
  xy.clear();
  ASSERT_TRUE(lm.extract(xy, fivePoints(), 1, 0.25, 3, 0.5));
  EXPECT_EQ(xy, expect);
  ASSERT_TRUE(lm.extract(xy, fivePoints(), 1.5, 3.0));
  EXPECT_EQ(xy, (Txyvalues{{1.5, 0}, {2, 0}, {3, 0}}));
  // Equal positions and positions off the line leave the output alone.
  xy = {{9, 9}};
  EXPECT_FALSE(lm.extract(xy, fivePoints(), 2.5, 2.5));
  EXPECT_FALSE(lm.extract(xy, fivePoints(), 1.0, 7.5));
  EXPECT_FALSE(lm.extract(xy, Txyvalues{}, 0.0, 0.5));
  EXPECT_EQ(xy, (Txyvalues{{9, 9}}));

  Txyvalues t = fivePoints();
  lm.truncate(t, 2.5);
  EXPECT_EQ(t, (Txyvalues{{0, 0}, {1, 0}, {2, 0}, {2.5, 0}}));
  t = fivePoints();
  lm.truncate(t, 3, 0.0);
  EXPECT_EQ(t, (Txyvalues{{0, 0}, {1, 0}, {2, 0}, {3, 0}}));
  t = fivePoints();
  lm.truncate(t, 3, 0.5, 1, 0.25);
  EXPECT_EQ(t, expect);
  t = fivePoints();
  lm.truncate(t, 9.5); // beyond the end: unchanged
  EXPECT_EQ(t, fivePoints());
}

} // namespace
