// The node-and-link network: building from polygons and lines, finding nodes,
// pruning and levels, and the shared tolerance around each operation.
#include <gtest/gtest.h>

#include <algorithm>

#include "foundation/r_base.h"
#include "foundation/r_progress.h"
#include "geometry/r_trig.h"
#include "tests/topology/topo_helpers.h"
#include "topology/r_nodesLinks.h"

using namespace korvane;
using kvtopo::addLine;
using kvtopo::addPoly;
using kvtopo::square;

namespace {

TEST(MakeFromPolys2, loneAndSharedAndUnshared) {
  kvtopo::KeepTol keep;
  {
    SCOPED_TRACE("net-1.1 lone polygon");
    TgobArray g;
    addPoly(g, {square(0, 0, 10)});
    TlinksLite net;
    net.MakeFromPolys2(g);
    ASSERT_EQ(net.links.size(), 1u);
    const TlinkLite& l = *net.links[0];
    EXPECT_EQ(l.rightid, 0);
    EXPECT_EQ(l.leftid, -1);
    EXPECT_EQ(l.level, 0);
    EXPECT_EQ(l.start, l.finish);
    ASSERT_EQ(net.nodes.size(), 1u);
    EXPECT_EQ(net.nodes[0]->spokes.size(), 2u);
    EXPECT_EQ(net.maxLevel(), 1);
  }
  {
    SCOPED_TRACE("net-1.2 two squares sharing a side");
    TgobArray g;
    addPoly(g, {square(0, 0, 10)});
    addPoly(g, {square(10, 0, 10)});
    TlinksLite net;
    net.MakeFromPolys2(g);
    ASSERT_EQ(net.links.size(), 3u);
    int shared = 0;
    for (auto& l : net.links) {
      if (l->level == 1) {
        shared++;
        EXPECT_EQ(l->rightid, 0);
        EXPECT_EQ(l->leftid, 1);
        EXPECT_EQ(l->xy.size(), 2u);
      } else {
        EXPECT_EQ(l->leftid, -1);
        EXPECT_EQ(l->xy.size(), 4u);
      }
    }
    EXPECT_EQ(shared, 1);
    EXPECT_EQ(net.nodes.size(), 2u);
  }
  {
    SCOPED_TRACE("net-1.3 extra vertex on the shared side");
    TgobArray g;
    addPoly(g, {square(0, 0, 10)});
    addPoly(g, {{{10, 0}, {10, 5}, {10, 10}, {20, 10}, {20, 0}, {10, 0}}});
    TlinksLite net;
    net.MakeFromPolys2(g);
    for (auto& l : net.links) EXPECT_EQ(l->level, 0);
  }
  {
    SCOPED_TRACE("net-1.4 opposite orientations");
    TgobArray g;
    addPoly(g, {square(0, 0, 10)});
    addPoly(g, {kvtopo::clockwise(square(10, 0, 10), false)});
    TlinksLite net;
    net.MakeFromPolys2(g);
    for (auto& l : net.links) EXPECT_EQ(l->leftid, -1);
  }
  {
    SCOPED_TRACE("net-1.5 empty drawing");
    TgobArray g;
    TlinksLite net;
    net.MakeFromPolys2(g);
    EXPECT_TRUE(net.links.empty());
    EXPECT_TRUE(net.nodes.empty());
    EXPECT_EQ(net.maxLevel(), 1);
  }
}

TEST(MakeFromPolys2, edgeShorterThanTheToleranceMakesNoLink) {
  // A's right side meets B, then C along a step of 0.00005 at (10, 5), then
  // D; the extent of 1000 gives a building tolerance of 0.0001, so the step
  // falls on one node.
  kvtopo::KeepTol keep;
  TgobArray g;
  addPoly(g, {{{0, 0}, {0, 10}, {10, 10}, {10, 5.00005}, {10, 5}, {10, 0}, {0, 0}}});
  addPoly(g, {{{10, 10}, {20, 10}, {20, 5.1}, {10, 5.00005}, {10, 10}}});
  addPoly(g, {{{10, 5.00005}, {20, 5.1}, {20, 4.9}, {10, 5}, {10, 5.00005}}});
  addPoly(g, {{{10, 5}, {20, 4.9}, {20, 0}, {10, 0}, {10, 5}}});
  addPoly(g, {square(990, 990, 10)});
  TlinksLite net;
  net.MakeFromPolys2(g);
  for (auto& l : net.links) EXPECT_TRUE(l->start != l->finish || l->xy.size() > 2);
  TgobArray& faces = net.allPolys();
  ASSERT_EQ(faces.getcount(), 5);
  std::vector<int32_t> ids;
  for (Tgob* f : faces.a) ids.push_back(int32_t(f->dataid));
  std::sort(ids.begin(), ids.end());
  EXPECT_EQ(ids, (std::vector<int32_t>{0, 1, 2, 3, 4}));
}

TEST(MakeFromPolys2, buildingTolerance) {
  kvtopo::KeepTol keep;
  const struct {
    const char* id;
    double w, h, tol;
  } cases[] = {{"tol-1 100 x 20", 100, 20, 0.00001},
               {"tol-2 1e6 wide capped", 1e6, 5, 0.01},
               {"tol-3 no extent", 0, 0, 1e-6}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    TgobArray g;
    if (c.w > 0) addPoly(g, {{{0, 0}, {0, c.h}, {c.w, c.h}, {c.w, 0}, {0, 0}}});
    TlinksLite net;
    net.MakeFromPolys2(g);
    EXPECT_NEAR(getTrig().equality, c.tol, c.tol * 1e-12);
  }
}

TEST(MakeFromPolys2, escStopsAndLeavesTheBuildingTolerance) {
  kvtopo::KeepTol keep;
  TgobArray g;
  for (int i = 0; i < 20; i++) addPoly(g, {square(10.0 * i, 0, 10)});
  TlinksLite net;
  // Esc pressed as the matching reports progress.
  Tos& o = createOs();
  net.onPercent = [&](TzqObject*) { o.setabort(true); };
  net.MakeFromPolys2(g);
  EXPECT_TRUE(net.links.empty());
  EXPECT_EQ(net.maxLevel(), 0);
  EXPECT_NEAR(getTrig().equality, 200 / 1e7, 1e-18);
  o.setabort(false);
}

TEST(MakeFromLines, capsTolerancesAndClosedLinks) {
  Ttrig& t = getTrig();
  const double before = t.equality;
  TgobArray g;
  addLine(g, {{0, 0}, {10, 10}}, "3|5");
  addLine(g, {{0, 10}, {10, 0}}, "a|b");
  addLine(g, {{20, 0}, {20, 10}}, "7");
  // Ends a few grid steps apart snap onto one point: a closed link.
  addLine(g, {{30, 0}, {30, 5}, {35, 5}, {30, 1e-12}});
  g.add(o_point, Txyvalues{{1, 1}});
  TlinksLite net;
  net.MakeFromLines(g);
  EXPECT_EQ(t.equality, before);
  ASSERT_EQ(net.links.size(), 4u);
  EXPECT_EQ(net.links[0]->rightIndex, 3);
  EXPECT_EQ(net.links[0]->leftIndex, 5);
  EXPECT_EQ(net.links[1]->rightIndex, 0);
  EXPECT_EQ(net.links[1]->leftIndex, 0);
  EXPECT_EQ(net.links[2]->rightIndex, -1);
  EXPECT_EQ(net.links[2]->leftIndex, -1);
  EXPECT_EQ(net.links[3]->start, net.links[3]->finish);
  // Crossing lines without a common vertex stay apart: 4 + 2 + 1 nodes.
  EXPECT_EQ(net.nodes.size(), 7u);
  TpolyXyValues lines = {{{0, 0}, {1, 0}}, {{1, 0}, {1, 1}}, {{5, 5}}};
  net.startPercent = 10;
  net.finishPercent = 20;
  // The progress goes the program's one way, through the environment to the
  // progress sink.
  struct Tsink : TprogressSink {
    std::vector<double> shown;
    std::string begin(const std::string& what) override { return what; }
    void percent(double) override {}
    void end() override {}
    bool cancelRequested() override { return false; }
    void percentAlone(int32_t p) override { shown.push_back(p); }
  } sink;
  const std::vector<double>& shown = sink.shown;
  setProgressSink(&sink);
  net.MakeFromLines(lines);
  setProgressSink(nullptr);
  EXPECT_EQ(t.equality, before);
  EXPECT_EQ(net.links.size(), 2u);
  EXPECT_EQ(net.nodes.size(), 3u);
  EXPECT_EQ(shown, (std::vector<double>{10, 15}));
}

TEST(FindNode, firstInListOrderWithinTolerance) {
  kvtopo::KeepTol keep;
  Ttrig& t = getTrig();
  t.equality = 0.1;
  TlinksLite net;
  double x = 0, y = 0;
  TnodeLite* a = net.FindNode(x, y);
  x = 0.15;
  y = 0;
  TnodeLite* b = net.FindNode(x, y);
  EXPECT_NE(a, b);
  // Within tolerance of both: the first in list order wins, and the place
  // becomes the node's.
  x = 0.08;
  y = 0.05;
  EXPECT_EQ(net.FindNode(x, y), a);
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, 0);
  // Cells are the tolerance: a neighbour cell's node is found.
  x = 0.24;
  y = -0.09;
  EXPECT_EQ(net.FindNode(x, y), b);
  // A new tolerance re-indexes the nodes.
  t.equality = 1;
  x = 0.9;
  y = 0.9;
  EXPECT_EQ(net.FindNode(x, y), a);
  EXPECT_EQ(net.nodes.size(), 2u);
}

