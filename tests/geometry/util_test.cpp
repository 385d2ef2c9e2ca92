// Tutil: repeated-point rule, insertion, keyed insertion, search, joining, sameness.
#include <gtest/gtest.h>

#include "geometry/r_util.h"

using namespace korvane;

namespace {
Txyvalues line(std::initializer_list<xyrec> pts) {
  return Txyvalues(pts);
}
} // namespace

TEST(Util, repeatedPointRule) {
  Tutil u;
  Txyvalues l;
  EXPECT_EQ(u.add(l, 1, 2), 0);
  EXPECT_EQ(u.add(l, 1, 2), 0);
  EXPECT_EQ(l.size(), 1u);
  u.allowduplicates = true;
  EXPECT_EQ(u.add(l, 1, 2), 1);
  EXPECT_EQ(l.size(), 2u);

  // Tolerance form: a repeat is strictly within the tolerance in both coordinates.
  Tutil v;
  Txyvalues t{{0, 0}};
  EXPECT_EQ(v.add(t, 0.4, 0.4, 0.5), 0);
  EXPECT_EQ(v.add(t, 0.5, 0, 0.5), 1);
  EXPECT_EQ(v.add(t, 0.5, 0.4, 0.5), 1);
  EXPECT_EQ(v.add(t, 0.5, 1.0, 0.5), 2);

  Txyzvalues z;
  v.add(z, 1, 2, 3);
  v.add(z, 1, 2, 3);
  v.add(z, 1, 2, 4);
  EXPECT_EQ(z.size(), 2u);

  Tpoints p;
  v.add(p, 3, 4);
  EXPECT_EQ(v.add(p, 3, 4), 0);
}

TEST(Util, insertAndDelete) {
  Tutil u;
  Txyvalues l = line({{1, 1}, {2, 2}});
  u.insert(l, -1, 0, 0);
  EXPECT_EQ(l, line({{0, 0}, {1, 1}, {2, 2}}));
  u.insert(l, 2, 2, 2); // after the last point: through add, so the repeat is refused
  EXPECT_EQ(l.size(), 3u);
  u.insert(l, 0, 1, 1); // inside the list: no repeated-point rule
  EXPECT_EQ(l, line({{0, 0}, {1, 1}, {1, 1}, {2, 2}}));
  u.delete_(l, 4);
  EXPECT_EQ(l.size(), 4u);
  u.delete_(l, 1);
  EXPECT_EQ(l, line({{0, 0}, {1, 1}, {2, 2}}));

  TiList il{1, 2};
  u.insert(il, 1, 3);
  u.insert(il, -1, 0);
  EXPECT_EQ(il, (TiList{0, 1, 2, 3}));

  TpolyXyValues poly;
  u.add(poly, 2, 5, 5);
  ASSERT_EQ(poly.size(), 3u);
  EXPECT_TRUE(poly[0].empty());
  EXPECT_EQ(poly[2], line({{5, 5}}));
  u.clear(poly);
  EXPECT_TRUE(poly.empty());
}

TEST(Util, addSortedNumbers) {
  Tutil u;
  Tdlist l{1, 3, 3, 5};
  EXPECT_EQ(u.addSorted(l, 3, true), 3);
  EXPECT_EQ(l, (Tdlist{1, 3, 3, 3, 5}));
  Tdlist m{1, 3, 3, 5};
  u.addSorted(m, 3, true, false);
  EXPECT_EQ(m, (Tdlist{1, 3, 3, 5}));
  Tdlist d{5, 3, 1};
  EXPECT_EQ(u.addSorted(d, 4, false), 1);
  EXPECT_EQ(d, (Tdlist{5, 4, 3, 1}));
  Tdlist e{1, 2};
  EXPECT_EQ(u.addSorted(e, 2, true, false), 1);
  EXPECT_EQ(e.size(), 2u);
  Tdlist empty;
  EXPECT_EQ(u.addSorted(empty, 7, true), 0);

  TiList il{1, 4};
  u.addSorted(il, 4, true, false);
  u.addSorted(il, 1, true, false);
  EXPECT_EQ(il, (TiList{1, 4}));
  EXPECT_EQ(u.addSorted(il, 2, true, false), 1);
}

