// Style values on objects, the style library, its files and style numbers:
// the list rules, equality, uid blocks, look-ups, temporary line styles,
// sorting, spreads, duplicate numbers, ".styles" text read by both readers,
// large libraries, CSV quoting, older "[styles]" text and ".stl" imports.
#include <gtest/gtest.h>

#include <filesystem>
#include <csignal>
#include <fstream>

#include <sys/resource.h>
#include <set>

#include "drawing/r_Data.h"
#include "drawing/r_DataSymbols.h"
#include "foundation/r_base.h"
#include "foundation/r_ini.h"
#include "styles/r_microStyle.h"
#include "styles/r_microStyle_internal.h"
#include "tests/common/kvtest.h"
#include "tests/styles/zq3_fixtures.h"

using namespace korvane;

namespace {

class MicroStyle : public ::testing::Test {
protected:
  void SetUp() override {
    createOs();
    dir = kvtest::freshDir("micro");
  }
  std::string dir;
};

Tpoints pts(std::initializer_list<std::pair<int32_t, int32_t>> l) {
  Tpoints p;
  for (auto& [x, y] : l) p.push_back(TPoint{x, y});
  return p;
}

bool samePairs(const Tpoints& a, const Tpoints& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i].x != b[i].x || a[i].y != b[i].y) return false;
  return true;
}

// ---- values on objects ----
TEST_F(MicroStyle, SetValueListRules) {
  TmicroStyle ms("");
  const int32_t def = ms.defaultValue(10001);
  struct Case {
    const char* id;
    Tpoints before;
    int32_t code, value;
    Tpoints after;
  } cases[] = {
      {"set-1.1 append", pts({}), 10001, def + 5, pts({{10001, def + 5}})},
      {"set-1.2 default removes", pts({{10001, 40}, {10007, 255}}), 10001, def,
       pts({{10007, 255}})},
      {"set-1.3 link becomes 2", pts({{1, 77}, {10007, 255}}), 10007, 255,
       pts({{2, 77}, {10007, 255}})},
      {"set-1.4 default on linked", pts({{1, 77}, {10007, 255}}), 10007, 0, pts({{2, 77}})},
      {"set-1.5 no link added", pts({{10007, 5}}), 10007, 6, pts({{10007, 6}})},
      {"set-1.6 code 1 itself", pts({}), 1, 9, pts({{2, 9}})},
      {"set-1.7 code 1 to 0", pts({{1, 9}}), 1, 0, pts({})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    Tgob ob;
    ob.fobtype = o_line;
    ob.microstyle = c.before;
    ms.setvalue(ob, c.code, c.value);
    EXPECT_TRUE(samePairs(ob.microstyle, c.after));
  }
}

TEST_F(MicroStyle, PseudoCodesAndEquality) {
  TmicroStyle ms("");
  Tgob line;
  line.fobtype = o_line;
  line.styleNumber = 10005;
  EXPECT_EQ(ms.getvalue(line, style_styleNum), 5);
  Tgob point;
  point.fobtype = o_point;
  ms.setvalue(point, style_styleNum, 5);
  EXPECT_EQ(point.styleNumber, 20005);
  Tgob other;
  other.fobtype = o_group;
  ms.setvalue(other, style_styleNum, 5);
  EXPECT_EQ(other.styleNumber, 0);

  TmicroLibrary& lib = ms.library();
  TmicroLibraryItem* s = lib.getItem(lib.add(o_line));
  s->codes = pts({{10001, 40}, {10007, 255}});
  Tgob ob;
  ob.fobtype = o_line;
  ms.restoreDefaults(*s, ob);
  EXPECT_TRUE(samePairs(ob.microstyle, pts({{1, int32_t(s->uid)}, {10001, 40}, {10007, 255}})));
  struct Case {
    const char* id;
    Tpoints list;
    bool equal;
  } cases[] = {
      {"eq-1.1 (2, uid)", pts({{2, int32_t(s->uid)}, {10001, 40}, {10007, 255}}), true},
      {"eq-1.2 other uid", pts({{1, 5}, {10007, 255}, {10001, 40}}), true},
      {"eq-1.3 one fewer", pts({{1, 5}, {10001, 40}}), false},
      {"eq-1.4 one more", pts({{1, 5}, {10001, 40}, {10007, 255}, {10003, 1}}), false},
      {"eq-1.5 value differs", pts({{1, 5}, {10001, 41}, {10007, 255}}), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    ob.microstyle = c.list;
    EXPECT_EQ(ms.isEqual(*s, ob), c.equal);
    EXPECT_EQ(ms.isEqual(s->uid, ob), c.equal);
  }
  EXPECT_FALSE(ms.isEqual(uint32_t(123), ob));
  ob.microstyle = pts({{2, 1}, {10007, 9}, {10003, 3}});
  ms.restoreDefault(*s, ob, 10007);
  ms.restoreDefault(*s, ob, 10003); // the style lacks it: removed
  ms.restoreDefault(*s, ob, 10001); // appended
  EXPECT_TRUE(samePairs(ob.microstyle, pts({{2, 1}, {10007, 255}, {10001, 40}})));
  Tgob poly;
  poly.fobtype = o_polyGon;
  ms.inherit(ob, poly);
  EXPECT_TRUE(poly.microstyle.empty());
  EXPECT_EQ(getStyleValue(ob.microstyle, 10001, -7), 40);
  EXPECT_EQ(getStyleValue(ob.microstyle, 10002, -7), -7);
}

TEST_F(MicroStyle, GeoVersion) {
  kvtest::writeFile(dir + "a.geo", "[v");
  kvtest::writeFile(dir + "b.geo", "[P");
  kvtest::writeFile(dir + "c.geo", "[");
  EXPECT_EQ(geoVersion(dir + "a.geo"), 4);
  EXPECT_EQ(geoVersion(dir + "b.geo"), 5);
  EXPECT_EQ(geoVersion(dir + "c.geo"), 5);
  EXPECT_EQ(geoVersion(dir + "missing.geo"), 5);
}

// ---- the library ----
TEST_F(MicroStyle, LibraryDefaultsUidsAndLookups) {
  TmicroStyle ms("");
  TmicroLibrary& lib = ms.library();
  ASSERT_EQ(lib.getcount(), 4);
  EXPECT_TRUE(lib.withDefaults());
  lib.defaultLegendItemHeight = 8;
  TmicroLibraryItem* p = lib.getItem(lib.add(o_point));
  EXPECT_EQ(p->heightmm, 8);
  EXPECT_GT(p->uid, 2000000000u);
  EXPECT_LT(p->uid, 2999999999u);
  EXPECT_EQ(p->getvalue(8101), 1);
  EXPECT_EQ(lib.insert(0, o_point), 0);
  EXPECT_EQ(lib.getItem(0)->heightmm, 12);
  EXPECT_EQ(lib.getItem(1)->uid, 0u);

  TmicroLibrary lib2("", &ms);
  EXPECT_EQ(lib2.findOrDefault(2000000000u + 12345u), 2);
  EXPECT_EQ(lib2.findOrDefault(o_point, 2000000000u + 12345u), 2);
  TmicroLibraryItem* l = lib2.getItem(lib2.add(o_line));
  l->UserStyleNum = 5;
  EXPECT_EQ(lib2.findFromStyleNumber(o_line, 10005), 4);
  lib2.clearDefaults();
  EXPECT_EQ(lib2.findOrDefault(1u), -1);
  EXPECT_FALSE(lib2.withDefaults());
}

TEST_F(MicroStyle, CheckUidIsUniqueInABurstAndNeverABuiltInOne) {
  // Thousands of styles made within one clock tick each get their own uid.
  TmicroStyle ms("");
  TmicroLibrary& lib = ms.library();
  std::set<uint32_t> seen;
  for (int i = 0; i < 5000; ++i) {
    TmicroLibraryItem* s = lib.getItem(lib.add(o_text));
    EXPECT_GE(s->uid, 3000000001u);
    EXPECT_LE(s->uid, 3999999998u);
    seen.insert(s->uid);
  }
  EXPECT_EQ(seen.size(), 5000u);
  // A uid already held is replaced; a free one is kept.
  uint32_t uid = *seen.begin();
  lib.checkUid(uid, o_text);
  EXPECT_EQ(seen.count(uid), 0u);
  uint32_t freeUid = 3000000007u;
  while (seen.count(freeUid)) ++freeUid;
  const uint32_t want = freeUid;
  lib.checkUid(freeUid, o_text);
  EXPECT_EQ(freeUid, want);
  // A fresh uid is never a built-in style's (a multiple of 10,000), which the
  // style lists leave out: about a hundred of a million draws were before.
  int reserved = 0;
  for (int i = 0; i < 1000000; ++i) reserved += ms_internal::drawUid(o_line) % 10000 == 0;
  EXPECT_EQ(reserved, 0);
}

TEST_F(MicroStyle, TemporaryLineStyles) {
  TmicroStyle ms("");
  TmicroLibrary& lib = ms.library();
  struct Case {
    int32_t number;
    Tpoints codes;
  } cases[] = {{1, pts({{10001, 60}})},
               {2, pts({{10001, 40}, {10000, 21}, {10002, 100}, {10003, 50}})},
               {3, pts({{10001, 30}, {10000, 21}, {10002, 150}, {10003, 60}})},
               {5, pts({{10001, 10}, {10000, 21}, {10002, 50}, {10003, 100}})},
               {6, pts({})}};
  TmicroLibraryItem* first = lib.defaultStyle(o_line, 3);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.number);
    TmicroLibraryItem* t = lib.defaultStyle(o_line, c.number);
    EXPECT_EQ(t, first);
    // Pairs equal to their defaults are not stored.
    Tpoints want;
    for (const TPoint& p : c.codes)
      if (p.y != ms.defaultValue(p.x)) want.push_back(p);
    EXPECT_TRUE(samePairs(t->codes, want));
  }
  EXPECT_EQ(lib.defaultStyle(o_line, 0), lib.getItem(1));
  EXPECT_EQ(lib.defaultStyle(o_polyGon), lib.getItem(0));
  EXPECT_EQ(lib.defaultStyle(o_group), nullptr);
}

