// The colour library: named colours, generated and stored quick colours,
// import and export.
#include "graphics/r_colourLib.h"

#include <filesystem>

#include "foundation/r_base.h"
#include "foundation/r_ini.h"
#include "platform/gdi/gdi_types.h"
#include "tests/common/kvtest.h"

using namespace korvane;

namespace {
struct LibFixture : ::testing::Test {
  void SetUp() override {
    createOs();
    os.fconfig = kvtest::freshDir("config") + "/"; // "colours.ini" lands here
  }
  void TearDown() override { freeOs(); }
};
} // namespace

TEST_F(LibFixture, namedColoursPersist) {
  {
    TcolourLibrary lib;
    EXPECT_EQ(lib.count(), 0);
    EXPECT_EQ(lib.add("roof", 255, 60), 0);
    EXPECT_EQ(lib.colours()[0], "roof=red:60");
    EXPECT_EQ(lib.colourI(0), int32_t(RGB(255, 102, 102)));
    lib.setcolour(0, Trgbp{0, 0, 255, 100});
    EXPECT_EQ(lib.colours()[0], "roof=blue");
    lib.setname(0, "sea");
    EXPECT_EQ(lib.getname(0), "sea");
  }
  TcolourLibrary again; // written back when freed
  ASSERT_EQ(again.count(), 1);
  EXPECT_EQ(again.colours()[0], "sea=blue");
  again.deleteColour(0);
  EXPECT_EQ(again.count(), 0);
}

TEST_F(LibFixture, quickColours) {
  TcolourLibrary lib;
  struct Case {
    int32_t index, colour;
  } generated[] = {
      {0, int32_t(RGB(255, 0, 0))}, {9, int32_t(RGB(0, 0, 255))}, {50, int32_t(RGB(0, 255, 0))}};
  for (auto k : generated) {
    int32_t colour, intensity, fill;
    std::string name;
    EXPECT_TRUE(lib.getQuickColour(k.index, colour, intensity, fill, name));
    EXPECT_EQ(colour, k.colour) << k.index;
    EXPECT_EQ(intensity, 100);
    EXPECT_EQ(fill, 1);
    EXPECT_NE(name.find(std::to_string(k.index)), std::string::npos);
  }
  const std::string dir = kvtest::freshDir("quick");
  lib.exportQuickColours(dir + "/none.ini");
  EXPECT_FALSE(std::filesystem::exists(dir + "/none.ini"));
  EXPECT_FALSE(lib.importQuickColours(dir + "/none.ini"));

  lib.settings().writestring("quick colours", "3", "red:40;2");
  lib.settings().writestring("quick colours", "4", "blue;5;deep water");
  int32_t colour, intensity, fill;
  std::string name;
  lib.getQuickColour(3, colour, intensity, fill, name);
  EXPECT_EQ(colour, 255);
  EXPECT_EQ(intensity, 40);
  EXPECT_EQ(fill, 2);
  EXPECT_EQ(name, "");
  lib.refreshQuickList();
  ASSERT_EQ(lib.quick.size(), 1u);
  EXPECT_EQ(lib.quickColourName(int32_t(RGB(0, 0, 255)), 5), "deep water");

  lib.exportQuickColours(dir + "/q.ini");
  kvtest::writeFile(dir + "/other.ini", "[something]\r\na=1\r\n");
  EXPECT_FALSE(lib.importQuickColours(dir + "/other.ini"));
  EXPECT_EQ(lib.quick.size(), 1u);
  TcolourLibrary fresh;
  EXPECT_TRUE(fresh.importQuickColours(dir + "/q.ini"));
  EXPECT_EQ(fresh.quickColourName(int32_t(RGB(0, 0, 255)), 5), "deep water");
}
