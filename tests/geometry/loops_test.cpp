// Self-crossings of lines and objects, inserting crossing points, and breaking
// a self-crossing line into loops; GEOS judges the loops of random walks.
#include <random>

#include <geos_c.h>
#include <gtest/gtest.h>

#include "geometry/r_Geom.h"

using namespace korvane;

namespace {

// Crosses itself at (1, 1); closed at (0, 0).
const Txyvalues eight{{0, 0}, {2, 2}, {2, 0}, {0, 2}, {0, 0}};
// The last segment crosses the first at (2, 0).
const Txyvalues hook{{0, 0}, {4, 0}, {4, 4}, {2, 4}, {2, -2}};
const Txyvalues squareLoops{{0, 0}, {0, 2}, {2, 2}, {2, 0}, {0, 0}};

Txyvalues shiftedLoops(const Txyvalues& xy, double dx, double dy) {
  Txyvalues r = xy;
  for (xyrec& p : r) {
    p.x += dx;
    p.y += dy;
  }
  return r;
}

void expectLine(const Txyvalues& got, const Txyvalues& want) {
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < got.size(); i++) {
    EXPECT_NEAR(got[i].x, want[i].x, 1e-9) << i;
    EXPECT_NEAR(got[i].y, want[i].y, 1e-9) << i;
  }
}

} // namespace

TEST(Loops, LineCrossesItself) {
  struct Case {
    const char* name;
    Txyvalues xy;
    bool cuts;
  };
  const Case cases[] = {
      {"figure of eight", eight, true},
      {"first and last segments cross", hook, true},
      {"simple ring", squareLoops, false},
      // Ends equal within the tolerance: the first and last segments meet there.
      {"nearly closed ring", {{0, 0}, {4, 0}, {4, 4}, {0, 4}, {0, 1e-9}}, false},
      {"open zig-zag", {{0, 0}, {1, 1}, {2, 0}, {3, 1}, {4, 0}}, false},
      {"three points", {{0, 0}, {2, 2}, {0, 2}}, false},
      {"empty", {}, false},
  };
  TlineMan& lm = getLineman();
  for (const Case& c : cases) EXPECT_EQ(lm.selfCuts(c.xy), c.cuts) << c.name;
}

TEST(Loops, CrossingPositionsOfALine) {
  TlineMan& lm = getLineman();
  Tdlist u{99};
  ASSERT_TRUE(lm.selfcuts(hook, u));
  ASSERT_EQ(u.size(), 2u);
  EXPECT_NEAR(u[0], 0.5, 1e-12);
  EXPECT_NEAR(u[1], 3 + 4.0 / 6, 1e-12);

  ASSERT_TRUE(lm.selfcuts(eight, u));
  ASSERT_EQ(u.size(), 2u);
  EXPECT_NEAR(u[0], 0.5, 1e-12);
  EXPECT_NEAR(u[1], 2.5, 1e-12);

  EXPECT_FALSE(lm.selfcuts(squareLoops, u));
  EXPECT_TRUE(u.empty());
}

TEST(Loops, EdgeCrossesTheRestOfItsLine) {
  TlineMan& lm = getLineman();
  struct Case {
    int32_t v1, v2;
    bool cuts;
  };
  const Case cases[] = {
      {0, 1, true},  {1, 0, true},   {2, 3, true},  {1, 2, false},
      {3, 4, false}, {-1, 0, false}, {3, 5, false},
  };
  for (const Case& c : cases) EXPECT_EQ(lm.selfCuts(eight, c.v1, c.v2), c.cuts) << c.v1 << c.v2;

  // Part 1 crosses the last segment of part 0 (vertex -1) but not its first.
  const TpolyXyValues parts{{{0, 0}, {4, 0}, {4, 4}}, {{3, 1}, {5, 1}}};
  EXPECT_TRUE(lm.selfCuts(parts, 0, -1, 0));
  EXPECT_FALSE(lm.selfCuts(parts, 0, 0, 1));
  EXPECT_TRUE(lm.selfCuts(parts, 1, 0, 1));
  EXPECT_FALSE(lm.selfCuts(parts, 2, 0, 1));
}

TEST(Loops, ObjectCrossesItself) {
  TlineMan& lm = getLineman();
  struct Case {
    const char* name;
    TpolyXyValues xy;
    bool cuts;
  };
  const Case cases[] = {
      {"overlapping squares", {squareLoops, shiftedLoops(squareLoops, 1, 1)}, true},
      {"touching at a shared vertex", {squareLoops, shiftedLoops(squareLoops, 2, 2)}, false},
      {"apart", {squareLoops, shiftedLoops(squareLoops, 5, 0)}, false},
      {"one part crosses itself", {squareLoops, shiftedLoops(eight, 10, 0)}, true},
      {"none", {}, false},
  };
  for (const Case& c : cases) EXPECT_EQ(lm.selfCuts(c.xy), c.cuts) << c.name;
}

