// Thitrec and ThitList: clearing, copying, per-record ownership, filtering.
#include <gtest/gtest.h>

#include "geometry/r_Geom.h"

using namespace korvane;

namespace {
void addTyped(ThitList& l, std::initializer_list<int32_t> types) {
  for (int32_t t : types) l.getitem(l.add())->obType = t;
}
} // namespace

TEST(Hit, recordClearAndAssign) {
  Thitrec r;
  EXPECT_EQ(r.uid, 0);
  EXPECT_EQ(r.layerIndex, 0);
  r.xy = {{{1, 1}}};
  r.hittype = 5;
  r.clear();
  EXPECT_EQ(r.uid, -1);
  EXPECT_EQ(r.layerIndex, -1);
  EXPECT_TRUE(r.xy.empty());
  EXPECT_EQ(r.hittype, 0);

  Thitrec src, dst;
  src.uid = 7;
  src.styleDef = 3;
  src.newvertex = true;
  src.allhits = {{1, 0.5, 2}};
  dst.styleDef = 9;
  dst.assign(src);
  EXPECT_EQ(dst.uid, 7);
  EXPECT_EQ(dst.allhits, src.allhits);
  EXPECT_EQ(dst.styleDef, 9);
  EXPECT_FALSE(dst.newvertex);
  EXPECT_TRUE(dst.isSame(src));
}

TEST(Hit, purgeAllButCommonest) {
  struct Case {
    const char* id;
    std::initializer_list<int32_t> types;
    int32_t keep;
    int32_t left;
  } cases[] = {
      {"points", {1, 1, 2, 2, 6}, 1, 2}, {"polygons", {6, 6, 20, 20}, 6, 2},
      {"multipoints", {10, 10}, 6, 0},   {"texts", {20, 20, 2}, 20, 2},
      {"lines", {20, 2, 2}, 2, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    ThitList l;
    addTyped(l, c.types);
    l.PurgeAllButCommonest();
    EXPECT_EQ(l.count(), c.left);
    for (int32_t i = 0; i < l.count(); i++) EXPECT_EQ(l.getitem(i)->obType, c.keep);
  }
}

TEST(Hit, listOwnsByHowRecordsCameIn) {
  Thitrec mine; // the caller's record: must survive every clear and purge below
  mine.uid = 42;
  mine.obType = 2;
  {
    ThitList l;
    l.add(&mine);
    addTyped(l, {1, 1});
    EXPECT_EQ(l.IndexOf(42), 0);
    l.PurgeAllBut(1); // deletes the borrowed record from the list without freeing it
    EXPECT_EQ(l.count(), 2);
    l.add(&mine);
    l.clear();
    EXPECT_EQ(l.count(), 0);
  }
  EXPECT_EQ(mine.uid, 42); // still valid (the sanitizer build reports a bad free)

  ThitList src, dst;
  src.add(&mine);
  addTyped(src, {6});
  src.isAnEnd = true;
  dst.append(src, true);
  EXPECT_EQ(src.count(), 0);
  EXPECT_EQ(dst.count(), 2);
  EXPECT_EQ(dst.getitem(0), &mine);
  EXPECT_EQ(dst.getitem(1)->obType, 6);
  EXPECT_TRUE(dst.isAnEnd);
  dst.clear();
  EXPECT_EQ(mine.uid, 42);
}

TEST(Hit, appendCopiesAndSearches) {
  ThitList src, dst;
  dst.isAnEnd = true;
  dst.append(src); // empty source: isAnEnd unchanged
  EXPECT_TRUE(dst.isAnEnd);
  src.getitem(src.add())->uid = 5;
  src.getitem(src.add())->uid = 5;
  src.getitem(0)->index = 3;
  dst.append(src);
  EXPECT_FALSE(dst.isAnEnd);
  EXPECT_EQ(src.count(), 2);
  EXPECT_EQ(dst.count(), 2);
  EXPECT_NE(dst.getitem(0), src.getitem(0));
  EXPECT_EQ(dst.IndexOf(5), 0);
  EXPECT_TRUE(dst.inList(3));
  EXPECT_FALSE(dst.inList(4));
  dst.assign(src, false);
  EXPECT_EQ(dst.count(), 2);
  dst.append(dst); // into itself: doubles
  EXPECT_EQ(dst.count(), 4);
  dst.append(dst, true); // moving into itself changes nothing
  EXPECT_EQ(dst.count(), 4);
  EXPECT_EQ(dst.getitem(9), nullptr);
}
