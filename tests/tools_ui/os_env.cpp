// Every test of this executable runs with the environment object, as the
// program does, and a configuration folder of its own: test processes run
// side by side never share the settings file of the program folder.
#include <gtest/gtest.h>

#include "foundation/r_base.h"
#include "tests/common/kvtest.h"

namespace {

struct TtoolsUiOsEnvironment : ::testing::Environment {
  void SetUp() override {
    korvane::createOs();
    korvane::os.setconfig(kvtest::freshDir("config"));
  }
  // The settings database the editors write goes with the environment object.
  void TearDown() override { korvane::freeOs(); }
};

} // namespace

const ::testing::Environment* const kToolsUiOsEnv =
    ::testing::AddGlobalTestEnvironment(new TtoolsUiOsEnvironment);
