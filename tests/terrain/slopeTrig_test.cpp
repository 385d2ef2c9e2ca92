// The shading traces' sine and cosine: close to the C library's, and the
// vector path gives the plain path's bits for every angle.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "terrain/r_slopeTrig.h"

using namespace korvane;

namespace {

constexpr double kTrigPi = 3.14159265358979323846;

// Angles where the reduction changes course: the quadrant edges, multiples
// of pi / 2 and their neighbours (where the reduction cancels), zeros of
// both signs, the edge of the plain reduction and values it hands on.
std::vector<double> edgeAngles() {
  std::vector<double> v = {0.0,
                           -0.0,
                           1e-300,
                           -1e-20,
                           0.7853981633974483,
                           -0.7853981633974483,
                           std::nextafter(0.7853981633974483, 1.0),
                           99999.99,
                           -99999.99,
                           1e5,
                           -2e5,
                           1e300,
                           std::numeric_limits<double>::infinity(),
                           -std::numeric_limits<double>::infinity(),
                           std::numeric_limits<double>::quiet_NaN()};
  for (int k = -12; k <= 12; ++k) {
    const double m = k * kTrigPi / 2;
    v.push_back(m);
    v.push_back(std::nextafter(m, 1e9));
    v.push_back(std::nextafter(m, -1e9));
    v.push_back(m + 1e-9), v.push_back(m - 3e-12), v.push_back(m + 0.5);
  }
  return v;
}

bool sameBits(double a, double b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

// Within two units in the last place of the library's answer.
bool nearLibrary(double ours, double lib) {
  const double ulp = std::nextafter(std::fabs(lib), 2.0) - std::fabs(lib);
  return std::fabs(ours - lib) <= 2 * ulp + 1e-300;
}

TEST(SlopeTrig, SineAndCosineAreTheLibrarysWithinTwoUnitsInTheLastPlace) {
  std::vector<double> x = edgeAngles();
  std::mt19937_64 g(93);
  std::uniform_real_distribution<double> any(-20, 20);
  for (int i = 0; i < 20000; ++i) x.push_back(any(g));
  for (double a : x) {
    double s = 0, c = 0;
    slopeSinCos(a, s, c);
    if (!std::isfinite(a)) {
      EXPECT_TRUE(std::isnan(s) && std::isnan(c)) << a;
      continue;
    }
    EXPECT_TRUE(nearLibrary(s, std::sin(a))) << a << ": " << s << " against " << std::sin(a);
    EXPECT_TRUE(nearLibrary(c, std::cos(a))) << a << ": " << c << " against " << std::cos(a);
  }
}

TEST(SlopeTrig, FourAtATimeGiveTheSameBitsAsOneAtATime) {
  std::vector<double> x = edgeAngles();
  std::mt19937_64 g(7);
  std::uniform_real_distribution<double> bearing(-4, 4), wide(-1e5, 1e5);
  for (int i = 0; i < 200000; ++i) x.push_back(i % 8 == 0 ? wide(g) : bearing(g));
  // Every length up to a few groups, so each tail length is met.
  for (size_t n : {size_t(0), size_t(1), size_t(3), size_t(4), size_t(5), size_t(7), x.size()}) {
    std::vector<double> s1(n), c1(n), s2(n, 9), c2(n, 9), s3(n), c3(n);
    slopeSinCosPlain(x.data(), s1.data(), c1.data(), int32_t(n));
    slopeSinCosMany(x.data(), s3.data(), c3.data(), int32_t(n));
    const bool vector = slopeSinCosAvx2(x.data(), s2.data(), c2.data(), int32_t(n));
    size_t off = 0;
    for (size_t i = 0; i < n; ++i) {
      const bool same = sameBits(s1[i], s3[i]) && sameBits(c1[i], c3[i]) &&
                        (!vector || (sameBits(s1[i], s2[i]) && sameBits(c1[i], c2[i])));
      if (!same && off++ < 5) ADD_FAILURE() << "angle " << x[i] << " (" << i << " of " << n << ")";
    }
    EXPECT_EQ(off, 0u) << n;
  }
}

} // namespace
