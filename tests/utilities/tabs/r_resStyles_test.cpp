// The revert of the system style set's file: the installed copy replaces it
// through a temporary file, the previous file kept as "_old"; a failed copy
// leaves it as it was and says why.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <unistd.h>

#include "foundation/r_base.h"
#include "tests/common/kvtest.h"
#include "utilities/tabs/r_resStyles.h"

namespace fs = std::filesystem;

namespace korvane {

TEST(RevertStyleFile, CopiesKeepsTheOldAndFailsCleanly) {
  createOs();
  const std::string dir = kvtest::freshDir("revertstyles");
  const std::string installed = dir + "installed.ini", target = dir + "config/styles.ini";
  fs::create_directories(dir + "config");
  ASSERT_TRUE(kvtest::writeFile(installed, "[styles]\r\ninstalled\r\n"));
  ASSERT_TRUE(kvtest::writeFile(target, "[styles]\r\nthe user's\r\n"));
  std::string why;

  SCOPED_TRACE("revert-1 a missing installed copy");
  EXPECT_FALSE(revertStyleFile(dir + "none.ini", target, why));
  EXPECT_NE(why.find("none.ini"), std::string::npos) << why;
  EXPECT_EQ(kvtest::readFile(target), "[styles]\r\nthe user's\r\n");
  EXPECT_FALSE(fs::exists(target + "_old"));
  EXPECT_FALSE(fs::exists(target + ".new"));

  SCOPED_TRACE("revert-2 copied, the old one kept");
  why.clear();
  EXPECT_TRUE(revertStyleFile(installed, target, why)) << why;
  EXPECT_EQ(kvtest::readFile(target), kvtest::readFile(installed));
  EXPECT_EQ(kvtest::readFile(target + "_old"), "[styles]\r\nthe user's\r\n");
  EXPECT_FALSE(fs::exists(target + ".new"));

  SCOPED_TRACE("revert-3 a first revert with no user file");
  fs::remove(target);
  fs::remove(target + "_old");
  EXPECT_TRUE(revertStyleFile(installed, target, why)) << why;
  EXPECT_EQ(kvtest::readFile(target), kvtest::readFile(installed));
  EXPECT_FALSE(fs::exists(target + "_old"));

  SCOPED_TRACE("revert-4 a folder that cannot be written");
  if (::geteuid() != 0) {
    ASSERT_TRUE(kvtest::writeFile(target, "mine"));
    fs::permissions(dir + "config", fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_FALSE(revertStyleFile(installed, target, why));
    EXPECT_FALSE(why.empty());
    EXPECT_EQ(kvtest::readFile(target), "mine");
    fs::permissions(dir + "config", fs::perms::owner_all);
  }
}

} // namespace korvane