TEST_F(MicroStyle, SortsAndSpreads) {
  TmicroStyle ms("");
  TmicroLibrary& lib = ms.library();
  for (int32_t n : {100, 7, -1, 12}) lib.getItem(lib.add(o_polyGon))->UserStyleNum = n;
  lib.getItem(lib.add(o_line))->UserStyleNum = 1;
  lib.sortByStyleNumber(o_polyGon);
  std::vector<int32_t> got;
  for (int32_t i = 4; i < 8; ++i) got.push_back(lib.getItem(i)->UserStyleNum);
  EXPECT_EQ(got, (std::vector<int32_t>{-1, 7, 12, 100}));
  EXPECT_EQ(lib.getItem(8)->obtype, o_line);

  TmicroArray sel;
  for (int32_t i = 4; i < 8; ++i) sel.add(lib.getItem(i));
  struct Case {
    const char* id;
    std::string pattern;
    std::vector<std::string> names;
  } cases[] = {
      {"range-1.1", "#", {"0", "1", "2", "3"}},
      {"range-1.2", "Zone", {"Zone", "Zone", "Zone", "Zone"}},
      {"range-1.3", "oak #+5 wood", {"oak 5 wood", "oak 6 wood", "oak 7 wood", "oak 8 wood"}},
      {"range-1.4", "#+", {"0", "1", "2", "3"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    sel.setRange(style_name, c.pattern);
    for (int32_t i = 0; i < 4; ++i) EXPECT_EQ(sel.getItem(i)->name, c.names[size_t(i)]);
  }
  sel.setRange(10001, 10, 40);
  for (int32_t i = 0; i < 4; ++i) EXPECT_EQ(sel.getItem(i)->getvalue(10001), 10 + 10 * i);
  EXPECT_TRUE(ms.isVarious(sel, 10001));
  TmicroArray one;
  one.add(lib.getItem(4));
  EXPECT_FALSE(ms.isVarious(one, 10001));
}

// ---- numbering ----
TEST_F(MicroStyle, DuplicateNumbers) {
  TmicroStyle ms("");
  TmicroLibrary& lib = ms.library();
  for (int32_t n : {5, 5, 7}) lib.getItem(lib.add(o_polyGon))->UserStyleNum = n;
  for (int32_t n : {3, 3, 3}) lib.getItem(lib.add(o_line))->UserStyleNum = n;
  TmicroNum num;
  num.setLib(&lib);
  EXPECT_TRUE(lib.fDuplicates);
  EXPECT_FALSE(lib.getItem(4)->unique);
  EXPECT_FALSE(lib.getItem(5)->unique);
  EXPECT_TRUE(lib.getItem(6)->unique);
  EXPECT_EQ(num.styleCount(o_line, 10003), num.styleCount(o_line, 3));
  num.eliminateDuplicates(0);
  std::vector<int32_t> got;
  for (int32_t i = 4; i < 10; ++i) got.push_back(lib.getItem(i)->UserStyleNum);
  EXPECT_EQ(got, (std::vector<int32_t>{0, 5, 7, 0, 1, 3}));
  EXPECT_FALSE(lib.fDuplicates);

  TmicroLibrary pts3("", &ms);
  for (int32_t n : {0, 1, 3}) pts3.getItem(pts3.add(o_point))->UserStyleNum = n;
  EXPECT_EQ(TmicroNum::nextFreeNumber(pts3, o_point, 0), 2);
  EXPECT_EQ(TmicroNum::nextFreeNumber(pts3, o_point, 4), 4);
  EXPECT_FALSE(TmicroNum::duplicatesExist(pts3, o_point));
  EXPECT_TRUE(TmicroNum::renumber(pts3, o_point, 1, 100, 2));
  EXPECT_EQ(pts3.getItem(5)->UserStyleNum, 100);
  EXPECT_EQ(pts3.getItem(6)->UserStyleNum, 101);
  EXPECT_FALSE(TmicroNum::renumber(pts3, o_point, 0, 9998, 3)); // would pass 9999
  EXPECT_EQ(pts3.getItem(4)->UserStyleNum, 0);
  pts3.getItem(4)->UserStyleNum = 300;
  TmicroNum::reorder(pts3, o_point);
  EXPECT_EQ(pts3.getItem(4)->UserStyleNum, 100);
  EXPECT_EQ(pts3.getItem(6)->UserStyleNum, 300);
}

// ---- files ----
void fillEveryField(TmicroLibrary& lib) {
  lib.legColumnWidth = 71.5;
  lib.legPatchWidth = 21;
  lib.legFont = "Verdana";
  lib.legFontSize = 2.75;
  lib.legTitleSize = 4;
  lib.legSpace = 1.5;
  lib.legTitle = "Key";
  lib.legTitleFont = "Times";
  lib.legTitleBold = lib.legTitleItalic = true;
  lib.legTitleColour = 255;
  lib.defaultLegendItemHeight = 9;
  lib.suppresslegendLabels = true;
  TmicroLibraryItem* s = lib.getItem(lib.add(o_line));
  s->uid = 1000000123;
  s->name = "road";
  s->notes = "n";
  s->category = "c";
  s->UserStyleNum = 17;
  s->heightmm = 6.5;
  s->legGap = 0.25;
  s->legBorder = 2;
  s->withLine = s->withBreak = true;
  s->legLabel = "Xy";
  s->legName = "Road";
  s->legStylefile = createOs().ExtractFilePath(kvtest::testRoot()) + "other.styles";
  s->legAutoUpdate = true;
  s->codes = pts({{10001, 40}, {10007, 255}});
  TmicroLibraryItem* t = lib.getItem(lib.add(o_text));
  t->name = "label";
  t->UserStyleNum = 3;
}

void expectSameLibrary(const TmicroLibrary& a, const TmicroLibrary& b) {
  EXPECT_EQ(a.legColumnWidth, b.legColumnWidth);
  EXPECT_EQ(a.legPatchWidth, b.legPatchWidth);
  EXPECT_EQ(a.legFont, b.legFont);
  EXPECT_EQ(a.legFontSize, b.legFontSize);
  EXPECT_EQ(a.legTitleSize, b.legTitleSize);
  EXPECT_EQ(a.legSpace, b.legSpace);
  EXPECT_EQ(a.legTitle, b.legTitle);
  EXPECT_EQ(a.legTitleFont, b.legTitleFont);
  EXPECT_EQ(a.legTitleBold, b.legTitleBold);
  EXPECT_EQ(a.legTitleItalic, b.legTitleItalic);
  EXPECT_EQ(a.legTitleColour, b.legTitleColour);
  EXPECT_EQ(a.defaultLegendItemHeight, b.defaultLegendItemHeight);
  EXPECT_EQ(a.suppresslegendLabels, b.suppresslegendLabels);
  ASSERT_EQ(a.getcount(), b.getcount());
  for (int32_t i = 0; i < a.getcount(); ++i) {
    SCOPED_TRACE(i);
    const TmicroLibraryItem &x = *a.getItem(i), &y = *b.getItem(i);
    EXPECT_EQ(x.obtype, y.obtype);
    EXPECT_EQ(x.uid, y.uid);
    EXPECT_EQ(x.name, y.name);
    EXPECT_EQ(x.notes, y.notes);
    EXPECT_EQ(x.category, y.category);
    EXPECT_EQ(x.UserStyleNum, y.UserStyleNum);
    EXPECT_EQ(x.heightmm, y.heightmm);
    EXPECT_EQ(x.legGap, y.legGap);
    EXPECT_EQ(x.legBorder, y.legBorder);
    EXPECT_EQ(x.withLine, y.withLine);
    EXPECT_EQ(x.withBreak, y.withBreak);
    EXPECT_EQ(x.legLabel, y.legLabel);
    EXPECT_EQ(x.legName, y.legName);
    EXPECT_EQ(x.legStylefile, y.legStylefile);
    EXPECT_EQ(x.legAutoUpdate, y.legAutoUpdate);
    EXPECT_TRUE(samePairs(x.codes, y.codes));
  }
}

TEST_F(MicroStyle, StylesFileBothReaders) {
  TmicroStyle ms("");
  TmicroLibrary& lib = ms.library();
  fillEveryField(lib);
  const std::string f = dir + "all.styles";
  ASSERT_TRUE(lib.savetofile(f));
  const std::string text = kvtest::readFile(f);
  EXPECT_NE(text.find("[0]\r\ntype=line\r\nuid=123\r\nname=road\r\nnotes=n\r\ncategory=c\r\n"
                      "style number=17\r\nheight=6.500000\r\ngap=0.250000\r\nborder=2\r\n"
                      "with line=yes\r\nwith break=yes\r\nlabel=Xy\r\nlegend name=Road\r\n"),
            std::string::npos)
      << text;
  EXPECT_NE(
      text.find("legend auto update=yes\r\ncodes=10001,40 10007,255\r\n\r\n[1]\r\ntype=text\r\n"),
      std::string::npos);
  EXPECT_EQ(text.find("[symbols]"), std::string::npos);

  TmicroLibrary lineRead("", &ms);
  ASSERT_TRUE(lineRead.loadfromfile(f));
  expectSameLibrary(lib, lineRead);
  EXPECT_FALSE(lineRead.changed);

  TZQini ini(f, true);
  TmicroLibrary sectionRead("", &ms);
  sectionRead.loadFromIni(ini);
  expectSameLibrary(lib, sectionRead);

  // A positions list writes only those styles, numbered from 0.
  std::vector<int32_t> only{5};
  ASSERT_TRUE(lib.savetofile(dir + "one.styles", &only));
  const std::string t1 = kvtest::readFile(dir + "one.styles");
  EXPECT_NE(t1.find("[0]\r\ntype=text"), std::string::npos);
  EXPECT_EQ(t1.find("[1]"), std::string::npos);
}

TEST_F(MicroStyle, CodesValueParsing) {
  const std::string f = dir + "codes.styles";
  std::string many = "codes=";
  for (int i = 0; i < 150; ++i)
    many += std::to_string(10001 + 100000) + "," + std::to_string(i) + " ";
  kvtest::writeFile(f, "[legend]\nfont=Arial\n[Map]\ncodes=1,1\n[live]\n[0]\ntype=line\nuid=5\n" +
                           many + "\n[1]\ncodes=x,3 601,y 601\n");
  TmicroStyle ms("");
  TmicroLibrary& lib = ms.library();
  ASSERT_TRUE(lib.loadfromfile(f));
  ASSERT_EQ(lib.getcount(), 6);
  EXPECT_EQ(lib.getItem(4)->uid, 1000000005u);
  ASSERT_EQ(lib.getItem(4)->codes.size(), 150u);
  EXPECT_EQ(lib.getItem(4)->codes[149].x, 10001);
  EXPECT_TRUE(samePairs(lib.getItem(5)->codes, pts({{0, 3}, {601, 0}, {601, 0}})));
}

// A legend's huge sizes are written with every digit, so saving what was
// read back writes the same text (a 64-character buffer cut them short).
TEST_F(MicroStyle, HugeLegendSizesSaveAsTheyRead) {
  const std::string f = dir + "huge.styles", once = dir + "once.styles",
                    twice = dir + "twice.styles";
  kvtest::writeFile(f,
                    "[legend]\r\ncolumn width=-5\r\nfont size=1e208\r\npatch width=-1.5e300\r\n");
  TmicroStyle ms("");
  TmicroLibrary a("", &ms), b("", &ms);
  ASSERT_TRUE(a.loadfromfile(f));
  ASSERT_TRUE(a.savetofile(once));
  ASSERT_TRUE(b.loadfromfile(once));
  EXPECT_EQ(b.legFontSize, 1e208);
  EXPECT_EQ(b.legPatchWidth, -1.5e300);
  EXPECT_EQ(b.legColumnWidth, -5);
  ASSERT_TRUE(b.savetofile(twice));
  EXPECT_EQ(kvtest::readFile(once), kvtest::readFile(twice));
}

TEST_F(MicroStyle, LargeLibrarySurvivesSaveAndEngineClose) {
  // Styles past section "9999" are read back, so an engine that writes its
  // file when freed keeps them all.
  const std::string f = dir + "big.styles";
  {
    TmicroStyle ms("");
    TmicroLibrary& lib = ms.library();
    static const int32_t types[4] = {o_polyGon, o_line, o_point, o_text};
    for (int i = 0; i < 12000; ++i) {
      TmicroLibraryItem* s = lib.getItem(lib.add(types[i % 4]));
      s->UserStyleNum = i / 4;
      s->name = "s" + std::to_string(i);
    }
    ASSERT_TRUE(lib.savetofile(f));
  }
  { TmicroStyle closing(f); }
  TmicroStyle ms(f);
  EXPECT_EQ(ms.library().getcount(), 12004);
  EXPECT_EQ(ms.library().getItem(12003)->name, "s11999");
  EXPECT_EQ(ms.library().getItem(12003)->obtype, o_text);
  EXPECT_EQ(ms.library().getItem(12003)->UserStyleNum, 2999);
  TZQini ini(f, true);
  TmicroLibrary sectionRead("", &ms);
  sectionRead.loadFromIni(ini);
  EXPECT_EQ(sectionRead.getcount(), 12004);
}

TEST_F(MicroStyle, FailedLoadIsNotWrittenBack) {
  // An engine bound to a style file it could not read leaves the name alone
  // when freed, rather than writing a library of only the defaults there.
  const std::string f = dir + "missing.styles";
  {
    TmicroStyle ms(f);
    EXPECT_TRUE(ms.loadFailed);
    EXPECT_EQ(ms.library().getcount(), 4);
  }
  EXPECT_FALSE(std::filesystem::exists(f));
  // A library that loaded is written back.
  kvtest::writeFile(f, "[0]\ntype=line\nname=keep\n");
  { TmicroStyle ms(f); }
  EXPECT_NE(kvtest::readFile(f).find("uid="), std::string::npos);
}

TEST_F(MicroStyle, SaveReplacesWholeFileOnlyWhenComplete) {
  TmicroStyle ms("");
  TmicroLibrary& lib = ms.library();
  for (int i = 0; i < 50; ++i) lib.getItem(lib.add(o_line))->name = "style " + std::to_string(i);
  const std::string f = dir + "s.styles";
  kvtest::writeFile(f, "old");
  // A write that stops part-way (here at a file size limit of 200 bytes)
  // fails and leaves the old file as it was.
  struct rlimit old {};
  getrlimit(RLIMIT_FSIZE, &old);
  auto* oldHandler = signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = old;
  small.rlim_cur = 200;
  setrlimit(RLIMIT_FSIZE, &small);
  const bool ok = lib.savetofile(f);
  const std::string cause = lib.err();
  const bool csvOk = lib.savetofile(dir + "s.csv");
  const std::string csvCause = lib.err();
  TZQini ini(dir + "p.geo");
  const bool iniOk = lib.saveToIni(&ini, dir + "p.geo", nullptr, nullptr);
  const std::string iniCause = lib.err();
  setrlimit(RLIMIT_FSIZE, &old);
  signal(SIGXFSZ, oldHandler);
  EXPECT_FALSE(ok);
  EXPECT_FALSE(csvOk);
  EXPECT_FALSE(iniOk);
  // Each failure names the file and the system's cause, as a full disk's
  // "No space left on device" would be.
  for (const std::string& c : {cause, csvCause, iniCause}) {
    EXPECT_NE(c.find("File too large"), std::string::npos) << c;
    EXPECT_NE(c.find("cannot write"), std::string::npos) << c;
  }
  EXPECT_EQ(kvtest::readFile(f), "old");
  std::vector<std::string> left;
  for (const auto& e : std::filesystem::directory_iterator(dir))
    left.push_back(e.path().filename());
  EXPECT_EQ(left, std::vector<std::string>{"s.styles"});
  ASSERT_TRUE(lib.savetofile(f));
  EXPECT_NE(kvtest::readFile(f).find("name=style 49"), std::string::npos);
  EXPECT_FALSE(lib.savetofile(dir + "a*b.styles"));
  EXPECT_NE(lib.err().find("invalid path: "), std::string::npos);
}

TEST_F(MicroStyle, CsvRoundTripWithQuotedNames) {
  TmicroStyle ms("");
  TmicroLibrary& lib = ms.library();
  TmicroLibraryItem* s = lib.getItem(lib.add(o_line));
  s->name = "A, \"quoted\" road";
  s->UserStyleNum = 12;
  s->codes = pts({{10001, 25}, {10007, 255}});
  TmicroLibraryItem* p = lib.getItem(lib.add(o_polyGon));
  p->name = "plain";
  p->UserStyleNum = 3;
  const std::string f = dir + "list.csv";
  ASSERT_TRUE(lib.savetofile(f));
  TmicroLibrary back("", &ms);
  ASSERT_TRUE(back.loadfromfile(f)) << back.err();
  ASSERT_EQ(back.getcount(), 6);
  EXPECT_EQ(back.getItem(4)->name, s->name);
  EXPECT_EQ(back.getItem(4)->obtype, o_line);
  EXPECT_EQ(back.getItem(4)->UserStyleNum, 12);
  EXPECT_EQ(back.getItem(4)->getvalue(10001), 25);
  EXPECT_EQ(back.getItem(4)->getvalue(10007), 255);
  EXPECT_EQ(back.getItem(5)->name, "plain");

  if (!kvtest::haveTool("python3")) GTEST_SKIP() << "python3 not installed";
  const auto r = kvtest::runTool(
      {"python3", "-c",
       "import csv,sys\nrows=list(csv.reader(open(sys.argv[1],newline='')))\n"
       "print(len(rows), len(rows[0]), len(rows[1]), rows[1][0], rows[1][1], rows[1][2])",
       f});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "3 5 5 A, \"quoted\" road line 12\n");
}

TEST_F(MicroStyle, CsvErrors) {
  struct Case {
    const char* id;
    std::string text;
    std::string err;
  } cases[] = {
      {"csv-2.1", "name,type,number,\"no.such.thing\"\n", "no.such.thing not recognised"},
      {"csv-2.2", "a,b\n", "incorrect format"},
      {"csv-2.3", "", "no data found"},
  };
  TmicroStyle ms("");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    kvtest::writeFile(dir + "e.csv", c.text);
    TmicroLibrary lib("", &ms);
    EXPECT_FALSE(lib.loadfromfile(dir + "e.csv"));
    EXPECT_NE(lib.err().find(c.err), std::string::npos) << lib.err();
    EXPECT_EQ(lib.getcount(), 4);
  }
}

