// Function keys: defaults only for a missing section, bindings through a
// settings file both ways, captions and the chooser list.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/r_ini.h"
#include "project/r_fkeys.h"
#include "tests/common/kvtest.h"

using namespace korvane;

namespace {

std::vector<int32_t> fkeyAll(const Tfkey& f) {
  std::vector<int32_t> v;
  for (int32_t k = 1; k <= 12; ++k) v.push_back(f.getkey(k));
  return v;
}

} // namespace

TEST(Fkeys, SettingsBothWays) {
  struct Case {
    const char* id;
    std::string text;
    std::vector<int32_t> keys;
  };
  const std::vector<Case> cases = {
      {"fk-1 no section", "[other]\nF1=8\n", {1, 3, 4, 5, 6, 7, 0, 0, 0, 0, 0, 0}},
      {"fk-2 empty section", "[fkeys]\n[other]\na=1\n", std::vector<int32_t>(12, 0)},
      {"fk-3 stored", "[FKEYS]\nF2=9\nF12=1021\nf3=x\n", {0, 9, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1021}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    auto ini = TZQini::fromText(c.text);
    ASSERT_TRUE(ini);
    Tfkey f;
    f.setkey(9, 2);
    f.loadfromIni(*ini, "fkeys");
    std::vector<int32_t> want = c.keys;
    if (std::string(c.id) == "fk-1 no section") want[8] = 2; // F7..F12 kept
    EXPECT_EQ(fkeyAll(f), want);
  }

  // Unbinding F3 removes its key; a section with no bound key stays and
  // reads back as no binding at all.
  const std::string dir = kvtest::freshDir("fkeys");
  {
    TZQini ini(dir + "settings.ini");
    Tfkey f;
    f.loadfromIni(ini, "fkeys");
    f.setkey(3, 0);
    f.setkey(13, 5);
    f.setkey(0, 5);
    f.saveToIni(ini, "fkeys");
    EXPECT_FALSE(ini.valueExists("fkeys", "F3"));
    EXPECT_EQ(ini.readInteger("fkeys", "F4", 0), 5);
    ASSERT_TRUE(ini.save());
  }
  {
    TZQini ini(dir + "settings.ini");
    Tfkey f;
    f.loadfromIni(ini, "fkeys");
    EXPECT_EQ(fkeyAll(f), (std::vector<int32_t>{1, 3, 0, 5, 6, 7, 0, 0, 0, 0, 0, 0}));
    Tfkey none;
    none.saveToIni(ini, "fkeys");
    ASSERT_TRUE(ini.save());
  }
  TZQini ini(dir + "settings.ini");
  Tfkey f;
  f.loadfromIni(ini, "fkeys");
  EXPECT_EQ(fkeyAll(f), std::vector<int32_t>(12, 0));
}

TEST(Fkeys, CaptionsAndOptions) {
  EXPECT_EQ(Tfkey::getname(1), "save project");
  EXPECT_EQ(Tfkey::getname(1056), "join_tool");
  EXPECT_EQ(Tfkey::getname(9), "");
  EXPECT_EQ(Tfkey::getname(1001), "");
  TidStrings list{{"stale", 3}};
  Tfkey::getoptions(list);
  std::vector<int64_t> ids;
  for (const TidItem& i : list) ids.push_back(i.id);
  EXPECT_EQ(ids, (std::vector<int64_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 1006, 1007, 1008, 1012, 1016,
                                       1021, 1056}));
  EXPECT_EQ(list[0].text, "none");
  EXPECT_EQ(list[9].text, "polygon tool");
}
