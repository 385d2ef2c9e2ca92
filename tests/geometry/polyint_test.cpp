// Polyline crossings: recording, exclusions, overlaps, parts, splitting,
// inserting crossings as vertices and self-cuts.
#include <gtest/gtest.h>

#include "geometry/r_Geom.h"

using namespace korvane;

namespace {

TEST(PolyIntersect, CrossingAtAVertexOfLineAIsRecordedOnce) {
  TpolyIntersect pi;
  const Txyvalues a{{0, 0}, {1, 1}, {2, 0}};
  ASSERT_TRUE(pi.intersects(a, Txyvalues{{1, -5}, {1, 5}}));
  ASSERT_EQ(pi.results.size(), 1u);
  EXPECT_EQ(pi.results[0].x, 1.0);
  EXPECT_EQ(pi.results[0].y, 0.6);
  EXPECT_EQ(pi.resultsXY.size(), 1u);
  EXPECT_EQ(pi.cutB, (Tdlist{0.6}));
}

TEST(PolyIntersect, EndMarginsOfSegmentAndLineSearches) {
  TpolyIntersect pi;
  pi.excludeends = true;
  // Segment search: 0.05 per cent along is kept, 99.95 per cent is dropped.
  struct Case {
    double at;
    bool kept;
  };
  for (const Case& c : {Case{0.0005, true}, Case{0.9995, false}, Case{0.5, true}}) {
    const Txyvalues b{{c.at * 1000, -1}, {c.at * 1000, 1}};
    EXPECT_EQ(pi.intersects(0, 0, 1000, 0, b), c.kept) << c.at;
  }
  // Line search: crossings at the very start and end of line a are removed.
  const Txyvalues a{{0, 0}, {10, 0}, {20, 0}};
  const Txyvalues b{{0, -1}, {0, 1}, {15, 1}, {15, -1}, {20, -1}, {20, 1}};
  ASSERT_TRUE(pi.intersects(a, b));
  ASSERT_EQ(pi.results.size(), 1u);
  EXPECT_EQ(pi.results[0].x, 1.5);
  EXPECT_EQ(pi.resultsXY.size(), 1u);
  EXPECT_EQ(pi.cutB.size(), 1u);
  EXPECT_TRUE(pi.excludeends); // the caller's option survives
  pi.excludeends = false;
  ASSERT_TRUE(pi.intersects(a, b));
  EXPECT_EQ(pi.results.size(), 3u);
}

TEST(PolyIntersect, OverlapsZeroLengthAndParts) {
  TpolyIntersect pi;
  // Identical segments, either way round: one entry at each end.
  ASSERT_TRUE(pi.intersects(0, 0, 1, 0, Txyvalues{{0, 0}, {1, 0}}));
  EXPECT_EQ(pi.results, (Txyzvalues{{0, 0, 0}, {1, 1, 0}}));
  ASSERT_TRUE(pi.intersects(0, 0, 1, 0, Txyvalues{{1, 0}, {0, 0}}));
  EXPECT_EQ(pi.results, (Txyzvalues{{0, 1, 0}, {1, 0, 0}}));
  // Collinear, overlapping in part: none.
  EXPECT_FALSE(pi.intersects(0, 0, 2, 0, Txyvalues{{1, 0}, {3, 0}}));
  // A zero-length segment finds nothing, even lying on line b.
  EXPECT_FALSE(pi.intersects(0.5, 0, 0.5, 0, Txyvalues{{0, 0}, {1, 0}}));
  // Against a multi-part object: the part index in z.
  const TpolyXyValues parts{{{1, -1}, {1, 1}}, {{5, 5}, {6, 6}}, {{3, -1}, {3, 1}}};
  ASSERT_TRUE(pi.intersects(0, 0, 4, 0, parts));
  EXPECT_EQ(pi.results, (Txyzvalues{{0.25, 0.5, 0}, {0.75, 0.5, 2}}));
}

TEST(PolyIntersect, BreakAndInsert) {
  TpolyIntersect pi;
  const Txyvalues a{{0, 0}, {10, 0}};
  Txyvalues b{{2, -1}, {2, 1}, {8, 1}, {8, -1}};
  TpolyXyValues out{{{9, 9}}};
  EXPECT_FALSE(pi.intersects(a, Txyvalues{{0, 5}, {1, 5}}));
  pi.breakLine(a, out);
  EXPECT_EQ(out, (TpolyXyValues{{{9, 9}}})); // nothing found: untouched
  ASSERT_TRUE(pi.intersects(a, b));
  pi.breakLine(a, out);
  ASSERT_EQ(out.size(), 3u);
  EXPECT_EQ(out[1], (Txyvalues{{2, 0}, {8, 0}}));
  pi.breakLineB(b, out);
  ASSERT_EQ(out.size(), 3u);
  EXPECT_EQ(out[0], (Txyvalues{{2, -1}, {2, 0}}));
  double x = 0, y = 0;
  pi.getCut(b, 1, x, y);
  EXPECT_EQ(x, 8);
  EXPECT_EQ(y, 0);
  Txyvalues a2 = a;
  pi.insertresults(a2, b);
  EXPECT_EQ(a2, (Txyvalues{{0, 0}, {2, 0}, {8, 0}, {10, 0}}));
  EXPECT_EQ(b, (Txyvalues{{2, -1}, {2, 0}, {2, 1}, {8, 1}, {8, 0}, {8, -1}}));
}

TEST(PolyIntersect, SelfCuts) {
  TpolyIntersect pi;
  const Txyvalues bowtie{{0, 0}, {1, 1}, {1, 0}, {0, 1}, {0, 0}};
  ASSERT_TRUE(pi.selfCuts(bowtie));
  ASSERT_EQ(pi.results.size(), 2u);
  EXPECT_EQ(pi.results[0].x, 0.5);
  EXPECT_EQ(pi.results[1].x, 2.5);
  EXPECT_EQ(pi.resultsXY, (Txyvalues{{0.5, 0.5}}));
  TpolyXyValues lines;
  ASSERT_TRUE(pi.selfCuts(bowtie, lines));
  EXPECT_EQ(lines.size(), 3u);
  EXPECT_FALSE(pi.selfCuts(Txyvalues{{0, 0}, {1, 1}, {1, 0}}));
}

} // namespace

