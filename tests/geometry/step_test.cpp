// Stepping along a line: step positions with and without centring, alternating
// and random spacing, screen rounding, directions, the lossless walk, and bad
// spacings that must not walk for ever.
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "geometry/r_Geom.h"
#include "geometry/r_Geom_step.h"

using namespace korvane;

namespace {

// Distances along the line of every point handed out (capped at 1000 calls).
std::vector<double> positions(TstepLine& s) {
  std::vector<double> out;
  double x = 0, y = 0;
  while (out.size() < 1000 && s.getNext(x, y)) out.push_back(s.position());
  return out;
}

} // namespace

TEST(StepLine, StepTable) {
  // A bent line: 10 east, then 25 north (length 35); a straight one of 30.
  const Txyvalues bent = {{0, 0}, {10, 0}, {10, 25}};
  const Txyvalues straight = {{0, 0}, {30, 0}};
  struct Case {
    const char* id;
    const Txyvalues* line;
    double spacing, spacing2;
    bool centre;
    std::vector<double> expect;
  } cases[] = {
      {"step-1 length 35", &bent, 10, 0, false, {0, 10, 20, 30}},
      {"step-2 centred", &bent, 10, 0, true, {2.5, 12.5, 22.5, 32.5}},
      {"step-3 end reached", &straight, 10, 0, false, {0, 10, 20, 30}},
      {"step-4 spacing 0 is 10", &straight, 0, 0, false, {0, 10, 20, 30}},
      {"step-5 alternating", &bent, 10, 4, false, {0, 10, 14, 24, 28}},
      {"step-6 negative spacing is 10", &straight, -5, 0, false, {0, 10, 20, 30}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    TstepLine s;
    s.setSpacing(c.spacing);
    s.setSpacing2(c.spacing2);
    s.startOffset = c.centre;
    s.setXy(*c.line);
    EXPECT_EQ(s.totalLength(), c.line == &bent ? 35 : 30);
    const std::vector<double> got = positions(s);
    ASSERT_EQ(got.size(), c.expect.size());
    for (size_t i = 0; i < got.size(); i++) EXPECT_NEAR(got[i], c.expect[i], 1e-12);
    EXPECT_EQ(s.stepCnt(), int32_t(got.size()) - 1);
  }
}

TEST(StepLine, PointsAndDirections) {
  TstepLine s;
  s.setSpacing(10);
  s.setXy({{0, 0}, {10, 0}, {10, 0}, {10, 25}}); // the repeat is merged
  EXPECT_EQ(s.gLength(), 3);
  double x = 0, y = 0;
  struct P {
    double x, y, sing, cosg;
  } expect[] = {{0, 0, 0, 1}, {10, 0, 0, 1}, {10, 10, 1, 0}, {10, 20, 1, 0}};
  for (const P& p : expect) {
    ASSERT_TRUE(s.getNext(x, y));
    EXPECT_NEAR(x, p.x, 1e-12);
    EXPECT_NEAR(y, p.y, 1e-12);
    EXPECT_EQ(s.sing(), p.sing);
    EXPECT_EQ(s.cosg(), p.cosg);
  }
  EXPECT_FALSE(s.getNext(x, y));
  EXPECT_FALSE(s.getNext(x, y)); // stays used up
  s.start();
  ASSERT_TRUE(s.getNext(x, y));
  EXPECT_EQ(x, 0);

  // Screen points: 2.5 rounds to the even 2.
  TstepLine p;
  p.setSpacing(2.5);
  p.setA({{0, 0}, {5, 0}});
  std::vector<int32_t> xs;
  int32_t xi = -1, yi = -1;
  while (p.getNext(xi, yi)) xs.push_back(xi);
  EXPECT_EQ(xs, (std::vector<int32_t>{0, 2, 5}));
  EXPECT_FALSE(p.getNext(xi, yi));
  EXPECT_EQ(xi, 5); // unchanged once used up

  TstepLine empty;
  EXPECT_FALSE(empty.getNext(x, y));
  empty.setXy({{3, 4}});
  ASSERT_TRUE(empty.getNext(x, y)); // a single point is handed out once
  EXPECT_EQ(x, 3);
  EXPECT_FALSE(empty.getNext(x, y));
}

TEST(StepLine, RandomSpacingRepeats) {
  TstepLine s;
  s.setMinMax(2, 5);
  s.setXy({{0, 0}, {100, 0}});
  const std::vector<double> first = positions(s);
  ASSERT_GT(first.size(), 20u);
  for (size_t i = 1; i < first.size(); i++) {
    EXPECT_GE(first[i] - first[i - 1], 2);
    EXPECT_LT(first[i] - first[i - 1], 5);
  }
  s.start();
  EXPECT_EQ(positions(s), first);
  s.setMinMax(0, 5); // both bounds must be above 0
  s.setSpacing(25);
  s.start();
  EXPECT_EQ(positions(s), (std::vector<double>{0, 25, 50, 75, 100}));
}

TEST(StepLine, LosslessWalk) {
  TstepLine s;
  s.setSpacing(10);
  s.setXy({{0, 0}, {25, 0}, {25, 5}});
  std::vector<xyrec> got;
  std::vector<double> sing;
  double x = 0, y = 0;
  while (got.size() < 100 && s.getNextLossless(x, y)) {
    got.push_back({x, y});
    sing.push_back(s.sing());
  }
  const std::vector<xyrec> expect = {{0, 0}, {25.0 / 3, 0}, {50.0 / 3, 0}, {25, 0}, {25, 5}};
  ASSERT_EQ(got.size(), expect.size());
  for (size_t i = 0; i < got.size(); i++) {
    EXPECT_NEAR(got[i].x, expect[i].x, 1e-12);
    EXPECT_NEAR(got[i].y, expect[i].y, 1e-12);
  }
  // A vertex reports the segment ending at it; the last keeps the one before.
  EXPECT_EQ(sing[3], 0);
  EXPECT_EQ(sing[4], 0);
  EXPECT_EQ(s.stepCnt(), -1);

  TstepLine two;
  two.setSpacing(50);
  two.setXy({{0, 0}, {0, 10}});
  got.clear();
  while (got.size() < 100 && two.getNextLossless(x, y)) got.push_back({x, y});
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[1].y, 10);
  EXPECT_EQ(two.sing(), 1);
  EXPECT_EQ(two.cosg(), 0);
}
