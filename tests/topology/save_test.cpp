// Writing the network out: boundary lines by level, level polygons with
// their names and columns, and the external outlines.
#include <gtest/gtest.h>

#include <cmath>

#include "foundation/r_base.h"
#include "geometry/r_Geom.h"
#include "geometry/r_trig.h"
#include "tests/topology/topo_helpers.h"
#include "topology/r_nodesLinks.h"

using namespace korvane;
using kvtopo::addLine;
using kvtopo::addPoly;
using kvtopo::square;

namespace {

// Two squares side by side (0..10 and 10..20), optionally a third apart.
void twoSquares(TgobArray& g, bool apart = false) {
  addPoly(g, {square(0, 0, 10)});
  addPoly(g, {square(apart ? 50 : 10, 0, 10)});
}

TEST(SaveAsLines, levelsStylesAndCaptions) {
  kvtopo::KeepTol keep;
  TgobArray g;
  twoSquares(g);
  TlinksLite net;
  net.MakeFromPolys2(g);
  TgobArray out;
  const struct {
    const char* id;
    int32_t level;
    int32_t lines;
  } cases[] = {{"lines-1 level 0", 0, 2}, {"lines-2 level 99", 99, 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    net.SaveAsLines(out, c.level);
    ASSERT_EQ(out.getcount(), c.lines);
    for (Tgob* ob : out.a) {
      EXPECT_EQ(ob->obType(), o_line);
      const bool shared = ob->xy[0].size() == 2;
      EXPECT_EQ(ob->styleNumber, shared ? 10002 : 10001);
      // The level-0 trace: the union polygon on the outline's right only.
      EXPECT_EQ(ob->fcaption, shared ? "-1|-1" : "0|-1");
    }
  }
  // Captions read back by the line builder.
  TlinksLite back;
  back.MakeFromLines(out);
  ASSERT_EQ(back.links.size(), 3u);
  EXPECT_EQ(back.links[0]->rightIndex, -1);
  EXPECT_EQ(back.links[1]->rightIndex, 0);
  EXPECT_EQ(back.links[1]->leftIndex, -1);
}

TEST(SavePolys, outlineAndNamedLevels) {
  kvtopo::KeepTol keep;
  {
    SCOPED_TRACE("polys-1 adjacent squares at level 0");
    TgobArray g;
    twoSquares(g);
    TlinksLite net;
    net.MakeFromPolys2(g);
    TgobArray out;
    net.SavePolys(out, 0);
    ASSERT_EQ(out.getcount(), 1);
    EXPECT_NEAR(getLineman().area(out.a[0]->xy[0]), 200, 1e-9);
  }
  {
    SCOPED_TRACE("polys-2 separate squares at level 0");
    TgobArray g;
    twoSquares(g, true);
    TlinksLite net;
    net.MakeFromPolys2(g);
    TgobArray out;
    net.SavePolys(out, 0);
    EXPECT_EQ(out.getcount(), 2);
  }
  const struct {
    const char* id;
    TStrings names;
    int32_t level;
    std::vector<std::string> captions;
    std::vector<std::string> columns;
    std::vector<TStrings> values;
  } cases[] = {
      {"polys-3 level 1", {"A", "B"}, 1, {"A", "B"}, {}, {}},
      {"polys-4 level 2",
       {"K|X", "K|Y"},
       2,
       {"KX", "KY"},
       {"level 1", "level 2"},
       {{"K", "X"}, {"K", "Y"}}},
      {"polys-5 fewer fields",
       {"A", "\" B \"|C"},
       2,
       {"A", "BC"},
       {"level 1", "level 2"},
       {{"A", ""}, {"B", "C"}}},
      // Names agreeing up to the level: one polygon, the shared side left out.
      {"polys-6 merged", {"K|X", "K|Y"}, 1, {"K"}, {}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    TgobArray g;
    twoSquares(g);
    TlinksLite net;
    net.MakeFromPolys2(g);
    net.levelNames = c.names;
    // Outline 0; a shared side 1 plus the leading names its polygons agree on.
    net.onNeedLevel = [&](TlinkLite* l) {
      if (l->leftid < 0) {
        l->level = 0;
        return;
      }
      std::string a = c.names[size_t(l->rightid)], b = c.names[size_t(l->leftid)];
      int32_t agree = 0;
      while (!a.empty() || !b.empty()) {
        if (createOs().GetnextEx(a, '|') != createOs().GetnextEx(b, '|')) break;
        agree++;
      }
      l->level = 1 + agree;
    };
    net.RemakeLinkLevels();
    TgobArray out;
    net.SavePolys(out, c.level);
    ASSERT_EQ(out.getcount(), int32_t(c.captions.size()));
    ASSERT_EQ(out.getColumns().count(), int32_t(c.columns.size()));
    for (size_t k = 0; k < c.columns.size(); k++)
      EXPECT_EQ(out.getColumns().getName(int32_t(k)), c.columns[k]);
    for (size_t i = 0; i < c.captions.size(); i++) {
      Tgob& ob = *out.a[i];
      EXPECT_EQ(ob.fcaption, c.captions[i]);
      EXPECT_NEAR(getLineman().area(ob.xy[0]), c.captions.size() == 1 ? 200 : 100, 1e-9);
      for (size_t k = 0; k < c.columns.size(); k++)
        EXPECT_EQ(ob.getcol(int32_t(k)), c.values[i][k]);
    }
  }
  TgobArray g;
  twoSquares(g);
  TlinksLite net;
  net.MakeFromPolys2(g);
  TgobArray out;
  out.addPoint(1, 1);
  net.SavePolys(out, 1);
  EXPECT_EQ(out.getcount(), 0);
}

TEST(SaveExternalPolys, onlyOutermostOutlines) {
  TgobArray g;
  addLine(g, square(0, 0, 100));
  addLine(g, square(10, 10, 20));
  addLine(g, {{10, 10}, {5, 5}}); // a spur joining the inner part to nothing
  addLine(g, square(200, 0, 10));
  TlinksLite net;
  net.MakeFromLines(g);
  for (auto& l : net.links) l->level = 3;
  TgobArray out;
  net.SaveExternalPolys(out);
  ASSERT_EQ(out.getcount(), 2);
  EXPECT_NEAR(getLineman().area(out.a[0]->xy[0]), 10000, 1e-5);
  EXPECT_EQ(out.a[0]->xy.size(), 1u);
  EXPECT_NEAR(getLineman().area(out.a[1]->xy[0]), 100, 1e-6);
  for (auto& l : net.links) EXPECT_EQ(l->level, 0);
  EXPECT_EQ(net.maxLevel(), 0);
}

} // namespace