TEST_F(MicroStyle, OlderStylesText) {
  const std::string f = dir + "old.ZQstyles";
  kvtest::writeFile(f, ";0-9999 = polygons\n[styles]\n10003.name=lane\n10003.line.width=0.4\n"
                       "10003.line.colour=red\n10004.based on=10003\n10004.name=copy\n"
                       "3.caption.location=No Label\nx.name=skip\n[other]\n5.name=never\n");
  TmicroStyle ms("");
  TmicroLibrary& lib = ms.library();
  ASSERT_TRUE(lib.loadfromfile(f));
  ASSERT_EQ(lib.getcount(), 7);
  const TmicroLibraryItem& lane = *lib.getItem(4);
  EXPECT_EQ(lane.obtype, o_line);
  EXPECT_EQ(lane.UserStyleNum, 3);
  EXPECT_EQ(lane.uid % 1000000000u, 3u);
  EXPECT_EQ(lane.name, "lane");
  EXPECT_EQ(lane.getvalue(10001), 40);
  EXPECT_EQ(lib.getItem(5)->UserStyleNum, 4);
  EXPECT_EQ(lib.getItem(5)->getvalue(10001), 40);
  EXPECT_EQ(lib.getItem(5)->name, "copy");
  EXPECT_EQ(lib.getItem(6)->obtype, o_polyGon);
  EXPECT_EQ(lib.getItem(6)->getvalue(1220), 1);
}

