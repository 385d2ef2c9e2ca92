// Round-ended, one-sided and simple offsets of TbufferLite and the symbol
// walk: exact cases, and GEOS as judge of round-ended buffers of random lines
// and of the distance of every offset vertex from its line.
#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>

#include <gtest/gtest.h>

#include "geometry/r_Geom.h"
#include "geometry/r_Geom_buffer.h"
#include "tests/geometry/geos_judge.h"

using namespace korvane;
using kvgeos::ringsArea;
using std::numbers::pi;

namespace {

// A random walk of n vertices turning by at most maxTurn radians at each.
Txyvalues randomLine(std::mt19937_64& rng, int n, double maxTurn) {
  std::uniform_real_distribution<double> turn(-maxTurn, maxTurn), step(1, 5);
  Txyvalues line{{500, 500}};
  double g = turn(rng) * 4;
  for (int i = 1; i < n; i++) {
    g += turn(rng);
    const double s = step(rng);
    line.push_back({line.back().x + s * std::sin(g), line.back().y + s * std::cos(g)});
  }
  return line;
}

} // namespace

TEST(RoundEnded, PointGivesACircleOf41Points) {
  TbufferLite b;
  b.ExecuteRoundEnded({{3, 4}}, 2);
  ASSERT_EQ(b.results.size(), 1u);
  const Txyvalues& c = b.results[0];
  ASSERT_EQ(c.size(), 41u);
  EXPECT_NEAR(c[0].x, 3, 1e-12);
  EXPECT_NEAR(c[0].y, 6, 1e-12);
  EXPECT_GT(c[1].x, 3);
  EXPECT_EQ(c.front(), c.back());
  for (const xyrec& p : c) EXPECT_NEAR(std::hypot(p.x - 3, p.y - 4), 2, 1e-12);
}

