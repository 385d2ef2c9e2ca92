// TgobArray queries: point hit tests and their hit types, polygon lookups,
// area hit tests, label points, lookups by value, parents and caption templates.
#include <gtest/gtest.h>

#include "drawing/r_Data.h"
#include "foundation/r_base.h"

using namespace korvane;

namespace {
struct Query : ::testing::Test {
  void SetUp() override {
    createOs();
    os.decimalseparator = ".";
  }
};

Txyvalues queryRing(double x1, double y1, double x2, double y2) {
  return {{x1, y1}, {x1, y2}, {x2, y2}, {x2, y1}, {x1, y1}};
}
} // namespace

TEST_F(Query, hitTypes) {
  TgobArray g;
  g.add(o_line, Txyvalues{{0, 0}, {10, 0}, {10, 10}});             // 0
  g.addPoint(50, 50);                                              // 1
  g.add(o_polyGon, queryRing(100, 100, 200, 200));                 // 2
  const int32_t t6 = g.add(o_text, Txyvalues{{300, 0}, {400, 0}}); // 3
  const int32_t t32 = g.add(o_text, Txyvalues{{300, 50}, {400, 50}});
  g.a[size_t(t32)]->setHjustify(32);
  g.add(o_text, Txyvalues{{500, 500}}); // 5

  struct Case {
    const char* id;
    double x, y, snap;
    int32_t slot; // -1: no record
    int32_t type; // hit type of the record
    bool end;     // isAnEnd
  } cases[] = {
      {"line-mid", 5, 0.5, 1, 0, hittest_line, false},
      {"line-last", 10, 10, 1, 0, hittest_line | hittest_vertex | hittest_finish, true},
      {"line-first", 0, 0, 1, 0, hittest_line | hittest_vertex | hittest_start, true},
      {"line-inner-vertex", 10, 0, 1, 0, hittest_line | hittest_vertex, false},
      {"point-corner", 51, 49, 1, 1, hittest_vertex | hittest_point, false},
      {"point-outside", 51.1, 49, 1, -1, 0, false},
      {"poly-inside", 150, 150, 1, 2, hittest_inside, false},
      {"poly-outline", 100.5, 150, 1, 2, hittest_line, false},
      {"poly-vertex", 100, 100, 1, 2, hittest_line | hittest_vertex | hittest_start, true},
      {"text-justify-6", 350, 0, 1, -1, 0, false},
      {"text-justify-32", 350, 50, 1, t32, hittest_line | hittest_text, false},
      {"text-one-point", 500.5, 500, 1, 5, hittest_vertex | hittest_point, false},
  };
  (void)t6;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    const bool any = g.hit(c.x, c.y, c.snap);
    EXPECT_EQ(any, c.slot >= 0);
    if (!any) continue;
    ASSERT_EQ(g.hits().count(), 1);
    const Thitrec* h = g.hits().getitem(0);
    EXPECT_EQ(h->index, c.slot);
    EXPECT_EQ(h->hittype, c.type);
    EXPECT_EQ(g.hits().isAnEnd, c.end);
    EXPECT_EQ(h->tag, reinterpret_cast<intptr_t>(&g));
    EXPECT_EQ(g.hittest, c.type);
  }
  // A line hit in its middle reports the nearest point and the segment.
  g.hit(5, 0.5, 1);
  EXPECT_DOUBLE_EQ(g.hits().getitem(0)->x, 5);
  EXPECT_DOUBLE_EQ(g.hits().getitem(0)->y, 0);
  EXPECT_NEAR(g.hits().getitem(0)->u, 0.5, 1e-9);
}

TEST_F(Query, overlappingPolygonsAndHidden) {
  TgobArray g;
  for (int i = 0; i < 6; ++i) g.add(o_point, Txyvalues{{1000.0 + i, 1000}});
  g.a[2]->setType(o_polyGon);
  g.a[2]->xy = {queryRing(0, 0, 10, 10)};
  g.a[2]->updateBounds();
  g.a[5]->setType(o_polyGon);
  g.a[5]->xy = {queryRing(2, 2, 8, 8), queryRing(4, 4, 6, 6)};
  g.a[5]->updateBounds();
  EXPECT_EQ(g.hitOne(3, 3, 0.1), 2);
  EXPECT_TRUE(g.hit(3, 3, 0.1));
  EXPECT_EQ(g.hits().count(), 2);
  EXPECT_EQ(g.hits().getitem(1)->hittype, hittest_inside);
  EXPECT_EQ(g.polyIn, 5);
  EXPECT_FALSE(g.hitEdge(5, 5, 0.1)); // farther than snap from every outline
  EXPECT_EQ(g.hitPoly(5, 5), 2);      // in the hole of 5, inside 2

  g.a[2]->state = gob_hidden;
  EXPECT_EQ(g.hitPoly(3, 3), 5);
  EXPECT_EQ(g.hitPoly(5, 5), -1);
  EXPECT_EQ(g.hitPolyOuterLoop(9, 9), 2); // hidden polygons are not skipped
  EXPECT_EQ(g.hitPolyOuterLoop(5, 5), 2);
}