TEST_F(MicroStyle, StlImportAndUnknownType) {
  zq3test::Bytes rec = zq3test::stlRecord("Heath");
  kvtest::writeFile(dir + "one.stl", std::string(rec.begin(), rec.end()));
  TmicroStyle ms("");
  TmicroLibrary& lib = ms.library();
  EXPECT_TRUE(lib.loadfromfile(dir + "one.stl")) << lib.err();
  EXPECT_GT(lib.getcount(), 4);
  bool named = false;
  for (int32_t i = 4; i < lib.getcount(); ++i) named = named || lib.getItem(i)->name == "Heath";
  EXPECT_TRUE(named);
  kvtest::writeFile(dir + "x.txt", "[0]\nname=a\n");
  EXPECT_TRUE(lib.loadfromfile(dir + "x.txt"));
  EXPECT_EQ(lib.getcount(), 4);
}

} // namespace

namespace {

TEST_F(MicroStyle, UpdateLegendFromStyleFile) {
  TmicroStyle ms("");
  // The source file, written after the legend file.
  TmicroLibrary source("", &ms);
  TmicroLibraryItem* src = source.getItem(source.add(o_line));
  src->uid = 1000000042;
  src->name = "fresh";
  src->legName = "source legend";
  src->codes = pts({{10001, 90}});
  const std::string legend = dir + "key.legend", styles = dir + "src.styles";
  TmicroLibrary lib("", &ms);
  TmicroLibraryItem* s = lib.getItem(lib.add(o_line));
  s->uid = 1000000042;
  s->name = "stale";
  s->legName = "my legend";
  s->legStylefile = styles;
  s->legAutoUpdate = true;
  ASSERT_TRUE(lib.savetofile(legend));
  ASSERT_TRUE(lib.loadfromfile(legend));
  ASSERT_TRUE(source.savetofile(styles));
  auto later = std::filesystem::last_write_time(legend) + std::chrono::seconds(10);
  std::filesystem::last_write_time(styles, later);
  lib.updateLegend();
  const TmicroLibraryItem& r = *lib.getItem(4);
  EXPECT_EQ(r.name, "fresh");
  EXPECT_EQ(r.getvalue(10001), 90);
  EXPECT_EQ(r.legName, "my legend");
  EXPECT_TRUE(r.legAutoUpdate);
  EXPECT_EQ(r.legStylefile, styles);
}

} // namespace

