#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "foundation/r_ini.h"
#include "foundation/r_object.h"
#include "foundation/r_os_files.h"
#include "styles/legacy/r_legacyExchange.h"
#include "styles/legacy/r_legacyStyleMan.h"
#include "styles/legacy/r_legacyStyleSet.h"
#include "tests/common/kvtest.h"

using namespace korvane;
using namespace korvane::r_style;

namespace {

std::string exchangeSlurp(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

kvtest::ToolResult exchangePython(const std::string& code, const std::string& arg) {
  return kvtest::runTool({"python3", "-c", code, arg});
}

} // namespace

TEST(LegacyExchange, ExportedTablesReadInPythonCsv) {
  KV_NEED_TOOL("python3");
  const std::string dir = kvtest::freshDir("exchange-export");
  Tstylesetrec set;
  set.setProperty("1.b", "two words");
  set.setProperty("1.A", "x,y");
  set.setProperty("10002.b", "say \"hi\"");
  set.setProperty("10002.name", "Caf\xC3\xA9");
  std::string err;
  ASSERT_TRUE(ExportStyles(set, dir + "t.csv", {}, err)) << err;
  const kvtest::ToolResult r =
      exchangePython("import csv,sys\n"
                     "rows=list(csv.reader(open(sys.argv[1],encoding='cp1252',newline='')))\n"
                     "print(rows[0])\nprint(rows[1])\nprint(rows[2])\n",
                     dir + "t.csv");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "['id', 'type', 'A', 'b', 'name']\n"
                   "['1', 'polygon', 'x,y', 'two words', '']\n"
                   "['10002', 'line', '', 'say \"hi\"', 'Caf\xC3\xA9']\n");
  // A character outside Windows-1252 makes the table UTF-8 with a byte-order mark.
  set.setProperty("1.name", "\xE2\x86\x92");
  ASSERT_TRUE(ExportStyles(set, dir + "u.csv", {6}, err)) << err;
  EXPECT_EQ(exchangeSlurp(dir + "u.csv").substr(0, 3), "\xEF\xBB\xBF");
  ASSERT_TRUE(ExportStyles(set, dir + "u.csv", {}, err)) << err;
  const kvtest::ToolResult u = exchangePython(
      "import csv,sys\nrows=list(csv.reader(open(sys.argv[1],encoding='utf-8-sig',newline='')))\n"
      "print(rows[1][4])\n",
      dir + "u.csv");
  EXPECT_EQ(u.out, "\xE2\x86\x92\n") << u.err;
}

TEST(LegacyExchange, TablesWrittenByPythonImportInBothEncodings) {
  KV_NEED_TOOL("python3");
  const std::string dir = kvtest::freshDir("exchange-import");
  for (const char* enc : {"cp1252", "utf-8-sig"}) {
    SCOPED_TRACE(enc);
    const std::string table = dir + enc + ".csv";
    const kvtest::ToolResult w =
        exchangePython(std::string("import csv,sys\n"
                                   "f=open(sys.argv[1],'w',encoding='") +
                           enc +
                           "',newline='')\nw=csv.writer(f)\n"
                           "w.writerow(['id','type','name','line.width'])\n"
                           "w.writerow(['10005','line','','0.5'])\n"
                           "w.writerow(['3','polygon','Caf\\u00e9, \"big\"',''])\nf.close()\n",
                       table);
    ASSERT_EQ(w.exitCode, 0) << w.err;
    Tstylesetrec set;
    std::string err;
    ASSERT_TRUE(importStyles(table, set, err)) << err;
    ASSERT_EQ(set.getcount(), 2);
    EXPECT_EQ(set.getrec(0)->a, (TStrings{"type=line", "line.width=0.5"}));
    EXPECT_EQ(set.getrec(0)->obType, 2);
    EXPECT_EQ(set.getrec(1)->read("name"), "Caf\xC3\xA9, \"big\"");
  }
}

