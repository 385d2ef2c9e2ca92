// Stitching lines end to end, with the box and edge rules; dividing a box,
// ring, ellipse or polygon by chains, judged by GEOS on random cases.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "geometry/r_Geom.h"
#include "geometry/r_Geom_stitch.h"
#include "tests/geometry/geos_judge.h"

using namespace korvane;

namespace {

TEST(Stitch, JoinsChainsAndClosesRings) {
  TlineMan& lm = getLineman();
  TpolyXyValues lines{{{0, 0}, {1, 0}}, {{2, 0}, {1, 0}}, {{2, 0}, {3, 0}}};
  lm.StitchLines(lines);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], (Txyvalues{{0, 0}, {1, 0}, {2, 0}, {3, 0}}));

  // Four sides of a square in scrambled order and direction close exactly.
  TpolyXyValues sides{{{0, 0}, {0, 1}}, {{1, 1}, {1, 0}}, {{0, 1}, {1, 1}}, {{1, 0}, {0, 0}}};
  lm.StitchLines(sides);
  ASSERT_EQ(sides.size(), 1u);
  EXPECT_EQ(sides[0].size(), 5u);
  EXPECT_EQ(sides[0].front(), sides[0].back());

  // Three lines at one point: no join there.
  TpolyXyValues starStitch{{{0, 0}, {1, 0}}, {{0, 0}, {0, 1}}, {{0, 0}, {-1, 0}}};
  lm.StitchLines(starStitch);
  EXPECT_EQ(starStitch.size(), 3u);
}

// Many pieces whose ends lie near one another across the cells the ends
// are looked up by: the joins are those of trying every other line, each
// line grown in turn while exactly one line meets one of its ends.
TEST(Stitch, ManyPiecesJoinAsByTryingEveryLine) {
  const double snap = 0.1;
  auto meet = [snap](const xyrec& p, const xyrec& q) {
    return std::abs(p.x - q.x) < snap && std::abs(p.y - q.y) < snap;
  };
  auto reference = [&](TpolyXyValues lines) {
    for (size_t n = 0; n + 1 < lines.size(); n++) {
      Txyvalues& line = lines[n];
      while (!line.empty()) {
        if (meet(line.front(), line.back())) {
          if (std::hypot(line.front().x - line.back().x, line.front().y - line.back().y) <=
              getTrig().equality)
            line.back() = line.front();
          else
            line.push_back(line.front());
          break;
        }
        std::vector<size_t> first, last;
        for (size_t j = 0; j < lines.size(); j++) {
          if (j == n || lines[j].size() < 2) continue;
          if (meet(line.front(), lines[j].front()) || meet(line.front(), lines[j].back()))
            first.push_back(j);
          if (meet(line.back(), lines[j].front()) || meet(line.back(), lines[j].back()))
            last.push_back(j);
        }
        Txyvalues& o = lines[first.size() == 1 ? first[0] : last.size() == 1 ? last[0] : n];
        if (&o == &line) break;
        if (first.size() == 1)
          getLineman().prePend(line, o, !meet(line.front(), o.back()));
        else
          getUtil().append(line, o, meet(line.back(), o.back()));
        o.clear();
      }
    }
    erase_if(lines, [](const Txyvalues& l) { return l.empty(); });
    return lines;
  };
  std::mt19937 rng(3);
  std::uniform_int_distribution<int> cell(0, 5), jitter(-9, 9), len(1, 3);
  for (int t = 0; t < 200; t++) {
    TpolyXyValues lines;
    const int n = 2 + t % 40;
    for (int i = 0; i < n; i++) {
      Txyvalues l;
      for (int k = 0, m = len(rng); k <= m; k++)
        l.push_back({400000 + cell(rng) * 0.2 + jitter(rng) * 0.01,
                     100000 + cell(rng) * 0.2 + jitter(rng) * 0.01});
      lines.push_back(l);
    }
    const TpolyXyValues want = reference(lines);
    TpolyXyValues viaMan = lines, viaChecked = lines;
    getLineman().StitchLines(viaMan, snap);
    stitchCheckedLines(getLineman(), viaChecked, snap);
    ASSERT_EQ(viaMan, want) << "case " << t;
    ASSERT_EQ(viaChecked, want) << "case " << t;
  }
  EXPECT_TRUE(stitchPointUsable(4e5, 1e5));
  EXPECT_FALSE(stitchPointUsable(std::nan(""), 0));
  EXPECT_FALSE(stitchPointUsable(0, 1e13));
}