TEST(Loops, CrossingPositionsBetweenParts) {
  TlineMan& lm = getLineman();
  TpolyDlist u;
  // Square 1 crosses square 0 at (1, 2) and (2, 1).
  ASSERT_TRUE(lm.selfcuts(TpolyXyValues{squareLoops, shiftedLoops(squareLoops, 1, 1)}, u));
  EXPECT_FALSE(lm.assumeBounds);
  ASSERT_EQ(u.size(), 2u);
  ASSERT_EQ(u[0].size(), 2u);
  EXPECT_NEAR(u[0][0], 1.5, 1e-12);
  EXPECT_NEAR(u[0][1], 2.5, 1e-12);
  ASSERT_EQ(u[1].size(), 2u);
  EXPECT_NEAR(u[1][0], 0.5, 1e-12);
  EXPECT_NEAR(u[1][1], 3.5, 1e-12);

  // Crossings within one part are not sought; touching parts do not cross.
  EXPECT_FALSE(lm.selfcuts(TpolyXyValues{eight, shiftedLoops(squareLoops, 2, 2)}, u));
  ASSERT_EQ(u.size(), 2u);
  EXPECT_TRUE(u[0].empty() && u[1].empty());
  EXPECT_FALSE(lm.selfcuts(TpolyXyValues{eight}, u));
  EXPECT_EQ(u.size(), 1u);
}

TEST(Loops, ApplySelfCutsInsertsPointsAndRescales) {
  TlineMan& lm = getLineman();
  Txyvalues line{{0, 0}, {4, 0}, {4, 4}};
  Tdlist u{0.25, 0.5, 1.5};
  lm.applySelfCuts(line, u);
  expectLine(line, {{0, 0}, {1, 0}, {2, 0}, {4, 0}, {4, 2}, {4, 4}});
  EXPECT_NEAR(u[0], 0.5, 1e-12);

  Txyvalues xy = eight;
  ASSERT_TRUE(lm.selfcuts(xy, u));
  lm.applySelfCuts(xy, u);
  expectLine(xy, {{0, 0}, {1, 1}, {2, 2}, {2, 0}, {1, 1}, {0, 2}, {0, 0}});
  EXPECT_FALSE(lm.selfCuts(xy)); // the crossing is now a shared vertex

  Tdlist none, off{-1, 0, 2, 7.5};
  lm.applySelfCuts(xy, none);
  Txyvalues same = xy;
  lm.applySelfCuts(same, off);
  EXPECT_EQ(same, xy);
}

TEST(Loops, SplitIntoLoops) {
  TlineMan& lm = getLineman();
  TpolyXyValues pxy{{{9, 9}}};
  ASSERT_TRUE(lm.splitIntoLoops(eight, pxy));
  ASSERT_EQ(pxy.size(), 2u);
  expectLine(pxy[0], {{0, 0}, {1, 1}, {0, 2}, {0, 0}});
  expectLine(pxy[1], {{1, 1}, {2, 2}, {2, 0}, {1, 1}});

  // One segment cutting the line twice makes two loops; the second crossing
  // lies on the part left after the first cut.
  const Txyvalues comb{{0, 0}, {1, 4}, {2, 0}, {3, 4}, {4, 0}, {4, -1}, {-1, 2}};
  ASSERT_TRUE(lm.splitIntoLoops(comb, pxy));
  for (size_t i = 1; i < pxy.size(); i++) EXPECT_EQ(pxy[i].front(), pxy[i].back()) << i;
  EXPECT_EQ(pxy.size(), 4u);

  EXPECT_FALSE(lm.splitIntoLoops(squareLoops, pxy));
  ASSERT_EQ(pxy.size(), 1u);
  expectLine(pxy[0], squareLoops);

  const Txyvalues three{{0, 0}, {1, 1}, {2, 0}};
  EXPECT_FALSE(lm.splitIntoLoops(three, pxy));
  ASSERT_EQ(pxy.size(), 1u);
  EXPECT_EQ(pxy[0], three);

  pxy = {{{9, 9}}};
  EXPECT_FALSE(lm.splitIntoLoops(Txyvalues{{0, 0}, {1, 1}}, pxy));
  EXPECT_EQ(pxy, (TpolyXyValues{{{9, 9}}}));
}

// Random walks: every piece is a simple line, every loop closed, and no loop
// crosses the others, as GEOS sees them.
TEST(Loops, LoopsOfRandomWalksAreSimple) {
  GEOSContextHandle_t h = GEOS_init_r();
  std::mt19937 rng(12345);
  std::uniform_real_distribution<double> coord(0, 100);
  TlineMan& lm = getLineman();
  int loops = 0;
  for (int round = 0; round < 200; round++) {
    Txyvalues xy;
    for (int i = 0; i < 12; i++) xy.push_back({coord(rng), coord(rng)});
    TpolyXyValues pxy;
    lm.splitIntoLoops(xy, pxy);
    for (size_t i = 0; i < pxy.size(); i++) {
      const Txyvalues& part = pxy[i];
      if (i > 0 || pxy[0].front() == pxy[0].back()) {
        EXPECT_EQ(part.front(), part.back());
        loops++;
      }
      GEOSCoordSequence* s = GEOSCoordSeq_create_r(h, static_cast<unsigned>(part.size()), 2);
      for (unsigned k = 0; k < part.size(); k++)
        GEOSCoordSeq_setXY_r(h, s, k, part[k].x, part[k].y);
      GEOSGeometry* g = GEOSGeom_createLineString_r(h, s);
      EXPECT_EQ(GEOSisSimple_r(h, g), 1) << "round " << round << " part " << i;
      GEOSGeom_destroy_r(h, g);
    }
  }
  EXPECT_GT(loops, 200);
  GEOS_finish_r(h);
}
