// Moving, scaling and turning objects; merging repeated points; re-spacing
// lines; removing short segments and spikes.
#include <cmath>
#include <numbers>

#include <gtest/gtest.h>

#include "geometry/r_Geom.h"
#include "platform/gdi/gdi_types.h"

using namespace korvane;

namespace {

void expectNear(const Txyvalues& got, const Txyvalues& want, double tol = 1e-9) {
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < got.size(); i++) {
    EXPECT_NEAR(got[i].x, want[i].x, tol) << i;
    EXPECT_NEAR(got[i].y, want[i].y, tol) << i;
  }
}

TEST(Transform, ShiftStretchRotate) {
  TlineMan& lm = getLineman();
  TpolyXyValues xy{{{1, 1}, {3, 2}}, {{-1, 0}}};
  lm.shift(xy, 2, -1);
  EXPECT_EQ(xy, (TpolyXyValues{{{3, 0}, {5, 1}}, {{1, -1}}}));
  lm.stretch(xy, 1, 0, 2, 3);
  EXPECT_EQ(xy, (TpolyXyValues{{{5, 0}, {9, 3}}, {{1, -3}}}));

  // Without a turn the turned stretch is the plain one.
  TpolyXyValues a{{{2, 3}, {-1, 4}}}, b = a;
  lm.stretch(a, 1, 1, 2, 0.5);
  lm.stretch(b, 1, 1, 2, 0.5, 0);
  expectNear(b[0], a[0]);
  // Stretching along axes turned by 90 degrees swaps the roles of fx and fy.
  TpolyXyValues c{{{3, 0}, {0, 3}}};
  lm.stretch(c, 0, 0, 2, 1, 90);
  expectNear(c[0], {{3, 0}, {0, 6}});

  // A positive angle turns clockwise with y up.
  TpolyXyValues r{{{0, 1}, {1, 0}}};
  lm.rotate(r, 0, 0, std::numbers::pi / 2);
  expectNear(r[0], {{1, 0}, {0, -1}});
}

TEST(Transform, EliminateDuplicatesMergesRunsIntoTheirMean) {
  TlineMan& lm = getLineman();
  Txyvalues xy{{0, 0}, {0, 0.0000005}, {5, 5}};
  EXPECT_TRUE(lm.eliminateDuplicates(xy));
  expectNear(xy, {{0, 0.00000025}, {5, 5}}, 1e-15);

  Txyvalues plain{{0, 0}, {1, 0}, {2, 0}};
  EXPECT_FALSE(lm.eliminateDuplicates(plain));
  EXPECT_EQ(plain, (Txyvalues{{0, 0}, {1, 0}, {2, 0}}));

  Txyvalues run{{0, 0}, {1, 1}, {1, 1}, {1, 1}, {2, 0}};
  EXPECT_TRUE(lm.eliminateDuplicates(run));
  EXPECT_EQ(run, (Txyvalues{{0, 0}, {1, 1}, {2, 0}}));

  Txyvalues snapped{{0, 0}, {0.4, 0}, {3, 0}};
  lm.eliminateDuplicates(snapped, 0.5);
  expectNear(snapped, {{0.2, 0}, {3, 0}});
}

TEST(Transform, ResampleTable) {
  struct Case {
    double maxgap;
    int32_t minsteps;
    bool ok;
    size_t points;
  };
  const Case cases[] = {
      {4, 0, true, 3},    // 2.5 rounds to 2 steps
      {3.9, 0, true, 4},  // 2.56 rounds to 3
      {4, 5, true, 6},    // raised to minsteps
      {0, 0, false, 2},   // no gap
      {-1, 0, false, 2},  // negative gap
      {100, 0, false, 2}, // rounds to 0 steps
  };
  for (const Case& c : cases) {
    Txyvalues xy{{0, 0}, {10, 0}};
    EXPECT_EQ(getLineman().resample(xy, c.maxgap, c.minsteps), c.ok) << c.maxgap;
    ASSERT_EQ(xy.size(), c.points) << c.maxgap;
    EXPECT_EQ(xy.back(), (xyrec{10, 0}));
    const double step = 10.0 / static_cast<double>(c.points - 1);
    for (size_t i = 0; i < xy.size(); i++) EXPECT_NEAR(xy[i].x, step * i, 1e-9);
  }
  // An L-shaped line keeps its ends only.
  Txyvalues ell{{0, 0}, {0, 5}, {5, 5}};
  ASSERT_TRUE(getLineman().resample(ell, 5, 0));
  expectNear(ell, {{0, 0}, {0, 5}, {5, 5}});
  ell = {{0, 0}, {0, 4}, {6, 4}};
  ASSERT_TRUE(getLineman().resample(ell, 5, 0));
  expectNear(ell, {{0, 0}, {1, 4}, {6, 4}});
  Txyvalues flat{{1, 1}, {1, 1}};
  EXPECT_FALSE(getLineman().resample(flat, 1, 3));

  Tpoints pts{{0, 0}, {10, 0}};
  getLineman().resample(pts, 3);
  EXPECT_EQ(pts, (Tpoints{{0, 0}, {3, 0}, {7, 0}, {10, 0}}));
}