TEST(Stitch, ClosingNeedsASecondLineAndIsNotDoneToTheLast) {
  TlineMan& lm = getLineman();
  const Txyvalues loop{{0, 0}, {1, 0}, {1, 1}, {0, 0.5}, {0, 0.0000001}};
  TpolyXyValues one{loop};
  lm.StitchLines(one);
  EXPECT_EQ(one[0], loop);
  TpolyXyValues first{loop, {{5, 5}, {6, 6}}};
  lm.StitchLines(first);
  EXPECT_EQ(first[0].size(), loop.size());
  EXPECT_EQ(first[0].back(), (xyrec{0, 0}));
  TpolyXyValues last{{{5, 5}, {6, 6}}, loop};
  lm.StitchLines(last);
  EXPECT_EQ(last[1], loop);
  // Ends that meet by snap but lie farther apart than tol get a closing point.
  TpolyXyValues wide{{{0, 0}, {1, 0}, {1, 1}, {0.05, 0}}, {{5, 5}, {6, 6}}};
  lm.StitchLines(wide, 0.1);
  EXPECT_EQ(wide[0].size(), 5u);
  EXPECT_EQ(wide[0].back(), (xyrec{0, 0}));
}

TEST(Stitch, EdgeRules) {
  TlineMan& lm = getLineman();
  // Two lines meeting on the box's right edge stay apart; inside they join.
  TpolyXyValues onEdge{{{5, 5}, {10, 5}}, {{10, 5}, {5, 8}}};
  lm.StitchLines(onEdge, 0, 0, 10, 10, 0.001);
  EXPECT_EQ(onEdge.size(), 2u);
  TpolyXyValues inside{{{5, 5}, {7, 5}}, {{7, 5}, {5, 8}}};
  lm.StitchLines(inside, 0, 0, 10, 10, 0.001);
  EXPECT_EQ(inside.size(), 1u);

  // Only ends on the vertical (horizontal) edge join.
  TpolyXyValues xs{{{0, 0}, {10, 5}}, {{10, 5}, {0, 8}}};
  lm.StitchLinesOnXedge(xs, 10, 0.001);
  EXPECT_EQ(xs.size(), 1u);
  TpolyXyValues xsOff{{{0, 0}, {9, 5}}, {{9, 5}, {0, 8}}};
  lm.StitchLinesOnXedge(xsOff, 10, 0.001);
  EXPECT_EQ(xsOff.size(), 2u);
  TpolyXyValues ys{{{0, 0}, {4, 3}}, {{4, 3}, {8, 0}}};
  lm.StitchLinesOnYedge(ys, 3, 0.001);
  EXPECT_EQ(ys.size(), 1u);
}

TEST(Stitch, ManifoldOfBoxAndEllipse) {
  TlineMan& lm = getLineman();
  TpolyPolyXYvalues out;
  lm.MakeManifold(0, 0, 10, 10, TpolyXyValues{{{5, 0}, {5, 10}}}, out);
  ASSERT_EQ(out.size(), 2u);
  for (const TpolyXyValues& p : out) {
    EXPECT_NEAR(lm.area(p), 50, 1e-9);
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    lm.bounds(x1, y1, x2, y2, p);
    EXPECT_TRUE(x2 <= 5 || x1 >= 5);
  }
  lm.MakeManifold(0, 0, 10, 5, 64, TpolyXyValues{{{0, -5}, {0, 5}}}, out);
  ASSERT_EQ(out.size(), 2u);
  EXPECT_NEAR(lm.area(out[0]), lm.area(out[1]), 1e-9);
}

std::vector<double> areas(const TpolyPolyXYvalues& polys) {
  std::vector<double> a;
  for (const TpolyXyValues& p : polys) a.push_back(getLineman().area(p));
  std::sort(a.begin(), a.end());
  return a;
}

