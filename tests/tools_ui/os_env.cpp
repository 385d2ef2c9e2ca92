// Every test of this executable runs with the environment object, as the
// program does.
#include <gtest/gtest.h>

#include "foundation/r_base.h"

namespace {

struct TtoolsUiOsEnvironment : ::testing::Environment {
  void SetUp() override { korvane::createOs(); }
  // The settings database the editors write goes with the environment object.
  void TearDown() override { korvane::freeOs(); }
};

} // namespace

const ::testing::Environment* const kToolsUiOsEnv =
    ::testing::AddGlobalTestEnvironment(new TtoolsUiOsEnvironment);