TEST(Util, addSortedKeyed) {
  Tutil u;
  Txyvalues xu;
  u.addSorted(xu, 10, 2);
  u.addSorted(xu, 9, 3);
  u.addSorted(xu, 11, 1);
  u.addSorted(xu, 12, 2); // refused: the key is just before its place
  EXPECT_EQ(xu, line({{11, 1}, {10, 2}, {9, 3}}));
  u.addSorted(xu, 13, 2, true); // allowed: goes after its equals
  EXPECT_EQ(xu, line({{11, 1}, {10, 2}, {13, 2}, {9, 3}}));
  u.addSorted(xu, 14, 3); // at the end only an exact repeat of the last pair is refused
  u.addSorted(xu, 14, 3);
  EXPECT_EQ(xu.size(), 5u);
  EXPECT_FALSE(u.allowduplicates); // put back after the call
  Txyvalues desc;
  u.addSorted(desc, 0, 1, false, false);
  u.addSorted(desc, 0, 3, false, false);
  EXPECT_EQ(desc, line({{0, 3}, {0, 1}}));

  Txyzvalues xyu;
  u.addSorted(xyu, 0, 0, 2);
  u.addSorted(xyu, 0, 0, 1);
  u.addSorted(xyu, 5, 5, 1); // an equal u just before the place is refused
  ASSERT_EQ(xyu.size(), 2u);
  EXPECT_EQ(xyu[0].z, 1);

  Tpoints pt;
  u.addSorted(pt, 5, 0);
  u.addSorted(pt, 1, 0);
  u.addSorted(pt, 1, 9);
  EXPECT_EQ(pt, (Tpoints{{1, 0}, {1, 9}, {5, 0}}));
  EXPECT_EQ(u.indexOf(pt, 1), 0);
  EXPECT_EQ(u.indexOf(pt, 5), 2);
  EXPECT_EQ(u.indexOf(pt, 1, 9), 1);
}

TEST(Util, search) {
  Tutil u;
  Txyvalues l = line({{0, 0}, {1, 1}, {1, 1}});
  EXPECT_EQ(u.indexOf(l, 1, 1), 1);
  EXPECT_EQ(u.indexOf(l, 1.25, 0.75, 0.25), 1); // square window, edges included
  EXPECT_EQ(u.indexOf(l, 1.5, 1, 0.25), -1);
  EXPECT_TRUE(u.inList(Tdlist{1.0, 2.0}, 2.05, 0.05));
  EXPECT_FALSE(u.inList(Tdlist{1.0}, 1.06, 0.05));
  Txyzvalues z{{0, 0, 1}, {0, 0, 2}};
  EXPECT_EQ(u.indexOf(z, 0.01, 0, 2, 0.01), 1);
  EXPECT_EQ(u.indexOf(z, 0.01, 0, 3, 0.01), -1);
  TpolyIlist pl{{1, 2}, {}, {3}};
  EXPECT_EQ(u.indexOf(pl, TiList{}), 1);
  EXPECT_EQ(u.indexOf(pl, TiList{3}), 2);
  EXPECT_EQ(u.count(5, TpolyXyValues{}), 0);
}

TEST(Util, appendJoinsAtTheShared) {
  Tutil u;
  Txyvalues a = line({{0, 0}, {1, 1}, {2, 2}});
  u.append(a, line({{2, 2}, {3, 3}}));
  EXPECT_EQ(a, line({{0, 0}, {1, 1}, {2, 2}, {3, 3}}));
  Txyvalues b = line({{0, 0}, {1, 1}, {2, 2}});
  EXPECT_EQ(u.append(b, line({{3, 3}, {2, 2}}), true), line({{0, 0}, {1, 1}, {2, 2}, {3, 3}}));
  Txyvalues c = line({{0, 0}, {1, 1}});
  EXPECT_EQ(u.append(c, line({{1, 1}}), true), line({{0, 0}, {1, 1}}));
  Txyvalues self = line({{0, 0}, {1, 1}});
  u.append(self, self, true);
  EXPECT_EQ(self, line({{0, 0}, {1, 1}, {0, 0}}));
  TiList il{1, 2};
  u.append(il, TiList{3, 2}, true);
  EXPECT_EQ(il, (TiList{1, 2, 3}));

  std::string s = "a";
  u.append(s, "b,c");
  EXPECT_EQ(s, "a,\"b,c\"");
  std::string t = "a";
  u.append(t, "d");
  EXPECT_EQ(t, "a,d");
  std::string e;
  u.append(e, "x");
  EXPECT_EQ(e, "x");
}

TEST(Util, duplicateAndReverse) {
  Tutil u;
  bool rev = true;
  EXPECT_TRUE(u.duplicate(line({{0, 0}, {1, 0}, {2, 0}}), line({{2, 0}, {1, 0}, {0, 0}}), rev));
  EXPECT_TRUE(rev);
  EXPECT_TRUE(u.duplicate(line({{0, 0}, {1, 0}}), line({{0, 0}, {1, 0}}), rev));
  EXPECT_FALSE(rev);
  EXPECT_FALSE(u.duplicate(line({{0, 0}, {1, 0}}), line({{0, 0}, {1, 0}, {2, 0}})));
  EXPECT_TRUE(u.duplicate(Txyvalues{}, Txyvalues{}));
  Txyvalues one = line({{1, 1}});
  u.reverse(one);
  EXPECT_EQ(one, line({{1, 1}}));
  TiList il{1, 2, 3};
  u.swap(il, 0, 2);
  u.swap(il, 0, 9); // out of range: unchanged
  EXPECT_EQ(il, (TiList{3, 2, 1}));
}