namespace {

TEST_F(MicroStyle, ProjectFilesByVersion) {
  kvtest::writeFile(dir + "old.geo", "[v4]\nx=1\n[styles]\n20007.name=well\n");
  kvtest::writeFile(dir + "new.geo", "[Project]\n[Map]\nname=m\n[live]\n[0]\ntype=point\nname=p\n");
  TmicroStyle ms("");
  TmicroLibrary& lib = ms.library();
  ASSERT_TRUE(lib.loadfromfile(dir + "old.geo"));
  ASSERT_EQ(lib.getcount(), 5);
  EXPECT_EQ(lib.getItem(4)->obtype, o_point);
  EXPECT_EQ(lib.getItem(4)->UserStyleNum, 7);
  EXPECT_EQ(lib.getItem(4)->name, "well");
  ASSERT_TRUE(lib.loadfromfile(dir + "new.geo"));
  ASSERT_EQ(lib.getcount(), 5);
  EXPECT_EQ(lib.getItem(4)->name, "p");
}

} // namespace

namespace {

// Every reader takes its file cut at every length without failing badly:
// each load ends with a library that holds at least the four defaults.
TEST_F(MicroStyle, ReadersTakeCutFiles) {
  TmicroStyle ms("");
  TmicroLibrary& lib = ms.library();
  fillEveryField(lib);
  lib.getItem(4)->name = "a, \"b\"";
  ASSERT_TRUE(lib.savetofile(dir + "full.styles"));
  ASSERT_TRUE(lib.savetofile(dir + "full.csv"));
  kvtest::writeFile(dir + "full.ZQstyles",
                    "[styles]\n10003.name=lane\n10003.line.type=symbols\n40001.id=1000001\n"
                    "40001.count=2\n40001.element.1.metafile=x\n10004.based on=10003\n");
  for (const char* name : {"full.styles", "full.csv", "full.ZQstyles"}) {
    SCOPED_TRACE(name);
    const std::string whole = kvtest::readFile(dir + name);
    const std::string ext = std::string(name).substr(4);
    // Every length of the first part, then a sample, and the whole.
    for (size_t n = 0; n <= whole.size(); n += n < 300 ? 1 : 13) {
      const std::string cut = dir + "cut" + ext;
      kvtest::writeFile(cut, whole.substr(0, n));
      TmicroLibrary back("", &ms);
      back.loadfromfile(cut);
      ASSERT_GE(back.getcount(), 4) << n;
    }
  }
}

} // namespace

