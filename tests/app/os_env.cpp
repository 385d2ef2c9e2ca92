// Every test of this executable runs with the environment object and the
// program's desktop, as the program does, and a configuration folder of its
// own.
#include <gtest/gtest.h>

#include "foundation/r_base.h"
#include "tests/common/kvtest.h"
#include "ui/controls/r_desktop.h"

namespace {

struct TappOsEnvironment : ::testing::Environment {
  void SetUp() override {
    korvane::setDesktop(&korvane::windowDesktop());
    korvane::createOs();
    korvane::os.setconfig(kvtest::freshDir("config"));
  }
};

} // namespace

const ::testing::Environment* const kAppOsEnv =
    ::testing::AddGlobalTestEnvironment(new TappOsEnvironment);
