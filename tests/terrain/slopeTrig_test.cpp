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
  std::uniform_real_distribution<double> any(-20, 20), power(5, 15.95), coordinate(0, 1.3e6);
  for (int i = 0; i < 20000; ++i) x.push_back(any(g));
  // Large angles, reduced exactly: any size up to 2^53, the products of
  // national grid coordinates that jitter the traces' seeds, and whole
  // numbers that lie within 1e-16 to 3e-6 of a multiple of pi / 2 (the
  // convergents of pi / 2), where the reduction cancels most.
  for (int i = 0; i < 20000; ++i) {
    const double v = std::pow(10.0, power(g));
    x.push_back(i % 2 ? v : -v);
    x.push_back(coordinate(g) * coordinate(g) + (i % 2 ? kTrigPi : 0));
  }
  for (double v :
       {260515.0, 573204.0, 5419351.0, 42781604.0, 411557987.0, 3083975227.0, 21053343141.0,
        881156436695.0, 8958937768937.0, 139755218526789.0, 214112296674652.0, 5920787228742393.0,
        6134899525417045.0, 9007199254740991.0, 9007199254740992.0})
    x.push_back(v), x.push_back(-v);
  int32_t bigs = 0, exact = 0;
  for (double a : x) {
    double s = 0, c = 0;
    slopeSinCos(a, s, c);
    if (!std::isfinite(a)) {
      EXPECT_TRUE(std::isnan(s) && std::isnan(c)) << a;
      continue;
    }
    // Large angles against the library's long double forms: its double
    // forms lose a few bits where the reduction cancels most (sin
    // 139755218526789 is -7.167032800493559e-15, the double form gives
    // -7.1670328004935527e-15).
    const bool large = std::fabs(a) >= 1e5;
    const double ls = large ? double(sinl(a)) : std::sin(a),
                 lc = large ? double(cosl(a)) : std::cos(a);
    if (large) ++bigs, exact += (s == ls) + (c == lc);
    EXPECT_TRUE(nearLibrary(s, ls)) << a << ": " << s << " against " << ls;
    EXPECT_TRUE(nearLibrary(c, lc)) << a << ": " << c << " against " << lc;
  }
  // The large angles' answers are nearly all the nearest doubles to the
  // true values (about 97 in 100; a reduction that kept only 53 bits of the
  // rest gives about 71).
  EXPECT_GT(exact, 0.94 * 2 * bigs) << exact << " of " << 2 * bigs;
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

// The traces' readings between nodes: four at a time the same bits as one
// at a time, over places inside, on and beyond the model's edges, not
// numbers and huge, and bearings either side of the half turn.
TEST(SlopeTrig, ReadingsBetweenNodesFourAtATimeAreThoseOneAtATime) {
  constexpr int32_t w = 37, h = 23;
  std::mt19937_64 g(11);
  std::uniform_real_distribution<float> slope(0, 1.5f), bearing(-3.2f, 3.2f);
  std::vector<float> nodes(size_t(w) * h * 2);
  for (size_t i = 0; i < nodes.size(); i += 2) nodes[i] = slope(g), nodes[i + 1] = bearing(g);
  std::uniform_real_distribution<double> across(-2, w + 1), down(-2, h + 1);
  std::vector<double> u, v;
  for (int i = 0; i < 100000; ++i) u.push_back(across(g)), v.push_back(down(g));
  for (double e : {0.0, -0.0, -0.5, double(w - 1), double(w - 2),
                   std::nextafter(double(w - 1), 0.0), 1e9, -1e9, 1e300, std::nan(""), HUGE_VAL})
    for (double f : {0.5, double(h - 2), 3.0})
      u.push_back(e), v.push_back(f), u.push_back(f), v.push_back(e);
  for (int32_t n : {int32_t(u.size()), 6, 1}) {
    std::vector<double> s1(size_t(n), 7), b1(size_t(n), 7), s2(size_t(n), 7), b2(size_t(n), 7);
    std::vector<uint8_t> d1(size_t(n), 9), d2(size_t(n), 9);
    slopeMeasurePlain(nodes.data(), w, h, u.data(), v.data(), s1.data(), b1.data(), d1.data(), n);
    if (!slopeMeasureAvx2(nodes.data(), w, h, u.data(), v.data(), s2.data(), b2.data(), d2.data(),
                          n)) {
      GTEST_SKIP() << "this processor has no AVX2";
    }
    int32_t answered = 0;
    for (int32_t i = 0; i < n; ++i) {
      ASSERT_EQ(d1[size_t(i)], d2[size_t(i)]) << u[size_t(i)] << " " << v[size_t(i)];
      if (!d1[size_t(i)]) continue;
      ++answered;
      ASSERT_TRUE(sameBits(s1[size_t(i)], s2[size_t(i)]) && sameBits(b1[size_t(i)], b2[size_t(i)]))
          << u[size_t(i)] << " " << v[size_t(i)];
    }
    if (n > 1000) {
      EXPECT_GT(answered, n / 2);
    }
  }
}

} // namespace