TEST_F(Query, areaHitsTestBoxesAndSkipHidden) {
  TgobArray g;
  g.addPoint(5, 5);
  g.add(o_line, Txyvalues{{20, 20}, {30, 30}});
  g.addPoint(6, 6);
  g.a[2]->state = gob_hidden;
  EXPECT_TRUE(g.BoxHit(10, 10, 0, 0));
  ASSERT_EQ(g.hits().count(), 1);
  EXPECT_EQ(g.hits().getitem(0)->index, 0);
  EXPECT_TRUE(g.CircleHit(25, 25, 1));
  EXPECT_EQ(g.hits().getitem(0)->obType, o_line);
  EXPECT_FALSE(g.BoxHit(0, 0, 10, 10, typeSet({o_polyGon})));

  // The shape test decides after the box test; without one the box decides.
  const TshapeHits exact = shapeHits;
  int asked = 0;
  shapeHits.box = [&](const TpolyXyValues&, int32_t, double, double, double, double) {
    ++asked;
    return false;
  };
  EXPECT_FALSE(g.BoxHit(0, 0, 100, 100));
  EXPECT_EQ(asked, 2);
  shapeHits.box = nullptr;
  EXPECT_TRUE(g.BoxHit(21, 28, 22, 29));
  shapeHits = exact;
  EXPECT_TRUE(g.LineHit(Txyvalues{{0, 0}, {4.5, 4.5}}, 1)); // the point is 0.71 away
  EXPECT_EQ(g.hits().count(), 1);
}

// Shapes inside the box of the line (20, 20)-(30, 30) but off the line itself
// miss it; shapes on it hit.
TEST_F(Query, areaHitsTestTheExactShape) {
  TgobArray g;
  g.add(o_line, Txyvalues{{20, 20}, {30, 30}});
  EXPECT_FALSE(g.BoxHit(21, 28, 22, 29));
  EXPECT_TRUE(g.BoxHit(24, 24, 26, 26));
  EXPECT_FALSE(g.CircleHit(30, 20, 3));
  EXPECT_TRUE(g.CircleHit(30, 20, 7.2));
  EXPECT_FALSE(g.LineHit(Txyvalues{{20, 29}, {21, 30}}, 1));
  EXPECT_TRUE(g.LineHit(Txyvalues{{20, 30}, {30, 20}}, 0.1));
  EXPECT_FALSE(g.PolyHit(Txyvalues{{21, 28}, {22, 28}, {22, 29}, {21, 29}, {21, 28}}));
  EXPECT_TRUE(g.PolyHit(Txyvalues{{24, 24}, {26, 24}, {26, 26}, {24, 26}, {24, 24}}));
}

TEST_F(Query, labelPoints) {
  TgobArray g;
  Tgob& line = *g.a[size_t(g.add(o_line, Txyvalues{{0, 0}, {10, 0}, {10, 10}}))];
  g.getseed(line);
  EXPECT_DOUBLE_EQ(line.seedx, 10);
  EXPECT_DOUBLE_EQ(line.seedy, 0);
  line.xy = {{{0, 0}, {4, 0}}};
  g.getseed(line);
  EXPECT_DOUBLE_EQ(line.seedx, 10); // still computed
  line.updateBounds();
  g.getseed(line);
  EXPECT_DOUBLE_EQ(line.seedx, 2);
  EXPECT_GT(g.lastDx, 0); // direction of the segment there
  EXPECT_EQ(g.lastDy, 0);

  Tgob& poly = *g.a[size_t(g.add(o_polyGon, queryRing(0, 0, 10, 4)))];
  EXPECT_EQ(poly.getcol(col_seedx), "5.00");
  EXPECT_EQ(poly.getcol(col_seedy), "2.00");
}

TEST_F(Query, lookupsAndParents) {
  TgobArray g;
  g.addColumn("kind", "", ftString);
  for (int i = 0; i < 3; ++i) g.add();
  g.a[1]->styleNumber = 7;
  g.a[1]->fid = "x1";
  g.a[2]->setcol(0, "oak");
  EXPECT_EQ(g.FindFromDataValue(col_stylenum, "07"), -1);
  EXPECT_EQ(g.FindFromDataValue(col_stylenum, "7"), 1);
  EXPECT_EQ(g.FindFromDataValue("id", "x1"), 1);
  EXPECT_EQ(g.FindFromDataValue("KIND", "oak"), 2);
  EXPECT_EQ(g.FindFromDataValue("nothing", "oak"), -1);

  g.a[0]->uid = 10;
  g.a[1]->parentuid = 10;
  g.a[2]->parentuid = 10;
  EXPECT_EQ(g.findParent(*g.a[2]), 0);
  TiList kids;
  EXPECT_TRUE(g.findChildren(*g.a[0], kids));
  EXPECT_EQ(kids, (TiList{1, 2}));
}

TEST_F(Query, captionTemplates) {
  TgobArray g;
  g.addColumn("Owner", "", ftString);
  for (int i = 0; i < 5; ++i) g.add();
  Tgob& ob = *g.a[4];
  ob.setType(o_polyGon);
  ob.xy = {{{0, 0}, {0, 12.345}, {100, 12.345}, {100, 0}, {0, 0}}};
  ob.setcol(0, "Jo [#]");
  ob.fid = "A7";
  g.setChanged(false);
  struct Case {
    const char* templ;
    const char* caption;
  } cases[] = {
      {"Plot [#+1] of [#area] m2", "Plot 5 of 1234.50 m2"},
      {"[#]/[# - 2]/[#hectares]", "4/2/0.12"},
      {"[owner] [id] [#ref x]", "Jo [#] A7 refx"},
      {"[unknown] [Caption]", "[unknown] [Caption]"},
      {"a]b[c", "a]b[c"},
      {"[id", "[id"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.templ);
    g.setCaption(ob, c.templ);
    EXPECT_EQ(ob.fcaption, c.caption);
  }
  os.decimalseparator = ",";
  g.setCaption(ob, "[#area]");
  EXPECT_EQ(ob.fcaption, "1234,50");
}
