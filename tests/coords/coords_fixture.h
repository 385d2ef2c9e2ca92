#pragma once
// Shared set-up of the converter tests: the environment, the generated
// epsg.db of the build folder, and the OSTN15 shift files of the shared data
// folder when they are there.
#include <string>

#include <gtest/gtest.h>

#include "coords/r_LL.h"
#include "coords/r_OStn15.h"
#include "tests/common/kvtest.h"

namespace kvcoords {

// The folder of the OSTN15 shift files, ending with '/'; empty when absent.
// $KORVANE_SHARED_DATA/ostn15/ when that variable is set, else the first
// shared/data/ostn15/ found beside the checkout's parent or a folder above it.
std::string ostnFolder();
// A folder holding OSTN15 shift files of the right size whose shifts are all
// the files' base values, so that the link binds without the shared data.
std::string flatShiftFolder();

// Each test starts with fresh shared objects on the generated database and,
// when `withOstn`, the OSTN15 link bound to the shared shift files; without
// them the link is bound to an empty folder (every conversion fails).
class CoordsTest : public ::testing::Test {
protected:
  void SetUp() override;
  void TearDown() override;
  // Binds the shared link to the shift files; false when they are absent.
  bool useOstn();
  void noOstn();
  bool haveDb() const;
};

// cs2cs from `from` to `to` of one point; "a b" in, the first two numbers out.
bool cs2cs(const std::string& from, const std::string& to, double a, double b, double& outA,
           double& outB);

} // namespace kvcoords

// Skips the test when the generated database is missing.
#define KV_NEED_EPSG_DB()                                                                          \
  do {                                                                                             \
    if (!haveDb()) GTEST_SKIP() << "epsg.db was not built";                                        \
  } while (0)
