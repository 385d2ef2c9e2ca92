// Every test of this executable runs with the environment object, as the
// program does: the tool words are the environment's.
#include <gtest/gtest.h>

#include "foundation/r_base.h"
#include "tests/common/kvtest.h"

namespace {

struct TlegacyOsEnvironment : ::testing::Environment {
  void SetUp() override {
    korvane::createOs();
    korvane::os.setconfig(kvtest::freshDir("config"));
  }
};

} // namespace

const ::testing::Environment* const kLegacyOsEnv =
    ::testing::AddGlobalTestEnvironment(new TlegacyOsEnvironment);