// Every polygon valid, outer ring clockwise, no two overlapping, and together
// exactly the region.
void expectPartition(kvgeos::Geos& g, const TpolyPolyXYvalues& polys, double regionArea,
                     const std::string& what) {
  double sum = 0;
  for (size_t i = 0; i < polys.size(); i++) {
    ASSERT_FALSE(polys[i].empty()) << what;
    EXPECT_TRUE(g.valid(polys[i])) << what << " polygon " << i;
    EXPECT_GT(getLineman().area(polys[i][0]), 0) << what << " polygon " << i;
    sum += getLineman().area(polys[i]);
    for (size_t j = 0; j < i; j++)
      EXPECT_LE(g.intersectionArea(polys[i], polys[j]), 1e-9 * regionArea)
          << what << " polygons " << j << " and " << i;
  }
  EXPECT_NEAR(sum, regionArea, 1e-9 * regionArea) << what;
}

TEST(Manifold, BoxByChainsTable) {
  struct Case {
    const char* what;
    TpolyXyValues chains;
    std::vector<double> want; // polygon areas, ascending
  };
  const std::vector<Case> cases{
      {"edge to edge", {{{5, 0}, {5, 10}}}, {50, 50}},
      {"overhanging both edges", {{{5, -1}, {5, 11}}}, {50, 50}},
      {"ending inside", {{{5, -1}, {5, 5}}}, {100}},
      {"wholly outside", {{{-5, -1}, {-5, 11}}}, {100}},
      {"along an edge", {{{0, -1}, {0, 11}}}, {100}},
      {"along an edge, then across", {{{-1, 0}, {5, 0}, {5, 11}}}, {50, 50}},
      {"in and out twice", {{{2, -1}, {2, 5}, {8, 5}, {8, -1}}}, {30, 70}},
      {"two crossing", {{{5, -1}, {5, 11}}, {{-1, 5}, {11, 5}}}, {25, 25, 25, 25}},
      {"ending on another", {{{5, -1}, {5, 11}}, {{5, 5}, {12, 5}}}, {25, 25, 50}},
      {"three meeting inside",
       {{{5, -1}, {5, 5}}, {{-1, 5}, {5, 5}}, {{11, 5}, {5, 5}}},
       {25, 25, 50}},
      {"crossing a dangling one", {{{5, -1}, {5, 11}}, {{3, 4}, {7, 6}}}, {50, 50}},
      {"loop inside", {{{2, 2}, {2, 4}, {4, 4}, {4, 2}, {2, 2}}}, {4, 96}},
      {"loop outside", {{{20, 2}, {20, 4}, {24, 4}, {24, 2}, {20, 2}}}, {100}},
      {"loop across an edge", {{{-2, 2}, {-2, 4}, {4, 4}, {4, 2}, {-2, 2}}}, {8, 92}},
  };
  TlineMan& lm = getLineman();
  kvgeos::Geos g;
  for (const Case& c : cases) {
    TpolyPolyXYvalues out;
    lm.MakeManifold(0, 0, 10, 10, c.chains, out);
    const std::vector<double> got = areas(out);
    ASSERT_EQ(got.size(), c.want.size()) << c.what;
    for (size_t i = 0; i < got.size(); i++) EXPECT_NEAR(got[i], c.want[i], 1e-9) << c.what;
    expectPartition(g, out, 100, c.what);
  }
  // The loop inside: the box with the loop as its hole, and the loop itself.
  TpolyPolyXYvalues out;
  lm.MakeManifold(0, 0, 10, 10, cases[11].chains, out);
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0].size() + out[1].size(), 3u);
  // No chains: nothing.
  lm.MakeManifold(0, 0, 10, 10, TpolyXyValues{}, out);
  EXPECT_TRUE(out.empty());
}

TEST(Manifold, PolygonWithHoleByChains) {
  const TpolyXyValues poly{{{0, 0}, {0, 10}, {10, 10}, {10, 0}, {0, 0}},
                           {{4, 4}, {6, 4}, {6, 6}, {4, 6}, {4, 4}}};
  struct Case {
    const char* what;
    TpolyXyValues chains;
    std::vector<double> want;
  };
  const std::vector<Case> cases{
      {"through the hole", {{{5, -1}, {5, 11}}}, {48, 48}},
      {"beside the hole", {{{2, -1}, {2, 11}}}, {20, 76}},
      {"outline to hole only", {{{5, -1}, {5, 5}}}, {96}},
      {"two through the hole", {{{5, -1}, {5, 11}}, {{-1, 5}, {11, 5}}}, {24, 24, 24, 24}},
      {"outline to hole on both sides", {{{5, -1}, {5, 4.5}}, {{5, 5.5}, {5, 12}}}, {48, 48}},
      {"loop in the polygon", {{{1, 1}, {1, 2}, {2, 2}, {2, 1}, {1, 1}}}, {1, 95}},
      {"loop in the hole", {{{4.5, 4.5}, {4.5, 5}, {5, 5}, {5, 4.5}, {4.5, 4.5}}}, {96}},
  };
  TlineMan& lm = getLineman();
  kvgeos::Geos g;
  for (const Case& c : cases) {
    TpolyPolyXYvalues out;
    lm.MakeManifold(poly, c.chains, out);
    const std::vector<double> got = areas(out);
    ASSERT_EQ(got.size(), c.want.size()) << c.what;
    for (size_t i = 0; i < got.size(); i++) EXPECT_NEAR(got[i], c.want[i], 1e-9) << c.what;
    expectPartition(g, out, 96, c.what);
  }
  // No chains: the polygon itself.
  TpolyPolyXYvalues out;
  lm.MakeManifold(poly, TpolyXyValues{}, out);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_NEAR(lm.area(out[0]), 96, 1e-9);
}

