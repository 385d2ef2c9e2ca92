#include <gtest/gtest.h>
#include "geometry/r_util.h"
using namespace korvane;
TEST(Util, placeholder) { Tutil u; Txyvalues l; EXPECT_EQ(u.add(l, 1, 2), 0); }
