// Splitting lines into pieces at vertices and positions.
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

} // namespace