// A star-shaped ring round (cx, cy), closed, in either direction.
Txyvalues starStitch(std::mt19937_64& rng, double cx, double cy, double rmin, double rmax) {
  std::uniform_real_distribution<double> jitter(0, 0.9), rad(rmin, rmax);
  const int n = 5 + static_cast<int>(rng() % 12);
  Txyvalues r;
  for (int k = 0; k < n; k++) {
    const double t = (k + jitter(rng)) * 2 * std::numbers::pi / n;
    const double d = rad(rng);
    r.push_back({cx + d * std::cos(t), cy + d * std::sin(t)});
  }
  if (rng() & 1) std::reverse(r.begin(), r.end());
  r.push_back(r.front());
  return r;
}

// One to four chains of two to five points over the box (x1, y1)-(x2, y2)
// grown by a fifth on every side, so that some overhang and some end inside;
// now and then a closed one.
TpolyXyValues randomChains(std::mt19937_64& rng, double x1, double y1, double x2, double y2) {
  const double mx = (x2 - x1) / 5, my = (y2 - y1) / 5;
  std::uniform_real_distribution<double> ux(x1 - mx, x2 + mx), uy(y1 - my, y2 + my);
  TpolyXyValues chains(1 + rng() % 4);
  for (Txyvalues& c : chains) {
    const int n = 2 + static_cast<int>(rng() % 4);
    for (int k = 0; k < n; k++) c.push_back({ux(rng), uy(rng)});
    if (n >= 3 && rng() % 6 == 0) c.push_back(c.front());
  }
  return chains;
}

TEST(Manifold, RandomChainsPartitionTheRegion) {
  std::mt19937_64 rng(7);
  std::uniform_real_distribution<double> corner(-1000, 1000), side(1, 500);
  TlineMan& lm = getLineman();
  kvgeos::Geos g;
  for (int run = 0; run < 1500; run++) {
    const std::string what = "run " + std::to_string(run);
    TpolyPolyXYvalues out;
    const int form = run % 3;
    if (form == 0) {
      const double x1 = corner(rng), y1 = corner(rng), w = side(rng), h = side(rng);
      lm.MakeManifold(x1, y1, x1 + w, y1 + h, randomChains(rng, x1, y1, x1 + w, y1 + h), out);
      expectPartition(g, out, w * h, what);
    } else if (form == 1) {
      const double cx = corner(rng), cy = corner(rng), r = side(rng);
      const Txyvalues ring = starStitch(rng, cx, cy, r / 2, r);
      lm.MakeManifold(ring, randomChains(rng, cx - r, cy - r, cx + r, cy + r), out);
      expectPartition(g, out, std::abs(lm.area(ring)), what);
    } else {
      // A polygon with a hole.
      const double cx = corner(rng), cy = corner(rng), r = side(rng);
      const TpolyXyValues poly{starStitch(rng, cx, cy, r * 0.6, r),
                               starStitch(rng, cx, cy, r * 0.05, r * 0.2)};
      ASSERT_TRUE(g.valid(poly)) << what;
      lm.MakeManifold(poly, randomChains(rng, cx - r, cy - r, cx + r, cy + r), out);
      expectPartition(g, out, std::abs(lm.area(poly[0])) - std::abs(lm.area(poly[1])), what);
    }
    if (::testing::Test::HasFailure()) break;
  }
}

} // namespace
