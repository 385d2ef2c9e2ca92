// The coordinate grid (tidyCoordinates) and the spoke order of nodes.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "geometry/r_trig.h"
#include "tests/topology/topo_helpers.h"
#include "topology/r_linkBase.h"

using namespace korvane;
using kvtopo::addLine;
using kvtopo::addPoly;

namespace {

constexpr double steps = 4294967295.0;

struct GridCase {
  const char* id;
  Txyvalues line;  // one line object (empty: none)
  Txyvalues point; // one point object per entry
  double step;     // expected step
  Txyvalues want;  // the line's points afterwards
};

TEST(tidyCoordinates, gridStepsAndMergedPoints) {
  const GridCase cases[] = {
      {"grid-1.1 both axes", {{0, 0}, {10, 5}}, {}, 10 / steps, {{0, 0}, {10, 5}}},
      // Halves go to the even grid value: an extent of 2^32 - 1 has step 1.
      {"grid-1.2 halves to even",
       {{0, 0}, {2.5, 3.5}, {steps, steps}},
       {},
       1,
       {{0, 0}, {2, 4}, {steps, steps}}},
      {"grid-1.3 repeat merged",
       {{0, 0}, {1e-11, 0}, {10, 10}},
       {},
       10 / steps,
       {{0, 0}, {10, 10}}},
      // Zero extent along x: x is kept, the step comes from y.
      {"grid-2.1 zero width", {{3, 0}, {3, 8}}, {}, 8 / steps, {{3, 0}, {3, 8}}},
      {"grid-2.2 zero height", {{1, 7}, {5, 7}}, {}, 4 / steps, {{1, 7}, {5, 7}}},
      // No extent at all: the default equality tolerance, never infinite.
      {"grid-2.3 single point", {}, {{4, 4}}, 1e-6, {}},
      {"grid-2.4 empty drawing", {}, {}, 1e-6, {}},
  };
  for (const GridCase& c : cases) {
    SCOPED_TRACE(c.id);
    TgobArray g;
    if (!c.line.empty()) addLine(g, c.line);
    for (const xyrec& p : c.point) {
      g.addPoint(p.x, p.y);
      g.updateBounds();
    }
    const double step = tidyCoordinates(g);
    EXPECT_TRUE(std::isfinite(step));
    EXPECT_NEAR(step, c.step, c.step * 1e-12);
    if (!c.line.empty()) {
      ASSERT_EQ(g.getcount(), 1);
      EXPECT_EQ(g.a[0]->xy[0], c.want);
    }
  }
}

TEST(tidyCoordinates, zeroWidthSnapsOnlyY) {
  TgobArray g;
  addLine(g, {{3, 0}, {3, 1.0000000001}, {3, 8}});
  tidyCoordinates(g);
  const Txyvalues& xy = g.a[0]->xy[0];
  ASSERT_EQ(xy.size(), 3u);
  for (const xyrec& p : xy) EXPECT_EQ(p.x, 3);
  const double f = steps / 8;
  EXPECT_EQ(xy[1].y, std::nearbyint(1.0000000001 * f) / f);
}

TEST(tidyCoordinates, collapsedRingsAndObjectsGo) {
  TgobArray g;
  // A sliver ring whose corners fall onto one grid point, and a good square.
  addPoly(g, {{{0, 0}, {0, 1e-12}, {1e-12, 1e-12}, {0, 0}}});
  addPoly(g, {kvtopo::square(0, 0, 100)});
  const int32_t pt = g.addPoint(50.3, 50.7);
  g.updateBounds();
  (void)pt;
  tidyCoordinates(g);
  ASSERT_EQ(g.getcount(), 2);
  EXPECT_EQ(g.a[0]->obType(), o_polyGon);
  EXPECT_EQ(g.a[0]->xy[0], kvtopo::square(0, 0, 100));
  // The point keeps its coordinates; its bounds move onto the grid.
  const Tgob& p = *g.a[1];
  EXPECT_EQ(p.xy[0][0], (xyrec{50.3, 50.7}));
  const double f = steps / 100;
  EXPECT_EQ(p.x1, std::nearbyint(50.3 * f) / f);
  EXPECT_EQ(p.y1, std::nearbyint(50.7 * f) / f);
}

TEST(tidyCoordinates, linesDropShortOnes) {
  TpolyXyValues lines = {{{0, 0}, {10, 10}}, {{5, 5}, {5, 5}}, {{2, 3}}};
  const double step = tidyCoordinates(lines);
  EXPECT_NEAR(step, 10 / steps, 1e-20);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], (Txyvalues{{0, 0}, {10, 10}}));
  TpolyXyValues one = {{{7, 7}}};
  EXPECT_EQ(tidyCoordinates(one), 1e-6);
  EXPECT_TRUE(one.empty());
}

