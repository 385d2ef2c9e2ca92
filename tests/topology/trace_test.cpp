// Tracing the network into polygons with holes, and the side indices.
#include <gtest/gtest.h>

#include <cmath>

#include "geometry/r_Geom.h"
#include "tests/topology/topo_helpers.h"
#include "topology/r_nodesLinks.h"

using namespace korvane;
using kvtopo::addLine;
using kvtopo::square;

namespace {

// Lines of each ring's outline (clockwise or not) in a drawing.
void addRing(TgobArray& g, Txyvalues ring, bool reverse = false) {
  if (reverse) getUtil().reverse(ring);
  addLine(g, ring);
}

double area(const Txyvalues& r) {
  return getLineman().area(r);
}

TEST(trace, singleClosedLinkEitherWay) {
  for (bool rev : {false, true}) {
    SCOPED_TRACE(rev ? "trace-1.2 anticlockwise" : "trace-1.1 clockwise");
    TgobArray g;
    addRing(g, square(0, 0, 10), rev);
    TlinksLite net;
    net.MakeFromLines(g);
    TgobArray& p = net.allPolys();
    ASSERT_EQ(p.getcount(), 1);
    EXPECT_NEAR(area(p.a[0]->xy[0]), 100, 1e-6 * std::abs(100));
    const TlinkLite& l = *net.links[0];
    EXPECT_EQ(rev ? l.leftIndex : l.rightIndex, 0);
    EXPECT_EQ(rev ? l.rightIndex : l.leftIndex, -1);
    EXPECT_EQ(net.outer->getcount(), 1);
    EXPECT_EQ(int32_t(p.a[0]->dataid), -1);
    EXPECT_EQ(p.a[0]->getDataList(), (TStrings{rev ? "-0" : "+0"}));
  }
}

TEST(trace, nestedRingsBecomeHoles) {
  // Three squares, one inside the other, each digitised either way.
  TgobArray g;
  addRing(g, square(0, 0, 100));
  addRing(g, square(10, 10, 80), true);
  addRing(g, square(20, 20, 60));
  addRing(g, square(200, 0, 10)); // a separate one
  TlinksLite net;
  net.MakeFromLines(g);
  TgobArray& p = net.allPolys();
  ASSERT_EQ(p.getcount(), 4);
  struct Want {
    const char* id;
    double outer, hole; // ring areas; hole 0: none
  } want[] = {{"nest-1 big", 10000, -6400},
              {"nest-2 middle", 6400, -3600},
              {"nest-3 inner", 3600, 0},
              {"nest-4 apart", 100, 0}};
  // The faces in the order their walks began: the big one first.
  for (int i = 0; i < 4; i++) {
    SCOPED_TRACE(want[i].id);
    const Tgob& ob = *p.a[size_t(i)];
    EXPECT_NEAR(area(ob.xy[0]), want[i].outer, 1e-6 * want[i].outer);
    if (want[i].hole != 0) {
      ASSERT_EQ(ob.xy.size(), 2u);
      EXPECT_NEAR(area(ob.xy[1]), want[i].hole, 1e-6 * std::abs(want[i].hole));
    } else {
      EXPECT_EQ(ob.xy.size(), 1u);
    }
  }
  // Side indices: each ring has its own face inside and the face around it outside.
  const struct { int32_t inside, outside; } sides[] = {{0, -1}, {1, 0}, {2, 1}, {3, -1}};
  for (int i = 0; i < 4; i++) {
    SCOPED_TRACE(i);
    const TlinkLite& l = *net.links[size_t(i)];
    const bool clockwiseLink = area(l.xy) > 0;
    EXPECT_EQ(clockwiseLink ? l.rightIndex : l.leftIndex, sides[i].inside);
    EXPECT_EQ(clockwiseLink ? l.leftIndex : l.rightIndex, sides[i].outside);
  }
  // Only the outlines of parts lying in no other part.
  ASSERT_EQ(net.outer->getcount(), 2);
  EXPECT_NEAR(area(net.outer->a[0]->xy[0]), 10000, 1e-6 * std::abs(10000));
  EXPECT_NEAR(area(net.outer->a[1]->xy[0]), 100, 1e-6 * std::abs(100));
}

TEST(trace, sharedSideSpurLoneLinkAndDisabled) {
  {
    SCOPED_TRACE("trace-3 two squares from three lines");
    TgobArray g;
    addLine(g, {{10, 0}, {10, 10}});
    addLine(g, {{10, 10}, {0, 10}, {0, 0}, {10, 0}});
    addLine(g, {{10, 0}, {20, 0}, {20, 10}, {10, 10}});
    TlinksLite net;
    net.MakeFromLines(g);
    TgobArray& p = net.allPolys();
    ASSERT_EQ(p.getcount(), 2);
    EXPECT_GE(net.links[0]->rightIndex, 0);
    EXPECT_GE(net.links[0]->leftIndex, 0);
    EXPECT_NE(net.links[0]->rightIndex, net.links[0]->leftIndex);
    for (int i = 1; i < 3; i++)
      EXPECT_TRUE(net.links[size_t(i)]->rightIndex == -1 || net.links[size_t(i)]->leftIndex == -1);
    // Disabled, the shared side merges the two faces.
    net.links[0]->enabled = false;
    TgobArray& q = net.allPolys();
    ASSERT_EQ(q.getcount(), 1);
    EXPECT_NEAR(area(q.a[0]->xy[0]), 200, 1e-6 * std::abs(200));
    EXPECT_EQ(net.links[0]->rightIndex, -1);
    EXPECT_EQ(net.links[0]->leftIndex, -1);
    EXPECT_EQ(net.maxLevel(), 0);
  }
  {
    SCOPED_TRACE("trace-4 spur from a corner");
    TgobArray g;
    addLine(g, square(0, 0, 10));
    addLine(g, {{0, 0}, {3, 3}});
    TlinksLite net;
    net.MakeFromLines(g);
    TgobArray& p = net.allPolys();
    ASSERT_EQ(p.getcount(), 1);
    EXPECT_NEAR(area(p.a[0]->xy[0]), 100, 1e-6 * std::abs(100));
    EXPECT_EQ(net.links[1]->rightIndex, 0);
    EXPECT_EQ(net.links[1]->leftIndex, 0);
  }
  {
    SCOPED_TRACE("trace-5 lone straight link");
    TgobArray g;
    addLine(g, {{0, 0}, {3, 3}});
    TlinksLite net;
    net.MakeFromLines(g);
    EXPECT_EQ(net.allPolys().getcount(), 0);
    EXPECT_EQ(net.links[0]->rightIndex, -1);
    EXPECT_EQ(net.links[0]->leftIndex, -1);
  }
}

TEST(trace, makePolysWalksRightSidesOnly) {
  // One square clockwise in one piece, one made of two links running opposite ways.
  TgobArray g;
  addLine(g, square(0, 0, 10));
  addLine(g, {{20, 0}, {20, 10}, {30, 10}});
  addLine(g, {{20, 0}, {30, 0}, {30, 10}});
  TlinksLite net;
  net.MakeFromLines(g);
  TgobArray& p = net.makePolys();
  // The square comes out closed; the other walk ends early, a partial ring.
  ASSERT_EQ(p.getcount(), 2);
  EXPECT_NEAR(area(p.a[0]->xy[0]), 100, 1e-6 * std::abs(100));
  EXPECT_TRUE(p.a[0]->xy[0].front() == p.a[0]->xy[0].back());
  EXPECT_EQ(p.a[1]->xy[0].size(), 3u);
  EXPECT_FALSE(p.a[1]->xy[0].front() == p.a[1]->xy[0].back());
}

} // namespace
