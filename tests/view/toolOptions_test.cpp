// The tool options file: defaults of a missing file, the units it hands the
// units object, and a save that writes "yes"/"no" and '.' numbers while
// keeping keys it does not know (judged by diff and Python's configparser).
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "drawing/r_Data.h"
#include "foundation/r_ini.h"
#include "foundation/r_units.h"
#include "tests/common/kvtest.h"
#include "view/r_toolOptions.h"

using namespace korvane;

TEST(ToolOptions, MissingFileReadsEveryKeyAtItsDefault) {
  const std::string dir = kvtest::freshDir("toolopts-missing");
  auto ini = openToolOptions(dir);
  ASSERT_TRUE(ini);
  EXPECT_EQ(ini->filename(), dir + "tool options.ini");
  // Every key of the table reads back as its default text.
  for (const TtoolOptionKey& k : toolOptionKeys()) {
    SCOPED_TRACE(std::string(k.group) + "/" + k.key);
    EXPECT_EQ(ini->readString(k.group, k.key, k.def), k.def);
    EXPECT_FALSE(ini->sectionExists(k.group));
  }
  // Defaults that users of the file rely on, spelled out independently.
  struct Case {
    const char* id;
    const char* key;
    const char* expected;
  } const cases[] = {
      {"opt-1", "text autosize", "yes"},       {"opt-2", "retain original polygons", "yes"},
      {"opt-3", "absorb slivers", "yes"},      {"opt-4", "cutter mode", "2"},
      {"opt-5", "query layers", "live layer"}, {"opt-6", "grid", "5"},
      {"opt-7", "select buffer range", "25"},  {"opt-8", "show guides", "no"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    const TtoolOptionKey* found = nullptr;
    for (const TtoolOptionKey& k : toolOptionKeys())
      if (std::string(k.key) == c.key) found = &k;
    ASSERT_NE(found, nullptr);
    EXPECT_STREQ(found->def, c.expected);
  }
  EXPECT_TRUE(readYesNo(*ini, "options", "text autosize", true));
  EXPECT_FALSE(readYesNo(*ini, "options", "show guides", false));

  TunitsRec u;
  u.LinearDecPlaces = 7;
  readToolUnits(*ini, u);
  EXPECT_EQ(u.LinearUnits, u_metric_m);
  EXPECT_EQ(u.AreaUnits, u_metric_ha);
  EXPECT_EQ(u.LinearDecPlaces, 2);
  EXPECT_EQ(u.areaDecPlaces, 2);

  EXPECT_EQ(currentStyleUid(*ini, o_point), 2000000000u);
  EXPECT_EQ(currentStyleUid(*ini, o_line), 1000000000u);
  EXPECT_EQ(currentStyleUid(*ini, o_polyGon), 0u);
  EXPECT_EQ(currentStyleUid(*ini, o_text), 3000000000u);

  // Nothing changed: no file appears.
  ini.reset();
  EXPECT_FALSE(std::filesystem::exists(dir + "tool options.ini"));
}

TEST(ToolOptions, YesNoReadsTrueOnlyForYes) {
  auto ini = TZQini::fromText("[options]\na=yes\nb=Yes\nc=1\nd=\n");
  EXPECT_TRUE(readYesNo(*ini, "options", "a", false));
  EXPECT_FALSE(readYesNo(*ini, "options", "b", true));
  EXPECT_FALSE(readYesNo(*ini, "options", "c", true));
  EXPECT_FALSE(readYesNo(*ini, "options", "d", true));
  EXPECT_TRUE(readYesNo(*ini, "options", "missing", true));
}

TEST(ToolOptions, SaveWritesYesNoAndPointNumbersAndKeepsUnknownKeys) {
  const std::string dir = kvtest::freshDir("toolopts-save");
  const std::string path = dir + "tool options.ini";
  ASSERT_TRUE(kvtest::writeFile(path, "[units]\nlinear=53\n\n[options]\nfuture key=kept as is\n"
                                      "show guides=no\n\n[elsewhere]\nx=1,5\n"));
  {
    auto ini = openToolOptions(dir);
    EXPECT_EQ(ini->readInteger("units", "linear", 2), 53);
    writeYesNo(*ini, "options", "show guides", true);
    writeYesNo(*ini, "options", "snap to grid", false);
    ini->writeFloatUK("options", "grid", 2.5);
    ini->writeFloatUK("options", "cursor circle", 12.25);
    ini->writeCardinal("options", "line uid", 3000000001u);
    ini->writeInteger("units", "area decplaces", -1);
  } // saved when freed
  const std::string golden = kvtest::sourceDir() + "tests/view/ref/tool_options_saved.ini";
  const kvtest::ToolResult d = kvtest::runTool({"diff", golden, path});
  EXPECT_EQ(d.exitCode, 0) << d.out << d.err;

  KV_NEED_TOOL("python3");
  const std::string script =
      "import configparser,sys\n"
      "c=configparser.ConfigParser(interpolation=None)\n"
      "c.read(sys.argv[1])\n"
      "o=c['options']\n"
      "print(o['show guides'],o.getboolean('snap to grid'),o.getfloat('grid'),"
      "o.getfloat('cursor circle'),o.getint('line uid'),o['future key'],"
      "c['units'].getint('linear'),c['units'].getint('area decplaces'),c['elsewhere']['x'])\n";
  const kvtest::ToolResult py = kvtest::runTool({"python3", "-c", script, path});
  ASSERT_EQ(py.exitCode, 0) << py.err;
  EXPECT_EQ(py.out, "yes False 2.5 12.25 3000000001 kept as is 53 -1 1,5\n");
}
