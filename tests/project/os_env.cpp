// Every test of this executable runs with the environment object, as the
// program does, and a configuration folder of its own: the project keeps its
// session files and back-ups there, and tests run side by side must not see
// each other's.
#include <gtest/gtest.h>

#include "foundation/r_base.h"
#include "tests/common/kvtest.h"

namespace {

struct TprojectOsEnvironment : ::testing::Environment {
  void SetUp() override {
    korvane::createOs();
    korvane::os.setconfig(kvtest::freshDir("config"));
  }
};

} // namespace

const ::testing::Environment* const kProjectOsEnv =
    ::testing::AddGlobalTestEnvironment(new TprojectOsEnvironment);