TEST(spokes, bearingOrder) {
  // Links leaving (0,0) towards east, north, south-west, north-west, south.
  const struct {
    const char* id;
    xyrec to;
    double bearing;
  } cases[] = {
      {"spoke-1 east", {1, 0}, std::numbers::pi / 2},
      {"spoke-2 north", {0, 1}, 0},
      {"spoke-3 south-west", {-1, -1}, 5 * std::numbers::pi / 4},
      {"spoke-4 north-west", {-1, 1}, 7 * std::numbers::pi / 4},
      {"spoke-5 south", {0, -1}, std::numbers::pi},
      {"spoke-6 coincident", {0, 0}, std::numbers::pi / 2},
  };
  std::vector<std::unique_ptr<TlinkLite>> links;
  TnodeLite node(0, 0);
  for (const auto& c : cases) {
    links.push_back(std::make_unique<TlinkLite>());
    links.back()->xy = {{0, 0}, c.to};
    links.back()->start = &node;
    node.add(links.back().get(), true);
    SCOPED_TRACE(c.id);
    EXPECT_NEAR(node.spokes[size_t(node.spokeOf(links.back().get(), true))].bearing, c.bearing,
                1e-15);
  }
  for (size_t i = 1; i < node.spokes.size(); i++)
    EXPECT_LE(node.spokes[i - 1].bearing, node.spokes[i].bearing);
  // Equal bearings: the coincident link, added later, stands before east.
  EXPECT_EQ(node.spokes[1].link, links[5].get());
  EXPECT_EQ(node.spokes[2].link, links[0].get());
  // A link ending here leaves along its last segment walked backwards.
  TlinkLite in;
  in.xy = {{5, 5}, {3, 0}, {0, 0}};
  in.finish = &node;
  node.add(&in, false);
  EXPECT_NEAR(node.spokes[size_t(node.spokeOf(&in, false))].bearing,
              getTrig().in2pi(std::atan2(3.0, 0.0)), 1e-15);
}

TEST(spokes, deleteDetachesBothEnds) {
  TnodeLite a(0, 0), b(1, 0);
  TlinkLite l;
  l.xy = {{0, 0}, {1, 0}};
  l.start = &a;
  l.finish = &b;
  a.add(&l, true);
  b.add(&l, false);
  a.delete_(&l, true);
  EXPECT_TRUE(a.spokes.empty());
  EXPECT_TRUE(b.spokes.empty());
  EXPECT_EQ(l.start, nullptr);
  EXPECT_EQ(l.finish, nullptr);
  // A closed link: both of its spokes at its one node go.
  TlinkLite ring;
  ring.xy = {{0, 0}, {0, 1}, {1, 1}, {0, 0}};
  ring.start = ring.finish = &a;
  a.add(&ring, true);
  a.add(&ring, false);
  ASSERT_EQ(a.spokes.size(), 2u);
  a.delete_(&ring, false);
  EXPECT_TRUE(a.spokes.empty());
  EXPECT_EQ(ring.start, nullptr);
  EXPECT_EQ(ring.finish, nullptr);
}

TEST(equalityGuard, restoresOnEveryExit) {
  Ttrig& t = getTrig();
  const double before = t.equality;
  {
    TkeepEquality keep;
    t.equality = 0.5;
  }
  EXPECT_EQ(t.equality, before);
  {
    TkeepEquality keep;
    t.equality = 0.25;
    keep.keep();
  }
  EXPECT_EQ(t.equality, 0.25);
  t.equality = before;
}

} // namespace