namespace {

TEST_F(MicroStyle, LibraryOperations) {
  TmicroStyle ms("");
  TmicroLibrary& lib = ms.library();
  for (int i = 0; i < 5; ++i) {
    TmicroLibraryItem* s = lib.getItem(lib.add(o_line));
    s->name = i % 2 ? "Minor road" : "Track";
    s->UserStyleNum = i;
    s->codes = pts({{10001, 40 + i}, {1201, 7}});
  }
  // Listing: a filter, a number range and the defaults.
  TstyleList l;
  lib.loadList(o_line, "ROAD", 0, 9999, l);
  ASSERT_EQ(l.size(), 2u);
  EXPECT_EQ(l[0].item->UserStyleNum, 1);
  lib.loadList(o_line, "", 0, 9999, true, l);
  EXPECT_EQ(l.size(), 6u);
  EXPECT_EQ(l[0].item, lib.getItem(1));
  lib.loadList(o_line, "nothing", 0, 9999, l);
  ASSERT_EQ(l.size(), 1u);
  EXPECT_EQ(l[0].item, lib.getItem(1));
  // Copying the line group to the selected styles.
  TmicroLibraryItem* src = lib.getItem(4);
  src->codes = pts({{10001, 99}, {10007, 3}, {1201, 5}});
  lib.getItem(5)->flag = 1;
  lib.setAllLines(*src);
  EXPECT_TRUE(samePairs(lib.getItem(5)->codes, pts({{1201, 7}, {10001, 99}, {10007, 3}})));
  EXPECT_EQ(lib.getItem(6)->getvalue(10001), 42);
  // Edited styles reach the objects linked to them.
  TgobArray g;
  Tgob* ob = g.getItem(g.add(o_line, Txyvalues{{0, 0}, {1, 1}}));
  ob->microstyle = pts({{2, int32_t(lib.getItem(5)->uid)}, {10001, 1}, {5, 5}});
  lib.getItem(5)->changed = true;
  lib.changed = true;
  lib.updateInternalStyles(g);
  EXPECT_EQ(getStyleValue(ob->microstyle, 10001, 0), 99);
  EXPECT_EQ(getStyleValue(ob->microstyle, 5, 0), 5);
  EXPECT_FALSE(lib.changed);
  // Taking a style out, assigning and clearing.
  std::unique_ptr<TmicroLibraryItem> out = lib.remove(lib.getItem(8));
  ASSERT_TRUE(out);
  EXPECT_EQ(lib.getcount(), 8);
  out.reset();
  TmicroLibrary copy("", &ms);
  copy.symbolsOption = symbols_internal;
  copy.assign(lib);
  EXPECT_EQ(copy.symbolsOption, symbols_internal);
  ASSERT_EQ(copy.getcount(), 8);
  EXPECT_NE(copy.getItem(4)->uid, lib.getItem(4)->uid);
  EXPECT_EQ(copy.getItem(4)->uid / 1000000000u, 1u);
  lib.clear();
  EXPECT_EQ(lib.getcount(), 4);
}

TEST_F(MicroStyle, OlderCsvForm) {
  kvtest::writeFile(dir + "old.csv", "id,type,\"name\",\"line.width\",\"description\"\n"
                                     "10003,line,lane,0.4,none\n5,polygon,\"field, wet\",,damp\n"
                                     "7,symbol,skip,,\n");
  TmicroStyle ms("");
  TmicroLibrary& lib = ms.library();
  ASSERT_TRUE(lib.loadfromfile(dir + "old.csv")) << lib.err();
  ASSERT_EQ(lib.getcount(), 6);
  EXPECT_EQ(lib.getItem(4)->name, "lane");
  EXPECT_EQ(lib.getItem(4)->UserStyleNum, 3);
  EXPECT_EQ(lib.getItem(4)->getvalue(10001), 40);
  EXPECT_EQ(lib.getItem(4)->notes, "");
  EXPECT_EQ(lib.getItem(5)->name, "field, wet");
  EXPECT_EQ(lib.getItem(5)->notes, "damp");
}

} // namespace

