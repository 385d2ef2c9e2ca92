// The colour library's names and files as the Colours section keeps them: a
// name that would not read back as one "name=colour" line is refused or
// mended; an import replaces a colour of the same name and sorts the
// library; an export holds the colours and the quick colours and reads back.
#include <gtest/gtest.h>

#include <string>

#include "foundation/r_base.h"
#include "foundation/r_ini.h"
#include "tests/common/kvtest.h"
#include "utilities/tabs/r_resColours.h"

namespace korvane {

TEST(ColourName, RefusedAndMendedNames) {
  createOs();
  struct Case {
    const char* id;
    std::string name;
    bool ok;
    std::string mended;
  };
  const Case cases[] = {
      {"cname-1 plain", "dark blue", true, "dark blue"},
      {"cname-2 blanks at the ends", "  moss ", true, "moss"},
      {"cname-3 empty", "", false, "unnamed"},
      {"cname-4 blanks only", " \t ", false, "unnamed"},
      {"cname-5 equals sign", "a=b", false, "a-b"},
      {"cname-6 brackets", "[x]", false, "-x-"},
      {"cname-7 line break", "a\nb", false, "a-b"},
      {"cname-8 carriage return", "a\rb", false, "a-b"},
      {"cname-9 letters outside ASCII", "gw\xC5\xB5yrdd", true, "gw\xC5\xB5yrdd"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(colourNameError(c.name).empty(), c.ok);
    EXPECT_EQ(colourNameMended(c.name), c.mended);
    EXPECT_TRUE(colourNameError(colourNameMended(c.name)).empty());
  }
}

// An existing name (other letter case) takes the imported text in place, new
// names are appended, a bad name is mended, and the whole list is sorted by
// name; a file without colours changes nothing.
TEST(ColourFile, ImportReplacesSortsAndMends) {
  createOs();
  auto lib = TZQini::fromText("[colours]\nsea=0,0,255\nApple=green\nzinc=128,128,128\n");
  auto src = TZQini::fromText("[colours]\nSEA=0,64,200:50\na]b=red\nbark=100,60,20\n");
  EXPECT_EQ(importColours(*lib, *src), 3);
  const TStrings want = {"a-b=red", "Apple=green", "bark=100,60,20", "SEA=0,64,200:50",
                         "zinc=128,128,128"};
  EXPECT_EQ(lib->getSection("colours")->strings(), want);
  EXPECT_TRUE(lib->changed);

  auto none = TZQini::fromText("[quick colours]\n0=red\n");
  lib->changed = false;
  EXPECT_EQ(importColours(*lib, *none), 0);
  EXPECT_EQ(lib->getSection("colours")->strings(), want);
  EXPECT_FALSE(lib->changed);
}

// The export is the whole library file, quick colours too, and an import of
// it into an empty library gives the same colours.
TEST(ColourFile, ExportReadsBack) {
  createOs();
  const std::string dir = kvtest::freshDir("rescolours-export");
  std::string why;
  auto lib = TZQini::fromText("[colours]\nmoss=60,90,30:75\nsky=135,206,235\n"
                              "[quick colours]\n0=red:50;1;warm\n");
  ASSERT_TRUE(exportColourFile(*lib, dir + "out.colours", why));
  EXPECT_TRUE(lib->filename().empty()); // the library keeps its own name
  const kvtest::ToolResult r =
      kvtest::runTool({"python3", "-c",
                       "import configparser,sys\nc=configparser.ConfigParser(interpolation=None)\n"
                       "c.optionxform=str\nc.read(sys.argv[1])\n"
                       "print(dict(c['colours']), dict(c['quick colours']), end='')\n",
                       dir + "out.colours"});
  if (r.exitCode == 127) GTEST_SKIP() << "python3 is not installed";
  EXPECT_EQ(r.out, "{'moss': '60,90,30:75', 'sky': '135,206,235'} {'0': 'red:50;1;warm'}");
  TZQini empty;
  EXPECT_EQ(importColourFile(empty, dir + "out.colours", why), 2);
  EXPECT_EQ(empty.getSection("colours")->strings(), lib->getSection("colours")->strings());
  EXPECT_EQ(importColourFile(empty, dir + "missing.colours", why), -1);
}

} // namespace korvane
