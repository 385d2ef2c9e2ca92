// TgobArrays: ownership, merging drawings, cross-drawing searches.
#include <gtest/gtest.h>

#include "drawing/r_Data.h"
#include "foundation/r_base.h"

using namespace korvane;

namespace {
struct Lists : ::testing::Test {
  void SetUp() override { createOs(); }
};

Txyvalues listsRing(double x1, double y1, double x2, double y2) {
  return {{x1, y1}, {x1, y2}, {x2, y2}, {x2, y1}, {x1, y1}};
}
} // namespace

TEST_F(Lists, ownership) {
  auto g1 = std::make_unique<TgobArray>();
  {
    TgobArrays l;
    l.add(g1.get());
    EXPECT_EQ(l.add(nullptr), -1);
    l.clear(); // frees nothing
  }
  g1->add();
  EXPECT_EQ(g1->getcount(), 1);

  // add () makes the list owning: clear frees also what came by reference.
  TgobArrays l;
  l.add(g1.release());
  l.add();
  EXPECT_TRUE(l.owned);
  l.clear();
  EXPECT_EQ(l.getcount(), 0);
}

TEST_F(Lists, saveToMergesColumnsByName) {
  TgobArray a, b;
  a.addColumn("a", "", ftString);
  a.addColumn("b", "", ftString);
  b.addColumn("B", "", ftString);
  b.addColumn("c", "", ftString);
  a.addPoint(1, 1);
  a.a[0]->getDataList() = {"x", "y"};
  b.addPoint(5, 6);
  b.a[0]->getDataList() = {"1", "2"};
  b.add(o_line, Txyvalues{{0, 0}, {1, 1}});
  b.a[1]->state = gob_deleted;
  TgobArrays l;
  l.add(&a);
  l.add(&b);
  TgobArray t;
  l.saveTo(t);
  ASSERT_EQ(t.getColumns().getcount(), 3);
  EXPECT_EQ(t.getColumns().getName(2), "c");
  ASSERT_EQ(t.getcount(), 2);
  EXPECT_EQ(t.a[0]->getDataList(), (TStrings{"x", "y", ""}));
  EXPECT_EQ(t.a[1]->getDataList(), (TStrings{"", "1", "2"}));
  EXPECT_EQ(t.a[1]->dataid, 2u);
  EXPECT_EQ(t.x2, 5);
  EXPECT_EQ(t.y2, 6);

  a.a[0]->state = gob_select;
  l.saveTo(t, true);
  EXPECT_EQ(t.getcount(), 1);
}

TEST_F(Lists, crossDrawingSearches) {
  TgobArray d1, d2, d3;
  d1.add(o_polyGon, listsRing(0, 0, 10, 10));
  d2.addPoint(50, 50);
  d3.addPoint(100, 100); // hidden below
  d3.addPoint(5, 0.5);
  d3.a[0]->state = gob_hidden;
  d3.add(o_line, Txyvalues{{-5, 5}, {5, 5}});
  TgobArrays l;
  l.add(&d1);
  l.add(&d2);
  l.add(&d3);

  Tgob line;
  line.setType(o_line);
  line.xy = {{{0, 0}, {10, 0}}};
  line.updateBounds();
  Tgob* found = nullptr;
  EXPECT_TRUE(l.hitPoint(line, 1, found));
  EXPECT_EQ(found, d3.a[1]);

  Tgob far;
  far.setType(o_point);
  far.xy = {{{100, 100}}};
  far.updateBounds();
  found = nullptr;
  EXPECT_FALSE(l.hitPoint(far, 1, found)); // the only point there is hidden
  EXPECT_EQ(found, nullptr);

  EXPECT_TRUE(l.hitLine(*d1.a[0], 0.5, found)); // the line crosses the polygon's ring
  EXPECT_EQ(found, d3.a[2]);

  EXPECT_FALSE(l.hitEdge(5, 7, 1, found)); // inside, farther than snap from the outline
  EXPECT_TRUE(l.hitEdge(9.5, 5, 1, found));
  EXPECT_EQ(found, d1.a[0]);
  ASSERT_NE(l.hit, nullptr);
  EXPECT_EQ(l.hit->hittype & hittest_line, hittest_line);
  EXPECT_TRUE(l.hitPoly(5, 5, found));
  EXPECT_EQ(found, d1.a[0]);
  EXPECT_FALSE(l.hitPoly(50, 50, found));
}
