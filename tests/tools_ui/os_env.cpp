// Every test of this executable runs with the environment object, as the
// program does.
#include <gtest/gtest.h>

#include "foundation/r_base.h"

namespace {

struct TtoolsUiOsEnvironment : ::testing::Environment {
  void SetUp() override { korvane::createOs(); }
};

} // namespace

const ::testing::Environment* const kToolsUiOsEnv =
    ::testing::AddGlobalTestEnvironment(new TtoolsUiOsEnvironment);
