#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "foundation/r_ini.h"
#include "foundation/r_object.h"
#include "foundation/r_os_text.h"
#include "platform/gdi/dib.h"
#include "styles/legacy/r_legacyStyleSet.h"
#include "styles/r_ZQ3.h"
#include "tests/common/kvtest.h"
#include "tests/styles/zq3_fixtures.h"

using namespace korvane;
using namespace korvane::r_style;

namespace {

std::string styleSetSlurp(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// A [styles] section as the older-style converter writes it: types, names
// and properties, no default lines and no identities.
const char* const kConverted = "[styles]\r\n"
                               "3.type=polygon\r\n3.name=wood\r\n3.fill.colour=green\r\n"
                               "10004.type=line\r\n10004.name=path\r\n"
                               "1.type=polygon\r\n1.name=field\r\n"
                               "20002.type=point\r\n20002.name=tree\r\n"
                               "30001.type=text\r\n30001.name=label\r\n";

std::string styleSetFile(const std::string& name, const std::string& text) {
  const std::string path = kvtest::freshDir("styleset") + name;
  EXPECT_TRUE(kvtest::writeFile(path, text));
  return path;
}

} // namespace

TEST(LegacyStyleSet, ConvertedSectionTakesDefaultsAndIdentities) {
  const std::string path = styleSetFile("conv.ZQstyles", kConverted);
  Tstylesetrec set(path);
  ASSERT_EQ(set.getcount(), 5);
  EXPECT_EQ(set.polystyleID, "3");
  EXPECT_EQ(set.linestyleID, "10004");
  EXPECT_EQ(set.pointstyleID, "20002");
  EXPECT_EQ(set.textstyleID, "30001");
  std::set<uint32_t> ids;
  for (const auto& s : set.list) {
    EXPECT_GE(s->globalUid, 100000u);
    ids.insert(s->globalUid);
  }
  EXPECT_EQ(ids.size(), 5u);
  EXPECT_FALSE(set.changed);
}

TEST(LegacyStyleSet, ReadingAndFreeingLeavesTheFileAsItWas) {
  const std::string path = styleSetFile("keep.ZQstyles", kConverted);
  const std::string before = styleSetSlurp(path);
  { Tstylesetrec set(path); }
  EXPECT_EQ(styleSetSlurp(path), before);
  // An edit is written back on freeing, into its own file.
  {
    Tstylesetrec set(path);
    set.setProperty("3.fill.colour", "red");
  }
  const std::string after = styleSetSlurp(path);
  EXPECT_NE(after.find("3.fill.colour=red"), std::string::npos) << after;
  EXPECT_NE(after.find("3.id="), std::string::npos);
}

TEST(LegacyStyleSet, SaveLoadSaveGivesTheSameBytesAndPythonReadsIt) {
  KV_NEED_TOOL("python3");
  const std::string dir = kvtest::freshDir("styleset-save");
  {
    Tstylesetrec set;
    Tstylerec* a = set.add(6);
    a->write("name", "Wood");
    a->write("fill.colour", "0,128,0");
    Tstylerec* b = set.add(2);
    b->write("name", "path");
    b->write("line.width", "0.300000");
    ASSERT_TRUE(set.savetofile(dir + "a.ZQstyles"));
  }
  {
    Tstylesetrec set(dir + "a.ZQstyles");
    ASSERT_EQ(set.getcount(), 2);
    ASSERT_TRUE(set.savetofile(dir + "b.ZQstyles"));
  }
  EXPECT_EQ(styleSetSlurp(dir + "a.ZQstyles"), styleSetSlurp(dir + "b.ZQstyles"));
  const kvtest::ToolResult r = kvtest::runTool(
      {"python3", "-c",
       "import configparser,sys\n"
       "c=configparser.RawConfigParser()\nc.optionxform=str\nc.read(sys.argv[1])\n"
       "s=c['styles']\n"
       "print(s['polygon style'],s['line style'],s['point style'],s['text style'])\n"
       "print(s['0.type'],s['0.name'],s['0.fill.colour'],int(s['0.id'])>=100000)\n"
       "print(s['10001.type'],s['10001.line.width'])\n",
       dir + "a.ZQstyles"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "0 10001 20000 30000\npolygon Wood 0,128,0 True\nline 0.300000\n");
}

TEST(LegacyStyleSet, NumberingEditingAndNames) {
  // Lines of 5, then 6, then 5 again: three styles.
  const std::string path =
      styleSetFile("three.ZQstyles", "[styles]\n5.name=a\n6.name=b\n5.name=c\n");
  Tstylesetrec three(path);
  ASSERT_EQ(three.getcount(), 3);
  EXPECT_EQ(three.getrec(2)->uid, "5");
  EXPECT_EQ(three.getrec(2)->read("name"), "c");

  Tstylesetrec set;
  EXPECT_EQ(set.add(6)->uid, "0");
  EXPECT_EQ(set.add(2)->uid, "10001"); // one offset serves every type
  for (const char* uid : {"10005", "10012", "10020", "10021", "5"})
    set.setProperty(std::string(uid) + ".name", std::string("n") + uid);
  const int32_t before = set.getcount();
  set.setProperty("line,5,20.line.width", "0.3");
  EXPECT_EQ(set.getcount(), before);
  for (const auto& s : set.list) {
    const bool inRange = s->uid == "10005" || s->uid == "10012" || s->uid == "10020";
    EXPECT_EQ(s->read("line.width"), inRange ? "0.3" : "") << s->uid;
  }
  EXPECT_EQ(set.getrec(set.IndexOfUid("10005"))->obType, 2);
  set.setProperty("5.name", "");
  EXPECT_EQ(set.getrec(set.IndexOfUid("5"))->read("name"), "");
  set.setProperty("5.", "x");
  EXPECT_EQ(set.IndexOfUid("5"), -1);

  Tstylesetrec named;
  named.setProperty("20000.name", "x");
  named.setProperty("12.colour", "red");
  EXPECT_EQ(named.getname(0), osText().wd("styles", "unclassified point"));
  EXPECT_EQ(named.getname(1), "1");
}

TEST(LegacyStyleSet, BasedOnAndSelection) {
  Tstylesetrec set;
  set.setProperty("1.name", "A");
  set.setProperty("1.fill.colour", "red");
  set.setProperty("1.based on", "2");
  set.setProperty("2.name", "B");
  set.setProperty("2.fill.colour", "blue");
  set.setProperty("2.fill.opacity", "50");
  auto value = [](const TStrings& lines, const std::string& key) {
    std::string v;
    for (const std::string& l : lines)
      if (l.rfind(key + "=", 0) == 0) v += l.substr(key.size() + 1) + ";";
    return v;
  };
  TStrings own = set.resolvedLines(0);
  EXPECT_EQ(value(own, "fill.colour"), "red;");
  EXPECT_EQ(value(own, "fill.opacity"), "50;");
  TStrings mod = set.resolvedLines(0, {"fill.colour=green"});
  EXPECT_EQ(value(mod, "fill.colour"), "green;");
  EXPECT_EQ(value(mod, "fill.opacity"), "50;");
  // Based on each other: each style's lines are taken once.
  set.setProperty("2.based on", "1");
  set.setProperty("2.hatch", "x");
  TStrings loop = set.resolvedLines(0);
  EXPECT_EQ(value(loop, "hatch"), "x;");
  EXPECT_EQ(value(loop, "name"), "A;");
  // A base that does not exist ends the chain.
  set.setProperty("1.based on", "999");
  EXPECT_EQ(value(set.resolvedLines(0), "fill.opacity"), "");

  Tstylesetrec sel;
  for (const auto& [uid, name] : std::vector<std::pair<std::string, std::string>>{
           {"20001", "pz"}, {"3", "b"}, {"10002", "y"}, {"1", "A"}, {"10003", "x"}, {"30001", "t"}})
    sel.setProperty(uid + ".name", name);
  sel.setProperty("30002.name", "hidden");
  sel.setProperty("30002.hide in legends", "yes");
  ASSERT_TRUE(sel.select({1, 2, 6, 20}, true, true, false, false));
  std::vector<std::string> order;
  for (int32_t i : sel.selection) order.push_back(sel.getrec(i)->read("name"));
  EXPECT_EQ(order, (std::vector<std::string>{"A", "b", "x", "y", "pz", "t"}));
  ASSERT_TRUE(sel.select({2}, false, false, false, false, "*x"));
  ASSERT_EQ(sel.selection.size(), 1u);
}

// "edit style" on a file another set holds open: that set reads it again.
TEST(LegacyStyleSet, EditStyleCommandReloadsTheOpenSets) {
  const std::string path = styleSetFile("open.ZQstyles", "[styles]\n3.type=polygon\n3.name=a\n"
                                                         "12.type=polygon\n12.name=b\n");
  Tstylesetrec open(path);
  ASSERT_EQ(open.getcount(), 2);
  TstyleSetMan& man = styleSetMan();
  ASSERT_TRUE(man.Macro(192, {"command=edit style", "12=delete", "14=3", "14.name=c"}, path))
      << man.ferr;
  ASSERT_EQ(open.getcount(), 2);
  EXPECT_EQ(open.getrec(1)->uid, "14");
  EXPECT_EQ(open.getrec(1)->read("name"), "c");
  EXPECT_FALSE(open.changed);
  for (const std::string& bad : {std::string("x.txt"), path + ".missing.ZQstyles"}) {
    EXPECT_FALSE(man.Macro(192, {"1.name=x"}, bad));
    EXPECT_FALSE(man.ferr.empty());
  }
}

// An older ".stl" file converted into a set: the first style of each type is
// its default and every style has an identity.
TEST(LegacyStyleSet, ConvertedStlFileReadsIntoASet) {
  zq3test::Bytes file = zq3test::stlRecord("wood");
  const zq3test::Bytes second = zq3test::stlRecord("path");
  file.insert(file.end(), second.begin(), second.end());
  const std::string dir = kvtest::freshDir("styleset-stl");
  ASSERT_TRUE(kvtest::writeFile(dir + "old.stl", std::string(file.begin(), file.end())));
  Tstl stl;
  ASSERT_TRUE(stl.setSource(dir + "old.stl"));
  Tstylesetrec set;
  ASSERT_TRUE(stl.save(set));
  ASSERT_GE(set.getcount(), 2);
  EXPECT_EQ(set.getrec(set.IndexOfUid(set.polystyleID))->obType, 6);
  EXPECT_EQ(set.getrec(set.IndexOfUid(set.linestyleID))->obType, 2);
  EXPECT_EQ(set.getrec(set.IndexOfUid(set.polystyleID))->read("name"), "wood");
  for (const auto& s : set.list) EXPECT_GE(s->globalUid, 100000u);
  EXPECT_FALSE(set.changed);
}

// Bitmaps of a set: a BMP made by ImageMagick and hex-encoded by Python
// reads with its pixels, and what we write opens in ImageMagick again.
TEST(LegacyStyleSet, BitmapsReadWithLimitsAndWriteBack) {
  KV_NEED_TOOL("convert");
  KV_NEED_TOOL("identify");
  KV_NEED_TOOL("python3");
  const std::string dir = kvtest::freshDir("styleset-bitmaps");
  ASSERT_EQ(
      kvtest::runTool({"convert", "-size", "7x5", "xc:rgb(10,20,30)", "-fill", "rgb(200,100,50)",
                       "-draw", "point 1,0", "-type", "TrueColor", "BMP3:" + dir + "a.bmp"})
          .exitCode,
      0);
  const kvtest::ToolResult hex = kvtest::runTool(
      {"python3", "-c", "import sys;print(open(sys.argv[1],'rb').read().hex().upper(),end='')",
       dir + "a.bmp"});
  ASSERT_EQ(hex.exitCode, 0) << hex.err;
  // A header claiming 100,000 x 100,000 pixels, odd text and non-hex text are left out.
  std::string huge = hex.out;
  auto put32 = [&huge](size_t at, uint32_t v) {
    char b[9];
    std::snprintf(b, sizeof b, "%02X%02X%02X%02X", v & 0xFF, (v >> 8) & 0xFF, (v >> 16) & 0xFF,
                  v >> 24);
    huge.replace(at * 2, 8, b);
  };
  put32(18, 100000);
  put32(22, 100000);
  const std::string path = dir + "b.ZQstyles";
  ASSERT_TRUE(kvtest::writeFile(path, "[styles]\r\n1.name=x\r\n\r\n[bitmaps]\r\npic=" + hex.out +
                                          "\r\nhuge=" + huge + "\r\nodd=424\r\nbad=42ZZ\r\n"));
  Tstylesetrec set(path);
  ASSERT_EQ(set.fBitmaps.size(), 1u);
  const TdibSection* bm = set.getBitmap("PIC");
  ASSERT_NE(bm, nullptr);
  EXPECT_EQ(bm->width(), 7);
  EXPECT_EQ(bm->height(), 5);
  ASSERT_EQ(bm->bitCount(), 24);
  const uint8_t* top = bm->scanLine(0);
  EXPECT_EQ(top[3 * 1 + 2], 200); // red of (1, 0), BGR order
  EXPECT_EQ(top[3 * 1 + 1], 100);
  EXPECT_EQ(top[0], 30);
  // A style naming a file outside the set's folder gets no bitmap.
  ASSERT_TRUE(kvtest::writeFile(dir + "../x.bmp", std::string()));
  EXPECT_EQ(set.getBitmap("../x.bmp"), nullptr);
  EXPECT_EQ(set.getBitmap(dir + "a.bmp"), nullptr);
  EXPECT_NE(set.getBitmap("a.bmp"), nullptr); // beside the set

  TZQini out(dir + "c.ZQstyles");
  set.savetofile(out);
  ASSERT_TRUE(out.save());
  const kvtest::ToolResult dump = kvtest::runTool(
      {"python3", "-c",
       "import configparser,sys\nc=configparser.RawConfigParser()\nc.optionxform=str\n"
       "c.read(sys.argv[1])\nopen(sys.argv[2],'wb').write(bytes.fromhex(c['bitmaps']['pic']))\n",
       dir + "c.ZQstyles", dir + "back.bmp"});
  ASSERT_EQ(dump.exitCode, 0) << dump.err;
  const kvtest::ToolResult id =
      kvtest::runTool({"identify", "-format", "%w %h %[pixel:p{1,0}]", dir + "back.bmp"});
  EXPECT_EQ(id.out, "7 5 srgb(200,100,50)") << id.err;
}

// A set file written on Windows by a Python script: CR LF line ends and
// style names in Windows-1252 read as the same names in UTF-8.
TEST(LegacyStyleSet, WindowsFileReadsItsNamesInUtf8) {
  KV_NEED_TOOL("python3");
  const std::string dir = kvtest::freshDir("styleset-windows");
  ASSERT_TRUE(kvtest::writeFile(dir + "w.py", R"PY(import sys
open(sys.argv[1], 'w', encoding='cp1252', newline='\r\n').write(
    '[styles]\n3.type=polygon\n3.name=Caf\u00e9 \u20ac\n')
)PY"));
  const kvtest::ToolResult w = kvtest::runTool({"python3", dir + "w.py", dir + "win.ZQstyles"});
  ASSERT_EQ(w.exitCode, 0) << w.err;
  Tstylesetrec set(dir + "win.ZQstyles");
  ASSERT_EQ(set.getcount(), 1);
  EXPECT_EQ(set.getrec(0)->read("name"), "Caf\xC3\xA9 \xE2\x82\xAC");
}

// Lines marked as UTF-8 after blanks or more than once, or holding bytes
// UTF-8 cannot have, read back the same once the set is written and read again.
TEST(LegacyStyleSet, MarkedLinesReadBackTheSame) {
  const std::string bom = "\xEF\xBB\xBF";
  const std::string text = "[styles]\n\t\t" + bom + "0.type=polygon\n \t" + bom + " " + bom +
                           "0.name=Caf\xC3\xA9\n" + bom + "5.name=a\xF6\x8F\x90\x93z\n";
  std::unique_ptr<TZQini> ini = TZQini::fromText(text);
  ASSERT_TRUE(ini);
  Tstylesetrec set;
  set.loadFromFile(*ini);
  ASSERT_EQ(set.getcount(), 2);
  EXPECT_EQ(set.getrec(0)->uid, "0");
  EXPECT_EQ(set.getrec(0)->read("name"), "Caf\xC3\xA9");
  EXPECT_EQ(set.getrec(1)->read("name"), "a\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBDz");
  TZQini out;
  set.savetofile(out);
  Tstylesetrec again;
  again.loadFromFile(out);
  ASSERT_EQ(again.getcount(), 2);
  for (int32_t i = 0; i < 2; ++i) {
    EXPECT_EQ(again.getrec(i)->uid, set.getrec(i)->uid);
    EXPECT_EQ(again.getrec(i)->a, set.getrec(i)->a);
  }
}

// The set's ordering, naming and copying operations: positions move and swap,
// a caller's style is added under a free name or in place of its namesake,
// the sort order lives in the style "options", and the default style names
// fall back to the unclassified uids.
TEST(LegacyStyleSet, OrderingAddingAndCopying) {
  const std::string path =
      styleSetFile("ops.ZQstyles", "[styles]\npolygon style=1\nline style=10009\n"
                                   "1.type=polygon\n1.name=wood\n2.type=polygon\n2.name=field\n"
                                   "10001.type=line\n10001.name=path\n");
  Tstylesetrec set(path);
  ASSERT_EQ(set.getcount(), 3);
  // A style of the set marks it changed; a loose style tells its own handler.
  EXPECT_FALSE(set.changed);
  set.setName(0, "forest");
  EXPECT_TRUE(set.changed);
  Tstylerec loose;
  int32_t changes = 0;
  loose.onChange = [&](Tstylerec*) { ++changes; };
  loose.write("name", "x");
  loose.write("name", "");
  EXPECT_EQ(changes, 2);

  EXPECT_EQ(set.IndexOf("path"), 2);
  EXPECT_EQ(set.IndexOf(set.getrec(1)), 1);
  EXPECT_EQ(set.IndexOf(static_cast<const Tstylerec*>(nullptr)), -1);
  EXPECT_TRUE(set.ContainsType(2));
  EXPECT_FALSE(set.ContainsType(20));

  // Moving "up" goes towards the end, "down" towards the start; the ends stay.
  const struct {
    const char* id;
    void (*move)(Tstylesetrec&);
    std::vector<std::string> uids;
  } moves[] = {
      {"moveup 0", [](Tstylesetrec& s) { s.moveup(0); }, {"2", "1", "10001"}},
      {"moveup the last", [](Tstylesetrec& s) { s.moveup(2); }, {"2", "1", "10001"}},
      {"movedown 2", [](Tstylesetrec& s) { s.movedown(2); }, {"2", "10001", "1"}},
      {"movedown the first", [](Tstylesetrec& s) { s.movedown(0); }, {"2", "10001", "1"}},
      {"swap by style",
       [](Tstylesetrec& s) { s.swap(s.getrec(0), s.getrec(2)); },
       {"1", "10001", "2"}},
      {"swap outside", [](Tstylesetrec& s) { s.swap(0, 7); }, {"1", "10001", "2"}},
  };
  for (const auto& c : moves) {
    SCOPED_TRACE(c.id);
    c.move(set);
    std::vector<std::string> uids;
    for (const auto& s : set.list) uids.push_back(s->uid);
    EXPECT_EQ(uids, c.uids);
  }

  // A caller's style whose name its type holds: renamed, or put in place.
  auto style = [](int32_t type, const std::string& name, const std::string& colour) {
    auto sr = std::make_unique<Tstylerec>();
    sr->obType = type;
    sr->globalUid = 4242;
    sr->write("name", name);
    sr->write("fill.colour", colour);
    return sr;
  };
  Tstylerec* copy = set.add(style(6, "field", "red"), false);
  EXPECT_EQ(copy->read("name"), "field (1)");
  set.changed = false;
  copy->write("fill.colour", "green");
  EXPECT_TRUE(set.changed);
  EXPECT_EQ(copy->globalUid, 4242u);
  EXPECT_EQ(set.getrec(set.getcount() - 1), copy);
  EXPECT_EQ(set.add(style(6, "field", "red"), false)->read("name"), "field (2)");
  const int32_t before = set.getcount();
  Tstylerec* over = set.add(style(6, "field", "blue"), true);
  EXPECT_EQ(set.getcount(), before);
  EXPECT_EQ(over->uid, "2");
  EXPECT_EQ(set.getrec(set.IndexOfUid("2"))->read("fill.colour"), "blue");
  EXPECT_EQ(set.add(style(2, "field", "red"), false)->read("name"), "field"); // another type
  Tstylerec* first = set.insert(0, style(20, "label", "red"), false);
  EXPECT_EQ(set.getrec(0), first);

  // The sort order of the set.
  EXPECT_FALSE(set.getDesc());
  set.setDesc(true);
  EXPECT_TRUE(set.getDesc());
  EXPECT_EQ(set.getrec(set.IndexOfUid("options"))->read("descending"), "yes");
  set.getrec(set.IndexOfUid("options"))->write("descending", "TRUE");
  EXPECT_TRUE(set.getDesc());
  set.setSortDescending(false);
  EXPECT_FALSE(set.sortDescending());
  EXPECT_EQ(set.item(0), set.getrec(0));
  EXPECT_EQ(set.count(), set.getcount());

  // Default style names; a default uid that names no style of its type falls back.
  EXPECT_EQ(set.getPoly(), "forest");
  EXPECT_EQ(set.getLine(), "path"); // read: the first line style, as 10009 is none
  set.linestyleID = "10009";
  EXPECT_EQ(set.getLine(), osText().wd("style", "unclassified line"));
  EXPECT_EQ(set.linestyleID, "10000");
  EXPECT_EQ(set.getText(), osText().wd("style", "unclassified text"));

  // A copy keeps uids, lines and defaults; the copy is changed, not named.
  Tstylesetrec other;
  other.assign(set);
  ASSERT_EQ(other.getcount(), set.getcount());
  for (int32_t i = 0; i < set.getcount(); ++i) {
    EXPECT_EQ(other.getrec(i)->uid, set.getrec(i)->uid);
    EXPECT_EQ(other.getrec(i)->a, set.getrec(i)->a);
    EXPECT_EQ(other.getrec(i)->fssr, &other);
  }
  EXPECT_EQ(other.polystyleID, set.polystyleID);
  EXPECT_TRUE(other.changed);
  EXPECT_TRUE(other.fname.empty());

  // clear reads the file again: the edits are gone and the set is not changed.
  set.clear();
  EXPECT_EQ(set.getcount(), 3);
  EXPECT_EQ(set.getrec(0)->read("name"), "wood");
  EXPECT_FALSE(set.changed);
}

// A set over an open settings file: read and registered under its name; with
// allowEmpty a file without [styles] is only named; without a file the set
// stays empty and unregistered.
TEST(LegacyStyleSet, SetsOverOpenSettingsFiles) {
  const std::string withStyles =
      styleSetFile("open.ZQstyles", "[styles]\n4.type=polygon\n4.name=heath\n");
  const std::string without = styleSetFile("plain.ini", "[other]\nkey=value\n");
  TstyleSetMan& reg = styleSetMan();
  auto registered = [&](const Tstylesetrec* s) {
    for (const auto& [name, set] : reg.list)
      if (set == s) return name;
    return std::string("(none)");
  };
  {
    TZQini ini(withStyles, true);
    Tstylesetrec set(&ini);
    EXPECT_EQ(set.getcount(), 1);
    EXPECT_EQ(registered(&set), withStyles);
  }
  {
    TZQini ini(without, true);
    Tstylesetrec set(&ini, true);
    EXPECT_EQ(set.getcount(), 0);
    EXPECT_EQ(set.fname, without);
    EXPECT_EQ(registered(&set), without);
  }
  // Without a name (and no program-folder defaults) the program settings
  // file's [styles] are read, and the set stays unnamed.
  initSettings(kvtest::freshDir("styleset_settings") + "program.ini");
  const TStrings lines{"7.type=line", "7.name=lane"};
  settings().WriteSection("styles", &lines);
  {
    Tstylesetrec fromSettings;
    EXPECT_TRUE(fromSettings.loadFromFile(std::string()));
    ASSERT_EQ(fromSettings.getcount(), 1);
    EXPECT_EQ(fromSettings.getrec(0)->read("name"), "lane");
    EXPECT_TRUE(fromSettings.fname.empty());
  }
  settings().EraseSection("styles");
  Tstylesetrec none(nullptr);
  EXPECT_TRUE(none.fname.empty());
  EXPECT_EQ(registered(&none), "(none)");
  // Without a program-folder default styles file there is nothing to load.
  none.allowEmpty = true;
  EXPECT_FALSE(none.loaddefaults());
  // The registry forgets what it does not hold open.
  EXPECT_TRUE(reg.close());
  EXPECT_FALSE(reg.ssr);
}