TEST(Transform, ResampleWithoutLossKeepsEveryPoint) {
  Txyvalues xy{{0, 0}, {3, 0}, {3, 1}};
  getLineman().resampleWithoutloss(xy, 1);
  expectNear(xy, {{0, 0}, {0.75, 0}, {1.5, 0}, {2.25, 0}, {3, 0}, {3, 1}});
}

TEST(Transform, RemoveShortSegments) {
  TlineMan& lm = getLineman();
  // A short middle segment goes into its shorter neighbour; ends stay.
  Txyvalues xy{{0, 0}, {10, 0}, {10.1, 0}, {13, 0}};
  EXPECT_TRUE(lm.removeShortSegments(xy, 1));
  EXPECT_EQ(xy, (Txyvalues{{0, 0}, {10, 0}, {13, 0}}));
  xy = {{0, 0}, {3, 0}, {3.1, 0}, {13, 0}};
  EXPECT_TRUE(lm.removeShortSegments(xy, 1));
  EXPECT_EQ(xy, (Txyvalues{{0, 0}, {3.1, 0}, {13, 0}}));
  // Short first and last segments lose their inner point.
  xy = {{0, 0}, {0.1, 0}, {5, 0}, {9.9, 0}, {10, 0}};
  EXPECT_TRUE(lm.removeShortSegments(xy, 1));
  EXPECT_EQ(xy, (Txyvalues{{0, 0}, {5, 0}, {10, 0}}));
  // A two-point line stays, still reported.
  xy = {{0, 0}, {0.1, 0}};
  EXPECT_TRUE(lm.removeShortSegments(xy, 1));
  EXPECT_EQ(xy.size(), 2u);
  xy = {{0, 0}, {5, 0}};
  EXPECT_FALSE(lm.removeShortSegments(xy, 1));
  EXPECT_FALSE(lm.removeShortSegments(xy, 0));
}

TEST(Transform, EliminateSpikes) {
  struct Case {
    Txyvalues in, out;
  };
  const Case cases[] = {
      {{{0, 0}, {4, 0}, {4, 4}, {6, 6}, {4, 4}, {0, 4}, {0, 0}},
       {{0, 0}, {4, 0}, {4, 4}, {0, 4}, {0, 0}}},
      {{{0, 0}, {4, 0}, {6, 1}, {4, 0}, {4, 4}}, {{0, 0}, {4, 0}, {4, 4}}},
      {{{0, 0}, {1, 0}, {2, 0}, {1, 0}, {0, 0}}, {}},
      // An open line's first point is no spike though its neighbours across
      // the ends match.
      {{{0, 0}, {2, 2}, {5, 0}, {6, 6}, {2, 2}}, {{0, 0}, {2, 2}, {5, 0}, {6, 6}, {2, 2}}},
      {{{0, 0}, {5, 0}, {0, 1}}, {{0, 0}, {5, 0}, {0, 1}}},
  };
  for (const Case& c : cases) {
    Txyvalues xy = c.in;
    getLineman().eliminateSpikes(xy);
    EXPECT_EQ(xy, c.out);
  }
}

TEST(Transform, EliminateSpikesByAngle) {
  constexpr double sevenDegrees = 0.12217304763960307;
  TlineMan& lm = getLineman();
  Txyvalues xy{{0, 0}, {1, 0}, {2, 0}, {2, 5}};
  lm.eliminateSpikes(xy, sevenDegrees);
  EXPECT_EQ(xy, (Txyvalues{{0, 0}, {2, 0}, {2, 5}}));
  // The ends of an open line are never tested against each other.
  xy = {{0, 0}, {10, 0}, {10, 10}, {0.1, 0.5}};
  lm.eliminateSpikes(xy, sevenDegrees);
  EXPECT_EQ(xy.size(), 4u);
  // A sharp spike in a ring goes; the ring stays closed.
  xy = {{0, 0}, {0, 10}, {5, 10}, {5, 30}, {5.1, 10}, {10, 10}, {10, 0}, {0, 0}};
  lm.eliminateSpikes(xy, sevenDegrees);
  EXPECT_EQ(xy.front(), xy.back());
  for (const xyrec& p : xy) EXPECT_NE(p, (xyrec{5, 30}));
}

} // namespace
