// The view history: repeated views stored once, stepping back one view at a
// time until one is left.
#include <gtest/gtest.h>

#include "view/r_viewHistory.h"

using namespace korvane;

namespace {

TEST(ViewHistory, AddKeepsOnlyChangedViews) {
  TviewHistory h;
  h.add(1, 2, 1000);
  h.add(1, 2, 1000);
  EXPECT_EQ(h.count(), 1) << "the same view twice in a row is stored once";
  h.add(1, 2, 2000);
  EXPECT_EQ(h.count(), 2) << "a view differing only in scale is new";
  h.add(1, 2, 1000);
  EXPECT_EQ(h.count(), 3) << "the same view after a different one is stored again";
  h.clear();
  EXPECT_EQ(h.count(), 0);
}

TEST(ViewHistory, GetPreviousWalksBack) {
  TviewHistory h;
  double x = -1, y = -1, s = -1;
  EXPECT_FALSE(h.getPrevious(x, y, s));
  h.add(10, 20, 500);
  EXPECT_FALSE(h.getPrevious(x, y, s));
  EXPECT_EQ(h.count(), 1);
  EXPECT_EQ(x, -1) << "outputs untouched";
  EXPECT_EQ(s, -1);

  h.add(11, 21, 600); // B
  h.add(12, 22, 700); // C
  ASSERT_TRUE(h.getPrevious(x, y, s));
  EXPECT_EQ(x, 11);
  EXPECT_EQ(y, 21);
  EXPECT_EQ(s, 600);
  EXPECT_EQ(h.count(), 2);
  h.add(x, y, s); // the redraw of the returned view adds nothing
  EXPECT_EQ(h.count(), 2);
  ASSERT_TRUE(h.getPrevious(x, y, s));
  EXPECT_EQ(x, 10);
  EXPECT_EQ(h.count(), 1);
  x = -5;
  EXPECT_FALSE(h.getPrevious(x, y, s));
  EXPECT_EQ(x, -5);
}

} // namespace
