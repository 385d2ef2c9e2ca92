#include <gtest/gtest.h>

#include "topology/r_nodesLinks.h"

TEST(smoke, builds) {
  korvane::TlinksLite net;
  EXPECT_EQ(net.maxLevel(), 0);
}