// A straight line of length L buffered by v: one ring of two sides and two
// 21-point half circles, area 2vL + pi v^2 within 0.3 %.
TEST(RoundEnded, StraightLineArea) {
  TbufferLite b;
  struct Case {
    const char* id;
    double length, v, bearing;
  };
  const Case cases[] = {
      {"L10 v1 east", 10, 1, pi / 2},
      {"L3 v1 north", 3, 1, 0},
      {"L100 v7 oblique", 100, 7, 0.3},
      {"L1000 v2 at BNG scale", 1000, 2, 2.2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    const xyrec a{400000, 300000};
    const Txyvalues line{
        a, {a.x + c.length * std::sin(c.bearing), a.y + c.length * std::cos(c.bearing)}};
    b.ExecuteRoundEnded(line, c.v);
    ASSERT_EQ(b.results.size(), 1u);
    EXPECT_EQ(b.results[0].size(), 43u);
    const double exact = 2 * c.v * c.length + pi * c.v * c.v;
    EXPECT_NEAR(ringsArea(b.results), exact, 0.003 * exact);
    // A negative distance gives the same buffer.
    const TpolyXyValues positive = b.results;
    b.ExecuteRoundEnded(line, -c.v);
    ASSERT_EQ(b.results.size(), 1u);
    EXPECT_NEAR(ringsArea(b.results), ringsArea(positive), 1e-9 * exact);
  }
}

TEST(RoundEnded, ClosedLineGivesBothSides) {
  TbufferLite b;
  const Txyvalues square{{0, 0}, {0, 10}, {10, 10}, {10, 0}, {0, 0}};
  b.ExecuteRoundEnded(square, 1);
  ASSERT_EQ(b.results.size(), 2u);
  const double outer = 140 + 12 * std::sin(pi / 12);
  EXPECT_NEAR(ringsArea(b.results), outer - 64, 1e-9);
}

// GEOS as judge: round-ended buffers of random lines, many crossing
// themselves, have the area of GEOSBuffer with 6 segments per quarter circle
// (our joins; our ends are finer, which the longer lines make negligible).
TEST(RoundEndedGeos, RandomLinesMatchGeosArea) {
  kvgeos::Geos g;
  std::mt19937_64 rng(2215);
  std::uniform_real_distribution<double> dist(0.2, 3);
  TbufferLite b;
  for (int round = 0; round < 300; round++) {
    SCOPED_TRACE(round);
    const Txyvalues line = randomLine(rng, 5 + int(rng() % 40), round % 3 == 0 ? pi : 1.2);
    const double d = dist(rng);
    b.ExecuteRoundEnded(line, d);
    GEOSGeometry* gl = g.line(line);
    const double expected = kvgeos::bufferArea(g, gl, d, 6);
    g.free(gl);
    ASSERT_GT(expected, 0);
    const double area = ringsArea(b.results);
    ASSERT_FALSE(std::isnan(area));
    EXPECT_NEAR(area, expected, 0.005 * expected);
  }
}

// Where a line runs back over itself its offsets lie on one another; the
// stretches they share are kept once, so the buffer is that of the ground the
// line covers.
TEST(RoundEndedGeos, LineRunningBackOverItself) {
  kvgeos::Geos g;
  TbufferLite b;
  struct Case {
    const char* id;
    Txyvalues line;
  };
  const Case cases[] = {
      {"there and back", {{0, 0}, {10, 0}, {0, 0}}},
      {"halfway back", {{0, 0}, {10, 0}, {5, 0}}},
      {"spike", {{0, 0}, {10, 0}, {10, 5}, {10, 0}, {20, 0}}},
      {"spike at the end", {{0, 0}, {10, 0}, {10, 5}, {10, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    b.ExecuteRoundEnded(c.line, 1);
    ASSERT_EQ(b.results.size(), 1u);
    GEOSGeometry* gl = g.line(c.line);
    const double expected = kvgeos::bufferArea(g, gl, 1, 6);
    g.free(gl);
    EXPECT_NEAR(ringsArea(b.results), expected, 0.005 * expected);
  }
}

// Lines on a small whole-number grid meet their own offsets exactly: arcs
// tangent to straight links, outlines touching at a point, crossings on
// vertices, and lines running back along themselves or over their own
// vertices, all closed into rings. Our ends are drawn finer than GEOS's,
// which weighs more on these short lines: 1 %.
TEST(RoundEndedGeos, GridLinesWithTouchingOutlines) {
  kvgeos::Geos g;
  std::mt19937_64 rng(5);
  TbufferLite b;
  int compared = 0;
  for (int round = 0; round < 2000; round++) {
    SCOPED_TRACE(round);
    Txyvalues line;
    const int n = 2 + int(rng() % 8);
    for (int i = 0; i < n; i++) line.push_back({double(rng() % 6), double(rng() % 6)});
    const double d = double(1 + rng() % 4) / 2;
    b.ExecuteRoundEnded(line, d);
    GEOSGeometry* gl = g.line(line);
    const double expected = kvgeos::bufferArea(g, gl, d, 6);
    g.free(gl);
    const double area = ringsArea(b.results);
    ASSERT_FALSE(std::isnan(area));
    EXPECT_NEAR(area, expected, 0.01 * expected);
    compared++;
  }
  EXPECT_EQ(compared, 2000);
}

// Every vertex of the one-sided offsets and the round-ended buffer lies at
// the offset distance from the line (GEOS's distance) to 1e-6.
TEST(OffsetGeos, EveryVertexLiesAtTheDistance) {
  kvgeos::Geos g;
  std::mt19937_64 rng(1215);
  std::uniform_real_distribution<double> dist(0.2, 3);
  TbufferLite b;
  for (int round = 0; round < 200; round++) {
    SCOPED_TRACE(round);
    const Txyvalues line = randomLine(rng, 3 + int(rng() % 30), round % 2 ? pi : 1.5);
    const double d = dist(rng);
    GEOSGeometry* gl = g.line(line);
    // A one-sided offset may lie wholly within the line's reach: no pieces.
    auto check = [&](const char* what, bool somePoints) {
      SCOPED_TRACE(what);
      double worst = 0;
      size_t count = 0;
      for (const Txyvalues& piece : b.results)
        for (const xyrec& p : piece) {
          GEOSGeometry* gp = g.point(p.x, p.y);
          worst = std::max(worst, std::abs(g.distance(gp, gl) - d));
          g.free(gp);
          count++;
        }
      if (somePoints) {
        EXPECT_GT(count, 0u);
      }
      EXPECT_LT(worst, 1e-6);
    };
    b.ExecuteRightLine(line, d);
    check("right", false);
    b.ExecuteLeftLine(line, d);
    check("left", false);
    b.ExecuteRoundEnded(line, d);
    check("round", true);
    g.free(gl);
  }
}

TEST(OneSided, StripsAndLines) {
  TbufferLite b;
  const Txyvalues line{{0, 0}, {10, 0}, {10, 10}}; // east, then a left turn north
  // Right of this line is outside its turn: the strip is a rectangle pair
  // with a quarter circle at the corner.
  b.ExecuteRightArea(line, 2);
  ASSERT_EQ(b.results.size(), 1u);
  const double quarter = 6 * 0.5 * 4 * std::sin(pi / 12); // 6 sectors of 15 degrees, radius 2
  EXPECT_NEAR(std::abs(ringsArea(b.results)), 20 + 20 + quarter, 1e-9);
  // Left of it is the inside: two strips overlapping in a 2 x 2 square.
  b.ExecuteLeftArea(line, 2);
  ASSERT_EQ(b.results.size(), 1u);
  EXPECT_NEAR(std::abs(ringsArea(b.results)), 20 + 20 - 4, 1e-9);

  b.ExecuteRightLine(line, 2);
  ASSERT_EQ(b.results.size(), 1u);
  EXPECT_NEAR(b.results[0].front().x, 0, 1e-12);
  EXPECT_NEAR(b.results[0].front().y, -2, 1e-12);
  EXPECT_NEAR(b.results[0].back().x, 12, 1e-12);
  EXPECT_NEAR(b.results[0].back().y, 10, 1e-12);
  // The left side runs inside the turn: the two offsets trimmed to (8, 2).
  b.ExecuteLeftLine(line, 2);
  ASSERT_EQ(b.results.size(), 1u);
  const Txyvalues& left = b.results[0];
  EXPECT_NEAR(left.front().x, 8, 1e-12);
  EXPECT_NEAR(left.front().y, 10, 1e-12);
  EXPECT_NEAR(left.back().x, 0, 1e-12);
  EXPECT_NEAR(left.back().y, 2, 1e-12);
  EXPECT_TRUE(std::any_of(left.begin(), left.end(), [](const xyrec& p) {
    return std::abs(p.x - 8) < 1e-9 && std::abs(p.y - 2) < 1e-9;
  }));
  for (const xyrec& p : left) EXPECT_GE(std::min(p.y, 10 - p.x), 2 - 1e-9);
}

TEST(SimpleOffsets, Table) {
  TbufferLite b;
  struct Case {
    const char* id;
    Txyvalues line;
    double v;
    Txyvalues expected;
  };
  const Case cases[] = {
      {"right", {{0, 0}, {10, 0}}, 1, {{0, -1}, {10, -1}}},
      {"left", {{0, 0}, {10, 0}}, -1, {{0, 1}, {10, 1}}},
      // A left turn: the right side is the outside, cut straight across.
      {"outside corner", {{0, 0}, {10, 0}, {10, 10}}, 1, {{0, -1}, {10, -1}, {11, 0}, {11, 10}}},
      // A right turn: the offsets are trimmed to their crossing.
      {"inside corner", {{0, 0}, {10, 0}, {10, -10}}, 1, {{0, -1}, {9, -1}, {9, -10}}},
      {"repeated point", {{0, 0}, {10, 0}, {10, 0}, {20, 0}}, 1, {{0, -1}, {10, -1}, {20, -1}}},
      {"too short", {{5, 5}}, 1, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    b.executeSimpleRightLine(c.line, c.v);
    ASSERT_EQ(b.results.size(), 1u);
    const Txyvalues& r = b.results[0];
    ASSERT_EQ(r.size(), c.expected.size());
    for (size_t i = 0; i < r.size(); i++) {
      EXPECT_NEAR(r[i].x, c.expected[i].x, 1e-12);
      EXPECT_NEAR(r[i].y, c.expected[i].y, 1e-12);
    }
  }

  b.executeSimpleRightArea({{0, 0}, {10, 0}}, 1);
  ASSERT_EQ(b.results.size(), 1u);
  EXPECT_TRUE(getLineman().closed(b.results[0]));
  EXPECT_NEAR(std::abs(getLineman().area(b.results[0])), 10, 1e-12);
  b.executeSimpleRightArea({{0, 0}, {10, 0}}, -1);
  EXPECT_NEAR(std::abs(getLineman().area(b.results[0])), 10, 1e-12);
  b.executeSimpleRightArea({{1, 1}}, 1);
  ASSERT_EQ(b.results.size(), 1u);
  EXPECT_TRUE(b.results[0].empty());

  // Screen points: a closed outline round the line with flat ends.
  b.executeSimpleLine(Tpoints{{0, 0}, {10, 0}}, 2);
  ASSERT_EQ(b.resultsi.size(), 1u);
  const Tpoints expected{{0, 2}, {10, 2}, {10, -2}, {0, -2}, {0, 2}};
  EXPECT_EQ(b.resultsi[0], expected);
  // A left turn: trimmed on the inside going out, cut across outside coming back.
  b.executeSimpleLine(Tpoints{{0, 0}, {10, 0}, {10, 10}}, 2);
  ASSERT_EQ(b.resultsi.size(), 1u);
  const Tpoints corner{{0, 2}, {8, 2}, {8, 10}, {12, 10}, {12, 0}, {10, -2}, {0, -2}, {0, 2}};
  EXPECT_EQ(b.resultsi[0], corner);
  b.executeSimpleLine(Tpoints{{3, 3}}, 2);
  ASSERT_EQ(b.resultsi.size(), 1u);
  EXPECT_TRUE(b.resultsi[0].empty());
}

TEST(Symbols, PlacedEveryStepAcrossCorners) {
  TbufferLite b;
  std::vector<xyrec> at;
  b.onSymbol = [&](TzqObject* sender) {
    EXPECT_EQ(sender, &b);
    at.push_back({b.pendingx, b.pendingy});
  };
  struct Case {
    const char* id;
    Txyvalues line;
    double step;
    std::vector<xyrec> expected;
  };
  const Case cases[] = {
      {"step 4", {{0, 0}, {10, 0}}, 4, {{0, 0}, {4, 0}, {8, 0}}},
      {"step 5", {{0, 0}, {10, 0}}, 5, {{0, 0}, {5, 0}}},
      {"across a corner", {{0, 0}, {3, 0}, {3, 10}}, 4, {{0, 0}, {3, 1}, {3, 5}, {3, 9}}},
      {"on a vertex", {{0, 0}, {4, 0}, {4, 10}}, 4, {{0, 0}, {4, 0}, {4, 4}, {4, 8}}},
      {"no step", {{0, 0}, {10, 0}}, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    at.clear();
    b.symbolLine(c.line, c.step);
    ASSERT_EQ(at.size(), c.expected.size());
    EXPECT_EQ(b.pendingcnt, int32_t(c.expected.size()));
    for (size_t i = 0; i < at.size(); i++) {
      EXPECT_NEAR(at[i].x, c.expected[i].x, 1e-12);
      EXPECT_NEAR(at[i].y, c.expected[i].y, 1e-12);
    }
  }
  b.symbolLine(Tpoints{{0, 0}, {0, 10}}, 3);
  EXPECT_EQ(b.pendingcnt, 4);
  EXPECT_NEAR(b.pendingRot, pi / 2, 1e-12);
  b.onSymbol = nullptr;
  b.symbolLine(Txyvalues{{0, 0}, {10, 0}}, 1);
  EXPECT_EQ(b.pendingcnt, 10);
}
