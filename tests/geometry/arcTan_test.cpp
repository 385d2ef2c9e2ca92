// The classic arc tangent: within one unit in the last place of the C
// library's atan2, the library's answer at every edge case, and the
// four-at-a-time form the plain form's bits for every pair.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "geometry/r_arcTan.h"

using namespace korvane;

namespace {

bool sameBits(double a, double b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

// Pairs where the method changes course: the range edges of |y / x| (7/16,
// 11/16, 19/16, 39/16, 2^-29) and their neighbours, all four quadrants,
// zeros of both signs, infinities, NaN, exponents 60 and more apart,
// subnormals, and x = 1.
std::vector<std::pair<double, double>> edgePairs() {
  const double inf = std::numeric_limits<double>::infinity(),
               nan = std::numeric_limits<double>::quiet_NaN();
  std::vector<std::pair<double, double>> v;
  for (double r : {0.4375, 0.6875, 1.1875, 2.4375, 0x1p-29, 1.0, 0.0})
    for (double t : {r, std::nextafter(r, 0.0), std::nextafter(r, 9.0)})
      for (double sx : {1.0, -1.0})
        for (double sy : {1.0, -1.0}) v.push_back({sy * t * 3.0, sx * 3.0});
  const double odd[] = {0.0,     -0.0,  inf,    -inf,    nan,    1.0,     -1.0,   1e-310,
                        -4e-320, 1e300, 0x1p61, 0x1p-61, 0x1p60, 0x1p-60, 0x1p62, 5e-324};
  for (double y : odd)
    for (double x : odd) v.push_back({y, x});
  return v;
}

std::vector<std::pair<double, double>> randomPairs() {
  std::mt19937_64 g(42);
  std::uniform_real_distribution<double> u(-1, 1);
  std::uniform_int_distribution<int> e(-70, 70);
  std::vector<std::pair<double, double>> v;
  for (int i = 0; i < 200000; ++i) {
    // mostly the planes' normals: neighbouring sizes; some far apart
    const double x = u(g) * std::ldexp(1.0, e(g) / (i % 7 ? 8 : 1));
    const double y = u(g) * std::ldexp(1.0, e(g) / (i % 5 ? 8 : 1));
    v.push_back({y, x});
  }
  return v;
}

TEST(ArcTanClassic, IsTheLibrarysWithinOneUnitInTheLastPlace) {
  int exact = 0, total = 0;
  for (const auto& list : {edgePairs(), randomPairs()})
    for (const auto& [y, x] : list) {
      const double ours = arcTanClassic(y, x);
      if (x == 0) {
        // as Ttrig::arcTan: the right angle by y's side
        EXPECT_EQ(ours, y >= 0 ? M_PI_2 : -M_PI_2) << y << " " << x;
        continue;
      }
      const double lib = std::atan2(y, x);
      ++total;
      if (std::isnan(lib)) {
        EXPECT_TRUE(std::isnan(ours)) << y << " " << x;
        continue;
      }
      exact += sameBits(ours, lib);
      const double ulp = std::nextafter(std::fabs(lib), 9.0) - std::fabs(lib);
      ASSERT_LE(std::fabs(ours - lib), ulp) << y << " " << x;
      ASSERT_EQ(std::signbit(ours), std::signbit(lib)) << y << " " << x;
    }
  // most answers are the library's own
  EXPECT_GT(exact, total * 3 / 4);
}

TEST(ArcTanClassic, FourAtATimeGiveThePlainBits) {
  std::vector<double> ys, xs;
  for (const auto& list : {edgePairs(), randomPairs()})
    for (const auto& [y, x] : list) ys.push_back(y), xs.push_back(x);
  // odd lengths leave a tail for the plain form
  for (int32_t n : {int32_t(ys.size()), 7, 3}) {
    std::vector<double> plain(static_cast<size_t>(n)), four(static_cast<size_t>(n), -7);
    arcTanClassicPlain(ys.data(), xs.data(), plain.data(), n);
    if (!arcTanClassicAvx2(ys.data(), xs.data(), four.data(), n))
      GTEST_SKIP() << "this processor has no AVX2";
    for (int32_t i = 0; i < n; ++i)
      ASSERT_TRUE(sameBits(plain[size_t(i)], four[size_t(i)]))
          << ys[size_t(i)] << " " << xs[size_t(i)] << ": " << plain[size_t(i)] << " "
          << four[size_t(i)];
  }
}

} // namespace
