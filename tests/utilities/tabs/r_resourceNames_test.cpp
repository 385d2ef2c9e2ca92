// The names and prefixes the Resources tab's panels store: user field names
// that would not read back as one "field:" line are refused, also when they
// come with a project file's fields; the copyright editor's imports keep the
// non-empty lines; and the automatic ID prefix keeps its blanks through its
// double quotes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/r_base.h"
#include "foundation/r_fileTypes.h"
#include "foundation/r_ini.h"
#include "layers/r_layer.h"
#include "tests/common/kvtest.h"
#include "utilities/tabs/r_attPanel.h"
#include "utilities/tabs/r_copyPanel.h"

namespace korvane {

TEST(LiveFieldName, RefusesNamesThatWouldNotReadBack) {
  createOs(); // the refusals are worded through it
  struct Case {
    const char* id;
    std::string name;
    bool ok;
  };
  const std::vector<std::string> others = {"count", "Owner"};
  const Case cases[] = {
      {"name-1 plain", "height", true},
      {"name-2 blanks and letters outside ASCII", " Enw lle ŵ ", true},
      {"name-3 empty", "", false},
      {"name-4 equals sign", "a=b", false},
      {"name-5 comma", "a,b", false},
      {"name-6 bar", "a|b", false},
      {"name-7 line break", "a\nb", false},
      {"name-8 carriage return", "a\rb", false},
      {"name-9 system prefix", "ZQ:3", false},
      {"name-10 system prefix in lower case", "zq:3", false},
      {"name-11 ZQ without colon", "ZQ3", true},
      {"name-12 another field's name in other case", "Count", false},
      {"name-13 another field's name", "owner", false},
      {"name-14 a tab inside", "a\tb", false},
      {"name-15 bytes that are not UTF-8", "caf\xE9", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(liveFieldNameError(c.name, others).empty(), c.ok);
  }
}

// A field written in place of another keeps its line's place; a default
// that would not read back as written (a line break, a blank at its end, a
// control character) and a type the panel does not offer are refused with
// the section as it was.
TEST(LiveFieldLines, WrittenInPlaceOrRefusedUnchanged) {
  createOs();
  auto ini = TZQini::fromText("[live]\nfield:ZQ:3=yes,200\nfield:count=integer,yes,80,0\n"
                              "field:owner=string,no,200,a,b\nother=1\n");
  std::string why;
  TliveField f;
  f.name = "total";
  f.type = ftFloat;
  f.def = "1.5";
  ASSERT_TRUE(writeLiveField(*ini, f, "count", why)) << why;
  const TStrings want = {"field:ZQ:3=yes,200", "field:total=real,yes,80,1.5",
                         "field:owner=string,no,200,a,b", "other=1"};
  EXPECT_EQ(ini->getSection("live")->strings(), want);
  const std::vector<TliveField> back = readLiveFields(*ini);
  ASSERT_EQ(back.size(), 2u);
  EXPECT_EQ(back[1].def, "a,b");
  EXPECT_FALSE(back[1].visible);
  const struct {
    const char* id;
    std::string name, def, replacing;
    int32_t type;
  } refused[] = {
      {"write-1 a line break in the default", "x", "a\nb", "", ftString},
      {"write-2 a blank ending the default", "x", "a ", "", ftString},
      {"write-3 a control character in the default", "x", "a\x01", "", ftString},
      {"write-4 a type not offered", "x", "", "", ftDateTime},
      {"write-5 the name of another field", "Owner", "", "total", ftString},
      {"write-6 no such field to replace", "x", "", "none", ftString},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.id);
    TliveField g;
    g.name = c.name;
    g.def = c.def;
    g.type = c.type;
    why.clear();
    EXPECT_FALSE(writeLiveField(*ini, g, c.replacing, why));
    EXPECT_FALSE(why.empty());
    EXPECT_EQ(ini->getSection("live")->strings(), want);
  }
}

// A project file's fields replace the file's: its system lines in the
// panel's form and the user fields the new-field dialog would take, in their
// order; every other line of either section stays as it was.
TEST(LiveFieldLines, AnImportTakesOnlyFieldsThatReadBack) {
  createOs();
  auto ini = TZQini::fromText("[live]\nzq=1\nfield:ZQ:3=yes,80\nfield:old=integer,yes,80,0\n"
                              "show grid=no\n[other]\nfield:x=string\n");
  auto project = TZQini::fromText(
      "[live]\nshow grid=yes\nfield:ZQ:10=no,200\nfield:ZQ:77=yes,80\nfield:ZQ:5=maybe,80\n"
      "field:count=integer,yes,80,0\nfield:Count=string,yes,200,\nfield:zq:9=string,yes,200,\n"
      "field:note=string,no,120,a b\nfield:tail=string,yes,200,a \n");
  std::string refused;
  ASSERT_TRUE(importLiveFields(*ini, *project, refused));
  const TStrings want = {"zq=1", "show grid=no", "field:ZQ:10=no,200",
                         "field:count=integer,yes,80,0", "field:note=string,no,120,a b"};
  EXPECT_EQ(ini->getSection("live")->strings(), want);
  EXPECT_EQ(ini->getSection("other")->strings(), TStrings{"field:x=string"});
  // Two system lines (an unknown field, a bad form), the name "Count" beside
  // "count", a "zq:" name and a default ending in a blank.
  EXPECT_EQ(refused.substr(0, 2), "5 ") << refused;
  EXPECT_NE(refused.find("field:ZQ:77"), std::string::npos) << refused;
  // A project without the section changes nothing.
  auto none = TZQini::fromText("[Project]\ntitle=t\n");
  ASSERT_TRUE(importLiveFields(*ini, *none, refused));
  EXPECT_EQ(ini->getSection("live")->strings(), want);
  EXPECT_TRUE(refused.empty());
}

// The copyright editor's imports keep the non-empty lines in their order: a
// project file's "copyright messages" values, a text file's lines with either
// line end; an export reads back the same; a file that cannot be read is
// refused with its name and the text kept.
TEST(CopyrightText, ImportsKeepTheNonEmptyLinesAndAnExportReadsBack) {
  createOs();
  const std::string dir = kvtest::freshDir("copyrighttext");
  TZQcontrol host(nullptr);
  host.SetBounds(0, 0, 400, 300);
  auto* panel = new TcopyRightPanel(&host);
  panel->SetBounds(0, 0, 300, 200);
  const struct {
    const char* id;
    const char* name;
    std::string content, want;
  } cases[] = {
      {"import-1 project file with an empty value", "credits.geo",
       "[Project]\ntitle=t\n[copyright messages]\n0=Mapping one\n1=\n2=Mapping two\n",
       "Mapping one|Mapping two"},
      {"import-2 text file, CRLF and empty lines", "credits.txt",
       "\r\nCrown copyright\r\n\r\n\xC2\xA9 Survey\r\n\r\n", "Crown copyright|\xC2\xA9 Survey"},
      {"import-3 text file, LF, no last line end", "plain.txt", "One\n\nTwo\nThree",
       "One|Two|Three"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    ASSERT_TRUE(kvtest::writeFile(dir + c.name, c.content));
    ASSERT_TRUE(panel->importFile(dir + c.name)) << panel->err();
    EXPECT_EQ(panel->getBarText(), c.want);
    ASSERT_TRUE(panel->exportFile(dir + "out.txt")) << panel->err();
    panel->setBarText("");
    ASSERT_TRUE(panel->importFile(dir + "out.txt")) << panel->err();
    EXPECT_EQ(panel->getBarText(), c.want);
  }
  EXPECT_FALSE(panel->importFile(dir + "missing.txt"));
  EXPECT_NE(panel->err().find("missing.txt"), std::string::npos) << panel->err();
  EXPECT_EQ(panel->getBarText(), "One|Two|Three");
  // A text file past 64 KB is refused with its name and the text kept; one
  // of exactly 64 KB is read.
  std::string big(64 * 1024, 'x');
  big[100] = '\n';
  ASSERT_TRUE(kvtest::writeFile(dir + "big.txt", big + "y"));
  EXPECT_FALSE(panel->importFile(dir + "big.txt"));
  EXPECT_NE(panel->err().find("big.txt: larger than 64 KB"), std::string::npos) << panel->err();
  EXPECT_EQ(panel->getBarText(), "One|Two|Three");
  ASSERT_TRUE(kvtest::writeFile(dir + "big.txt", big));
  ASSERT_TRUE(panel->importFile(dir + "big.txt")) << panel->err();
  EXPECT_EQ(panel->getBarText().size(), big.size());
}

// The copyright text is kept as lines joined by "|", and the map draws it
// split at every "|": a "|" typed inside one line already shows as two lines
// on the map, and those two lines are what a saved text reads back. Only the
// blanks beside the bar go, as the memo trims the ends of every line.
TEST(CopyrightText, ABarInsideALineIsTheLineBreakTheMapAlreadyDraws) {
  createOs();
  const std::string dir = kvtest::freshDir("copyrightbar");
  TZQcontrol host(nullptr);
  host.SetBounds(0, 0, 400, 300);
  auto* panel = new TcopyRightPanel(&host);
  panel->SetBounds(0, 0, 300, 200);
  ASSERT_TRUE(kvtest::writeFile(dir + "bar.txt", "Data A | data B\nSecond\n"));
  ASSERT_TRUE(panel->importFile(dir + "bar.txt")) << panel->err();
  const std::string shown = panel->getBarText();
  EXPECT_EQ(shown, "Data A | data B|Second");
  panel->setBarText(shown);
  std::vector<std::string> lines;
  panel->memo->getLines(lines);
  EXPECT_EQ(lines, (std::vector<std::string>{"Data A", "data B", "Second"}));
  EXPECT_EQ(panel->getBarText(), "Data A|data B|Second");
}

TEST(AutoIdPrefix, KeepsItsBlanksBetweenQuotes) {
  struct Case {
    const char* id;
    std::string prefix, stored;
  };
  const Case cases[] = {
      {"prefix-1 blanks at both ends", " A ", "\" A \""},
      {"prefix-2 empty", "", "\"\""},
      {"prefix-3 plain", "OS", "\"OS\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(autoIdPrefixStored(c.prefix), c.stored);
    EXPECT_EQ(autoIdPrefixRead(c.stored), c.prefix);
  }
  // Stored without quotes (an older file): read as it stands; a lone quote
  // reads as empty.
  EXPECT_EQ(autoIdPrefixRead("OS"), "OS");
  EXPECT_EQ(autoIdPrefixRead("\""), "");
}

} // namespace korvane
