// The inline list against std::vector: random runs of every call, with
// elements that own memory so that the sanitizers see a lost or doubled one.
#include "foundation/r_inlineList.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "foundation/r_types.h"

namespace korvane {
namespace {

template <class L, class V> void expectSame(const L& got, const V& want) {
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) ASSERT_EQ(got[i], want[i]) << "at " << i;
  ASSERT_GE(got.capacity(), got.size());
}

template <class T, class Make> void randomRuns(Make make, uint32_t seed) {
  std::mt19937 rnd(seed);
  for (int run = 0; run < 300; ++run) {
    TinlineList<T> got;
    std::vector<T> want;
    for (int step = 0; step < 60; ++step) {
      SCOPED_TRACE(testing::Message() << "run " << run << " step " << step);
      const size_t n = want.size();
      const size_t at = n ? rnd() % (n + 1) : 0;
      const T v = make(rnd());
      switch (rnd() % 16) {
      case 0:
      case 1:
        got.push_back(v);
        want.push_back(v);
        break;
      case 2:
        if (n) { // an element of the list itself
          got.push_back(got[at % n]);
          want.push_back(T(want[at % n]));
        }
        break;
      case 3:
        got.insert(got.begin() + at, v);
        want.insert(want.begin() + at, v);
        break;
      case 4: {
        const size_t k = rnd() % 4;
        got.insert(got.begin() + at, k, v);
        want.insert(want.begin() + at, k, v);
        break;
      }
      case 5: {
        const std::vector<T> items{make(rnd()), make(rnd()), make(rnd())};
        const size_t k = rnd() % 4;
        got.insert(got.begin() + at, items.begin(), items.begin() + k);
        want.insert(want.begin() + at, items.begin(), items.begin() + k);
        break;
      }
      case 6: { // a range of the list itself
        const size_t from = n ? rnd() % n : 0, to = n ? from + rnd() % (n - from + 1) : 0;
        const std::vector<T> copy(want.begin() + from, want.begin() + to);
        got.insert(got.begin() + at, got.begin() + from, got.begin() + to);
        want.insert(want.begin() + at, copy.begin(), copy.end());
        break;
      }
      case 7:
        if (n) {
          const size_t k = rnd() % (n - at % n + 1);
          got.erase(got.begin() + at % n, got.begin() + at % n + k);
          want.erase(want.begin() + at % n, want.begin() + at % n + k);
        }
        break;
      case 8:
        if (n) {
          got.pop_back();
          want.pop_back();
        }
        break;
      case 9: {
        const size_t k = rnd() % 5;
        got.resize(k, v);
        want.resize(k, v);
        break;
      }
      case 10: {
        TinlineList<T> moved(std::move(got));
        EXPECT_TRUE(got.empty());
        got = moved;
        break;
      }
      case 11: {
        TinlineList<T> other{v};
        other.swap(got);
        expectSame(other, want);
        got = std::move(other);
        break;
      }
      case 12:
        got.shrink_to_fit();
        break;
      case 13:
        got.reserve(rnd() % 8);
        break;
      case 14:
        if (rnd() % 8 == 0) {
          got.clear();
          want.clear();
        }
        break;
      case 15:
        if (n) {
          got.emplace(got.begin() + at, got[n - 1]);
          want.insert(want.begin() + at, T(want[n - 1]));
        }
        break;
      }
      expectSame(got, want);
      if (testing::Test::HasFatalFailure()) return;
    }
    EXPECT_EQ(got, TinlineList<T>(want.begin(), want.end()));
  }
}

TEST(TinlineList, RandomRunsMatchAVector) {
  randomRuns<xyrec>([](uint32_t r) { return xyrec{double(r % 1000), -double(r % 7)}; }, 1);
  // Texts past the short-string size own heap memory.
  randomRuns<std::string>([](uint32_t r) { return std::string(20 + r % 9, char('a' + r % 26)); },
                          2);
  // Lists of lists, as the parts of an object.
  randomRuns<TinlineList<xyrec>>(
      [](uint32_t r) {
        TinlineList<xyrec> l(r % 3);
        for (auto& p : l) p = {double(r), 1};
        return l;
      },
      3);
}

TEST(TinlineList, OnePointStaysInTheListAndTheSizeIsAVectors) {
  static_assert(sizeof(TinlineList<xyrec>) == sizeof(std::vector<xyrec>));
  Txyvalues one{{530000.001, 180000.002}};
  const xyrec* inside = reinterpret_cast<const xyrec*>(&one);
  EXPECT_EQ(one.data(), inside);
  EXPECT_EQ(one.capacity(), 1u);
  one.push_back({1, 2});
  EXPECT_NE(one.data(), inside);
  EXPECT_EQ(one[0], (xyrec{530000.001, 180000.002}));
  EXPECT_THROW(one.at(2), std::out_of_range);
}

} // namespace
} // namespace korvane
