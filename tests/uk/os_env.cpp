// Every test of this executable runs with the environment object, as the
// program does: the libraries read the documents folder and the
// program services from it.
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

const ::testing::Environment* const kUkOsEnv =
    ::testing::AddGlobalTestEnvironment(new TosEnvironment);