namespace {

TEST_F(MicroStyle, OwnSymbolsTravelWithTheFile) {
  TmicroStyle ms("");
  TmicroLibrary& lib = ms.library();
  lib.symbolsOption = symbols_internal;
  ASSERT_TRUE(lib.intStyleSetSymbols->add("2000000", "star;circle,0.00,0.00,95.00,0:0,2.50"));
  TmicroLibraryItem* s = lib.getItem(lib.add(o_point));
  s->codes = pts({{8113, 2000000}, {8106, 0}});
  const std::string f = dir + "sym.styles";
  ASSERT_TRUE(lib.savetofile(f));
  const std::string text = kvtest::readFile(f);
  const size_t first = text.find("[symbols]\r\n2000000=");
  ASSERT_NE(first, std::string::npos) << text;
  EXPECT_NE(text.find("[symbols]\r\n2000000=", first + 1), std::string::npos) << text;
  EXPECT_NE(text.find("[fonts]\r\n"), std::string::npos);
  for (int reader = 0; reader < 2; ++reader) {
    SCOPED_TRACE(reader);
    TmicroLibrary back("", &ms);
    if (reader == 0) {
      ASSERT_TRUE(back.loadfromfile(f));
    } else {
      TZQini ini(f, true);
      back.loadFromIni(ini);
    }
    EXPECT_EQ(back.symbolsOption, symbols_internal);
    EXPECT_TRUE(back.intStyleSetSymbols->exists(2000000));
    ASSERT_EQ(back.getcount(), 5);
    EXPECT_EQ(back.getItem(4)->getvalue(8113), 2000000);
  }
  // The older text's symbol lines go into the store handed to the reader.
  kvtest::writeFile(dir + "sym.ZQstyles", "[styles]\n40001.id=2000001\n40001.name=flag\n"
                                          "40001.count=1\n40001.element.0.metafile=abc\n");
  TmicroLibrary older("", &ms);
  older.symbolsOption = symbols_internal;
  ASSERT_TRUE(older.loadfromfile(dir + "sym.ZQstyles"));
  EXPECT_EQ(older.getcount(), 4);
  EXPECT_TRUE(older.getSSS()->exists(2000001));
}

} // namespace

