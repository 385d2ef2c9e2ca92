// Every test of this executable runs with the environment object, as the
// program does: a style engine's views read the screen's pixels per
// millimetre from it when they are made.
#include <gtest/gtest.h>

#include "foundation/r_base.h"
#include "tests/common/kvtest.h"

namespace {

struct TosEnvironment : ::testing::Environment {
  void SetUp() override {
    korvane::createOs();
    korvane::os.setconfig(kvtest::freshDir("config"));
  }
};

} // namespace

const ::testing::Environment* const kEditorsOsEnv =
    ::testing::AddGlobalTestEnvironment(new TosEnvironment);
