// Squaring: every edge turned to the main direction or a quarter turn from
// it about its own midpoint, corners where turned edges cross, also for
// buildings whose main direction lies next to north.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "drawing/r_Data.h"
#include "tests/topology/topo_helpers.h"
#include "topology/r_polySquare.h"

using namespace korvane;
using kvtopo::addLine;
using kvtopo::addPoly;

namespace {

// The ring rotated by `a` radians (clockwise seen from above) about (cx, cy).
Txyvalues turnedSQ(const Txyvalues& r, double a, double cx, double cy) {
  Txyvalues out;
  for (const xyrec& p : r) {
    const double dx = p.x - cx, dy = p.y - cy;
    out.push_back(
        {cx + dx * std::cos(a) + dy * std::sin(a), cy - dx * std::sin(a) + dy * std::cos(a)});
  }
  return out;
}

// Largest distance, in radians, of an edge's direction from the nearest
// multiple of 90 degrees to `main`.
double worstTurnSQ(const TpolyXyValues& parts, double main) {
  double worst = 0;
  for (const Txyvalues& r : parts)
    for (size_t i = 0; i + 1 < r.size(); i++) {
      const double b = std::atan2(r[i + 1].x - r[i].x, r[i + 1].y - r[i].y) - main;
      const double q = M_PI / 2;
      worst = std::max(worst, std::abs(b - q * std::nearbyint(b / q)));
    }
  return worst;
}

double mainOfSQ(const Txyvalues& r) {
  return std::atan2(r[1].x - r[0].x, r[1].y - r[0].y);
}

} // namespace

TEST(PolySquare, NearRectanglesBecomeRectanglesThroughTheMidpointsOfTheirEdges) {
  std::mt19937 rng(132);
  std::uniform_real_distribution<double> wobble(-0.06, 0.06), turn(-M_PI, M_PI);
  for (int t = 0; t < 20; t++) {
    SCOPED_TRACE(t);
    const double a = turn(rng);
    Txyvalues r = turnedSQ(kvtopo::rect(0, 0, 40, 25), a, 20, 12);
    // Each corner pushed a little off the rectangle.
    for (size_t k = 0; k + 1 < r.size(); k++) {
      r[k].x += wobble(rng) * 10;
      r[k].y += wobble(rng) * 10;
    }
    r.back() = r.front();
    TgobArray g;
    addPoly(g, {r});
    TpolySquare().load(g);
    const Txyvalues& s = g.getItem(0)->xy[0];
    ASSERT_EQ(s.size(), 5u);
    EXPECT_LT(worstTurnSQ({s}, mainOfSQ(s)), 1e-9);
    // Each new edge passes through the midpoint of the edge it replaces.
    for (size_t k = 0; k + 1 < s.size(); k++) {
      const double mx = (r[k].x + r[k + 1].x) / 2, my = (r[k].y + r[k + 1].y) / 2;
      const double ex = s[k + 1].x - s[k].x, ey = s[k + 1].y - s[k].y;
      EXPECT_LT(std::abs((mx - s[k].x) * ey - (my - s[k].y) * ex) / std::hypot(ex, ey), 1e-9);
    }
  }
}

TEST(PolySquare, ABuildingNextToNorthIsSquaredAtEveryCornerOnEitherSide) {
  // An L-shaped building drawn by hand, its main direction within 0.005
  // degrees of north on either side.
  const Txyvalues ell = {{0, 0},   {0.02, 30}, {20, 30.01}, {19.99, 15},
                         {40, 15}, {40.01, 0}, {0, 0}};
  for (const double deg : {0.004, -0.004, 0.0}) {
    SCOPED_TRACE(deg);
    TgobArray g;
    addPoly(g, {turnedSQ(ell, deg * M_PI / 180, 0, 0)});
    TpolySquare().load(g);
    const Txyvalues& s = g.getItem(0)->xy[0];
    ASSERT_EQ(s.size(), 7u);
    EXPECT_LT(worstTurnSQ({s}, mainOfSQ(s)), 1e-9);
    EXPECT_LT(std::abs(mainOfSQ(s)), 0.01 * M_PI / 180);
  }
}

TEST(PolySquare, HolesTakeTheirPolygonsDirectionAndOtherObjectsStay) {
  TgobArray g;
  const Txyvalues outer = turnedSQ(kvtopo::rect(0, 0, 50, 50), 0.3, 25, 25);
  Txyvalues hole = turnedSQ(kvtopo::rect(20, 20, 30, 30), 0.33, 25, 25);
  hole = kvtopo::clockwise(hole, false);
  addPoly(g, {outer, hole});
  const int32_t line = addLine(g, {{0, 0}, {10, 1}, {20, 0}});
  g.add(o_point, Txyvalues{{3, 3}});
  // An exact rectangle and one with an extra point along a side.
  const Txyvalues exact = kvtopo::rect(100, 0, 120, 10);
  addPoly(g, {exact});
  addPoly(g, {{{200, 0}, {200, 10}, {210, 10}, {220, 10}, {220, 0}, {200, 0}}});
  TpolySquare().load(g);
  const TpolyXyValues& p = g.getItem(0)->xy;
  ASSERT_EQ(p.size(), 2u);
  const double main = mainOfSQ(p[0]);
  EXPECT_LT(worstTurnSQ(p, main), 1e-9);
  EXPECT_EQ(g.getItem(line)->xy[0], (Txyvalues{{0, 0}, {10, 1}, {20, 0}}));
  EXPECT_EQ(g.getItem(2)->xy[0], (Txyvalues{{3, 3}}));
  EXPECT_EQ(g.getItem(3)->xy[0], exact);
  EXPECT_EQ(g.getItem(4)->xy[0], kvtopo::rect(200, 0, 220, 10));
}