namespace {

// A line break in a text cannot start a line of its own in the file: the
// style keeps its codes and every other style is still read.
TEST_F(MicroStyle, LineBreaksInTextsStayInTheirValue) {
  TmicroStyle ms("");
  TmicroLibrary& lib = ms.library();
  TmicroLibraryItem* s = lib.getItem(lib.add(o_line));
  s->name = "two\ncodes=10001,999\n[9]";
  s->notes = "a\r\nb";
  s->codes = pts({{10001, 40}});
  lib.getItem(lib.add(o_text))->name = "after";
  const std::string f = dir + "nl.styles";
  ASSERT_TRUE(lib.savetofile(f));
  TmicroLibrary back("", &ms);
  ASSERT_TRUE(back.loadfromfile(f));
  ASSERT_EQ(back.getcount(), 6);
  EXPECT_EQ(back.getItem(4)->name, "two codes=10001,999 [9]");
  EXPECT_EQ(back.getItem(4)->getvalue(10001), 40);
  EXPECT_EQ(back.getItem(5)->name, "after");
  TZQini ini;
  ASSERT_TRUE(lib.saveToIni(&ini, "", nullptr, nullptr));
  TmicroLibrary fromIni("", &ms);
  fromIni.loadFromIni(ini);
  ASSERT_EQ(fromIni.getcount(), 6);
  EXPECT_EQ(fromIni.getItem(4)->getvalue(10001), 40);
}

// A text with a double quote at each end, or blanks or control characters
// at an end, reads back as itself: the reader trims a value and takes a
// quote off each end, so the writer quotes such a text; other texts are
// written as before.
TEST_F(MicroStyle, TextsWithQuotesOrBlanksAtTheirEndsReadBackAsThemselves) {
  const std::string texts[] = {"\"Well\"", "\"\"",   "\"\"\":\"\"",           " lead",
                               "trail\t",  "\"half", "plain \"inner\" quotes"};
  TmicroStyle ms("");
  TmicroLibrary& lib = ms.library();
  lib.legTitle = texts[0];
  lib.legFont = texts[3];
  int32_t number = 0;
  for (const std::string& t : texts) {
    TmicroLibraryItem* s = lib.getItem(lib.add(o_point));
    s->UserStyleNum = ++number;
    s->name = s->notes = s->category = s->legLabel = s->legName = t;
    s->legStylefile = "/styles/" + t;
  }
  const std::string once = dir + "quotes.styles", twice = dir + "quotes2.styles";
  ASSERT_TRUE(lib.savetofile(once));
  EXPECT_NE(kvtest::readFile(once).find("\nname=plain \"inner\" quotes\r\n"), std::string::npos)
      << "a text without a quote or blank at its ends is written as it is";
  TmicroLibrary back("", &ms);
  ASSERT_TRUE(back.loadfromfile(once));
  ASSERT_EQ(back.getcount(), lib.getcount());
  EXPECT_EQ(back.legTitle, texts[0]);
  EXPECT_EQ(back.legFont, texts[3]);
  for (int32_t i = 0; i < lib.getcount(); ++i) {
    const TmicroLibraryItem& a = *lib.getItem(i);
    const TmicroLibraryItem& b = *back.getItem(i);
    SCOPED_TRACE("[" + a.name + "]");
    EXPECT_EQ(b.name, a.name);
    EXPECT_EQ(b.notes, a.notes);
    EXPECT_EQ(b.category, a.category);
    EXPECT_EQ(b.legLabel, a.legLabel);
    EXPECT_EQ(b.legName, a.legName);
    EXPECT_EQ(b.legStylefile, a.legStylefile);
  }
  ASSERT_TRUE(back.savetofile(twice));
  EXPECT_EQ(kvtest::readFile(twice), kvtest::readFile(once));
}

} // namespace

namespace {

// A form-4 project or ".ZQstyles" file brings custom symbols of its own: they
// become the set's own symbols, and the user's program-wide store (written
// back at exit) gains nothing, even for a symbol it does not hold yet.
TEST_F(MicroStyle, Form4SymbolsBecomeTheSetsOwnAndLeaveTheUsersStoreAlone) {
  auto userStore = std::make_unique<TcustomSymbols>();
  userStore->add("1000007", "kept;line,0.00,0.00,10.00,10.00");
  std::unique_ptr<TcustomSymbols> saved = std::move(customSymbols);
  customSymbols = std::move(userStore);
  const std::string body = "[styles]\n20007.name=well\n40000.id=1234567\n40000.name=tree\n"
                           "40000.count=1\n40000.element.0.type=circle\n"
                           "40000.element.0.radius=40\n40001.id=1000007\n40001.name=other\n";
  kvtest::writeFile(dir + "old.geo", "[v4]\nx=1\n" + body);
  kvtest::writeFile(dir + "old.ZQstyles", body);
  for (const char* name : {"old.geo", "old.ZQstyles"}) {
    SCOPED_TRACE(name);
    TmicroStyle ms("");
    TmicroLibrary& lib = ms.library();
    lib.loadfromfile(dir + name);
    EXPECT_EQ(customSymbols->getcount(), 1);
    EXPECT_EQ(customSymbols->getItem(0)->name, "kept");
    EXPECT_EQ(lib.symbolsOption, 0);
    TcustomSymbols* own = lib.getSSS();
    ASSERT_EQ(own, lib.intStyleSetSymbols.get());
    ASSERT_EQ(own->getcount(), 2);
    EXPECT_EQ(own->find(1234567)->name, "tree");
    EXPECT_EQ(own->find(1000007)->name, "other");
  }
  customSymbols = std::move(saved);
}

} // namespace