TEST(LegacyExchange, RefusedTablesLeaveTheTargetAsItWas) {
  const std::string dir = kvtest::freshDir("exchange-refused");
  const std::string target = dir + "target.ZQstyles";
  ASSERT_TRUE(kvtest::writeFile(target, "[styles]\r\n3.type=polygon\r\n3.name=keep\r\n\r\n"));
  const std::string before = exchangeSlurp(target);
  struct {
    const char* id;
    const char* table;
    const char* err;
  } cases[] = {
      {"header", "name,type\n1,line\n", ":1:"},
      {"header-only", "id,type\n", "no rows"},
      {"header-then-blank-lines", "id,type,name\r\r\n\n", "no rows"},
      {"width", "id,type,name\n1,line,a\n2,line\n3,line,c\n", ":3:"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    ASSERT_TRUE(kvtest::writeFile(dir + "t.csv", c.table));
    std::string err;
    EXPECT_FALSE(importStyles(dir + "t.csv", target, err));
    EXPECT_NE(err.find(c.err), std::string::npos) << err;
    EXPECT_EQ(exchangeSlurp(target), before);
    Tstylesetrec set(target);
    EXPECT_FALSE(importStyles(dir + "t.csv", set, err));
    EXPECT_EQ(set.getcount(), 1);
  }
  std::string err;
  EXPECT_FALSE(importStyles(dir + "missing.csv", target, err));
  EXPECT_EQ(exchangeSlurp(target), before);
  ASSERT_TRUE(kvtest::writeFile(dir + "ok.csv", "id,type,name\r\n5,polygon,new\r\n"));
  ASSERT_TRUE(importStyles(dir + "ok.csv", target, err)) << err;
  Tstylesetrec after(target);
  ASSERT_EQ(after.getcount(), 1);
  EXPECT_EQ(after.getrec(0)->read("name"), "new");
}

TEST(LegacyExchange, ImportBringsSymbolStylesOnceAroundACycle) {
  Tstylesetrec source, target;
  source.setProperty("3.fill.symbol.type", "s1");
  source.setProperty("40000.type", "symbol");
  source.setProperty("40000.name", "s1");
  source.setProperty("40000.element.0.symbol.type", "s2");
  source.setProperty("40001.type", "symbol");
  source.setProperty("40001.name", "s2");
  source.setProperty("40001.element.0.symbol.type", "s1");
  source.setProperty("40002.type", "symbol");
  source.setProperty("40002.name", "unused");
  Importstyles(source, target, {"3"}, false);
  EXPECT_EQ(target.getcount(), 3);
  // Again, overwriting: the polygon is copied anew (it took a new uid), the
  // symbol styles, found by name, are there once each.
  Importstyles(source, target, {"3"}, true);
  std::vector<std::string> names;
  for (const auto& s : target.list) names.push_back(s->read("name"));
  EXPECT_EQ(std::count(names.begin(), names.end(), "s1"), 1);
  EXPECT_EQ(std::count(names.begin(), names.end(), "s2"), 1);
}

TEST(LegacyExchange, DefaultStylesAndChartKinds) {
  TZQini ini;
  ini.writestring("styles", "99.name", "old");
  SaveDefaultStyles(ini);
  EXPECT_EQ(ini.readString("styles", "99.name", "gone"), "gone");
  Tstylesetrec set;
  set.loadFromFile(ini);
  ASSERT_EQ(set.getcount(), 4);
  EXPECT_EQ(set.getrec(0)->uid, "0");
  EXPECT_EQ(set.getrec(1)->uid, "10000");
  EXPECT_EQ(set.getrec(2)->uid, "20000");
  EXPECT_EQ(set.getrec(3)->uid, "30000");
  EXPECT_EQ(set.getrec(2)->obType, 1);
  EXPECT_EQ(ChartCode("rose"), 7);
  EXPECT_EQ(ChartCode("single pie"), 3);
  EXPECT_EQ(ChartCode("x"), 3);
  EXPECT_EQ(ChartName(0), "single pie");
  EXPECT_EQ(ChartName(8), "split circle");
}

// The default style lines come whole from the manager's default style file
// when it exists (read back by Python's configparser from the file written);
// without one, and with none beside the program, the four built-in pairs.
TEST(LegacyExchange, DefaultStylesComeFromTheDefaultStyleFile) {
  const std::string dir = kvtest::freshDir("defaultstyles");
  const std::string own = dir + "mine.ZQstyles", out = dir + "out.ZQstyles";
  ASSERT_TRUE(kvtest::writeFile(own, "[styles]\r\n5.type=polygon\r\n5.name=Heath\r\n"
                                     "5.fill.colour=0,128,0\r\n[other]\r\nx=1\r\n"));
  TstyleMan& sm = styleman();
  const std::string kept = sm.defaultStylefile;
  sm.defaultStylefile = own;
  std::string err;
  ASSERT_TRUE(SaveDefaultStyles(out, err)) << err;
  const kvtest::ToolResult r = kvtest::runTool(
      {"python3", "-c",
       "import configparser,sys\nc=configparser.RawConfigParser()\nc.optionxform=str\n"
       "c.read(sys.argv[1])\nprint(sorted(c.items('styles')), c.sections())",
       out});
  EXPECT_EQ(r.out, "[('5.fill.colour', '0,128,0'), ('5.name', 'Heath'), ('5.type', 'polygon')] "
                   "['styles']\n")
      << r.err;
  sm.defaultStylefile = dir + "missing.ZQstyles";
  ASSERT_FALSE(osFiles().FileExists(osFiles().basedir() + "default styles.ZQstyles"));
  TZQini ini;
  SaveDefaultStyles(ini);
  Tstylesetrec set;
  set.loadFromFile(ini);
  EXPECT_EQ(set.getcount(), 4);
  sm.defaultStylefile = kept;
  EXPECT_FALSE(SaveDefaultStyles(dir + "no/such/folder/x.ZQstyles", err));
}

// Listing by type and by name, and a style added from a definition text.
TEST(LegacyExchange, TypeAndStyleListsAndAStyleFromADefinition) {
  TZQini ini;
  ini.writestring("styles", "3.type", "polygon");
  ini.writestring("styles", "3.name", "wood");
  ini.writestring("styles", "10004.type", "line");
  ini.writestring("styles", "10004.name", "path");
  ini.writestring("styles", "20002.type", "point");
  ini.writestring("styles", "20002.name", "tree");
  Tstylesetrec set;
  set.loadFromFile(ini);
  std::vector<std::pair<std::string, Tstylerec*>> types{{"stale", nullptr}};
  getTypeList(2, &set, types);
  ASSERT_EQ(types.size(), 1u);
  EXPECT_EQ(types[0].first, "10004");
  EXPECT_EQ(types[0].second->read("name"), "path");
  getTypeList(std::set<int32_t>{1, 6}, &set, types);
  ASSERT_EQ(types.size(), 2u);
  EXPECT_EQ(types[0].first + " " + types[1].first, "3 20002");
  getTypeList(2, nullptr, types);
  EXPECT_TRUE(types.empty());

  Tstylerec* added = addRange("line", set, "name=lane\r\nline.width=0.5\n\nline.colour=red");
  ASSERT_NE(added, nullptr);
  EXPECT_EQ(added->obType, 2);
  EXPECT_EQ(added->a, (TStrings{"name=lane", "line.width=0.5", "line.colour=red"}));
  std::vector<std::pair<std::string, int32_t>> names{{"kept", 0}};
  getStyleList(nullptr, names);
  EXPECT_EQ(names.size(), 1u);
  getStyleList(&set, names);
  EXPECT_EQ(names, (std::vector<std::pair<std::string, int32_t>>{
                       {"wood", 6}, {"path", 2}, {"tree", 1}, {"lane", 2}}));
}

// A table's text written in the code page or in UTF-8 reads back as it was,
// also when its code-page bytes would happen to form UTF-8 ("Ã¿" is C3 BF).
TEST(LegacyExchange, TableTextsReadBackWhateverTheirBytes) {
  for (const char* text : {"plain", "Caf\xC3\xA9",
                           "\xC3\x83\xC2\xBF"
                           "5",
                           "\xE2\x82\xAC 5", "\xC5\xB5yn", "\xC3\x83\xC2\xA9t\xC3\xA9"}) {
    SCOPED_TRACE(text);
    EXPECT_EQ(tableTextToUtf8(tableTextFromUtf8(text)), text);
  }
}

// Text marked as UTF-8 that holds bytes UTF-8 cannot have reads with U+FFFD
// for each, so the text read again without its mark is the same (before, the
// bytes were kept and read the second time in the code page).
TEST(LegacyExchange, MarkedTextWithBadBytesReadsTheSameTwice) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"\xEF\xBB\xBF"
       "Caf\xC3\xA9",
       "Caf\xC3\xA9"},
      {"\xEF\xBB\xBF"
       "a\xF6\x8F\x90\x93z",
       "a\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBDz"},
      {"\xEF\xBB\xBF\xC3", "\xEF\xBF\xBD"},
      {"\xEF\xBB\xBF\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    const std::string once = tableTextToUtf8(c.in);
    EXPECT_EQ(once, c.out);
    EXPECT_EQ(tableTextToUtf8(once), once);
  }
}