namespace {

TEST(PolyIntersect, BreakingSetsAndSpaghetti) {
  TpolyIntersect pi;
  const TpolyXyValues a{{{0, 5}, {10, 5}}}, b{{{2, 0}, {2, 10}}, {{8, 0}, {8, 10}}};
  TpolyXyValues out;
  ASSERT_TRUE(pi.polysIntersect(a, b, out));
  // A in three pieces, each B line in two.
  ASSERT_EQ(out.size(), 7u);
  double total = 0;
  for (const Txyvalues& l : out) total += getLineman().linelength(l);
  EXPECT_NEAR(total, 10 + 20, 1e-12);
  EXPECT_FALSE(pi.polysIntersect(a, {{{20, 0}, {20, 1}}}, out));

  // Spaghetti: a cross breaks into four; a crossing at a line's last vertex
  // leaves a one-point line there.
  TpolyXyValues lines{{{0, 5}, {10, 5}}, {{5, 0}, {5, 10}}};
  pi.spaghetti(lines, true);
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0], (Txyvalues{{0, 5}, {5, 5}}));
  EXPECT_EQ(lines[3], (Txyvalues{{5, 5}, {5, 10}}));
  TpolyXyValues tee{{{0, 5}, {5, 5}}, {{5, 0}, {5, 10}}};
  pi.spaghetti(tee, true);
  ASSERT_EQ(tee.size(), 4u);
  EXPECT_EQ(tee[1], (Txyvalues{{5, 5}}));
  // Without breaking, the crossing is only inserted.
  TpolyXyValues joined{{{0, 5}, {10, 5}}, {{5, 0}, {5, 10}}};
  pi.spaghetti(joined, false);
  EXPECT_EQ(joined[0], (Txyvalues{{0, 5}, {5, 5}, {10, 5}}));
  EXPECT_EQ(joined[1], (Txyvalues{{5, 0}, {5, 5}, {5, 10}}));
}

} // namespace
