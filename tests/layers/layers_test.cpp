#include "layers/r_layers.h"

#include <gtest/gtest.h>

namespace korvane {
namespace {

TEST(LayersUnit, StartsWithNoRefusalAndNoToolsFile) {
  EXPECT_TRUE(lasterror.empty());
  EXPECT_EQ(toolsIni, nullptr);
}

} // namespace
} // namespace korvane
