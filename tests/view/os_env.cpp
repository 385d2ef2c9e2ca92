// Every test of this executable runs with the environment object and the
// program's desktop, as the program does, and a configuration folder of its
// own: test processes run side by side never share the settings file of the
// program folder.
#include <gtest/gtest.h>

#include "foundation/r_base.h"
#include "tests/common/kvtest.h"
#include "ui/controls/r_desktop.h"

namespace {

struct TviewOsEnvironment : ::testing::Environment {
  void SetUp() override {
    korvane::setDesktop(&korvane::windowDesktop());
    korvane::createOs();
    korvane::os.setconfig(kvtest::freshDir("config"));
  }
};

} // namespace

const ::testing::Environment* const kViewOsEnv =
    ::testing::AddGlobalTestEnvironment(new TviewOsEnvironment);