TEST(FindNode, matchesAScanOnRandomPoints) {
  kvtopo::KeepTol keep;
  getTrig().equality = 0.01;
  TlinksLite net;
  std::vector<xyrec> seen;
  uint32_t s = 12345;
  auto rnd = [&] {
    s = s * 1664525u + 1013904223u;
    return (s >> 8) / double(1u << 24);
  };
  for (int i = 0; i < 3000; i++) {
    double x = rnd() * 0.5, y = rnd() * 0.5;
    int32_t want = -1;
    for (size_t k = 0; k < seen.size() && want < 0; k++)
      if (std::abs(seen[k].x - x) <= 0.01 && std::abs(seen[k].y - y) <= 0.01) want = int32_t(k);
    TnodeLite* n = net.FindNode(x, y);
    if (want < 0) {
      seen.push_back({x, y});
      want = int32_t(seen.size() - 1);
    }
    ASSERT_EQ(n, net.nodes[size_t(want)].get()) << i;
  }
}

TEST(pruning, danglesAndRedundantNodes) {
  {
    SCOPED_TRACE("prune-1 a tree goes entirely");
    TgobArray g;
    addLine(g, {{0, 0}, {5, 0}});
    addLine(g, {{5, 0}, {10, 0}});
    addLine(g, {{5, 0}, {5, 5}});
    TlinksLite net;
    net.MakeFromLines(g);
    net.DeleteDangles();
    EXPECT_TRUE(net.links.empty());
    EXPECT_TRUE(net.nodes.empty());
  }
  {
    SCOPED_TRACE("prune-2 a ring with a spur keeps the ring");
    TgobArray g;
    addLine(g, {{0, 0}, {0, 10}, {10, 10}, {10, 0}, {0, 0}});
    addLine(g, {{0, 0}, {-5, -5}, {-6, -9}});
    addLine(g, {{-5, -5}, {-9, -5}});
    TlinksLite net;
    net.MakeFromLines(g);
    net.DeleteDangles();
    ASSERT_EQ(net.links.size(), 1u);
    EXPECT_EQ(net.links[0]->xy.size(), 5u);
    ASSERT_EQ(net.nodes.size(), 1u);
    EXPECT_EQ(net.nodes[0]->spokes.size(), 2u);
  }
  {
    SCOPED_TRACE("prune-3 head to head keeps the middle node");
    TgobArray g;
    addLine(g, {{0, 0}, {5, 0}});
    addLine(g, {{10, 0}, {5, 0}});
    TlinksLite net;
    net.MakeFromLines(g);
    net.DeleteRedundantNodes();
    EXPECT_EQ(net.links.size(), 2u);
    EXPECT_EQ(net.nodes.size(), 3u);
  }
  {
    SCOPED_TRACE("prune-4 end to start joins");
    TgobArray g;
    addLine(g, {{0, 0}, {5, 0}});
    addLine(g, {{5, 0}, {5, 5}, {10, 5}});
    TlinksLite net;
    net.MakeFromLines(g);
    net.DeleteRedundantNodes();
    ASSERT_EQ(net.links.size(), 1u);
    const Txyvalues want = {{0, 0}, {5, 0}, {5, 5}, {10, 5}};
    ASSERT_EQ(net.links[0]->xy.size(), want.size());
    for (size_t k = 0; k < want.size(); k++) {
      EXPECT_NEAR(net.links[0]->xy[k].x, want[k].x, 1e-8);
      EXPECT_NEAR(net.links[0]->xy[k].y, want[k].y, 1e-8);
    }
    EXPECT_EQ(net.nodes.size(), 2u);
    EXPECT_EQ(net.links[0]->finish->spokes[0].link, net.links[0].get());
  }
}

TEST(levels, remakeAndDelete) {
  TgobArray g;
  addLine(g, {{0, 0}, {5, 0}});
  addLine(g, {{5, 0}, {5, 5}});
  TlinksLite net;
  net.MakeFromLines(g);
  net.RemakeLinkLevels();
  EXPECT_EQ(net.maxLevel(), -1);
  int next = 2;
  net.onNeedLevel = [&](TlinkLite* l) { l->level = next++; };
  net.RemakeLinkLevels();
  EXPECT_EQ(net.maxLevel(), 3);
  TlinkLite stranger;
  net.deleteLink(&stranger);
  EXPECT_EQ(net.links.size(), 2u);
  TlinkLite* first = net.links[0].get();
  net.deleteLink(first);
  ASSERT_EQ(net.links.size(), 1u);
  EXPECT_EQ(net.nodes.size(), 3u);
  EXPECT_TRUE(net.nodes[0]->spokes.empty());
}

} // namespace
