// Every test of this executable runs with the environment object, as the
// program does.
#include <gtest/gtest.h>

#include "foundation/r_base.h"

namespace {

struct TprojectOsEnvironment : ::testing::Environment {
  void SetUp() override { korvane::createOs(); }
};

} // namespace

const ::testing::Environment* const kProjectOsEnv =
    ::testing::AddGlobalTestEnvironment(new TprojectOsEnvironment);
