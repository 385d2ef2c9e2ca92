// The help file: opened only when the program folder holds "help.ini", read
// only, and looked up by section and key.
#include <fstream>

#include "foundation/r_base.h"
#include "storage/r_File.h"
#include "tests/common/kvtest.h"

using namespace korvane;

namespace {

class HelpIniTest : public ::testing::Test {
protected:
  void SetUp() override {
    Tos& o = createOs();
    savedBase = o.basedir();
    dir = kvtest::freshDir("helpini");
    o.setBaseDir(dir);
    freeHelpIni();
  }
  void TearDown() override {
    freeHelpIni();
    os.setBaseDir(savedBase);
  }
  std::string dir, savedBase;
};

} // namespace

TEST_F(HelpIniTest, AbsentFileLeavesNoHelp) {
  EXPECT_FALSE(openHelpIni());
  EXPECT_EQ(helpIni, nullptr);
  // a folder of that name is not a help file
  os.MakeDirectory(dir + "help.ini/");
  EXPECT_FALSE(openHelpIni());
  EXPECT_EQ(helpIni, nullptr);
}

TEST_F(HelpIniTest, OpensOnceReadOnly) {
  const std::string name = dir + "help.ini";
  {
    std::ofstream f(name);
    f << "[page]\nnew=\"New page\";Makes an empty page.\n";
  }
  ASSERT_TRUE(openHelpIni());
  ASSERT_NE(helpIni, nullptr);
  TZQini* first = helpIni.get();
  EXPECT_EQ(helpIni->readString("page", "new", ""), "\"New page\";Makes an empty page.");
  EXPECT_TRUE(openHelpIni());
  EXPECT_EQ(helpIni.get(), first);
  // a change made by mistake never reaches the shipped file
  helpIni->writestring("page", "new", "changed");
  freeHelpIni();
  std::ifstream f(name);
  std::string all((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  EXPECT_NE(all.find("Makes an empty page."), std::string::npos);
  EXPECT_EQ(all.find("changed"), std::string::npos);
}
