// Every test of this executable runs with the environment object and a fresh
// settings folder of its own, as the program does: the grid shift files' folder
// is read from the settings, which would otherwise be made in the working folder.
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

const ::testing::Environment* const kCoordsOsEnv =
    ::testing::AddGlobalTestEnvironment(new TosEnvironment);
